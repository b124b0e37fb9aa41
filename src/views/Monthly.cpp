/*
 * Turns per-month sums in cents into a twelve-row list and a bar chart. Income is rounded to whole
 * units before it is added, so the total shown equals the parts shown; balances, write-offs and
 * recoveries stay exact. Each row's balance change needs the month before it, so the months must
 * be worked through in order. The start balance goes out with the result and serves as the
 * fallback for the next call.
 */
#include "views/Monthly.h"

#include "base/Money.h"

namespace views::monthly {

QVector<Column> columns()
{
    // The parts k of the nine visible columns add up to 254, and f trims each a little, so the
    // shares stay under 1: 35 / 254 * 0.97 is about 0.134.
    auto share = [](int k, double f) { return k / 254.0 * f; };
    return {
        {QStringLiteral("序号"), 0},
        {QStringLiteral("月份"), share(35, 0.97)},
        {QStringLiteral("合计收入"), share(25, 0.99)},
        {QStringLiteral("工资收入"), share(25, 0.99)},
        {QStringLiteral("其他收入"), share(25, 0.99)},
        {QStringLiteral("网贷收入"), share(35, 0.98)},
        {QStringLiteral("可用余额"), share(34, 0.98)},
        {QStringLiteral("净收入"), share(25, 0.98)},
        {QStringLiteral("核销本金"), share(25, 0.98)},
        {QStringLiteral("回收"), share(25, 0.98)},
    };
}

qint64 roundHalfAway(qint64 cents)
{
    // Division truncates toward zero, so a negative amount is negated first: 149 -> 1, 150 -> 2,
    // -150 -> -(200 / 100) = -2.
    return cents >= 0 ? (cents + 50) / 100 : -((-cents + 50) / 100);
}

qint64 roundHalfEven(qint64 cents)
{
    const qint64 units = Money::floorUnits(cents);
    const qint64 rest = cents - units * 100; // 0 to 99
    // Only an exact half looks at the parity: 250 -> 2, 350 -> 4. As units is floored, -150 gives
    // units -2 and rest 50, and stays -2.
    if (rest > 50 || (rest == 50 && units % 2 != 0))
        return units + 1;
    return units;
}

Result compute(const Input& input)
{
    Result result;
    ViewTable& table = result.table;
    table.columns = columns();
    QVector<CellStyle> styles(Recovered + 1);
    styles[Name] = {Colour::RoyalBlue, true};
    styles[TotalIncome] = {Colour::Green, true};
    styles[Balance] = {Colour::DarkRed, true};
    styles[NetIncome] = {Colour::Green, true};
    styles[WrittenOff] = {Colour::DarkRed, false};
    table.kindStyles = {styles};

    // A missing row is created with zeros, and the start balance stays as last read.
    const QVector<qint64> balances = input.balanceRow.value_or(QVector<qint64>(13, 0));
    result.startBalance = input.balanceRow ? roundHalfEven(balances.value(0)) : input.previousStartBalance;
    // January's change is measured from the rounded start: 100050 cents become 1000 units, so a
    // January balance of 120050 shows a change of 200.5, not 200. Later months compare exact
    // balances.
    qint64 previousBalance = result.startBalance * 100;
    for (int m = 1; m <= 12; ++m) {
        const qint64 salary = roundHalfAway(input.salaryCents[m]);
        const qint64 other = roundHalfAway(input.otherCents[m]);
        const qint64 lending = roundHalfAway(input.lendingCents[m]);
        // Adds the rounded parts: 50 cents of salary and 50 of other income show as 1 + 1 = 2.
        const qint64 total = salary + other + lending;
        const qint64 balance = balances.value(m);
        table.addRow({QString::number(m), QStringLiteral("%1年%2月").arg(input.year).arg(m), QString::number(total),
                      QString::number(salary), QString::number(other), QString::number(lending),
                      Money::plain(balance), Money::plain(balance - previousBalance),
                      // Not income: written-off principal is a loss of capital, a recovery gives
                      // some of it back. Exact, as the balances.
                      Money::plain(input.writtenOffCents[m]), Money::plain(input.recoveredCents[m])});
        previousBalance = balance;
        result.chart.series.append(
            {QStringLiteral("%1月 %2元").arg(m).arg(total), double(total), QStringLiteral("%1月").arg(m)});
    }
    result.chart.label = QStringLiteral(" ");
    return result;
}

} // namespace views::monthly
