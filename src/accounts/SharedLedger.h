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

// The encryption the connection uses ("TLSv1.3"), empty when none.
QString tlsVersionOf(conn::Connection& connection);

} // namespace SharedLedger
