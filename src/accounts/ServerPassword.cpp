#include "accounts/ServerPassword.h"

#include "db/Conn.h"

#include <QRegularExpression>

namespace ServerPassword {

QString hashOf(conn::Connection& server, const QString& password)
{
    if (password.isEmpty())
        throw DbError(QStringLiteral("密码不能为空。"));
    const QString hash = server.executeTexts(QStringLiteral("select password(?)"), {password}).rows.text(0, 0);
    // "*" and 40 hexadecimal digits: nothing that could end the quoted text it goes into.
    static const QRegularExpression form(QStringLiteral("^\\*[0-9A-F]{40}$"));
    if (!form.match(hash).hasMatch())
        throw DbError(QStringLiteral("数据库服务器没有给出密码的散列值，密码未能保存。"));
    return hash;
}

} // namespace ServerPassword
