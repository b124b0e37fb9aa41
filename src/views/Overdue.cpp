/*
 * Sorts open instalments into age buckets and adds them up per platform and over all platforms.
 * bucketOf turns days into a bucket, and bucketName, bucketColour and the column helpers are keyed
 * by the same number. compute makes one pass over the groups, sorts the platforms, then writes the
 * table and the chart from that one order. Index 0 of a platform's sums holds all buckets together
 * and is what the sorting reads.
 */
#include "views/Overdue.h"

#include "base/Money.h"
#include "base/NumberText.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace views::overdue {

namespace {

// The values index kindStyles in compute, so the styles there must be in this order.
enum RowKind : quint8 { TotalsRow, PlatformRow };

struct Sums {
    qint64 count = 0, principal = 0, amount = 0;
    void add(const DueGroup& g)
    {
        count += g.count;
        principal += g.principalCents;
        amount += g.amountCents;
    }
};

struct PlatformSums {
    QString platform;
    std::array<Sums, BucketCount + 1> buckets{}; // [0]: every bucket together
};

// Fills every column except Platform, which the caller sets; row must already have ColumnCount
// cells.
void writeSums(QStringList& row, const PlatformSums& s)
{
    const auto write = [&row](int count, int principal, int amount, const Sums& sums) {
        row[count] = QString::number(sums.count);
        row[principal] = Money::amount(sums.principal);
        row[amount] = Money::amount(sums.amount);
    };
    write(Count, Principal, Amount, s.buckets[0]);
    for (int b = 1; b <= BucketCount; ++b)
        write(countColumn(b), principalColumn(b), amountColumn(b), s.buckets[b]);
}

} // namespace

// Upper limits belong to the younger bucket: day 15 is still Days1To15 and day 16 is Days16To30.
// Zero and negative days, due today or later, are NotOverdue.
Bucket bucketOf(qint64 daysOverdue)
{
    if (daysOverdue < 1)
        return NotOverdue;
    if (daysOverdue <= 15)
        return Days1To15;
    if (daysOverdue <= 30)
        return Days16To30;
    if (daysOverdue <= 60)
        return Days31To60;
    if (daysOverdue <= 90)
        return Days61To90;
    return Over90;
}

QString bucketName(int bucket)
{
    switch (bucket) {
    case Days1To15:
        return QStringLiteral("1-15天");
    case Days16To30:
        return QStringLiteral("16-30天");
    case Days31To60:
        return QStringLiteral("31-60天");
    case Days61To90:
        return QStringLiteral("61-90天");
    case Over90:
        return QStringLiteral("90天以上");
    default:
        return {};
    }
}

int bucketColour(int bucket)
{
    switch (bucket) {
    case Days1To15:
        return rgb(158, 126, 0); // dark gold
    case Days16To30:
        return rgb(214, 84, 0); // orange
    case Days31To60:
        return rgb(200, 30, 30); // red
    case Days61To90:
        return rgb(150, 0, 60); // crimson
    case Over90:
        return rgb(90, 0, 110); // purple
    default:
        // -1 lies outside the colour range and means that the bucket has no mark.
        return -1;
    }
}

QVector<Column> columns()
{
    // 19 columns: the list scrolls sideways in a narrow window, each column as wide as its text.
    constexpr double share = 0.98 / 20;
    // The name takes two shares and the 18 other columns one each, 20 shares or 0.98 in all.
    QVector<Column> c = {{QStringLiteral("平台名称"), 2 * share},
                         {QStringLiteral("逾期笔数"), share},
                         {QStringLiteral("逾期待收本金"), share},
                         {QStringLiteral("逾期待收"), share}};
    // The order count, principal, amount must match countColumn, principalColumn and amountColumn:
    // bucket 2 starts at column 4 + 3 = 7.
    for (int b = 1; b <= BucketCount; ++b) {
        const QString name = bucketName(b);
        c.append({name + QStringLiteral("笔数"), share});
        c.append({name + QStringLiteral("待收本金"), share});
        c.append({name + QStringLiteral("待收"), share});
    }
    return c;
}

Result compute(const Input& input)
{
    Result result;
    ViewTable& table = result.table;
    table.columns = columns();
    QVector<CellStyle> totals(ColumnCount, CellStyle{Colour::Red, true});
    QVector<CellStyle> platform(ColumnCount);
    platform[Platform] = {Colour::RoyalBlue, true};
    for (int c : {Principal, Amount})
        platform[c] = {Colour::DarkRed, true};
    table.kindStyles = {totals, platform};

    // Names are kept apart byte for byte, as the other lists keep them.
    QHash<QString, qsizetype> indexOfName;
    QVector<PlatformSums> platforms;
    PlatformSums all;
    const qint64 today = input.today.toJulianDay();
    for (const DueGroup& g : input.groups) {
        // Without a due date there is no age, so the group counts nowhere, not even in the totals.
        if (!g.due.isValid())
            continue;
        // Due on 10 June and seen on 26 June is 16 days, so Days16To30.
        const Bucket bucket = bucketOf(today - g.due.toJulianDay());
        if (bucket == NotOverdue)
            continue;
        auto found = indexOfName.constFind(g.platform);
        if (found == indexOfName.cend()) {
            // The size before the append is the index the new platform gets. The hash keeps
            // indexes, not pointers, as an append may move the elements.
            found = indexOfName.insert(g.platform, platforms.size());
            platforms.append({g.platform, {}});
        }
        // Taken after the append above, which could otherwise leave the reference dangling.
        PlatformSums& s = platforms[*found];
        // Each group goes into the overall entry and its own bucket, for the platform and for the
        // totals, so the buckets add up to entry 0 and the platform rows to the totals row.
        for (int b : {0, int(bucket)}) {
            s.buckets[b].add(g);
            all.buckets[b].add(g);
        }
    }
    // Names are unique here, so the last comparison settles every tie and the order does not
    // depend on that of the input.
    std::sort(platforms.begin(), platforms.end(), [](const PlatformSums& a, const PlatformSums& b) {
        if (a.buckets[0].principal != b.buckets[0].principal)
            return a.buckets[0].principal > b.buckets[0].principal;
        if (a.buckets[0].amount != b.buckets[0].amount)
            return a.buckets[0].amount > b.buckets[0].amount;
        return a.platform < b.platform;
    });

    // One row serves all lines: writeSums replaces every cell but the name, so nothing of the
    // platform before is left. The totals row is written even when nothing is overdue, with zeros.
    QStringList row(ColumnCount);
    row[Platform] = QStringLiteral("合  计");
    writeSums(row, all);
    table.addRow(row, TotalsRow);
    for (const PlatformSums& s : platforms) {
        row[Platform] = s.platform;
        writeSums(row, s);
        table.addRow(row, PlatformRow);
    }

    // The platforms with the most overdue principal, each a stack of its buckets' principal.
    BarChart& chart = result.chart;
    chart.stacked = true;
    // The platforms are already sorted by overdue principal, so the first ones are those to show;
    // with fewer than ChartPlatforms, all of them are.
    const int shown = int(std::min<qsizetype>(ChartPlatforms, platforms.size()));
    const QString date = NumberText::dateText(input.today);
    chart.label = shown > 0 ? QStringLiteral("截至%1逾期待收本金最多的%2个平台").arg(date).arg(shown)
                            : QStringLiteral("截至%1没有逾期的待收").arg(date);
    for (int p = 0; p < shown; ++p)
        chart.categories << platforms[p].platform;
    // One series per bucket, with one value per shown platform in the order of the categories. A
    // platform with nothing in a bucket still gets a 0, which keeps the positions aligned.
    for (int b = 1; b <= BucketCount; ++b) {
        chart.series.append({bucketName(b), 0, bucketName(b)});
        QVector<double> values;
        for (int p = 0; p < shown; ++p)
            values << double(platforms[p].buckets[b].principal) / 100.0;
        chart.values.append(values);
    }
    return result;
}

} // namespace views::overdue
