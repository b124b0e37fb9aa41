#pragma once

#include <QList>
#include <QString>

namespace conn {
class Connection;
}

// What a shared server's administrator does for the people who keep their ledgers on it, on
// an administrator's connection (conn::ConnectionKind::Server). Daily work never uses that
// connection: each person logs in with an account that reaches one ledger only.
namespace remote::accounts {

struct NewAccount {
    QString name;     // the account's name; an owner's is also the ledger's
    QString password;
    QString fromHost = QStringLiteral("%"); // where it may log in from ("%": anywhere)
    bool requireTls = true;                  // the server refuses it over an unencrypted line
};

// Empty text when host can stand as an account's host part, else why not.
QString hostProblem(const QString& host);

// The template database the ledgers' tables are made like (the same statements as the
// private server's set-up); safe to run again.
void ensureTemplate(conn::Connection& admin);

// A new ledger database named as the account, with every table, and the account with every
// right on that database and none elsewhere. Refused when the database or account exists.
void createOwner(conn::Connection& admin, const NewAccount& account);

// An account that may read ledger (an existing ledger database) and nothing else.
void createReader(conn::Connection& admin, const NewAccount& account, const QString& ledger);

// Removes the account (at every host it has); its ledger stays.
void dropAccount(conn::Connection& admin, const QString& name);

struct Grant {
    QString account; // 'name'@'host'
    QString ledger;
    bool readOnly = false;
};
// The accounts with rights on a ledger database, by ledger.
QList<Grant> listGrants(conn::Connection& admin);

} // namespace remote::accounts
