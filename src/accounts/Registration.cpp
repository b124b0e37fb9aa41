#include "accounts/Registration.h"

#include "accounts/PasswordHash.h"
#include "accounts/RememberedLogin.h"
#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/DatabaseName.h"
#include "db/Schema.h"

namespace Registration {

namespace {

bool databaseExists(const QString& name)
{
    conn::OpenServerConnection();
    conn::OpenReadOnly(QStringLiteral("select schema_name from information_schema.schemata "
                                      "where lower(schema_name)=lower(?)"),
                       {name});
    const bool exists = !conn::SharedRecordset().eof();
    conn::CloseConnection();
    return exists;
}

bool userExists(const QString& name)
{
    conn::OpenTemplateConnection();
    conn::OpenReadOnly(QStringLiteral("select czy from xtyh where czy=?"), {name});
    const bool exists = !conn::SharedRecordset().eof();
    conn::CloseConnection();
    return exists;
}

// A registration marks its database until the user row is stored: a server that went down
// in between leaves a marked database and no user, which is taken back by the next
// registration of that name instead of standing in its way for ever.
const QString kUnfinished = QStringLiteral("corvalt: registration unfinished");

bool unfinishedRegistration(const QString& name)
{
    conn::OpenServerConnection();
    conn::OpenReadOnly(QStringLiteral("select schema_comment from information_schema.schemata where schema_name=?"), {name});
    const bool marked = !conn::SharedRecordset().eof() && conn::SharedRecordset().text(0) == kUnfinished;
    conn::CloseConnection();
    return marked && !userExists(name);
}

// Only ever called for a database that this registration has just created, or one that an
// unfinished registration left.
void dropCreatedDatabase(const QString& name)
{
    try {
        conn::OpenServerConnection();
        conn::RunStatement(QStringLiteral("drop database if exists `%1`").arg(name));
    } catch (const DbError&) {
        // The failure that started the clean-up is the one worth reporting.
    }
    conn::CloseConnection();
}

} // namespace

QString problem(const QString& name)
{
    const QString invalid = DatabaseName::problem(name);
    if (!invalid.isEmpty())
        return invalid;
    if (databaseExists(name) && !unfinishedRegistration(name))
        return QStringLiteral("数据库服务器上已有名为“%1”的数据库，请换一个用户名！").arg(name);
    if (userExists(name))
        return QStringLiteral("用户名“%1”已经注册！").arg(name);
    return {};
}

void registerUser(const QString& name, const QString& password)
{
    const QString refused = problem(name);
    if (!refused.isEmpty())
        throw DbError(refused);
    loginState().CurrentUser = name;
    const QString hash = PasswordHash::hash(password);
    bool created = false;
    try {
        // The name passed DatabaseName's check (letters, digits, underscore, Chinese), so it
        // can stand in the statement; the backticks also admit names made only of digits.
        if (unfinishedRegistration(name))
            dropCreatedDatabase(name);
        conn::OpenServerConnection();
        conn::RunStatement(QStringLiteral("create database `%1` character set utf8mb4 comment '%2'").arg(name, kUnfinished));
        created = true;
        conn::OpenUserConnection();
        for (const QString& table : Schema::userTables())
            conn::RunStatement(QStringLiteral("create table %1 like asjk.%1").arg(table));
        conn::OpenTemplateConnection();
        conn::OpenForEdit(QStringLiteral("select * from xtyh where czy=?"), {name});
        conn::Recordset& rs = conn::SharedRecordset();
        rs.addNew();
        rs.setValue(QStringLiteral("czy"), name);
        rs.setValue(QStringLiteral("pass"), hash);
        rs.setValue(QStringLiteral("czyqx"), QStringLiteral("111111"));
        conn::SaveAndClose();
    } catch (const DbError&) {
        conn::CloseConnection();
        if (created)
            dropCreatedDatabase(name);
        throw;
    }
    // The user row is stored: the registration is complete even if the mark stays.
    try {
        conn::OpenServerConnection();
        conn::RunStatement(QStringLiteral("alter database `%1` comment ''").arg(name));
    } catch (const DbError&) {
    }
    conn::CloseConnection();
    RememberedLogin::rememberUserName(name);
}

} // namespace Registration
