/*
 * Works out which ledger a server account may open and whether it may write there. enter() puts
 * the credentials into the shared login state, connects, and lets readLedgerAccess() pick the
 * ledger from the visible databases and read the granted rights. The result goes back into the
 * login state, which is restored if a DbError stops the login.
 */
#include "db/SharedLedger.h"

#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/DatabaseName.h"

namespace SharedLedger {

namespace {

QStringList visibleLedgers(conn::Connection& connection)
{
    // The server lists only databases the account has some right on, so this query doubles as the
    // access check. System databases and asjk are left out here, and names that DatabaseName
    // rejects are dropped below.
    const TextGrid rows = connection.executeTexts(
        QStringLiteral("select schema_name from information_schema.schemata where schema_name not in "
                       "('information_schema', 'mysql', 'performance_schema', 'sys', 'asjk') order by schema_name")).rows;
    QStringList names;
    for (qsizetype r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.text(r, 0);
        if (DatabaseName::isValid(name))
            names.append(name);
    }
    return names;
}

} // namespace

LedgerAccess readLedgerAccess(conn::Connection& connection, const QString& account)
{
    const QStringList ledgers = visibleLedgers(connection);
    LedgerAccess access;
    for (const QString& name : ledgers) {
        // The ledger keeps the server's spelling, not the one the user typed: account "Shop" opens
        // database "shop" under the name "shop".
        if (name.compare(account, Qt::CaseInsensitive) == 0)
            access.ledger = name;
    }
    // An account not named as its ledger, such as a read-only one, is accepted only when there is
    // a single candidate; with several, choosing one would be a guess.
    if (access.ledger.isEmpty() && ledgers.size() == 1)
        access.ledger = ledgers.front();
    if (access.ledger.isEmpty()) {
        if (ledgers.isEmpty())
            throw DbError(QStringLiteral("账户“%1”在这台服务器上没有账本：请服务器管理员用 corvalt-admin 为它建立账本。").arg(account));
        throw DbError(QStringLiteral("账户“%1”能看到多个账本（%2），不是某一个账本的账户：日常记账请用 corvalt-admin "
                                     "建立的账户登录，不要用管理员账户。")
                          .arg(account, ledgers.join(QStringLiteral("、"))));
    }
    // The rights the server lists for this account on the ledger's database (a grant on every
    // database counts too): writing needs all three.
    const TextGrid rights = connection.executeTexts(
        QStringLiteral("select privilege_type from information_schema.schema_privileges where table_schema in (?, ?) "
                       "union select privilege_type from information_schema.user_privileges"),
        {access.ledger, grantPattern(access.ledger)}).rows;
    // Both forms of the name are asked for because the server lists a grant under the pattern it
    // was given with: for my_db that may be "my_db" or "my\_db".
    QStringList granted;
    for (qsizetype r = 0; r < rights.rowCount(); ++r)
        granted.append(rights.text(r, 0).toUpper());
    // Lacking even one of the three rights makes the whole ledger read-only.
    access.readOnly = !(granted.contains(QLatin1String("INSERT")) && granted.contains(QLatin1String("UPDATE"))
                        && granted.contains(QLatin1String("DELETE")));
    return access;
}

LedgerAccess enter(const QString& account, const QString& password)
{
    if (account.isEmpty())
        throw DbError(QStringLiteral("请填写账户名。"));
    LoginState& state = loginState();
    // A full copy, so that a failed login also brings back the earlier user, ledger and password.
    const LoginState before = state;
    state.ServerAccount = account;
    state.ServerPassword = password;
    try {
        // open() is given no credentials, so the login state has to hold them before this point.
        conn::Connection server;
        server.open(conn::ConnectionKind::Server);
        const LedgerAccess access = readLedgerAccess(server, account);
        state.CurrentUser = access.ledger;
        state.ReadOnly = access.readOnly;
        return access;
    } catch (const DbError& e) {
        state = before;
        // 1045 is the server's "access denied" code. It is kept on the new error so callers can
        // still recognise it; other errors pass on unchanged.
        if (e.code() == 1045)
            throw DbError(QStringLiteral("服务器拒绝了账户“%1”：账户名或密码不对。").arg(account)).withCode(e.code());
        throw;
    }
}

QString grantPattern(const QString& database)
{
    QString pattern = database;
    pattern.replace(u'_', QStringLiteral("\\_"));
    pattern.replace(u'%', QStringLiteral("\\%"));
    return pattern;
}

QString tlsVersionOf(conn::Connection& connection)
{
    const TextGrid rows = connection.executeTexts(QStringLiteral("show session status like 'Ssl_version'")).rows;
    // Column 0 holds the variable's name and column 1 its value, which is empty on an unencrypted
    // connection.
    return rows.rowCount() > 0 ? rows.text(0, 1) : QString();
}

} // namespace SharedLedger
