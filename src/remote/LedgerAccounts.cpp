/*
 * Creates, lists and drops the accounts of a shared server by sending SQL over an administrator's
 * connection. Names and hosts are written into the statement text, because account and database
 * names cannot be bound as parameters there, so they must pass checkName and hostProblem first.
 * The two create functions check that the ledger is absent or present, bring the template database
 * asjk up to date, create the account and then grant rights. The server commits such statements at
 * once, so a failure is undone by dropping what was made, and the first error goes on to the
 * caller as DbError.
 */
#include "remote/LedgerAccounts.h"

#include "accounts/ServerPassword.h"
#include "backup/LedgerBackup.h"
#include "db/SharedLedger.h"
#include "db/Conn.h"
#include "db/DatabaseName.h"
#include "db/Schema.h"

#include <QFile>
#include <QRegularExpression>

// The template database's statements, compiled in (src/resources/schema.qrc).
static void initSchemaResource()
{
    // Stands in a function outside every namespace because Q_INIT_RESOURCE declares a global
    // symbol and does not link from within one.
    Q_INIT_RESOURCE(schema);
}

namespace remote::accounts {

namespace {

void checkName(const QString& name)
{
    const QString problem = DatabaseName::problem(name);
    if (!problem.isEmpty())
        throw DbError(problem);
}

// The account as the server names it. name and host passed their checks, so neither holds a
// quote or a backslash.
QString accountText(const QString& name, const QString& host)
{
    return QStringLiteral("'%1'@'%2'").arg(name, host);
}

bool exists(conn::Connection& admin, const QString& sql, const QVariantList& params)
{
    return admin.executeTexts(sql, params).rows.rowCount() > 0;
}

bool databaseExists(conn::Connection& admin, const QString& name)
{
    // Compares without regard to case, so a ledger "Wang" blocks a new "wang" even on a server
    // that tells the two apart.
    return exists(admin, QStringLiteral("select schema_name from information_schema.schemata where lower(schema_name)=lower(?)"),
                  {name});
}

bool accountExists(conn::Connection& admin, const QString& name)
{
    // Looks at the name alone: an account of that name at any host counts as existing.
    return exists(admin, QStringLiteral("select user from mysql.user where user=?"), {name});
}

void createAccount(conn::Connection& admin, const NewAccount& account)
{
    // Both checks come before the first statement that carries the name or host in its text.
    checkName(account.name);
    const QString problem = hostProblem(account.fromHost);
    if (!problem.isEmpty())
        throw DbError(problem);
    if (accountExists(admin, account.name))
        throw DbError(QStringLiteral("服务器上已有账户“%1”。").arg(account.name));
    // "identified by password" takes a finished hash, so the create statement carries the hash and
    // not the password itself.
    const QString hash = ServerPassword::hashOf(admin, account.password);
    admin.execute(QStringLiteral("create user %1 identified by password '%2'%3")
                      .arg(accountText(account.name, account.fromHost), hash,
                           account.requireTls ? QStringLiteral(" require ssl") : QString()));
}

QStringList templateStatements()
{
    initSchemaResource();
    QFile file(QStringLiteral(":/schema/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("程序缺少模板数据库的定义。"));
    QStringList statements;
    QString current;
    // A statement ends only where a line ends in a semicolon, so one may span many lines, but two
    // on the same line would stay together. Blank lines and lines starting with "--" are skipped,
    // and text after the last closing semicolon is not returned.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("--")))
            continue;
        current += line + u'\n';
        if (trimmed.endsWith(u';')) {
            // The closing semicolon is cut off, so "drop table a;" is handed on as "drop table a".
            statements.append(current.trimmed().chopped(1));
            current.clear();
        }
    }
    return statements;
}

} // namespace

QString hostProblem(const QString& host)
{
    // One to 60 characters. The colon admits IPv6 addresses, and % and _ are the server's
    // wildcards in a host: "%" alone passes, an empty text does not.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9.%_:-]{1,60}$"));
    return form.match(host).hasMatch() ? QString()
                                       : QStringLiteral("登录来源“%1”不正确：请写主机名、IP 地址或带 %% 的模式。").arg(host);
}

void ensureTemplate(conn::Connection& admin)
{
    for (const QString& statement : templateStatements())
        admin.execute(statement);
}

void createOwner(conn::Connection& admin, const NewAccount& account)
{
    checkName(account.name);
    if (databaseExists(admin, account.name))
        throw DbError(QStringLiteral("服务器上已有名为“%1”的数据库。").arg(account.name));
    ensureTemplate(admin);
    // Stays outside the try block: when it throws because the account exists already, the clean-up
    // below would otherwise drop that older account.
    createAccount(admin, account);
    bool created = false;
    try {
        admin.execute(QStringLiteral("create database `%1` character set utf8mb4").arg(account.name));
        // Tells the clean-up that the database is this call's own. If "create database" itself
        // fails, perhaps because another administrator was quicker, nothing is dropped that was
        // not made here.
        created = true;
        // "like" copies columns and indexes but no rows, so the new ledger starts empty.
        for (const QString& table : Schema::userTables() + QStringList{Schema::sessionTable()})
            admin.execute(QStringLiteral("create table `%1`.%2 like asjk.%2").arg(account.name, table));
        // In a grant, _ and % in a database name are wildcards, hence grantPattern below: a right
        // on a plain `a_b` would reach `axb` as well. The server accepts grants on databases that
        // do not exist yet, so the two for a restore can be named now.
        const QString who = accountText(account.name, account.fromHost);
        // The ledger, and the two databases a restore of it works in (the backup loaded beside
        // the ledger, and the ledger it replaces until that is backed up).
        for (const QString& database : {account.name, backup::scratchDatabase(account.name),
                                        backup::trashDatabase(account.name)})
            admin.execute(QStringLiteral("grant all privileges on `%1`.* to %2")
                              .arg(SharedLedger::grantPattern(database), who));
        // A later version's login adds the tables an older ledger lacks, made like the
        // template's: the owner reads those models, never the template's user table.
        for (const QString& table : Schema::userTables() + QStringList{Schema::sessionTable()})
            admin.execute(QStringLiteral("grant select on asjk.%1 to %2").arg(table, who));
    } catch (const DbError&) {
        // Nothing half made stays behind: neither an account without its ledger nor the reverse.
        try {
            if (created)
                admin.execute(QStringLiteral("drop database if exists `%1`").arg(account.name));
            admin.execute(QStringLiteral("drop user if exists %1").arg(accountText(account.name, account.fromHost)));
        } catch (const DbError&) {
        }
        // Throws the error that stopped the creation. One from the clean-up was swallowed above,
        // so it cannot hide the cause.
        throw;
    }
}

void createReader(conn::Connection& admin, const NewAccount& account, const QString& ledger)
{
    // Only the ledger's name is checked here; createAccount checks the account's own name and
    // host.
    checkName(ledger);
    if (!databaseExists(admin, ledger))
        throw DbError(QStringLiteral("服务器上没有名为“%1”的账本。").arg(ledger));
    ensureTemplate(admin);
    createAccount(admin, account);
    try {
        const QString who = accountText(account.name, account.fromHost);
        admin.execute(QStringLiteral("grant select, show view on `%1`.* to %2")
                          .arg(SharedLedger::grantPattern(ledger), who));
        // A reader's program keeps its own row among the ledger's sessions like any other; the
        // ledger's owner makes the table at its first login where an older ledger lacks it.
        admin.execute(QStringLiteral("create table if not exists `%1`.%2 like asjk.%2").arg(ledger, Schema::sessionTable()));
        // These write rights cover one table, not the database, so listGrants still shows the
        // account as read-only.
        admin.execute(QStringLiteral("grant select, insert, update, delete on `%1`.%2 to %3")
                          .arg(ledger, Schema::sessionTable(), who));
    } catch (const DbError&) {
        try {
            // Only the account is taken back. A session table added to the ledger stays, as the
            // ledger's programs use it too.
            admin.execute(QStringLiteral("drop user if exists %1").arg(accountText(account.name, account.fromHost)));
        } catch (const DbError&) {
        }
        throw;
    }
}

void dropAccount(conn::Connection& admin, const QString& name)
{
    checkName(name);
    // The server keeps one row per name and host, so a name may bring several accounts to drop.
    const TextGrid hosts = admin.executeTexts(QStringLiteral("select host from mysql.user where user=?"), {name}).rows;
    if (hosts.rowCount() == 0)
        throw DbError(QStringLiteral("服务器上没有账户“%1”。").arg(name));
    for (qsizetype r = 0; r < hosts.rowCount(); ++r) {
        const QString host = hosts.text(r, 0);
        // The host goes into the quoted account text, so it must pass the same check as at
        // creation. A host that fails ends the loop, and accounts dropped in earlier rounds stay
        // dropped.
        if (!hostProblem(host).isEmpty())
            throw DbError(QStringLiteral("账户“%1”的登录来源“%2”无法处理，请用 mariadb 客户端删除它。").arg(name, host));
        admin.execute(QStringLiteral("drop user %1").arg(accountText(name, host)));
    }
}

QList<Grant> listGrants(conn::Connection& admin)
{
    // schema_privileges lists rights on whole databases only, so a reader's rights on the session
    // table and an owner's on the template's tables do not appear. It has one row per right;
    // group_concat joins them into one text such as "DELETE,INSERT,SELECT" for each account and
    // database.
    const TextGrid rows = admin.executeTexts(QStringLiteral(
        "select grantee, table_schema, group_concat(privilege_type order by privilege_type) "
        "from information_schema.schema_privileges where table_schema not in ('mysql', 'asjk', 'sys', "
        "'performance_schema', 'information_schema') and table_schema not like 'corvalt-%' group by grantee, table_schema order by table_schema, grantee")).rows;
    QList<Grant> grants;
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        const QStringList rights = rows.text(r, 2).split(u',');
        // The grant names the ledger as a pattern (SharedLedger::grantPattern): shown as a name.
        QString ledger = rows.text(r, 1);
        // Turns the pattern `a\_b` back into the name a_b.
        ledger.replace(QStringLiteral("\\_"), QStringLiteral("_")).replace(QStringLiteral("\\%"), QStringLiteral("%"));
        // An account counts as a writer only with all three rights; one with INSERT alone is
        // listed as read-only.
        grants.append({rows.text(r, 0), ledger,
                       !(rights.contains(QLatin1String("INSERT")) && rights.contains(QLatin1String("UPDATE"))
                         && rights.contains(QLatin1String("DELETE")))});
    }
    return grants;
}

} // namespace remote::accounts
