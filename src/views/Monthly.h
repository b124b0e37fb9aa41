#pragma once

#include "views/BarChart.h"
#include "views/ViewTable.h"

#include <QVector>

#include <optional>

// The monthly overview (frm1GZGL): the twelve months of this year with salary, other and
// lending income, their sum, the month's recorded balance and the change of that balance; and
// apart from the income, the principal written off and the money recovered in the month.
namespace views::monthly {

enum ListColumn { Month, Name, TotalIncome, Salary, OtherIncome, LendingIncome, Balance, NetIncome, WrittenOff, Recovered };

struct Input {
    int year = 0;
    // Sums in cents by month 1 to 12 (index 0 unused).
    qint64 salaryCents[13] = {};
    qint64 otherCents[13] = {};
    qint64 lendingCents[13] = {}; // 利息 of received ("是") and reward ("奖") instalments
    qint64 writtenOffCents[13] = {}; // 本金 of the write-offs (hxjl) of the month not undone
    qint64 recoveredCents[13] = {};  // 金额 of the recoveries (hsjl) of the month
    // The year's kyye row, positions 1 to 13 in cents; none when the year had no row.
    std::optional<QVector<qint64>> balanceRow;
    // The start-of-year balance read by the previous fill, kept when the row was missing.
    qint64 previousStartBalance = 0;
};

struct Result {
    ViewTable table;
    BarChart chart;
    qint64 startBalance = 0; // whole units, for the next fill
};

QVector<Column> columns();
// Whole units, halves to the even neighbour (the year-start balance).
qint64 roundHalfEven(qint64 cents);
// Whole units, halves away from zero (the "0" form of the income cells).
qint64 roundHalfAway(qint64 cents);

Result compute(const Input& input);

} // namespace views::monthly
