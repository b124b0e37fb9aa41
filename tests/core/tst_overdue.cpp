/*
 * Builds small sets of due groups around one fixed day, runs them through the overdue computation,
 * and checks the resulting table and chart. Each group falls into a bucket by the days between its
 * due date and that day; the table sums the buckets per platform under a totals row at index 0,
 * and the chart takes its stacks from the leading platforms. The last test passes instalment rows
 * to the overview computation and expects its marks to agree with bucketOf, so both views must
 * share the same edges.
 */
#include "base/Money.h"
#include "views/Overdue.h"
#include "views/Overview.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace views;
using namespace views::overdue;

namespace {

// Each computation receives this day as input instead of reading the clock, so the expected ages
// and the dated chart labels do not change with the day of the run.
const QDate Today(2016, 11, 17);

// A positive daysOverdue puts the due date before Today, 0 puts it on Today and a negative one
// after it. The texts become whole cents here, which lets the sums below be compared exactly.
DueGroup group(const QString& platform, int daysOverdue, const QString& principal, const QString& amount,
               qint64 count = 1)
{
    return {platform, Today.addDays(-daysOverdue), count, Money::cents(principal), Money::cents(amount)};
}

// The totals row is included, so its label comes first in the result.
QStringList platformsOf(const ViewTable& t)
{
    QStringList names;
    for (int r = 0; r < t.rowCount(); ++r)
        names << t.cell(r, Platform);
    return names;
}

// The row's bucket cells as "count/principal/amount", bucket by bucket.
QStringList bucketCells(const ViewTable& t, int row)
{
    QStringList cells;
    for (int b = 1; b <= BucketCount; ++b)
        cells << t.cell(row, countColumn(b)) + u'/' + t.cell(row, principalColumn(b)) + u'/'
                + t.cell(row, amountColumn(b));
    return cells;
}

// Relative luminance as WCAG defines it: each sRGB channel is scaled to 0..1, made linear, then
// weighted, with green counting most. Black gives 0 and white gives 1.
double luminance(int rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xff) + 0.7152 * channel((rgb >> 8) & 0xff) + 0.0722 * channel(rgb & 0xff);
}

// Only the id and the due date vary between rows, so differences in the marks can come from the
// due date alone.
overview::SourceRow instalment(const QString& id, const QDate& due)
{
    return {id, u"人人贷"_qs, due.toString(u"yyyy-MM-dd"_qs), u"101.50"_qs, u"100.00"_qs, u"1.50"_qs, u"1/3"_qs,
            u"按月每月付息"_qs, u"7"_qs};
}

} // namespace

// 逾期账龄 computed from summed groups: the bucket edges, the totals row, the order of the
// platforms, the chart; and the overview's marks drawn from the same buckets.
class TestOverdue : public QObject {
    Q_OBJECT
private slots:
    // Both sides of each edge are listed, since an off-by-one there would move a group into the
    // wrong bucket. Ten years back from Today is 3653 days: 3650 plus the leap days of 2008, 2012
    // and 2016.
    void buckets_data()
    {
        QTest::addColumn<int>("daysOverdue");
        QTest::addColumn<int>("bucket");
        QTest::addRow("due tomorrow") << -1 << int(NotOverdue);
        QTest::addRow("due today") << 0 << int(NotOverdue);
        QTest::addRow("1 day") << 1 << int(Days1To15);
        QTest::addRow("15 days") << 15 << int(Days1To15);
        QTest::addRow("16 days") << 16 << int(Days16To30);
        QTest::addRow("30 days") << 30 << int(Days16To30);
        QTest::addRow("31 days") << 31 << int(Days31To60);
        QTest::addRow("60 days") << 60 << int(Days31To60);
        QTest::addRow("61 days") << 61 << int(Days61To90);
        QTest::addRow("90 days") << 90 << int(Days61To90);
        QTest::addRow("91 days") << 91 << int(Over90);
        QTest::addRow("ten years") << 3653 << int(Over90);
    }
    void buckets()
    {
        QFETCH(int, daysOverdue);
        QFETCH(int, bucket);
        QCOMPARE(int(bucketOf(daysOverdue)), bucket);

        // The same edge through the list: one group that many days before today.
        const Result r = compute({{group(u"甲"_qs, daysOverdue, u"100.00"_qs, u"101.00"_qs)}, Today});
        // The totals row is present even when nothing is overdue, so there is 1 row for NotOverdue
        // and otherwise 2, the second being the platform. Row 0 is read below because it exists in
        // both cases.
        QCOMPARE(r.table.rowCount(), bucket == NotOverdue ? 1 : 2);
        for (int b = 1; b <= BucketCount; ++b)
            QCOMPARE(r.table.cell(0, countColumn(b)), QString::number(b == bucket ? 1 : 0));
    }

    void namesAndColours()
    {
        QCOMPARE(bucketName(Days1To15), u"1-15天"_qs);
        QCOMPARE(bucketName(Over90), u"90天以上"_qs);
        QCOMPARE(bucketName(NotOverdue), QString());
        QStringList headers;
        for (const Column& c : columns())
            headers << c.header;
        // Four leading columns and three for each of the five buckets make 19.
        QCOMPARE(headers.size(), ColumnCount);
        QCOMPARE(headers.mid(0, 7), (QStringList{u"平台名称"_qs, u"逾期笔数"_qs, u"逾期待收本金"_qs, u"逾期待收"_qs,
                                                 u"1-15天笔数"_qs, u"1-15天待收本金"_qs, u"1-15天待收"_qs}));
        QCOMPARE(headers.last(), u"90天以上待收"_qs);
        // Each mark colour reads on a white row (3:1), and darkens with age.
        for (int b = 1; b <= BucketCount; ++b) {
            const double l = luminance(bucketColour(b));
            // White has luminance 1, so the contrast is (1 + 0.05) / (l + 0.05). Reaching 3
            // requires l to be at most 0.30, which limits how light the colour of the youngest
            // bucket may be.
            QVERIFY2(1.05 / (l + 0.05) >= 3.0, qPrintable(bucketName(b)));
            if (b > 1)
                QVERIFY(l < luminance(bucketColour(b - 1)));
        }
    }

    // Every cell is the exact sum of its groups; a platform with nothing overdue is not listed;
    // the totals row adds up every platform row.
    void rowsAndTotals()
    {
        // 甲 has two groups in the first bucket, at 3 and 15 days, to show that they merge: 2 + 1
        // items and 100.10 + 0.20 = 100.30 principal. The large 9999.00 amounts would stand out in
        // the totals if a group that is not overdue were counted. 丁 gives its sums directly in
        // cents and has an invalid date, which also keeps it out.
        const Input input{{
                              group(u"甲"_qs, 3, u"100.10"_qs, u"101.11"_qs, 2),
                              group(u"乙"_qs, 45, u"2000.00"_qs, u"2020.00"_qs),
                              group(u"甲"_qs, 15, u"0.20"_qs, u"0.22"_qs),
                              group(u"甲"_qs, 120, u"50.00"_qs, u"51.00"_qs, 3),
                              group(u"丙"_qs, 0, u"9999.00"_qs, u"9999.00"_qs),   // due today
                              group(u"丙"_qs, -30, u"9999.00"_qs, u"9999.00"_qs), // not yet due
                              {u"丁"_qs, QDate(), 1, 100, 100},                    // no due date
                              group(u"A "_qs, 61, u"0.01"_qs, u"0.02"_qs),
                              group(u"a"_qs, 90, u"0.01"_qs, u"0.03"_qs),
                          },
                          Today};
        const Result r = compute(input);
        const ViewTable& t = r.table;
        QCOMPARE(t.columnCount(), ColumnCount);
        // The most overdue principal first; "a" and "A " are two names, as in every list.
        QCOMPARE(platformsOf(t), (QStringList{u"合  计"_qs, u"乙"_qs, u"甲"_qs, u"a"_qs, u"A "_qs}));
        QCOMPARE(t.rows[2].mid(0, 4), (QStringList{u"甲"_qs, u"6"_qs, u"150.30"_qs, u"152.33"_qs}));
        QCOMPARE(bucketCells(t, 2), (QStringList{u"3/100.30/101.33"_qs, u"0/0.00/0.00"_qs, u"0/0.00/0.00"_qs,
                                                 u"0/0.00/0.00"_qs, u"3/50.00/51.00"_qs}));
        QCOMPARE(bucketCells(t, 1), (QStringList{u"0/0.00/0.00"_qs, u"0/0.00/0.00"_qs, u"1/2000.00/2020.00"_qs,
                                                 u"0/0.00/0.00"_qs, u"0/0.00/0.00"_qs}));
        QCOMPARE(t.rows[0].mid(0, 4), (QStringList{u"合  计"_qs, u"9"_qs, u"2150.32"_qs, u"2172.38"_qs}));
        QCOMPARE(bucketCells(t, 0), (QStringList{u"3/100.30/101.33"_qs, u"0/0.00/0.00"_qs, u"1/2000.00/2020.00"_qs,
                                                 u"2/0.02/0.05"_qs, u"3/50.00/51.00"_qs}));
        // Every column of the totals row is the sum of that column over the platform rows.
        for (int c = Count; c < ColumnCount; ++c) {
            // Count columns go through Money::cents too; both sides are scaled alike, so the
            // comparison still holds. The loop starts at Count because the column before it holds
            // names.
            qint64 sum = 0;
            for (int row = 1; row < t.rowCount(); ++row)
                sum += Money::cents(t.cell(row, c));
            QCOMPARE(Money::cents(t.cell(0, c)), sum);
        }
        QCOMPARE(t.style(0, Amount), (CellStyle{Colour::Red, true}));
        QCOMPARE(t.style(1, Platform), (CellStyle{Colour::RoyalBlue, true}));
    }

    // The chart stacks the buckets' principal of the platforms with the most overdue principal.
    void chartOfTheMostOverdue()
    {
        Input input{{}, Today};
        const QStringList names{u"一"_qs, u"二"_qs, u"三"_qs, u"四"_qs, u"五"_qs, u"六"_qs, u"七"_qs};
        // Every platform gets one group in the first bucket and one in the last, with principal
        // rising along the list: 一 has 100 + 1.50 and 七 has 700 + 7.50. All amounts are 1, so
        // ranking or stacking by amount instead of principal would fail the checks below.
        for (int i = 0; i < names.size(); ++i) {
            input.groups << group(names[i], 10, QString::number(100 * (i + 1)), u"1"_qs);
            input.groups << group(names[i], 100, QString::number(i + 1) + u".50"_qs, u"1"_qs);
        }
        const Result r = compute(input);
        // The table lists all seven platforms plus the totals row, while the chart stops at five.
        QCOMPARE(r.table.rowCount(), 8);
        QVERIFY(r.chart.stacked);
        QCOMPARE(r.chart.categories, (QStringList{u"七"_qs, u"六"_qs, u"五"_qs, u"四"_qs, u"三"_qs}));
        QCOMPARE(r.chart.label, u"截至2016-11-17逾期待收本金最多的5个平台"_qs);
        QCOMPARE(r.chart.series.size(), BucketCount);
        QCOMPARE(r.chart.series[0].legend, u"1-15天"_qs);
        QCOMPARE(r.chart.series[4].legend, u"90天以上"_qs);
        // The values are indexed by bucket first and platform second, with bucket b at index b -
        // 1. Fractions of .50 are exact in binary, so the lists can be compared directly.
        QCOMPARE(r.chart.values[0], (QVector<double>{700, 600, 500, 400, 300}));
        QCOMPARE(r.chart.values[1], (QVector<double>{0, 0, 0, 0, 0}));
        QCOMPARE(r.chart.values[4], (QVector<double>{7.5, 6.5, 5.5, 4.5, 3.5}));
        // A bar's stack is its row's overdue principal.
        for (int p = 0; p < r.chart.categories.size(); ++p) {
            double stack = 0;
            for (const QVector<double>& bucket : r.chart.values)
                stack += bucket[p];
            // Row p + 1 skips the totals row, which relies on the chart and the table ranking
            // platforms alike. Rounding the stack to two decimals before taking cents removes
            // floating-point residue; 七 gives 70750 on both sides.
            QCOMPARE(Money::cents(QString::number(stack, 'f', 2)), Money::cents(r.table.cell(p + 1, Principal)));
        }
    }

    // A group due on the day itself does not count as overdue. The table keeps its zero totals
    // row, the chart has no categories, and the label changes to say that nothing is overdue.
    void nothingOverdue()
    {
        const Result r = compute({{group(u"甲"_qs, 0, u"100.00"_qs, u"101.00"_qs)}, Today});
        QCOMPARE(r.table.rowCount(), 1);
        QCOMPARE(r.table.rows[0].mid(0, 4), (QStringList{u"合  计"_qs, u"0"_qs, u"0.00"_qs, u"0.00"_qs}));
        QVERIFY(r.chart.categories.isEmpty());
        QCOMPARE(r.chart.label, u"截至2016-11-17没有逾期的待收"_qs);
    }

    // The overview marks each overdue row's 剩余天数 with its bucket, in both of its modes, and
    // keeps its columns.
    void overviewMarksOverdueRows_data()
    {
        QTest::addColumn<bool>("thisMonthMode");
        QTest::addRow("this month") << true;
        QTest::addRow("all") << false;
    }
    void overviewMarksOverdueRows()
    {
        QFETCH(bool, thisMonthMode);
        // The ages take both sides of each bucket edge and run from oldest to newest, so due dates
        // ascend and row i of the result can be checked against days[i].
        const QVector<int> days{91, 90, 61, 60, 31, 30, 16, 15, 1, 0};
        TextGrid rows;
        for (int i = 0; i < days.size(); ++i)
            rows.addRow(instalment(QString::number(i + 1), Today.addDays(-days[i])));
        // All rows are expected in both modes: the oldest fell due on 2016-08-18, and the mode for
        // this month must still list it.
        const auto r = overview::compute({rows, {}, 0, thisMonthMode, Today});
        QCOMPARE(r.table.columnCount(), overview::columns().size());
        QCOMPARE(r.table.rowCount(), days.size());
        for (int i = 0; i < days.size(); ++i) {
            // Days left is the negated age, so a row 91 days late shows -91 and the one due today
            // shows 0.
            QCOMPARE(r.table.cell(i, overview::DaysLeft), QString::number(-days[i]));
            QCOMPARE(int(r.table.style(i, overview::DaysLeft).overdueMark), int(bucketOf(days[i])));
            // Only 剩余天数 carries the mark; overdue rows stay red.
            QCOMPARE(int(r.table.style(i, overview::Due).overdueMark), 0);
            QCOMPARE(r.table.style(i, overview::Due).colour, days[i] > 0 ? Colour::Red : -1);
        }
    }
};

QTEST_GUILESS_MAIN(TestOverdue)
#include "tst_overdue.moc"
