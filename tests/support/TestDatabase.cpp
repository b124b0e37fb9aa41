/*
 * Gives a test its own database and a second connection to inspect it with. The constructor
 * creates the database over a short-lived server connection, opens the check connection into it,
 * creates the tables there and then makes its name the current user, which is global state that
 * the next instance overwrites. Queries go through runChecked, which turns a DbError into a
 * std::runtime_error that names the statement. The destructor closes the connections before it
 * drops the database.
 */
#include "TestDatabase.h"

#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/DatabaseSettings.h"
#include "db/Odbc.h"
#include "db/Schema.h"

#include <QDate>
#include <QFileInfo>
#include <QRandomGenerator>

#include <stdexcept>

namespace {

// Same server and account as the program, but utf8mb4, so it shows exactly what was stored.
void openCheckConnection(odbc::Connection& connection, const QString& database)
{
    QString text = conn::connectionText(conn::ConnectionKind::Server);
    if (!database.isEmpty())
        text += QStringLiteral(";database=") + database;
    try {
        connection.open(text, odbc::Connection::Encoding::Utf8);
    } catch (const DbError& e) {
        throw std::runtime_error("test check connection failed: " + e.message().toStdString());
    }
}

odbc::Result runChecked(odbc::Connection& connection, const QString& sql, const QVariantList& params)
{
    try {
        return connection.execute(sql, params);
    } catch (const DbError& e) {
        throw std::runtime_error("test query failed: " + sql.toStdString() + ": " + e.message().toStdString());
    }
}

} // namespace

struct TestDatabase::Check {
    odbc::Connection connection;
};

bool TestDatabase::available()
{
    return QFileInfo::exists(DatabaseSettings::filePath());
}

void execOnServer(const QString& sql)
{
    odbc::Connection server;
    openCheckConnection(server, {});
    runChecked(server, sql, {});
}

TestDatabase::TestDatabase(const QString& prefix)
    : m_check(std::make_unique<Check>())
{
    if (!available())
        throw std::runtime_error("no test database settings: run the tests through scripts/test.sh");
    // The random number, 0 to 99999999, keeps runs on one server apart. The name goes into the SQL
    // unquoted, so prefix has to be a plain identifier.
    m_name = prefix + QStringLiteral("_%1").arg(QRandomGenerator::global()->generate() % 100000000u);
    execOnServer(QStringLiteral("create database ") + m_name);
    openCheckConnection(m_check->connection, m_name);
    // like copies columns and indexes but no rows, so the tables start out empty.
    for (const QString& table : Schema::userTables())
        runChecked(m_check->connection, QStringLiteral("create table %1 like asjk.%1").arg(table), {});
    loginState().CurrentUser = m_name;
}

TestDatabase::~TestDatabase()
{
    conn::CloseConnection();
    m_check->connection.close();
    // An exception must not leave a destructor, so a failed drop is swallowed.
    try {
        execOnServer(QStringLiteral("drop database if exists ") + m_name);
    } catch (...) {
    }
}

QStringList TestDatabase::rows(const QString& sql, const QVariantList& params) const
{
    const odbc::Result result = runChecked(m_check->connection, sql, params);
    QStringList out;
    for (const QVector<QVariant>& row : result.rows) {
        QStringList values;
        // Dates are put in ISO form, such as 2016-10-10; a null variant becomes empty text.
        for (const QVariant& v : row)
            values << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
        out << values.join(u'|');
    }
    return out;
}

QString TestDatabase::scalar(const QString& sql, const QVariantList& params) const
{
    // Without a row this is an empty string, the same as for an empty value.
    return rows(sql, params).value(0);
}

void TestDatabase::exec(const QString& sql, const QVariantList& params) const
{
    runChecked(m_check->connection, sql, params);
}
