#include "views/LoanList.h"
#include "views/Money.h"
#include "views/Overview.h"

#include <QTest>

using namespace views;

namespace {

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

loanlist::SourceRow loan(const QString& lent, const QString& principalReceived, const QString& interest,
                         const QString& interestReceived, const QString& rate = u"12.00"_qs,
                         const QString& fee = u"0.00"_qs, const QString& method = u"0"_qs)
{
    return {u"5"_qs, u"人人贷"_qs, lent, interest, principalReceived, interestReceived, u"3月"_qs, u"20"_qs,
            u"2016-01-10"_qs, u"2016-04-10"_qs, rate, fee, method};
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
        QTest::addRow("third decimal rounds away from zero") << u"1.005"_qs << qint64(101);
        QTest::addRow("third decimal below half") << u"0.004"_qs << qint64(0);
        QTest::addRow("leading blanks") << u"  7"_qs << qint64(700);
    }
    void money()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(Money::cents(text), cents);
        QCOMPARE(Money::cents(Money::amount(cents)), cents);
    }

    void moneyTexts()
    {
        QCOMPARE(Money::amount(-5), u"-0.05"_qs);
        QCOMPARE(Money::plain(120050), u"1200.5"_qs);
        QCOMPARE(Money::plain(-50), u"-0.5"_qs);
        QCOMPARE(Money::plain(0), u"0"_qs);
        QCOMPARE(Money::floorUnits(52399), qint64(523));
        QCOMPARE(Money::floorUnits(-50), qint64(-1));
        QCOMPARE(Money::floorUnits(-100), qint64(-1));
    }

    void overviewOfAnEmptyLedger()
    {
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

    void overviewThisMonthListAndColours()
    {
        const QVector<overview::SourceRow> rows = {instalment(u"1"_qs, u"2016-10-31"_qs),
                                                   instalment(u"2"_qs, u"2016-11-17"_qs),
                                                   instalment(u"3"_qs, u"2016-11-30"_qs),
                                                   instalment(u"4"_qs, u"2016-12-01"_qs)};
        const auto thisMonth = overview::compute({rows, {}, 0, true, Today});
        QCOMPARE(thisMonth.table.rowCount(), 3);
        const QStringList overdue = thisMonth.table.rows[0];
        QCOMPARE(overdue, (QStringList{u"1"_qs, u"1"_qs, u"人人贷"_qs, u"2016-10-31"_qs, u"-17"_qs, u"101.50"_qs,
                                       u"100.00"_qs, u"1.50"_qs, u"1/3"_qs, u"按月每月付息"_qs, u"7"_qs}));
        QCOMPARE(thisMonth.table.cell(1, overview::DaysLeft), u"0"_qs);
        QCOMPARE(thisMonth.table.cell(2, overview::Number), u"3"_qs);

        // Overdue rows are red from 序号 to 还款方式 and keep their boldness.
        for (int c = overview::Number; c <= overview::Method; ++c)
            QCOMPARE(thisMonth.table.style(0, c).colour, Colour::Red);
        QVERIFY(thisMonth.table.style(0, overview::Platform).bold);
        QVERIFY(!thisMonth.table.style(0, overview::DaysLeft).bold);
        QCOMPARE(thisMonth.table.style(1, overview::Platform), (CellStyle{Colour::RoyalBlue, true}));
        QCOMPARE(thisMonth.table.style(1, overview::Amount), (CellStyle{Colour::DarkRed, true}));
        QCOMPARE(thisMonth.table.style(1, overview::Interest), (CellStyle{Colour::Green, true}));
        QCOMPARE(thisMonth.table.style(1, overview::Principal), (CellStyle{Colour::DarkRed, true}));

        const auto all = overview::compute({rows, {}, 0, false, Today});
        QCOMPARE(all.table.rowCount(), 4);
        QCOMPARE(all.table.cell(3, overview::DaysLeft), u"14"_qs);
        QCOMPARE(all.table.style(1, overview::Principal), CellStyle{});
    }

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
        QCOMPARE(label(r.labels, u"labCONUT"_qs), u"本月共有 4 笔回款，总待收 156.75 元。"_qs);
        QCOMPARE(label(r.labels, u"Label6"_qs), u"已收回 55.25 元，其中利息 5.25 元。"_qs);
        QCOMPARE(label(r.labels, u"labDQJL"_qs), u"预期资产 1645.99 元，待收利息 525.99 元。"_qs);
        QCOMPARE(label(r.labels, u"Label7"_qs), u"资产总额 1120.00 元，可用余额 10 元。"_qs);
        QCOMPARE(label(r.labels, u"Label8"_qs), u"已赚利息 9.25 元，其中奖励 3 元。"_qs);

        QCOMPARE(r.chart.label, u"2016年11月-2017年3月收益一览"_qs);
        const QStringList legends = {u"11月 6元"_qs, u"12月 523元"_qs, u"1月 -1元"_qs, u"2月 0元"_qs, u"3月 0元"_qs};
        for (int j = 0; j < 5; ++j)
            QCOMPARE(r.chart.series[j].legend, legends[j]);
        QCOMPARE(r.chart.series[1].value, 523.0);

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
        const auto r = loanlist::compute({loan(u"1000.00"_qs, u"400.00"_qs, u"30.00"_qs, u"10.00"_qs, u"12.00"_qs,
                                               u"10.00"_qs, u"1"_qs)});
        QCOMPARE(r.table.rowCount(), 1);
        QCOMPARE(r.table.rows[0],
                 (QStringList{u"5"_qs, u"1"_qs, u"人人贷"_qs, u"1000元"_qs, u"620.00元"_qs, u"600.00元"_qs,
                              u"20.00元"_qs, u"3月"_qs, u"20日"_qs, u"2016-01-10"_qs, u"2016-04-10"_qs, u"12%"_qs,
                              u"10%"_qs, u"10.80%"_qs, u"按日每月付息"_qs}));
        QCOMPARE(r.table.style(0, loanlist::Lent), (CellStyle{rgb(227, 23, 13), true}));
        QCOMPARE(label(r.labels, u"Label8"_qs), u"10.80%"_qs);

        const auto unknownMethod = loanlist::compute({loan(u"10"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"12"_qs, u"0"_qs, u"7"_qs)});
        QCOMPARE(unknownMethod.table.cell(0, loanlist::Method), QString());
    }

    void loanListSkipsSettledLoans()
    {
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
        QTest::addRow("exactly 10000") << QVector<loanlist::SourceRow>{loan(u"10000"_qs, u"0"_qs, u"0"_qs, u"0"_qs)}
                                       << u"10000 元"_qs << u"12.00%"_qs;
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

    void loanListSumsAreExact()
    {
        // A thousand loans of 0.10 each add up to exactly 100, not 99.99999999999986.
        QVector<loanlist::SourceRow> loans(1000, loan(u"0.10"_qs, u"0"_qs, u"0"_qs, u"0"_qs));
        const auto r = loanlist::compute(loans);
        QCOMPARE(label(r.labels, u"labCONUT"_qs), u"100 元"_qs);
        QCOMPARE(label(r.labels, u"labDQJL"_qs), u"100 元"_qs);
    }
};

QTEST_GUILESS_MAIN(TestViews)
#include "tst_views.moc"
