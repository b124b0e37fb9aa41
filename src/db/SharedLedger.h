#pragma once

#include <QString>

namespace conn {
class Connection;
}

// What an account of a shared server may open. corvalt-admin gives an owner account every
// right on one ledger's database, named as the account, and a read-only account the right to
// read one ledger: the ledger is the database the account can see, and the rights the server
// lists for it say whether the account may write.
namespace SharedLedger {

struct LedgerAccess {
    QString ledger;
    bool readOnly = false;
};

// Asks the server over connection (of the kind Server, logged in as account). Throws DbError
// with the user's words when the account sees no ledger, or several and none named as it.
LedgerAccess readLedgerAccess(conn::Connection& connection, const QString& account);

// Logs account in for this program: the login state gets the account and its password (kept
// in memory for the connections to come), the ledger and whether it is read-only. Throws
// DbError in the user's words, leaving the login state as it was.
LedgerAccess enter(const QString& account, const QString& password);

// A database's name as a grant on the whole database names it: there "_" and "%" match any
// character(s), so they are escaped to stand for themselves.
QString grantPattern(const QString& database);

// The encryption the connection uses ("TLSv1.3"), empty when none.
QString tlsVersionOf(conn::Connection& connection);

} // namespace SharedLedger
