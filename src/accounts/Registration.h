#pragma once

#include <QString>

// Registering a new user: the user's own database with its tables copied from the
// template database asjk, and the user's row in xtyh.
namespace Registration {

// Empty text when name can be registered, otherwise the reason, ready to show: a name that
// cannot safely name a database, a name that already names a database (in any letter case),
// or a name that xtyh already holds. Throws DbError when the server cannot be asked.
QString problem(const QString& name);

// Registers name with password, sets CurrentUser to name and names the user in the settings
// file. A refused name throws DbError with the reason before anything is created; a failure
// half-way removes the database it created, so nothing is left behind and the same name can
// be registered later.
void registerUser(const QString& name, const QString& password);

} // namespace Registration
