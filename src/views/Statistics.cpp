/*
 * Turns a grid of loans into a table of sums per platform, with a totals row first. totalLoans
 * groups the loans by platform name, and compute matches those groups to the platform list, adds
 * the balances and writes the cells. Sums are kept as whole cents, each loan's amounts being
 * rounded before they are added, so adding up brings no further rounding. The totals must be
 * complete before the platform rows are written, since each share is a part of the total principal
 * due, and balanceTotal relies on the totals row being row 0.
 */
#include "views/Statistics.h"

#include "base/NumberText.h"
#include "base/Money.h"

#include <optional>

namespace views::statistics {

namespace {

// The values index table.kindStyles, so their order must match the order in which compute lists
// the styles.
enum RowKind : quint8 { TotalsRow, PlatformRow };

double number(QStringView text) { return NumberText::leadingNumber(text); }

// A loan's addition to one money cell, rounded to cents on its own, as each addition is.
qint64 addition(double value)
{
    // The value is written as an amount and read back as cents, so the result agrees with what the
    // text form shows.
    char text[NumberText::MaxPlainLength];
    return Money::cents(text, NumberText::writeAmount(value, text));
}

// With 1000 lent at 60 interest, 400 of principal and 20 of interest received and 100 lost, 540 is
// outstanding, 500 of it principal, and 40 of interest is due. The loss lowers the first two but
// not the interest due. Each figure is rounded from the raw values, so with finer fractions the
// parts may differ from the whole by a cent.
LoanTotals loanTotals(const TextGrid& loans, qsizetype row)
{
    auto field = [&](int f) { return loans.view(row, f); };
    const double lent = number(field(SLent));
    const double interest = number(field(SInterest));
    const double principalReceived = number(field(SPrincipalReceived));
    const double interestReceived = number(field(SInterestReceived));
    const double reward = number(field(SReward));
    const double lost = number(field(SLost));
    LoanTotals s;
    s.platform = field(SPlatform).toString();
    s.outstanding = addition(lent + interest - principalReceived - interestReceived - lost);
    s.principalDue = addition(lent - principalReceived - lost);
    s.interestReceived = addition(interestReceived);
    s.interestDue = addition(interest - interestReceived);
    s.rewards = addition(reward);
    s.income = addition(interest + reward);
    s.rateCents = Money::cents(field(SRate));
    // Each loan counts as one, so that adding totals together also counts the loans for meanRate.
    s.count = 1;
    return s;
}

// A plain mean in which the size of a loan has no weight: rates of 12.00 and 9.00 are held as 1200
// and 900, and 2100 / 100 / 2 gives "10.50%".
QString meanRate(const LoanTotals& s)
{
    if (s.count == 0)
        return Money::plain(s.rateCents); // "0" for a platform without loans
    return NumberText::amount(double(s.rateCents) / 100.0 / double(s.count)) + u'%';
}

// Cells start as "0" and take the "0.00" form with the first loan added to them.
void writeSums(QStringList& row, const LoanTotals& s)
{
    // Fills only the cells that come from loan sums; key, number, name, share and balance are left
    // to compute.
    if (s.count == 0) {
        for (int c :
             {Outstanding, PrincipalDue, InterestReceived, InterestDue, Rewards, TotalIncome, MeanRate, LoanCount})
            row[c] = QStringLiteral("0");
        return;
    }
    row[Outstanding] = Money::amount(s.outstanding);
    row[PrincipalDue] = Money::amount(s.principalDue);
    row[InterestReceived] = Money::amount(s.interestReceived);
    row[InterestDue] = Money::amount(s.interestDue);
    row[Rewards] = Money::amount(s.rewards);
    row[TotalIncome] = Money::amount(s.income);
    row[MeanRate] = meanRate(s);
    row[LoanCount] = QString::number(s.count);
}

} // namespace

// Rates are summed along with the count, and only the two together give a mean. The platform name
// is not touched, so a grand total stays nameless.
void LoanTotals::add(const LoanTotals& other)
{
    outstanding += other.outstanding;
    principalDue += other.principalDue;
    interestReceived += other.interestReceived;
    interestDue += other.interestDue;
    rewards += other.rewards;
    income += other.income;
    rateCents += other.rateCents;
    count += other.count;
}

// Groups keep the order in which their platforms first appear, and names must match exactly.
QVector<LoanTotals> totalLoans(const TextGrid& loans)
{
    QVector<LoanTotals> totals;
    QHash<QString, qsizetype> indexOfName;
    for (qsizetype loan = 0; loan < loans.size(); ++loan) {
        const LoanTotals one = loanTotals(loans, loan);
        const auto found = indexOfName.constFind(one.platform);
        if (found != indexOfName.cend()) {
            totals[*found].add(one);
        } else {
            // The size before the append is the index the new group will get, so the insert has to
            // come first. An index also stays valid when the vector grows.
            indexOfName.insert(one.platform, totals.size());
            totals.append(one);
        }
    }
    return totals;
}

QVector<Column> columns()
{
    // The numbers passed in add up to 407, so the visible widths together come to 0.98; the key
    // and loan count columns have width 0. The order must follow the column indices used to fill
    // the rows.
    auto share = [](int k) { return k / 407.0 * 0.98; };
    return {
        {QStringLiteral("zgid"), 0},         {QStringLiteral("序号"), share(14)},
        {QStringLiteral("平台名称"), share(40)}, {QStringLiteral("待收总额"), share(48)},
        {QStringLiteral("待收本金"), share(48)}, {QStringLiteral("本金占比"), share(32)},
        {QStringLiteral("已收利息"), share(36)}, {QStringLiteral("待收利息"), share(40)},
        {QStringLiteral("奖励金额"), share(36)}, {QStringLiteral("总收益"), share(40)},
        {QStringLiteral("平均年化"), share(33)}, {QStringLiteral("可用余额"), share(40)},
        {QStringLiteral("总债权数"), 0},
    };
}

ViewTable compute(const Input& input)
{
    ViewTable table;
    table.columns = columns();
    QVector<CellStyle> totals(LoanCount + 1);
    for (int c = Number; c <= Balance; ++c)
        totals[c] = {Colour::Red, true};
    QVector<CellStyle> platform(LoanCount + 1);
    for (int c : {Outstanding, PrincipalDue, InterestDue})
        platform[c] = {Colour::Green, true};
    for (int c : {PrincipalShare, TotalIncome})
        platform[c] = {Colour::DarkRed, true};
    table.kindStyles = {totals, platform};

    // Loans find the first platform row of their exact name; a loan of an unknown platform
    // counts nowhere, not even in the totals.
    QHash<QString, int> rowOfName;
    // Runs parallel to input.platforms; a platform without loans keeps zero sums.
    QVector<LoanTotals> sums(input.platforms.size());
    for (int i = 0; i < input.platforms.size(); ++i) {
        if (!rowOfName.contains(input.platforms[i]))
            rowOfName.insert(input.platforms[i], i);
    }
    LoanTotals all;
    for (const LoanTotals& loans : input.loanTotals) {
        const auto found = rowOfName.constFind(loans.platform);
        if (found == rowOfName.cend())
            continue;
        // Adds rather than assigns, so several groups of the same platform are combined.
        sums[*found].add(loans);
        all.add(loans);
    }

    QStringList totalsRow(LoanCount + 1);
    totalsRow[Key] = QStringLiteral("1");
    totalsRow[Number] = QStringLiteral("1");
    totalsRow[Platform] = QStringLiteral("合  计");
    writeSums(totalsRow, all);
    if (all.count == 0)
        totalsRow[LoanCount].clear();
    // Fixed text, shown even when no principal is due; the platform rows' shares are then left
    // empty.
    totalsRow[PrincipalShare] = QStringLiteral("100%");
    // Balances likewise: "0" until a platform's balance is found.
    qint64 balanceTotal = 0;
    bool anyBalance = false;
    // An unset entry means no balance was found, which shows as "0", while a balance of zero that
    // was found shows in the "0.00" form.
    QVector<std::optional<qint64>> balances(input.platforms.size());
    for (int i = 0; i < input.platforms.size(); ++i) {
        const auto balance = input.balances.constFind(input.platforms[i]);
        if (balance != input.balances.cend()) {
            balances[i] = Money::cents(*balance);
            balanceTotal += *balances[i];
            anyBalance = true;
        }
    }
    totalsRow[Balance] = anyBalance ? Money::amount(balanceTotal) : QStringLiteral("0");
    table.addRow(totalsRow, TotalsRow);

    // The totals are already written, so a platform left out here still contributes its received
    // interest, rewards and loan count to them.
    for (int i = 0; i < input.platforms.size(); ++i) {
        const LoanTotals& s = sums[i];
        // A platform with nothing outstanding and no balance is left out.
        if (s.outstanding == 0 && balances[i].value_or(0) == 0)
            continue;
        QStringList row(LoanCount + 1);
        // The key follows the place in the input, the number the rows actually shown. If the
        // second of three platforms is left out, the third gets key 4 and number 3.
        row[Key] = QString::number(i + 2);
        row[Number] = QString::number(table.rowCount() + 1);
        row[Platform] = input.platforms[i];
        writeSums(row, s);
        row[Balance] = balances[i] ? Money::amount(*balances[i]) : QStringLiteral("0");
        // Guards the division. A platform with 600 of 2400 principal due gets "25.00%".
        if (all.principalDue != 0)
            row[PrincipalShare] = NumberText::amount(double(s.principalDue) / double(all.principalDue) * 100) + u'%';
        table.addRow(row, PlatformRow);
    }
    return table;
}

// Adds up the cells as they now stand in the table, so a balance cell changed since compute is
// counted. Starting at row 1 keeps the totals row out of its own sum.
QString balanceTotal(const ViewTable& table)
{
    qint64 total = 0;
    for (int r = 1; r < table.rowCount(); ++r)
        total += Money::cents(table.cell(r, Balance));
    return Money::amount(total);
}

} // namespace views::statistics
