#include "db/CommandLineLogin.h"

#include "base/LoginState.h"
#include "base/Profile.h"
#include "base/SecretStore.h"
#include "base/TerminalPassword.h"
#include "db/Conn.h"
#include "db/DatabaseSettings.h"
#include "db/SharedLedger.h"

namespace CommandLineLogin {

namespace {

// The server's error for a database that does not exist.
constexpr int kUnknownDatabase = 1049;

// The ledger's database must be there: connecting to it says so (under a KeptConnection the
// connection then serves the program's reads too).
QString privateLedger(const QString& user)
{
    LoginState& state = loginState();
    const LoginState before = state;
    state.CurrentUser = user;
    try {
        conn::ScopedConnection ledger;
    } catch (const DbError& e) {
        state = before;
        if (e.code() == kUnknownDatabase)
            throw DbError(QStringLiteral("用户“%1”不存在。").arg(user)).withCode(e.code());
        throw;
    }
    return user;
}

// The keyring holds the password of the last login in the window; it is this account's when
// that login was as this account.
QString sharedPassword(const QString& account)
{
    const QString remembered = ReadProfileValue(LoginProfile::section(), LoginProfile::userKey());
    if (remembered.compare(account, Qt::CaseInsensitive) == 0) {
        if (const std::optional<QString> password = secretStore().read(); password && !password->isEmpty())
            return *password;
    }
    if (canAskAtTerminal()) {
        if (const std::optional<QString> typed = readTerminalPassword(QStringLiteral("账户“%1”的密码：").arg(account)))
            return *typed;
    }
    throw DbError(QStringLiteral("共享服务器上的账户“%1”需要密码：请先在 Corvalt 的登录窗口以它登录并记住密码，"
                                 "或在终端中运行这个命令，输入密码。")
                      .arg(account));
}

} // namespace

QString openLedger(const QString& user)
{
    if (!DatabaseSettings::load().isRemote())
        return privateLedger(user);
    return SharedLedger::enter(user, sharedPassword(user)).ledger;
}

} // namespace CommandLineLogin
