/*
 * Logs an account in on a shared server and describes where the ledger is. SharedLedger::enter()
 * comes first, and the access it returns decides how the company name is read. The shared login
 * state is then completed, and the login is remembered last.
 */
#include "accounts/SharedLogin.h"

#include "accounts/Login.h"
#include "accounts/RememberedLogin.h"
#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/DatabaseSettings.h"
#include "db/SharedLedger.h"

namespace SharedLogin {

namespace {

QString companyOf()
{
    conn::ScopedConnection connection;
    // A ledger without a row in gsxx still opens, with the fallback text as its company name.
    const TextGrid rows = conn::SharedConnection().executeTexts(QStringLiteral("select 公司名称 from gsxx")).rows;
    return rows.rowCount() > 0 ? rows.text(0, 0) : QStringLiteral("公司信息未知");
}

} // namespace

void logIn(const QString& account, const QString& password)
{
    LoginState& state = loginState();
    // Copied before enter() runs, so that a DbError while reading the company name puts back the
    // state from before this attempt.
    const LoginState before = state;
    const SharedLedger::LedgerAccess access = SharedLedger::enter(account, password);
    try {
        // An owner's ledger is brought up to date as on the private server; a reader's is read
        // as it is.
        const QString company = access.readOnly ? companyOf() : Login::readCompanyName();
        state.OperatorName = account;
        state.OperatorRights = QStringLiteral("111111");
        state.CompanyName = company;
    } catch (const DbError&) {
        state = before;
        throw;
    }
    // Reached only when everything above succeeded, so a failed attempt leaves the remembered
    // login as it was.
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
