/*
 * Keeps the last login in two places, the user name in the settings file and the password in the
 * secret store, and reads both back together.
 */
#include "accounts/RememberedLogin.h"

#include "base/SecretStore.h"
#include "base/Profile.h"

namespace RememberedLogin {

namespace {

void movePlainPasswordOutOfSettings()
{
    const QString plain = ReadProfileValue(LoginProfile::section(), LoginProfile::passwordKey());
    if (!plain.isEmpty())
        secretStore().write(plain);
    // Erase the key even when empty, so the file never again holds a password line.
    RemoveProfileValue(LoginProfile::section(), LoginProfile::passwordKey());
}

} // namespace

Values load()
{
    // Runs before the store is read, so a password just moved there is already found by this load.
    movePlainPasswordOutOfSettings();
    Values values;
    values.userName = ReadProfileValue(LoginProfile::section(), LoginProfile::userKey());
    // The caller gets empty values this time; the name written here is returned from the next load
    // on.
    if (values.userName.isEmpty()) {
        WriteProfileValue(LoginProfile::section(), LoginProfile::userKey(), QStringLiteral("admin"));
        return values;
    }
    values.password = secretStore().read().value_or(QString());
    return values;
}

void rememberLogin(const QString& userName, const QString& password)
{
    rememberUserName(userName);
    // When the write is refused, the store is cleared so that an earlier password is not offered
    // beside the new user name.
    if (!secretStore().write(password))
        secretStore().clear();
}

void rememberUserName(const QString& userName)
{
    WriteProfileValue(LoginProfile::section(), LoginProfile::userKey(), userName);
}

} // namespace RememberedLogin
