#include "accounts/PasswordChange.h"

#include "accounts/PasswordHash.h"
#include "accounts/ServerPassword.h"
#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/DatabaseSettings.h"


namespace PasswordChange {

namespace {
const QString kUserQuery = QStringLiteral("select * from xtyh where czy=?");
}

QString readStoredPassword(const QString& user)
{
    // A shared server's account: its password is the server's, and the login's is the one the
    // server took.
    if (DatabaseSettings::load().isRemote())
        return PasswordHash::hash(loginState().ServerPassword);
    conn::OpenTemplateConnection();
    conn::OpenReadOnly(kUserQuery, {user});
    const conn::Recordset& rs = conn::SharedRecordset();
    const QString stored = rs.eof() ? QString() : rs.text(QStringLiteral("pass"));
    conn::CloseConnection();
    return stored;
}

Outcome change(const QString& user, const QString& storedPassword, const QString& oldPassword,
               const QString& newPassword, const QString& confirmation)
{
    if (PasswordHash::check(storedPassword, oldPassword) == PasswordHash::Check::Wrong)
        return Outcome::WrongOldPassword;
    if (confirmation != newPassword)
        return Outcome::EntriesDiffer;
    if (DatabaseSettings::load().isRemote()) {
        // The server stores its own hash of the bound value, for the account logged in.
        conn::Connection server;
        server.open(conn::ConnectionKind::Server);
        const QString hash = ServerPassword::hashOf(server, newPassword);
        // The statement takes no bound value; the hash is of the form ServerPassword checked.
        server.execute(QStringLiteral("set password = '%1'").arg(hash));
        loginState().ServerPassword = newPassword;
        return Outcome::Changed;
    }
    const QString hash = PasswordHash::hash(newPassword);
    conn::OpenTemplateConnection();
    conn::OpenForEdit(kUserQuery, {user});
    if (conn::SharedRecordset().eof()) {
        conn::CloseConnection();
        throw DbError(QStringLiteral("用户“%1”已不存在，密码未能修改。").arg(user));
    }
    conn::SharedRecordset().setValue(QStringLiteral("pass"), hash);
    conn::SaveAndClose();
    return Outcome::Changed;
}

} // namespace PasswordChange
