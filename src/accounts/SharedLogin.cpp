#include "accounts/SharedLogin.h"

#include "accounts/Login.h"
#include "accounts/RememberedLogin.h"
#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/DatabaseSettings.h"
#include "accounts/SharedLedger.h"

namespace SharedLogin {

namespace {

QString companyOf()
{
    conn::ScopedConnection connection;
    const TextGrid rows = conn::SharedConnection().executeTexts(QStringLiteral("select 公司名称 from gsxx")).rows;
    return rows.rowCount() > 0 ? rows.text(0, 0) : QStringLiteral("公司信息未知");
}

} // namespace

void logIn(const QString& account, const QString& password)
{
    if (account.isEmpty())
        throw DbError(QStringLiteral("请填写账户名。"));
    LoginState& state = loginState();
    const LoginState before = state;
    state.ServerAccount = account;
    state.ServerPassword = password;
    try {
        SharedLedger::LedgerAccess access;
        {
            conn::Connection server;
            server.open(conn::ConnectionKind::Server);
            access = SharedLedger::readLedgerAccess(server, account);
        }
        state.CurrentUser = access.ledger;
        state.ReadOnly = access.readOnly;
        // An owner's ledger is brought up to date as on the private server; a reader's is read
        // as it is.
        const QString company = access.readOnly ? companyOf() : Login::readCompanyName();
        state.OperatorName = account;
        state.OperatorRights = QStringLiteral("111111");
        state.CompanyName = company;
    } catch (const DbError& e) {
        state = before;
        if (e.code() == 1045)
            throw DbError(QStringLiteral("服务器拒绝了账户“%1”：账户名或密码不对。").arg(account)).withCode(e.code());
        throw;
    }
    RememberedLogin::rememberLogin(account, password);
}

QString whereText()
{
    const DatabaseSettings s = DatabaseSettings::load();
    if (!s.isRemote())
        return QStringLiteral("本机私有数据库");
    return QStringLiteral("共享服务器 %1%2")
        .arg(DatabaseSettings::hostsText(s.hosts),
             s.tls == DatabaseSettings::Tls::Off ? QStringLiteral("（未加密）") : QString());
}

} // namespace SharedLogin
