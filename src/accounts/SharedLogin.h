#pragma once

#include <QString>

// The login on a shared server: the server itself checks the account and its password (there
// is no user table of the program's there), and the account's rights decide the ledger and
// whether it may be changed.
namespace SharedLogin {

// Logs account in: on success the login state names the ledger, the account (kept in memory
// for the connections to come), whether it is read-only, and the company; the login is
// remembered as on the private server. Throws DbError in the user's words, leaving the login
// state as it was.
void logIn(const QString& account, const QString& password);

// Where the ledger is, for the login window: "本机私有数据库", or "共享服务器 host, ...".
QString whereText();

} // namespace SharedLogin
