#include "backup/ScratchAccount.h"

#include "backup/BackupError.h"
#include "db/Conn.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace backup {

namespace {

odbc::Result run(const QString& sql, const QVariantList& params = {})
{
    try {
        conn::Connection server;
        server.open(conn::ConnectionKind::Server);
        return server.execute(sql, params);
    } catch (const DbError& e) {
        throw BackupError(QStringLiteral("恢复用的临时数据库账户出错：") + e.message());
    }
}

// Account names, hosts and passwords stand in CREATE USER, GRANT and DROP USER as text (the
// server takes no parameters there): only text without quotes or backslashes gets there.
QString literal(const QString& text)
{
    static const QRegularExpression unsafe(QStringLiteral("['\"`\\\\\\x00-\\x1f]"));
    if (text.isEmpty() || text.contains(unsafe))
        throw BackupError(QStringLiteral("恢复用的临时数据库账户名“%1”无法使用。").arg(text));
    return u'\'' + text + u'\'';
}

QString accountOf(const QString& name, const QString& host)
{
    return literal(name) + u'@' + literal(host);
}

// In a GRANT, "_" and "%" in a database name match any character: escaped, the grant names
// exactly the one database.
QString grantedDatabase(const QString& database)
{
    QString escaped = database;
    escaped.replace(u'_', QStringLiteral("\\_"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    return u'`' + escaped + u'`';
}

} // namespace

void ScratchAccount::removeLeftovers(const QString& database)
{
    const odbc::Result hosts = run(QStringLiteral("select host from mysql.user where user=?"), {database});
    for (const QVector<QVariant>& row : hosts.rows)
        run(QStringLiteral("drop user if exists ") + accountOf(database, row.value(0).toString()));
}

ScratchAccount::ScratchAccount(const QString& database)
    : m_database(database)
    , m_settings(DatabaseSettings::load())
{
    removeLeftovers(database);
    // The host the server sees this program connect from; the mariadb client connects with
    // the same settings, so from the same host.
    const QString host =
        run(QStringLiteral("select substring_index(user(), '@', -1)")).rows.value(0).value(0).toString();
    QString password;
    for (int i = 0; i < 4; ++i)
        password += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    const QString account = accountOf(database, host);
    run(QStringLiteral("create user %1 identified by %2").arg(account, literal(password)));
    // What the SQL of a dump needs in the scratch database, and nothing anywhere else.
    try {
        run(QStringLiteral("grant select, insert, create, drop, alter, lock tables on %1.* to %2")
                .arg(grantedDatabase(database), account));
    } catch (const BackupError&) {
        try {
            removeLeftovers(database);
        } catch (const BackupError&) {
        }
        throw;
    }
    m_settings.uid = database;
    m_settings.pwd = password;
}

ScratchAccount::~ScratchAccount()
{
    try {
        removeLeftovers(m_database);
    } catch (const BackupError&) {
        // The next restore of the user removes it.
    }
}

} // namespace backup
