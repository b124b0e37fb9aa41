#pragma once

#include <QString>

// The login of a command-line program (corvalt-report, -ledger, -remind, -backup) to the
// ledger it is given with --user.
namespace CommandLineLogin {

// On the private server user's ledger must exist; it becomes the logged-in one. On a shared
// server user is the server account: its password is the one the secret store remembers for
// the last login as that account, else typed at the terminal; the ledger is the one the
// account reaches, read-only when the account may only read. Returns the ledger's name.
// Throws DbError in the user's words (no such ledger, no password to be had, a refused
// account), leaving the login state as it was.
QString openLedger(const QString& user);

} // namespace CommandLineLogin
