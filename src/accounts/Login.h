#pragma once

#include <QString>

// The login check behind the login window, without the window.
namespace Login {

enum class Outcome {
    EmptyName,     // nothing typed as user name
    NotRegistered, // xtyh does not know the name: the window offers to register it
    WrongPassword,
    LoggedIn,      // login state set, the login remembered, the company name read
};

// Checks typedName / typedPassword against xtyh. CurrentUser takes typedName at once (also
// when the attempt then fails); after a right password it takes the name as stored in xtyh,
// so a name typed in another letter case opens the right database. A right password still
// stored in an old form is stored anew as a hash. Throws DbError when the server fails.
Outcome logIn(const QString& typedName, const QString& typedPassword);

// The company name for the status bar: gsxx.公司名称 of the user's database, or "公司信息未知".
QString readCompanyName();

} // namespace Login
