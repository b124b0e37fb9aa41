#pragma once

#include <QString>

// Changing the logged-in user's password, without the window.
namespace PasswordChange {

// The stored form of user's password (xtyh.pass; null and a missing row read as empty).
// Throws DbError.
QString readStoredPassword(const QString& user);

enum class Outcome { WrongOldPassword, EntriesDiffer, Changed };

// Checks oldPassword against storedPassword and the two new entries against each other, then
// stores newPassword as a hash in user's xtyh row. Throws DbError when the write fails.
Outcome change(const QString& user, const QString& storedPassword, const QString& oldPassword,
               const QString& newPassword, const QString& confirmation);

} // namespace PasswordChange
