#pragma once

#include <QString>

// What the login window offers at start: the user name of the last login or registration
// (the settings file) and the password of the last successful login (the secret store).
namespace RememberedLogin {

struct Values {
    QString userName; // empty on a first run
    QString password; // empty when none is remembered
};

// Reads the remembered values. A plain-text password that an older version left in the
// settings file is moved into the secret store (or dropped when there is none) and erased
// from the file. On a first run the file is given the user name "admin".
Values load();

// After a successful login: the user name into the settings file, the password into the
// secret store (not remembered when the store refuses it).
void rememberLogin(const QString& userName, const QString& password);

// After a registration: only the user name; the password of the last login stays.
void rememberUserName(const QString& userName);

} // namespace RememberedLogin
