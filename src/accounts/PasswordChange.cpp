#include "accounts/PasswordChange.h"

#include "accounts/PasswordHash.h"
#include "db/Conn.h"

namespace PasswordChange {

namespace {
const QString kUserQuery = QStringLiteral("select * from xtyh where czy=?");
}

QString readStoredPassword(const QString& user)
{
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
