/*
 * Checks the functions that turn ledger rows, given as texts, into the tables, label texts and
 * charts of four views, along with the money arithmetic and the sharing out of column widths. The
 * helpers at the top build source rows with their cells in the order the views expect. A test
 * passes such rows to a compute function and compares the finished cells, styles and labels.
 * Expected sums are exact to the cent, so a change in where rounding happens shows up here.
 */
#include "views/ColumnFit.h"
#include "views/LoanList.h"
#include "base/Money.h"
#include "views/Monthly.h"
#include "views/Overview.h"
#include "views/Statistics.h"

#include <QTest>

#include <limits>

using namespace views;

namespace {

// Fixed so that days left and the current month stay the same whenever the tests run.
const QDate Today(2016, 11, 17);

overview::SourceRow instalment(const QString& id, const QString& due, const QString& amount = u"101.50"_qs)
{
    return {id, u"人人贷"_qs, due, amount, u"100.00"_qs, u"1.50"_qs, u"1/3"_qs, u"按月每月付息"_qs, u"7"_qs};
}

overview::MonthGroup group(const QString& state, int year, int month, const QString& principal,
                           const QString& interest, const QString& amount, int count = 1)
{
    return {state, year, month, count, Money::cents(principal), Money::cents(interest), Money::cents(amount)};
}

QString label(const QVector<QPair<QString, QString>>& labels, const QString& name)
{
    for (const auto& [n, text] : labels) {
        if (n == name)
            return text;
    }
    return u"<missing>"_qs;
}

// The arguments do not follow the row's cell order: the row holds the interest before the
// principal received, while here the principal comes first. All are strings, so swapping two would
// compile and merely give wrong sums. statLoan() has the same twist.
loanlist::SourceRow loan(const QString& lent, const QString& principalReceived, const QString& interest,
                         const QString& interestReceived, const QString& rate = u"12.00"_qs,
                         const QString& fee = u"0.00"_qs, const QString& method = u"0"_qs)
{
    return {u"5"_qs, u"人人贷"_qs, lent, interest, principalReceived, interestReceived, u"3月"_qs, u"20"_qs,
            u"2016-01-10"_qs, u"2016-04-10"_qs, rate, fee, method};
}

statistics::SourceRow statLoan(const QString& platform, const QString& lent, const QString& principalReceived,
                              const QString& interest, const QString& interestReceived, const QString& reward,
                              const QString& rate)
{
    return {platform, lent, interest, principalReceived, interestReceived, reward, rate};
}

QStringList statColumn(const ViewTable& t, int column)
{
    QStringList cells;
    for (int r = 0; r < t.rowCount(); ++r)
        cells << t.cell(r, column);
    return cells;
}

} // namespace

class TestViews : public QObject {
    Q_OBJECT
private slots:
    void money_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::addRow("amount with unit") << u"1200.50元"_qs << qint64(120050);
        QTest::addRow("percent") << u"10.80%"_qs << qint64(1080);
        QTest::addRow("not a number") << u"abc"_qs << qint64(0);
        QTest::addRow("negative half") << u"-0.5"_qs << qint64(-50);
        // As a double, 1.005 lies just below the half, and times 100 it would round to 100. The
        // decimal digits themselves must decide, giving 101.
        QTest::addRow("third decimal rounds away from zero") << u"1.005"_qs << qint64(101);
        QTest::addRow("third decimal below half") << u"0.004"_qs << qint64(0);
        QTest::addRow("leading blanks") << u"  7"_qs << qint64(700);
    }
    void money()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(Money::cents(text), cents);
        // The overload for raw bytes must agree with the one for QString. The length is in bytes:
        // the unit 元 alone takes three in UTF-8.
        const QByteArray bytes = text.toUtf8();
        QCOMPARE(Money::cents(bytes.constData(), bytes.size()), cents);
        QCOMPARE(Money::cents(Money::amount(cents)), cents);
    }

    void moneyTexts()
    {
        QCOMPARE(Money::amount(-5), u"-0.05"_qs);
        QCOMPARE(Money::plain(120050), u"1200.5"_qs);
        QCOMPARE(Money::plain(-50), u"-0.5"_qs);
        QCOMPARE(Money::plain(0), u"0"_qs);
        QCOMPARE(Money::amount(7), u"0.07"_qs);
        QCOMPARE(Money::amount(100), u"1.00"_qs);
        QCOMPARE(Money::plain(-5), u"-0.05"_qs);
        QCOMPARE(Money::plain(-100), u"-1"_qs);
        // The smallest qint64 has no positive counterpart, so writing a minus and then negating
        // the number would overflow.
        QCOMPARE(Money::amount(std::numeric_limits<qint64>::min()), u"-92233720368547758.08"_qs);
        QCOMPARE(Money::plain(std::numeric_limits<qint64>::max()), u"92233720368547758.07"_qs);
        QCOMPARE(Money::floorUnits(52399), qint64(523));
        // Rounds down, not towards zero: -0.50 becomes -1, where integer division by 100 would
        // give 0. An exact -1.00 stays -1.
        QCOMPARE(Money::floorUnits(-50), qint64(-1));
        QCOMPARE(Money::floorUnits(-100), qint64(-1));
    }

    void overviewOfAnEmptyLedger()
    {
        // The input is, in order, the instalments, the month sums, the available balance in cents,
        // the switch for this month only, and today.
        const auto r = overview::compute({{}, {}, 0, true, Today});
        QCOMPARE(r.table.rowCount(), 0);
        QCOMPARE(r.table.columnCount(), 11);
        QCOMPARE(label(r.labels, u"labCONUT"_qs), u"本月共有 0 笔回款，总待收 0 元。"_qs);
        QCOMPARE(label(r.labels, u"Label6"_qs), u"已收回 0 元，其中利息 0 元。"_qs);
        QCOMPARE(label(r.labels, u"labDQJL"_qs), u"预期资产 0.00 元，待收利息 0.00 元。"_qs);
        QCOMPARE(label(r.labels, u"Label7"_qs), u"资产总额 0.00 元，可用余额 0 元。"_qs);
        QCOMPARE(label(r.labels, u"Label8"_qs), u"已赚利息 0 元，其中奖励 0 元。"_qs);
        QCOMPARE(r.chart.series.size(), 5);
        for (const BarSeries& s : r.chart.series)
            QCOMPARE(s.value, 0.0);
    }

    // The rows sit on the edges of the month: overdue from October, due today, the last day of
    // November and the first of December. The month list takes everything up to 30 November,
    // including what is overdue, and leaves the last one out.
    void overviewThisMonthListAndColours()
    {
        const QVector<overview::SourceRow> rows = {instalment(u"1"_qs, u"2016-10-31"_qs),
                                                   instalment(u"2"_qs, u"2016-11-17"_qs),
                                                   instalment(u"3"_qs, u"2016-11-30"_qs),
                                                   instalment(u"4"_qs, u"2016-12-01"_qs)};
        const auto thisMonth = overview::compute({rows, {}, 0, true, Today});
        QCOMPARE(thisMonth.table.rowCount(), 3);
        const QStringList overdue = thisMonth.table.rows[0];
        // Days left is the due date minus today: 31 October against 17 November gives -17. The
        // first two cells are the id and the running number, which happen to be equal here.
        QCOMPARE(overdue, (QStringList{u"1"_qs, u"1"_qs, u"人人贷"_qs, u"2016-10-31"_qs, u"-17"_qs, u"101.50"_qs,
                                       u"100.00"_qs, u"1.50"_qs, u"1/3"_qs, u"按月每月付息"_qs, u"7"_qs}));
        QCOMPARE(thisMonth.table.cell(1, overview::DaysLeft), u"0"_qs);
        QCOMPARE(thisMonth.table.cell(2, overview::Number), u"3"_qs);

        // Overdue rows are red from 序号 to 还款方式 and keep their boldness.
        for (int c = overview::Number; c <= overview::Method; ++c)
            QCOMPARE(thisMonth.table.style(0, c).colour, Colour::Red);
        QVERIFY(thisMonth.table.style(0, overview::Platform).bold);
        QVERIFY(!thisMonth.table.style(0, overview::DaysLeft).bold);
        // Due today means 0 days left, which is not overdue yet, so the row keeps the colours of
        // its columns.
        QCOMPARE(thisMonth.table.style(1, overview::Platform), (CellStyle{Colour::RoyalBlue, true}));
        QCOMPARE(thisMonth.table.style(1, overview::Amount), (CellStyle{Colour::DarkRed, true}));
        QCOMPARE(thisMonth.table.style(1, overview::Interest), (CellStyle{Colour::Green, true}));
        QCOMPARE(thisMonth.table.style(1, overview::Principal), (CellStyle{Colour::DarkRed, true}));

        const auto all = overview::compute({rows, {}, 0, false, Today});
        QCOMPARE(all.table.rowCount(), 4);
        QCOMPARE(all.table.cell(3, overview::DaysLeft), u"14"_qs);
        QCOMPARE(all.table.style(1, overview::Principal), CellStyle{});
    }

    // Mixes four states in and around the current month. Groups marked 转 enter none of the figures
    // checked below; those marked 奖 count as received, and their interest is also the reward.
    void overviewStatistics()
    {
        const QVector<overview::MonthGroup> groups = {
            group(u"否"_qs, 2016, 11, u"100.00"_qs, u"1.50"_qs, u"101.50"_qs, 2),
            group(u"是"_qs, 2016, 11, u"50.00"_qs, u"2.25"_qs, u"52.25"_qs),
            group(u"奖"_qs, 2016, 11, u"0.00"_qs, u"3.00"_qs, u"3.00"_qs),
            group(u"转"_qs, 2016, 11, u"500.00"_qs, u"9.00"_qs, u"509.00"_qs),
            group(u"否"_qs, 2016, 12, u"1000.00"_qs, u"523.99"_qs, u"1523.99"_qs),
            group(u"否"_qs, 2017, 1, u"0.00"_qs, u"-0.50"_qs, u"-0.50"_qs),
            group(u"否"_qs, 2017, 4, u"10.00"_qs, u"1.00"_qs, u"11.00"_qs), // beyond the chart
            group(u"是"_qs, 2016, 10, u"10.00"_qs, u"4.00"_qs, u"14.00"_qs), // received, not this month
        };
        const auto r = overview::compute({{}, groups, 1000, true, Today});
        // Covers the current month only: 2 + 1 + 1 entries, and 101.50 + 52.25 + 3.00 = 156.75. Of
        // this, 52.25 + 3.00 = 55.25 has already come in, 5.25 of it interest.
        QCOMPARE(label(r.labels, u"labCONUT"_qs), u"本月共有 4 笔回款，总待收 156.75 元。"_qs);
        QCOMPARE(label(r.labels, u"Label6"_qs), u"已收回 55.25 元，其中利息 5.25 元。"_qs);
        // Takes everything outstanding, whatever its month: 101.50 + 1523.99 - 0.50 + 11.00 =
        // 1635.99, plus the balance of 10.00. The next label does the same with principal only:
        // 1110 + 10 = 1120.
        QCOMPARE(label(r.labels, u"labDQJL"_qs), u"预期资产 1645.99 元，待收利息 525.99 元。"_qs);
        QCOMPARE(label(r.labels, u"Label7"_qs), u"资产总额 1120.00 元，可用余额 10 元。"_qs);
        // Interest received in any month: 2.25 + 3.00 + 4.00 = 9.25.
        QCOMPARE(label(r.labels, u"Label8"_qs), u"已赚利息 9.25 元，其中奖励 3 元。"_qs);

        QCOMPARE(r.chart.label, u"2016年11月-2017年3月收益一览"_qs);
        // Each bar is the month's interest, pending and received together, rounded down to whole
        // units: 1.50 + 2.25 + 3.00 = 6.75 becomes 6, and -0.50 becomes -1. Months without a group
        // get 0.
        const QStringList legends = {u"11月 6元"_qs, u"12月 523元"_qs, u"1月 -1元"_qs, u"2月 0元"_qs, u"3月 0元"_qs};
        for (int j = 0; j < 5; ++j)
            QCOMPARE(r.chart.series[j].legend, legends[j]);
        QCOMPARE(r.chart.series[1].value, 523.0);

        // With the switch off, the same groups are charted by full amount instead of interest:
        // 156.75 becomes 156.
        const auto due = overview::compute({{}, groups, 1000, false, Today});
        QCOMPARE(due.chart.label, u"2016年11月-2017年3月待收一览"_qs);
        QCOMPARE(due.chart.series[0].legend, u"11月 156元"_qs);
        QCOMPARE(due.chart.series[1].legend, u"12月 1523元"_qs);
    }

    void searchText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pattern");
        QTest::addRow("trailing zero") << u"100.50"_qs << u"100.5"_qs;
        QTest::addRow("leading zeros") << u"007"_qs << u"7"_qs;
        QTest::addRow("point first") << u".5"_qs << u"0.5"_qs;
        QTest::addRow("blanks") << u" 12 "_qs << u"12"_qs;
    }
    void searchText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pattern);
        QCOMPARE(overview::searchText(typed), pattern);
    }

    void loanListCells()
    {
        // Outstanding is 1000 - 400 of principal plus 30 - 10 of interest = 620. The fee is a
        // share of the rate, not points off it: 12% * (1 - 10%) = 10.80%.
        const auto r = loanlist::compute({loan(u"1000.00"_qs, u"400.00"_qs, u"30.00"_qs, u"10.00"_qs, u"12.00"_qs,
                                               u"10.00"_qs, u"1"_qs)});
        QCOMPARE(r.table.rowCount(), 1);
        QCOMPARE(r.table.rows[0],
                 (QStringList{u"5"_qs, u"1"_qs, u"人人贷"_qs, u"1000元"_qs, u"620.00元"_qs, u"600.00元"_qs,
                              u"20.00元"_qs, u"3月"_qs, u"20日"_qs, u"2016-01-10"_qs, u"2016-04-10"_qs, u"12%"_qs,
                              u"10%"_qs, u"10.80%"_qs, u"按日每月付息"_qs}));
        QCOMPARE(r.table.style(0, loanlist::Lent), (CellStyle{rgb(227, 23, 13), true}));
        QCOMPARE(label(r.labels, u"Label8"_qs), u"10.80%"_qs);

        // A method number outside the known ones gives an empty cell, not an error.
        const auto unknownMethod = loanlist::compute({loan(u"10"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"12"_qs, u"0"_qs, u"7"_qs)});
        QCOMPARE(unknownMethod.table.cell(0, loanlist::Method), QString());
    }

    // A loan with an early repayment is marked by its row's colour and tooltip; its cells and
    // the totals are those of any loan.
    void loanListMarksEarlyRepayments()
    {
        loanlist::SourceRow early = loan(u"1000"_qs, u"400"_qs, u"30"_qs, u"10"_qs);
        // Two cells follow the usual thirteen, and the last one, the date, marks the loan when it
        // is not empty. The third loan below lacks both cells and must be treated like one with an
        // empty date.
        early << u"0"_qs << u"2016-03-05"_qs;
        loanlist::SourceRow never = loan(u"1000"_qs, u"400"_qs, u"30"_qs, u"10"_qs);
        never << u"0"_qs << QString();
        const auto r = loanlist::compute({early, never, loan(u"1000"_qs, u"400"_qs, u"30"_qs, u"10"_qs)});
        const auto plain = loanlist::compute({never, never, never});
        QCOMPARE(r.table.rows, plain.table.rows);
        QCOMPARE(r.labels, plain.labels);
        QCOMPARE(r.table.rowKinds, (QVector<quint8>{loanlist::RepaidEarly, loanlist::PlainLoan, loanlist::PlainLoan}));
        for (int c = loanlist::Number; c <= loanlist::Method; ++c)
            QCOMPARE(r.table.style(0, c).colour, loanlist::RepaidEarlyColour);
        QCOMPARE(r.table.style(0, loanlist::Lent).bold, true);
        QCOMPARE(r.table.style(1, loanlist::Lent), (CellStyle{rgb(227, 23, 13), true}));
        QVERIFY(r.table.tip(0).contains(u"提前还款"_qs));
        QCOMPARE(r.table.tip(1), QString());
    }

    void loanListSkipsSettledLoans()
    {
        // The first loan is open by less than half a cent, so it counts as settled. The third has
        // its principal back but interest of -50 open: a loan goes only when what is open is zero,
        // not when it is negative.
        const auto r = loanlist::compute({loan(u"100.004"_qs, u"100"_qs, u"0"_qs, u"0"_qs),
                                          loan(u"100"_qs, u"100"_qs, u"5"_qs, u"5"_qs),
                                          loan(u"1000"_qs, u"1000"_qs, u"-50"_qs, u"0"_qs)});
        QCOMPARE(r.table.rowCount(), 1);
        QCOMPARE(r.table.cell(0, loanlist::Outstanding), u"-50.00元"_qs);
        QCOMPARE(r.table.cell(0, loanlist::Number), u"1"_qs);
    }

    void loanListTotals_data()
    {
        QTest::addColumn<QVector<loanlist::SourceRow>>("loans");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("rate");
        QTest::addRow("none") << QVector<loanlist::SourceRow>{} << u"0 元"_qs << u"0.00%"_qs;
        QTest::addRow("above 10000 in 万元")
            << QVector<loanlist::SourceRow>{loan(u"8000"_qs, u"0"_qs, u"0"_qs, u"0"_qs),
                                            loan(u"3000"_qs, u"0"_qs, u"0"_qs, u"0"_qs)}
            << u"1.10 万元"_qs << u"12.00%"_qs;
        QTest::addRow("below") << QVector<loanlist::SourceRow>{loan(u"9999.5"_qs, u"0"_qs, u"0"_qs, u"0"_qs)}
                               << u"9999.5 元"_qs << u"12.00%"_qs;
        // The switch to 万元 happens above 10000, not at it.
        QTest::addRow("exactly 10000") << QVector<loanlist::SourceRow>{loan(u"10000"_qs, u"0"_qs, u"0"_qs, u"0"_qs)}
                                       << u"10000 元"_qs << u"12.00%"_qs;
        // (10 + 14) / 2 = 12. Weighting by amount would give about 14.00%.
        QTest::addRow("plain average of the net rates, whatever the amounts")
            << QVector<loanlist::SourceRow>{loan(u"100"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"10"_qs),
                                            loan(u"90000"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"14"_qs)}
            << u"9.01 万元"_qs << u"12.00%"_qs;
    }
    void loanListTotals()
    {
        QFETCH(QVector<loanlist::SourceRow>, loans);
        QFETCH(QString, total);
        QFETCH(QString, rate);
        const auto r = loanlist::compute(loans);
        QCOMPARE(label(r.labels, u"labCONUT"_qs), total);
        QCOMPARE(label(r.labels, u"Label8"_qs), rate);
    }

    void statisticsWithoutPlatforms()
    {
        const ViewTable t = statistics::compute({});
        QCOMPARE(t.rowCount(), 1);
        // The total row stays even with no platforms. Its share is 100% although there is nothing
        // to share, and its loan count is empty rather than 0.
        QCOMPARE(t.rows[0], (QStringList{u"1"_qs, u"1"_qs, u"合  计"_qs, u"0"_qs, u"0"_qs, u"100%"_qs, u"0"_qs, u"0"_qs,
                                         u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, QString()}));
        QCOMPARE(t.style(0, statistics::Balance), (CellStyle{Colour::Red, true}));
    }

    void statisticsRowsAndTotals()
    {
        statistics::Input in;
        in.platforms = {u"甲"_qs, u"乙"_qs, u"丙"_qs, u"丁"_qs};
        in.balances = {{u"甲"_qs, u"100.00"_qs}, {u"乙"_qs, u"0.00"_qs}, {u"丙"_qs, u"0.00"_qs}, {u"丁"_qs, u"5.50"_qs}};
        // Loans are first summed without being told which platforms exist. Only compute sees the
        // platform list, so the unknown name drops out there.
        in.loanTotals = statistics::totalLoans({
            statLoan(u"甲"_qs, u"1000"_qs, u"700"_qs, u"50"_qs, u"20"_qs, u"5"_qs, u"10"_qs),
            statLoan(u"甲"_qs, u"600"_qs, u"0"_qs, u"30"_qs, u"0"_qs, u"0"_qs, u"13"_qs),
            // Finished: nothing outstanding, balance 0, so the row goes; its loan still counts.
            statLoan(u"乙"_qs, u"500"_qs, u"500"_qs, u"40"_qs, u"40"_qs, u"2"_qs, u"12"_qs),
            statLoan(u"无名"_qs, u"99999"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"99"_qs), // unknown platform
        });
        const ViewTable t = statistics::compute(in);
        QCOMPARE(statColumn(t, statistics::Platform), (QStringList{u"合  计"_qs, u"甲"_qs, u"丁"_qs}));
        QCOMPARE(statColumn(t, statistics::Number), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));
        // The key is the platform's place in the input, counted from 0, plus 2, with 1 kept for
        // the total. It keeps its gap when 乙 and 丙 are left out, while the numbers run on.
        QCOMPARE(statColumn(t, statistics::Key), (QStringList{u"1"_qs, u"2"_qs, u"5"_qs}));
        // Principal due is 300 + 600 = 900 and interest due 30 + 30 = 60, together 960. Income is
        // all interest, received or not, plus the reward: 50 + 30 + 5 = 85. The rate is the plain
        // mean of 10 and 13.
        QCOMPARE(t.rows[1], (QStringList{u"2"_qs, u"2"_qs, u"甲"_qs, u"960.00"_qs, u"900.00"_qs, u"100.00%"_qs,
                                         u"20.00"_qs, u"60.00"_qs, u"5.00"_qs, u"85.00"_qs, u"11.50%"_qs,
                                         u"100.00"_qs, u"2"_qs}));
        // The totals include the hidden 乙: income 85 + 42 = 127, rate (10 + 13 + 12) / 3 = 11.67%,
        // three loans.
        QCOMPARE(t.rows[0], (QStringList{u"1"_qs, u"1"_qs, u"合  计"_qs, u"960.00"_qs, u"900.00"_qs, u"100%"_qs,
                                         u"60.00"_qs, u"60.00"_qs, u"7.00"_qs, u"127.00"_qs, u"11.67%"_qs,
                                         u"105.50"_qs, u"3"_qs}));
        // A platform without loans keeps its "0" cells, mean rate "0" without "%" and loan count "0".
        QCOMPARE(t.rows[2].mid(3, 10), (QStringList{u"0"_qs, u"0"_qs, u"0.00%"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs,
                                                    u"0"_qs, u"5.50"_qs, u"0"_qs}));
        QCOMPARE(t.style(1, statistics::Outstanding), (CellStyle{Colour::Green, true}));
        QCOMPARE(t.style(1, statistics::TotalIncome), (CellStyle{Colour::DarkRed, true}));
        QCOMPARE(t.style(1, statistics::Platform), CellStyle{});

        ViewTable changed = t;
        // The balance total is taken from the platform rows as they now stand, 100.00 + 0.25. It
        // must not include the total row itself, which still says 105.50.
        changed.setCell(2, statistics::Balance, u"0.25");
        QCOMPARE(statistics::balanceTotal(changed), u"100.25"_qs);
    }

    void statisticsRoundEachAddition()
    {
        statistics::Input in;
        in.platforms = {u"甲"_qs, u"乙"_qs};
        // Each 0.004 is rounded before it is added, so 甲 stays at 0.00; adding first would give
        // 0.008 and show 0.01.
        TextGrid loans = {statLoan(u"甲"_qs, u"0.004"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs),
                          statLoan(u"甲"_qs, u"0.004"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs),
                          statLoan(u"乙"_qs, u"300"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs),
                          statLoan(u"乙"_qs, u"900"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs)};
        in.loanTotals = statistics::totalLoans(loans);
        // The balance keeps 甲 in the table in spite of its zero principal. Without it 乙 would move
        // up and the row indexes below would be off.
        in.balances = {{u"甲"_qs, u"1"_qs}};
        const ViewTable t = statistics::compute(in);
        QCOMPARE(t.cell(1, statistics::PrincipalDue), u"0.00"_qs);
        QCOMPARE(t.cell(0, statistics::PrincipalDue), u"1200.00"_qs);
        QCOMPARE(t.cell(2, statistics::PrincipalShare), u"100.00%"_qs);

        loans.removeLast();
        loans.append(statLoan(u"甲"_qs, u"900"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs));
        // The sums are not tied to the list they came from, so they must be built again after it
        // changes. 乙 now has 300 of 1200, a quarter.
        in.loanTotals = statistics::totalLoans(loans);
        QCOMPARE(statistics::compute(in).cell(2, statistics::PrincipalShare), u"25.00%"_qs);
    }

    void monthlyFromIncomeAndBalances()
    {
        monthly::Input in;
        in.year = 2016;
        // Index 3 is March: these arrays are indexed by month number, while table rows count from
        // 0, so March is row 2.
        in.salaryCents[3] = 150060;
        in.otherCents[3] = 9930;
        in.lendingCents[3] = 2020;
        // Write-offs and recoveries stand apart: neither is income, nor changes the balance.
        in.writtenOffCents[3] = 500000;
        in.recoveredCents[3] = 8333;
        // Thirteen entries in cents: the start of the year, then one per month. A month left at 0
        // is taken as a balance of 0, which is why March shows a net income of 0 - 10500.
        QVector<qint64> balances(13, 0);
        balances[0] = 1000000; // start of the year
        balances[1] = 1080000;
        balances[2] = 1050000;
        in.balanceRow = balances;
        const auto r = monthly::compute(in);
        QCOMPARE(r.table.rowCount(), 12);
        // Income is 1500.60 + 99.30 + 20.20 = 1620.10, shown as 1620. The 83.33 recovered is not
        // in it and keeps its cents.
        QCOMPARE(r.table.rows[2], (QStringList{u"3"_qs, u"2016年3月"_qs, u"1620"_qs, u"1501"_qs, u"99"_qs, u"20"_qs,
                                              u"0"_qs, u"-10500"_qs, u"5000"_qs, u"83.33"_qs}));
        QCOMPARE(r.table.rows[0].mid(monthly::WrittenOff), (QStringList{u"0"_qs, u"0"_qs}));
        QCOMPARE(r.table.cell(0, monthly::NetIncome), u"800"_qs);
        QCOMPARE(r.table.cell(1, monthly::NetIncome), u"-300"_qs);
        QCOMPARE(r.table.cell(0, monthly::Balance), u"10800"_qs);
        QCOMPARE(r.chart.series.size(), 12);
        QCOMPARE(r.chart.series[2].legend, u"3月 1620元"_qs);
        QCOMPARE(r.chart.label, u" "_qs);
        QCOMPARE(r.startBalance, qint64(10000));
        QCOMPARE(r.table.style(0, monthly::Name), (CellStyle{Colour::RoyalBlue, true}));
    }

    void monthlyStartBalance_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<qint64>("units");
        QTest::addRow("100.4") << qint64(10040) << qint64(100);
        // A half goes to the even neighbour, so 100.5 falls to 100 while 101.5 rises to 102.
        QTest::addRow("100.5 to even") << qint64(10050) << qint64(100);
        QTest::addRow("101.5 to even") << qint64(10150) << qint64(102);
        QTest::addRow("-0.5") << qint64(-50) << qint64(0);
        QTest::addRow("-1.5") << qint64(-150) << qint64(-2);
    }
    void monthlyStartBalance()
    {
        QFETCH(qint64, cents);
        QFETCH(qint64, units);
        QCOMPARE(monthly::roundHalfEven(cents), units);
        monthly::Input in;
        in.year = 2016;
        QVector<qint64> balances(13, 0);
        balances[0] = cents;
        balances[1] = 10040;
        in.balanceRow = balances;
        // Only the starting balance is rounded, not January's: in the first row 10040 - 100 * 100
        // leaves 40 cents, shown as 0.4.
        QCOMPARE(monthly::compute(in).table.cell(0, monthly::NetIncome), Money::plain(10040 - units * 100));
    }

    void monthlyWithoutABalanceRow()
    {
        monthly::Input in;
        in.year = 2017;
        // The start to use when the year has no balance row, already in whole units. Balances then
        // read 0, so January shows -100 and December, measured against November, shows 0.
        in.previousStartBalance = 100;
        const auto r = monthly::compute(in);
        QCOMPARE(r.startBalance, qint64(100));
        QCOMPARE(r.table.cell(0, monthly::Balance), u"0"_qs);
        QCOMPARE(r.table.cell(0, monthly::NetIncome), u"-100"_qs);
        QCOMPARE(r.table.cell(11, monthly::NetIncome), u"0"_qs);
        QCOMPARE(monthly::roundHalfAway(-150), qint64(-2));
        QCOMPARE(monthly::roundHalfAway(149), qint64(1));
    }

    void loanListSumsAreExact()
    {
        // A thousand loans of 0.10 each add up to exactly 100, not 99.99999999999986.
        QVector<loanlist::SourceRow> loans(1000, loan(u"0.10"_qs, u"0"_qs, u"0"_qs, u"0"_qs));
        const auto r = loanlist::compute(loans);
        QCOMPARE(label(r.labels, u"labCONUT"_qs), u"100 元"_qs);
        // Nothing has been repaid, so both labels must show the same sum.
        QCOMPARE(label(r.labels, u"labDQJL"_qs), u"100 元"_qs);
    }

    // A list's width: shares of what is left after the columns their texts hold; the panel
    // narrows before the list scrolls.
    void columnsShareTheWidth_data()
    {
        QTest::addColumn<QVector<int>>("needed");
        QTest::addColumn<QVector<double>>("shares");
        QTest::addColumn<int>("available");
        QTest::addColumn<QVector<int>>("widths");
        QTest::addRow("room for every share") << QVector<int>{10, 10, 0} << QVector<double>{0.5, 0.5, 0} << 200
                                              << QVector<int>{100, 100, 0};
        // A fifth of 300 is 60, less than the 150 the text needs, so that column is fixed at 150.
        // The other 150 is split by the remaining shares, 0.4 to 0.4.
        QTest::addRow("one column held by its text")
            << QVector<int>{150, 10, 10} << QVector<double>{0.2, 0.4, 0.4} << 300 << QVector<int>{150, 75, 75};
        // The 75 from the row above is too little for a second column that needs 80. It is fixed
        // too, and the last gets 300 - 150 - 80 = 70, so a single pass over the columns is not
        // enough.
        QTest::addRow("holding one makes another held")
            << QVector<int>{150, 80, 10} << QVector<double>{0.2, 0.4, 0.4} << 300 << QVector<int>{150, 80, 70};
        QTest::addRow("too narrow: every text whole") << QVector<int>{150, 70, 90} << QVector<double>{0.2, 0.4, 0.4}
                                                      << 200 << QVector<int>{150, 70, 90};
    }
    void columnsShareTheWidth()
    {
        QFETCH(QVector<int>, needed);
        QFETCH(QVector<double>, shares);
        QFETCH(int, available);
        QFETCH(QVector<int>, widths);
        QCOMPARE(views::fitColumns(needed, shares, available), widths);
        // These four checks do not use the fetched row and repeat with each one. Here 1280 - 600 =
        // 680 is left beside the list, enough for the 436 wanted.
        QCOMPARE(views::panelWidth(1280, 600, 436, 170), 436);
        QCOMPARE(views::panelWidth(800, 600, 436, 170), 200);
        // Only 100 is left, so the panel stops at its minimum of 170. A panel that wants just 120,
        // as below, is not widened to that minimum.
        QCOMPARE(views::panelWidth(700, 600, 436, 170), 170);
        QCOMPARE(views::panelWidth(700, 600, 120, 170), 120);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestViews)
#include "tst_views.moc"
