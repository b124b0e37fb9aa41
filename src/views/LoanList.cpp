#include "views/LoanList.h"

#include "base/NumberText.h"
#include "base/PlainHashKey.h"
#include "lending/RepayMethod.h"
#include "base/Money.h"

#include <QHash>

#include <charconv>

namespace views::loanlist {

namespace {

double number(QStringView text) { return NumberText::leadingNumber(text); }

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

// The colour of every visible cell marks the row, as overdue rows are marked in the overview;
// the columns and figures stay those of any loan.
QVector<CellStyle> repaidEarlyStyle()
{
    QVector<CellStyle> s = listStyle();
    for (int c = Number; c <= Method; ++c)
        s[c].colour = RepaidEarlyColour;
    return s;
}

QString methodName(QStringView code)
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

Result compute(const TextGrid& rows)
{
    Result result;
    ViewTable& table = result.table;
    table.columns = columns();
    table.kindStyles = {listStyle(), repaidEarlyStyle()};
    table.kindTips = {QString(), QStringLiteral("这笔借出有过部分提前还款，剩余回款已按剩余本金重算")};
    table.rows.reserve(rows.size(), rows.size() * (Method + 1), rows.size() * 110);
    qint64 sumTotal = 0, sumPrincipal = 0, sumInterest = 0, sumRate = 0;
    const QString yuan = QStringLiteral("元");
    const QString day = QStringLiteral("日");
    const QString percent = QStringLiteral("%");
    QHash<TextKey, QString> methodNames; // of the few method codes
    // The number cells are written as ASCII on the stack and copied into the list once.
    struct Text {
        char chars[NumberText::MaxPlainLength];
        qsizetype length = 0;
        QLatin1String latin1() const { return QLatin1String(chars, length); }
        // The cents of the text, as the totals read the cell.
        qint64 cents() const { return Money::cents(chars, length); }
    };
    Text outstanding, principalText, interestText, netRate, text;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        auto field = [&](int f) { return rows.view(r, f); };
        const double lent = number(field(SLent));
        const double principalDue = lent - number(field(SPrincipalReceived)) - number(field(SLost));
        const double interestDue = number(field(SInterest)) - number(field(SInterestReceived));
        // A loan whose outstanding total rounds to 0.00 is settled; a negative one (a claim
        // sold at a loss) stays listed.
        outstanding.length = NumberText::writeAmount(principalDue + interestDue, outstanding.chars);
        if (outstanding.latin1() == QLatin1String("0.00"))
            continue;
        const double rate = number(field(SRate));
        const double fee = number(field(SFee));
        principalText.length = NumberText::writeAmount(principalDue, principalText.chars);
        interestText.length = NumberText::writeAmount(interestDue, interestText.chars);
        netRate.length = NumberText::writeAmount(rate * (1 - fee / 100), netRate.chars);
        TextGrid& cells = table.rows;
        cells.addCell(field(SId));
        text.length = std::to_chars(text.chars, text.chars + sizeof text.chars, table.rowCount() + 1).ptr - text.chars;
        cells.addCell(text.latin1());
        cells.addCell(field(SPlatform));
        text.length = NumberText::writeSignificant15(lent, text.chars);
        cells.addCell(text.latin1(), yuan);
        cells.addCell(outstanding.latin1(), yuan);
        cells.addCell(principalText.latin1(), yuan);
        cells.addCell(interestText.latin1(), yuan);
        cells.addCell(field(STerm));
        text.length = NumberText::writeSignificant15(number(field(SRepayDay)), text.chars);
        cells.addCell(text.latin1(), day);
        cells.addCell(field(SLoanDate));
        cells.addCell(field(SEndDate));
        text.length = NumberText::writeSignificant15(rate, text.chars);
        cells.addCell(text.latin1(), percent);
        text.length = NumberText::writeSignificant15(fee, text.chars);
        cells.addCell(text.latin1(), percent);
        cells.addCell(netRate.latin1(), percent);
        const QStringView code = field(SMethod);
        auto name = methodNames.constFind(TextKey{code});
        if (name == methodNames.cend())
            name = methodNames.insert(TextKey{code}, methodName(code));
        cells.addCell(*name);
        table.endRow(field(SEarlyRepaid).isEmpty() ? PlainLoan : RepaidEarly);
        // The totals add the cells as shown, in cents, so they agree with the list to the cent.
        sumTotal += outstanding.cents();
        sumPrincipal += principalText.cents();
        sumInterest += interestText.cents();
        sumRate += netRate.cents();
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
