/*
 * Turns loan rows into a list of what is still owed, with totals that build up as the rows pass.
 * For each loan the outstanding figures are worked out as doubles and written as amount text; that
 * text decides whether the loan is listed, fills the cells and, read back as cents, feeds the
 * sums. The sums, the scratch buffers and the cache of method names live in one State across
 * calls, so a Builder makes one list and finish() comes after the last add().
 */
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
    // Starts past the hidden Id; only the colour changes, the other settings of each style stay.
    for (int c = Number; c <= Method; ++c)
        s[c].colour = RepaidEarlyColour;
    return s;
}

// Text that is no number, or a number that stands for no method, gives an empty name.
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
    // Columns with share 0 still get their cells: add() fills Outstanding, RepayDay, Rate and Fee
    // though the list hides them.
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
    // Strictly above: 1000000 cents stay in 元, while 1234567 become 1.23 万元. Negative totals stay
    // in 元 whatever their size.
    if (cents > 1000000)
        return NumberText::amount(double(cents) / 1000000.0) + QStringLiteral(" 万元");
    return Money::plain(cents) + QStringLiteral(" 元");
}

// The number cells are written as ASCII on the stack and copied into the list once.
struct Text {
    char chars[NumberText::MaxPlainLength];
    qsizetype length = 0;
    QLatin1String latin1() const { return QLatin1String(chars, length); }
    // The cents of the text, as the totals read the cell.
    qint64 cents() const { return Money::cents(chars, length); }
};

struct Builder::State {
    Result result;
    // Sums of the cell texts read as cents; for sumRate that means hundredths of a percent, so
    // 10.80% adds 1080.
    qint64 sumTotal = 0, sumPrincipal = 0, sumInterest = 0, sumRate = 0;
    const QString yuan = QStringLiteral("元");
    const QString day = QStringLiteral("日");
    const QString percent = QStringLiteral("%");
    // Of the few method codes; each key views a code kept in codes, as rows read one at a time
    // do not outlive their call.
    QHash<TextKey, QString> methodNames;
    QStringList codes;
    // The first four keep their text until the totals read it at the end of add(); text is
    // overwritten for each of the other number cells.
    Text outstanding, principalText, interestText, netRate, text;
};

Builder::Builder() : m(std::make_unique<State>())
{
    ViewTable& table = m->result.table;
    table.columns = columns();
    // Styles and tips both follow the order of RowKind; PlainLoan has an empty tip.
    table.kindStyles = {listStyle(), repaidEarlyStyle()};
    table.kindTips = {QString(), QStringLiteral("这笔借出有过部分提前还款，剩余回款已按剩余本金重算")};
}

// Defined here because deleting State needs its full type.
Builder::~Builder() = default;

void Builder::reserve(qsizetype loans)
{
    m->result.table.rows.reserve(loans, loans * (Method + 1), loans * 110);
}

void Builder::add(const TextGrid& rows, qsizetype r)
{
    State& s = *m;
    ViewTable& table = s.result.table;
    auto field = [&](int f) { return rows.view(r, f); };
    const double lent = number(field(SLent));
    // Lent 10000 with 4000 received and nothing lost leaves 6000 principal; interest of 600 with
    // 250 received leaves 350, so 6350.00 is outstanding.
    const double principalDue = lent - number(field(SPrincipalReceived)) - number(field(SLost));
    const double interestDue = number(field(SInterest)) - number(field(SInterestReceived));
    // A loan whose outstanding total rounds to 0.00 is settled; a negative one (a claim
    // sold at a loss) stays listed.
    s.outstanding.length = NumberText::writeAmount(principalDue + interestDue, s.outstanding.chars);
    // Must come before the first addCell: a settled loan then leaves no partial row behind and
    // takes no number in the list.
    if (s.outstanding.latin1() == QLatin1String("0.00"))
        return;
    const double rate = number(field(SRate));
    const double fee = number(field(SFee));
    s.principalText.length = NumberText::writeAmount(principalDue, s.principalText.chars);
    s.interestText.length = NumberText::writeAmount(interestDue, s.interestText.chars);
    // The fee is a percentage of the rate: a rate of 12 with a fee of 10 gives 12 * 0.9 = 10.80.
    s.netRate.length = NumberText::writeAmount(rate * (1 - fee / 100), s.netRate.chars);
    TextGrid& cells = table.rows;
    Text& text = s.text;
    // From here to endRow the cells go in the order of ListColumn; a new column needs the same
    // place there and in columns().
    cells.addCell(field(SId));
    text.length = std::to_chars(text.chars, text.chars + sizeof text.chars, table.rowCount() + 1).ptr - text.chars;
    cells.addCell(text.latin1());
    cells.addCell(field(SPlatform));
    text.length = NumberText::writeSignificant15(lent, text.chars);
    cells.addCell(text.latin1(), s.yuan);
    cells.addCell(s.outstanding.latin1(), s.yuan);
    cells.addCell(s.principalText.latin1(), s.yuan);
    cells.addCell(s.interestText.latin1(), s.yuan);
    cells.addCell(field(STerm));
    text.length = NumberText::writeSignificant15(number(field(SRepayDay)), text.chars);
    cells.addCell(text.latin1(), s.day);
    cells.addCell(field(SLoanDate));
    cells.addCell(field(SEndDate));
    text.length = NumberText::writeSignificant15(rate, text.chars);
    cells.addCell(text.latin1(), s.percent);
    text.length = NumberText::writeSignificant15(fee, text.chars);
    cells.addCell(text.latin1(), s.percent);
    cells.addCell(s.netRate.latin1(), s.percent);
    const QStringView code = field(SMethod);
    auto name = s.methodNames.constFind(TextKey{code});
    if (name == s.methodNames.cend()) {
        // The key has to view this copy, as code points into rows. Appending may move the strings
        // of the list but not their characters, so the earlier keys stay valid.
        s.codes.append(code.toString());
        name = s.methodNames.insert(TextKey{QStringView(s.codes.last())}, methodName(code));
    }
    cells.addCell(*name);
    table.endRow(field(SEarlyRepaid).isEmpty() ? PlainLoan : RepaidEarly);
    // The totals add the cells as shown, in cents, so they agree with the list to the cent.
    s.sumTotal += s.outstanding.cents();
    s.sumPrincipal += s.principalText.cents();
    s.sumInterest += s.interestText.cents();
    s.sumRate += s.netRate.cents();
}

Result Builder::finish()
{
    State& s = *m;
    const int n = s.result.table.rowCount();
    // The mean counts each listed loan once, whatever its amount: 10.80 and 9.00 sum to 1980, and
    // 1980 / 100 / 2 gives 9.90%. An empty list would divide by zero.
    const QString rateText = n == 0 ? QStringLiteral("0.00%")
                                    : NumberText::amount(double(s.sumRate) / 100.0 / n) + QStringLiteral("%");
    s.result.labels = {
        {QStringLiteral("labCONUT"), moneyText(s.sumTotal)},
        {QStringLiteral("labDQJL"), moneyText(s.sumPrincipal)},
        {QStringLiteral("Label6"), moneyText(s.sumInterest)},
        {QStringLiteral("Label8"), rateText},
    };
    // Moves the table and labels out of the State, so finish() can be called only once for a
    // Builder.
    return std::move(s.result);
}

Result compute(const TextGrid& rows)
{
    Builder builder;
    // An upper bound, since settled loans are not listed.
    builder.reserve(rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r)
        builder.add(rows, r);
    return builder.finish();
}

} // namespace views::loanlist
