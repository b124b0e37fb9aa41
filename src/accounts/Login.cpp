#include "accounts/Login.h"

#include "accounts/PasswordHash.h"
#include "accounts/RememberedLogin.h"
#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/LedgerUpgrade.h"

namespace Login {

namespace {

const QString kUserQuery = QStringLiteral("select * from xtyh where Czy=?");

void storeHash(const QString& storedName, const QString& password)
{
    conn::OpenTemplateConnection();
    conn::OpenForEdit(kUserQuery, {storedName});
    if (!conn::SharedRecordset().eof())
        conn::SharedRecordset().setValue(QStringLiteral("pass"), PasswordHash::hash(password));
    conn::SaveAndClose();
}

} // namespace

Outcome logIn(const QString& typedName, const QString& typedPassword)
{
    if (typedName.isEmpty())
        return Outcome::EmptyName;
    LoginState& state = loginState();
    state.CurrentUser = typedName;

    conn::OpenTemplateConnection();
    conn::OpenReadOnly(kUserQuery, {typedName});
    conn::Recordset& rs = conn::SharedRecordset();
    if (rs.eof()) {
        conn::CloseConnection();
        return Outcome::NotRegistered;
    }
    const QString storedName = rs.text(QStringLiteral("czy"));
    const QString rights = rs.text(QStringLiteral("czyqx"));
    const PasswordHash::Check check = PasswordHash::check(rs.text(QStringLiteral("pass")), typedPassword);
    conn::CloseConnection();
    if (check == PasswordHash::Check::Wrong)
        return Outcome::WrongPassword;
    if (check == PasswordHash::Check::RightButOutdated)
        storeHash(storedName, typedPassword);

    // The user's database is read before anything is remembered: a login whose database
    // cannot be opened fails as a whole.
    state.CurrentUser = storedName;
    const QString company = readCompanyName();
    state.OperatorName = storedName;
    state.OperatorRights = rights;
    state.CompanyName = company;
    RememberedLogin::rememberLogin(storedName, typedPassword);
    return Outcome::LoggedIn;
}

QString readCompanyName()
{
    conn::OpenUserConnection();
    // A ledger made by an earlier version gets the tables it lacks before anything reads them,
    // and the claims its deleted platforms left open are closed as they are closed now.
    LedgerUpgrade::addMissingTables();
    LedgerUpgrade::closeOrphanedClaims();
    conn::OpenReadOnly(QStringLiteral("select 公司名称 from gsxx"));
    const QString name = conn::SharedRecordset().recordCount() > 0 ? conn::SharedRecordset().text(0)
                                                                    : QStringLiteral("公司信息未知");
    conn::CloseConnection();
    return name;
}

} // namespace Login
