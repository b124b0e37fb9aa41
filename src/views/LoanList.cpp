#include "views/LoanList.h"

#include "base/NumberText.h"
#include "lending/RepayMethod.h"
#include "views/Money.h"

namespace views::loanlist {

namespace {

double number(const QString& text) { return NumberText::leadingNumber(text); }

QVector<CellStyle> listStyle()
{
    QVector<CellStyle> s(Method + 1);
    s[Platform] = {Colour::RoyalBlue, true};
    s[Lent] = {rgb(227, 23, 13), true};
    s[PrincipalDue] = {rgb(205, 149, 12), true};
    s[InterestDue] = {Colour::Green, true};
    s[LoanDate] = {rgb(139, 23, 13), true};
    s[NetRate] = {rgb(227, 23, 13), true};
    return s;
}

QString methodName(const QString& code)
{
    bool ok = false;
    const int n = code.trimmed().toInt(&ok);
    const auto method = ok ? repayMethodFromNumber(n) : std::nullopt;
    return method ? repayMethodName(*method) : QString();
}

} // namespace

QVector<Column> columns()
{
    constexpr double u = 1.0 / 156.0;
    return {
        {QStringLiteral("zgid"), 0},
        {QStringLiteral("序号"), 9 * u * 0.98},
        {QStringLiteral("平台名称"), 16 * u * 0.98},
        {QStringLiteral("借出本金"), 17 * u * 0.96},
        {QStringLiteral("待收总额"), 0},
        {QStringLiteral("待收本金"), 17 * u * 0.96},
        {QStringLiteral("待收利息"), 17 * u * 0.96},
        {QStringLiteral("期限"), 11 * u * 0.96},
        {QStringLiteral("还款日"), 0},
        {QStringLiteral("投标日期"), 18 * u * 0.96},
        {QStringLiteral("到期日期"), 18 * u * 0.96},
        {QStringLiteral("年利率"), 0},
        {QStringLiteral("管理费"), 0},
        {QStringLiteral("加权年化"), 13 * u * 0.96},
        {QStringLiteral("还款方式"), 16 * u * 1.2},
    };
}

QString moneyText(qint64 cents)
{
    if (cents > 1000000)
        return NumberText::amount(double(cents) / 1000000.0) + QStringLiteral(" 万元");
    return Money::plain(cents) + QStringLiteral(" 元");
}

Result compute(const QVector<SourceRow>& rows)
{
    Result result;
    ViewTable& table = result.table;
    table.columns = columns();
    table.kindStyles = {listStyle()};
    qint64 sumTotal = 0, sumPrincipal = 0, sumInterest = 0, sumRate = 0;
    for (const SourceRow& s : rows) {
        const double lent = number(s.at(SLent));
        const double principalDue = lent - number(s.at(SPrincipalReceived));
        const double interestDue = number(s.at(SInterest)) - number(s.at(SInterestReceived));
        // A loan whose outstanding total rounds to 0.00 is settled; a negative one (a claim
        // sold at a loss) stays listed.
        const QString outstanding = NumberText::amount(principalDue + interestDue);
        if (outstanding == u"0.00")
            continue;
        const double rate = number(s.at(SRate));
        const double fee = number(s.at(SFee));
        const QString yuan = QStringLiteral("元");
        const QString percent = QStringLiteral("%");
        QStringList cells{s.at(SId),
                          QString::number(table.rowCount() + 1),
                          s.at(SPlatform),
                          NumberText::plain(lent) + yuan,
                          outstanding + yuan,
                          NumberText::amount(principalDue) + yuan,
                          NumberText::amount(interestDue) + yuan,
                          s.at(STerm),
                          NumberText::plain(number(s.at(SRepayDay))) + QStringLiteral("日"),
                          s.at(SLoanDate),
                          s.at(SEndDate),
                          NumberText::plain(rate) + percent,
                          NumberText::plain(fee) + percent,
                          NumberText::amount(rate * (1 - fee / 100)) + percent,
                          methodName(s.at(SMethod))};
        // The totals add the cells as shown, in cents, so they agree with the list to the cent.
        sumTotal += Money::cents(cells[Outstanding]);
        sumPrincipal += Money::cents(cells[PrincipalDue]);
        sumInterest += Money::cents(cells[InterestDue]);
        sumRate += Money::cents(cells[NetRate]);
        table.addRow(std::move(cells));
    }
    const int n = table.rowCount();
    const QString rateText = n == 0 ? QStringLiteral("0.00%")
                                    : NumberText::amount(double(sumRate) / 100.0 / n) + QStringLiteral("%");
    result.labels = {
        {QStringLiteral("labCONUT"), moneyText(sumTotal)},
        {QStringLiteral("labDQJL"), moneyText(sumPrincipal)},
        {QStringLiteral("Label6"), moneyText(sumInterest)},
        {QStringLiteral("Label8"), rateText},
    };
    return result;
}

} // namespace views::loanlist
