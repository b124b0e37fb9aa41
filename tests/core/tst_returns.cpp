#include "base/NumberText.h"
#include "views/Returns.h"
#include "views/Xirr.h"

#include <QTest>

#include <cmath>
#include <tuple>

using namespace views;
using namespace views::returns;

namespace {

const QDate Start(2021, 1, 1);

using Days = QVector<QPair<int, double>>; // (days after Start, amount)

QVector<xirr::Flow> flowsOf(const Days& days)
{
    QVector<xirr::Flow> out;
    for (const auto& [day, amount] : days)
        out.append({Start.addDays(day), amount});
    return out;
}

QString flowText(const CashFlow& f)
{
    return f.date.toString(u"yyyy-MM-dd"_qs) + u' ' + QString::number(f.cents) + u' ' + kindText(f.kind) + u' '
        + QString::number(f.loan);
}

QStringList flowTexts(const QVector<CashFlow>& flows)
{
    QStringList out;
    for (const CashFlow& f : flows)
        out << flowText(f);
    return out;
}

Loan loan(int id, const QString& platform, const QDate& lent, qint64 cents, qint64 principalReceived, qint64 rate,
          const QDate& due)
{
    return {id, platform, lent, cents, principalReceived, rate, due};
}

// A ledger with every kind of row: a loan half repaid with a reward, one sold on with its
// remaining instalments marked 转, one never repaid, and one whose platform and rows are gone.
Input ledger()
{
    Input in;
    in.today = QDate(2022, 1, 1);
    in.loans = {
        loan(1, u"人人贷"_qs, QDate(2021, 1, 1), 1200000, 600000, 1200, QDate(2021, 12, 1)),
        loan(2, u"人人贷"_qs, QDate(2021, 3, 1), 500000, 500000, 1000, QDate(2022, 3, 1)),
        loan(3, u"拍拍贷"_qs, QDate(2021, 6, 1), 100000, 0, 900, QDate(2021, 12, 1)),
        loan(4, u"已删平台"_qs, QDate(2021, 2, 1), 300000, 100000, 800, QDate(2021, 8, 1)),
    };
    in.instalments = {
        {1, QDate(2021, 7, 1), 660000, u"是"_qs, u"1/2"_qs},
        {1, QDate(2022, 2, 1), 660000, u"否"_qs, u"2/2"_qs},
        {1, QDate(2021, 1, 1), 5000, u"奖"_qs, u"奖励"_qs},
        {2, QDate(2021, 9, 1), 10000, u"是"_qs, u"1/3"_qs},
        {2, QDate(2021, 12, 1), 10000, u"转"_qs, u"2/3"_qs},
        {2, QDate(2022, 3, 1), 510000, u"转"_qs, u"3/3"_qs},
        {2, QDate(2021, 10, 15), 495000, u"是"_qs, u"0/0"_qs},
        {3, QDate(2021, 12, 1), 104500, u"否"_qs, u"1/1"_qs},
        {99, QDate(2021, 5, 1), 123400, u"是"_qs, u"1/1"_qs}, // a row whose loan is gone
    };
    return in;
}

// A platform that failed: loan 1 paid one month's interest, was written off (坏账本金 10000.00)
// and got 3000.00 back in two recoveries; loan 2 is still open. 甲 expects 40 % back. On 乙,
// loan 3 was written off whole before anything came; loan 4 on 丙 is lent after today, loan 5
// on 丁 today.
Input failedLedger()
{
    Input in;
    in.today = QDate(2022, 1, 1);
    in.loans = {
        loan(1, u"甲"_qs, QDate(2021, 1, 1), 1000000, 0, 1200, QDate(2022, 1, 1)),
        loan(2, u"甲"_qs, QDate(2021, 3, 1), 500000, 0, 1000, QDate(2022, 3, 1)),
        loan(3, u"乙"_qs, QDate(2021, 5, 1), 200000, 0, 900, QDate(2021, 11, 1)),
        loan(4, u"丙"_qs, QDate(2022, 2, 1), 100000, 0, 900, QDate(2022, 8, 1)),
        loan(5, u"丁"_qs, QDate(2022, 1, 1), 100000, 0, 900, QDate(2022, 7, 1)),
    };
    in.loans[0].lostCents = 1000000;
    in.loans[0].recoveredCents = 300000;
    in.loans[2].lostCents = 200000;
    in.instalments = {
        {1, QDate(2021, 2, 1), 10000, u"是"_qs, u"1/12"_qs},
        {2, QDate(2022, 3, 1), 510000, u"否"_qs, u"1/1"_qs},
        {4, QDate(2022, 8, 1), 104500, u"否"_qs, u"1/1"_qs},
        {5, QDate(2022, 7, 1), 104500, u"否"_qs, u"1/1"_qs},
    };
    in.recoveries = {{1, QDate(2021, 6, 1), 100000}, {1, QDate(2021, 9, 1), 200000}};
    in.expectedRecovery = {{u"甲"_qs, 4000}, {u"乙"_qs, 0}, {u"丙"_qs, 0}, {u"丁"_qs, 0}};
    return in;
}

} // namespace

class TestReturns : public QObject {
    Q_OBJECT
private slots:
    void solver_data()
    {
        QTest::addColumn<Days>("flows");
        QTest::addColumn<bool>("hasRate");
        QTest::addColumn<double>("expected");

        QTest::addRow("a loan repaid at its nominal rate") << Days{{0, -10000}, {365, 11000}} << true << 0.1;
        {
            // Three instalments priced at 12 %: the rate comes back.
            Days d{{31, 3000}, {59, 3000}, {90, 3000}};
            double price = 0;
            for (const auto& [day, amount] : d)
                price += amount / std::pow(1.12, day / 365.0);
            d.prepend({0, -price});
            QTest::addRow("instalments priced at a rate") << d << true << 0.12;
        }
        {
            // A platform that stopped paying: a year of small instalments on a large sum, priced
            // at -90 %, where Newton's steps from 10 % overshoot past -100 %.
            Days d;
            double price = 0;
            for (int month = 1; month <= 12; ++month) {
                d << qMakePair(month * 30, 10.0);
                price += 10.0 / std::pow(0.1, month * 30 / 365.0);
            }
            d.prepend({0, -price});
            QTest::addRow("a heavy loss over instalments") << d << true << -0.9;
        }
        QTest::addRow("money out, nothing back") << Days{{0, -100}, {30, -50}} << true << -1.0;
        QTest::addRow("money out, zero back") << Days{{0, -100}, {30, 0}} << true << -1.0;
        QTest::addRow("no money out") << Days{{0, 100}, {30, 5}} << false << 0.0;
        QTest::addRow("no flows") << Days{} << false << 0.0;
        QTest::addRow("one day") << Days{{0, -10000}, {1, 10001}} << true << std::pow(1.0001, 365) - 1;
        QTest::addRow("fifty years") << Days{{0, -100}, {50 * 365, 100 * std::pow(1.05, 50)}} << true << 0.05;
        {
            Days d;
            for (int i = 0; i < 500; ++i)
                d << qMakePair(0, -20.0) << qMakePair(365, 21.6);
            QTest::addRow("many flows on each of two days") << d << true << 0.08;
        }
        QTest::addRow("same-day flows net out") << Days{{0, -1000}, {0, 200}, {365, 880}} << true << 0.1;
        QTest::addRow("half lost") << Days{{0, -1000}, {365, 500}} << true << -0.5;
        QTest::addRow("nearly all lost") << Days{{0, -100}, {365, 0.01}} << true << -0.9999;
        QTest::addRow("money back first") << Days{{0, 100}, {365, -110}} << true << 0.1;
        QTest::addRow("a rate far from the start") << Days{{0, -1}, {365, 501}} << true << 500.0;
        QTest::addRow("no root") << Days{{0, -100}, {365, 200}, {730, -150}} << false << 0.0;
        QTest::addRow("beyond 1000") << Days{{0, -1}, {1, 2}} << false << 0.0;
    }

    void solver()
    {
        QFETCH(Days, flows);
        QFETCH(bool, hasRate);
        QFETCH(double, expected);
        const xirr::Rate rate = xirr::solve(flowsOf(flows));
        QCOMPARE(rate.value.has_value(), hasRate);
        if (hasRate) {
            QVERIFY2(std::abs(*rate.value - expected) < 1e-9,
                     qPrintable(QString::number(*rate.value, 'g', 17) + u" != "_qs + QString::number(expected, 'g', 17)));
            QVERIFY(rate.reason.isEmpty());
        } else {
            QVERIFY(!rate.reason.isEmpty());
        }
    }

    void cashFlows_data()
    {
        QTest::addColumn<int>("basis");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QStringList>("expected");

        QTest::addRow("to date, one platform")
            << int(Basis::Conservative) << u"人人贷"_qs
            << QStringList{u"2021-01-01 -1200000 借出 1"_qs, u"2021-01-01 5000 奖励 1"_qs,
                           u"2021-03-01 -500000 借出 2"_qs,  u"2021-07-01 660000 回款 1"_qs,
                           u"2021-09-01 10000 回款 2"_qs,    u"2021-10-15 495000 转让 2"_qs,
                           u"2022-01-01 600000 待收本金 1"_qs};
        QTest::addRow("as scheduled, one platform")
            << int(Basis::Expected) << u"人人贷"_qs
            << QStringList{u"2021-01-01 -1200000 借出 1"_qs, u"2021-01-01 5000 奖励 1"_qs,
                           u"2021-03-01 -500000 借出 2"_qs,  u"2021-07-01 660000 回款 1"_qs,
                           u"2021-09-01 10000 回款 2"_qs,    u"2021-10-15 495000 转让 2"_qs,
                           u"2022-02-01 660000 待收 1"_qs};
        // An overdue open instalment still counts on its due date.
        QTest::addRow("as scheduled, overdue")
            << int(Basis::Expected) << u"拍拍贷"_qs
            << QStringList{u"2021-06-01 -100000 借出 3"_qs, u"2021-12-01 104500 待收 3"_qs};
        QTest::addRow("a loan without its rows")
            << int(Basis::Conservative) << u"已删平台"_qs
            << QStringList{u"2021-02-01 -300000 借出 4"_qs, u"2022-01-01 200000 待收本金 4"_qs};
        QTest::addRow("every platform, to date")
            << int(Basis::Conservative) << QString()
            << QStringList{u"2021-01-01 -1200000 借出 1"_qs, u"2021-01-01 5000 奖励 1"_qs,
                           u"2021-02-01 -300000 借出 4"_qs,  u"2021-03-01 -500000 借出 2"_qs,
                           u"2021-06-01 -100000 借出 3"_qs,  u"2021-07-01 660000 回款 1"_qs,
                           u"2021-09-01 10000 回款 2"_qs,    u"2021-10-15 495000 转让 2"_qs,
                           u"2022-01-01 600000 待收本金 1"_qs, u"2022-01-01 100000 待收本金 3"_qs,
                           u"2022-01-01 200000 待收本金 4"_qs};
    }

    void cashFlows()
    {
        QFETCH(int, basis);
        QFETCH(QString, platform);
        QFETCH(QStringList, expected);
        const auto got = flows(ledger(), Basis(basis), platform.isEmpty() ? std::nullopt : std::optional(platform));
        QCOMPARE(flowTexts(got), expected);
    }

    // The list: totals first, then the platforms in the order of their first loans, each with
    // the rates of its own flows.
    void table()
    {
        const Input in = ledger();
        const Result result = compute(in);
        const ViewTable& t = result.table;
        QCOMPARE(t.rowCount(), 4);
        QStringList names;
        for (const QStringList& row : t.rows)
            names << row[Platform];
        QCOMPARE(names, (QStringList{u"合  计"_qs, u"人人贷"_qs, u"拍拍贷"_qs, u"已删平台"_qs}));
        QCOMPARE(t.rows[1].mid(Lent, 3), (QStringList{u"17000.00"_qs, u"11700.00"_qs, u"6000.00"_qs}));
        QCOMPARE(t.rows[0].mid(Lent, 3), (QStringList{u"21000.00"_qs, u"11700.00"_qs, u"9000.00"_qs}));
        QCOMPARE(t.rows[1][MeanRate], u"11.00%"_qs);
        QCOMPARE(t.rows[0][MeanRate], u"9.75%"_qs);
        // 12 % on 12000 for 334 days, 10 % on 5000 for 365 days.
        const double weighted = (12.0 * 12000 * 334 + 10.0 * 5000 * 365) / (12000.0 * 334 + 5000.0 * 365);
        QCOMPARE(t.rows[1][WeightedRate], QString::number(weighted, 'f', 2) + u'%');
        for (int r = 0; r < t.rowCount(); ++r) {
            const auto platform = r == 0 ? std::nullopt : std::optional(t.rows[r][Platform]);
            for (auto [basis, text, value] : {std::tuple{Basis::Realized, RealizedRate, RealizedValue},
                                              std::tuple{Basis::Conservative, ConservativeRate, ConservativeValue},
                                              std::tuple{Basis::Expected, ExpectedRate, ExpectedValue}}) {
                const xirr::Rate rate = rateOf(flows(in, basis, platform));
                QVERIFY(rate.value);
                QVERIFY(std::abs(t.rows[r][value].toDouble() - *rate.value) < 1e-12);
                QCOMPARE(t.rows[r][text], NumberText::amount(*rate.value * 100) + u'%');
            }
        }
        QVERIFY(t.columns[RealizedValue].hidden() && t.columns[ConservativeValue].hidden()
                && t.columns[ExpectedValue].hidden());
        // The chart: the platforms (no more than fit) in the table's order, the two rates in percent.
        QStringList tableOrder;
        for (int r = 1; r < t.rowCount(); ++r)
            tableOrder << t.rows[r][Platform];
        QCOMPARE(tableOrder.size(), 3);
        QCOMPARE(result.chart.categories, tableOrder);
        QCOMPARE(result.chart.values.size(), 2);
        QCOMPARE(result.chart.values[0][0], t.rows[1][ConservativeRate].chopped(1).toDouble());
    }

    // Money lent after today has not gone out: the rate to date leaves such a loan out (its
    // reward row too), the scheduled rate counts it. Principal lost with a deleted platform
    // comes back in neither.
    void laterLoansAndLostPrincipal()
    {
        const Input before = ledger();
        Input in = before;
        in.loans.append(loan(5, u"拍拍贷"_qs, QDate(2022, 3, 1), 200000, 0, 1200, QDate(2022, 9, 1)));
        in.instalments.append({5, QDate(2022, 3, 1), 1000, u"奖"_qs, u"0/0"_qs});
        in.instalments.append({5, QDate(2022, 9, 1), 212000, u"否"_qs, u"1/1"_qs});
        const auto platform = std::optional(u"拍拍贷"_qs);
        QCOMPARE(flowTexts(flows(in, Basis::Conservative, platform)), flowTexts(flows(before, Basis::Conservative, platform)));
        QCOMPARE(flowTexts(flows(in, Basis::Expected, platform)),
                 (QStringList{u"2021-06-01 -100000 借出 3"_qs, u"2021-12-01 104500 待收 3"_qs,
                              u"2022-03-01 -200000 借出 5"_qs, u"2022-03-01 1000 奖励 5"_qs,
                              u"2022-09-01 212000 待收 5"_qs}));
        const Result withLater = compute(in);
        QCOMPARE(withLater.table.rows[2][ConservativeRate], compute(before).table.rows[2][ConservativeRate]);
        QCOMPARE(withLater.table.rows[2][RealizedRate], compute(before).table.rows[2][RealizedRate]);
        QCOMPARE(withLater.table.rows[2][Received], compute(before).table.rows[2][Received]);

        in = before;
        in.loans[3].lostCents = 200000; // 已删平台: its open 2000.00 is lost
        QCOMPARE(flowTexts(flows(in, Basis::Conservative, std::optional(u"已删平台"_qs))),
                 QStringList{u"2021-02-01 -300000 借出 4"_qs});
        const Result lost = compute(in);
        QCOMPARE(lost.table.rows[3][PrincipalOut], u"0.00"_qs);
        QCOMPARE(lost.notes.size(), 1);
        QVERIFY(lost.notes.first().contains(u"已删平台"_qs) && lost.notes.first().contains(u"2000.00"_qs));
        QVERIFY(compute(before).notes.isEmpty());
    }

    // Recoveries come back on their days in every basis; what is written off and not recovered
    // counts for nothing (realized, conservative) or at the expected rate today (expected).
    void writtenOffFlows_data()
    {
        QTest::addColumn<int>("basis");
        QTest::addColumn<QStringList>("expected");
        const QStringList realized{u"2021-01-01 -1000000 借出 1"_qs, u"2021-02-01 10000 回款 1"_qs,
                                   u"2021-03-01 -500000 借出 2"_qs, u"2021-06-01 100000 回收 1"_qs,
                                   u"2021-09-01 200000 回收 1"_qs};
        QTest::addRow("realized") << int(Basis::Realized) << realized;
        QTest::addRow("conservative") << int(Basis::Conservative)
                                      << realized + QStringList{u"2022-01-01 500000 待收本金 2"_qs};
        QTest::addRow("expected") << int(Basis::Expected)
                                  << realized
                                         + QStringList{u"2022-01-01 280000 预期回收 1"_qs, u"2022-03-01 510000 待收 2"_qs};
    }
    void writtenOffFlows()
    {
        QFETCH(int, basis);
        QFETCH(QStringList, expected);
        QCOMPARE(flowTexts(flows(failedLedger(), Basis(basis), u"甲"_qs)), expected);
    }

    // The list: 已收回 holds the recoveries; a platform that lost everything shows -100.00 % on
    // every basis; where no rate exists the cell says why; the notes say how each platform's
    // write-offs count.
    void writtenOffList()
    {
        const Input in = failedLedger();
        const Result result = compute(in);
        const ViewTable& t = result.table;
        QCOMPARE(t.rows[1][Platform], u"甲"_qs);
        QCOMPARE(t.rows[1].mid(Lent, 3), (QStringList{u"15000.00"_qs, u"3100.00"_qs, u"5000.00"_qs}));
        for (int r : {0, 1}) {
            const auto platform = r == 0 ? std::nullopt : std::optional(t.rows[r][Platform]);
            for (auto [basis, value] : {std::pair{Basis::Realized, RealizedValue},
                                        std::pair{Basis::Conservative, ConservativeValue},
                                        std::pair{Basis::Expected, ExpectedValue}}) {
                const xirr::Rate rate = rateOf(flows(in, basis, platform));
                QCOMPARE(t.rows[r][value], rateValueText(rate));
                // In all, the last realized flow is 丁's loan of today: less came back before than
                // went out, and no rate fits; the cell says so.
                if (r == 0 && basis == Basis::Realized) {
                    QVERIFY(!rate.value);
                    QCOMPARE(t.rows[r][RealizedRate], u"最近一笔借出之后尚无回款"_qs);
                    continue;
                }
                QVERIFY2(rate.value && *rate.value > -1 && *rate.value < 0,
                         qPrintable(t.rows[r].join(u'|') + u' ' + basisName(basis)));
            }
        }
        QCOMPARE(t.rows[2].mid(RealizedRate), (QStringList{u"-100.00%"_qs, u"-100.00%"_qs, u"-100.00%"_qs,
                                                           u"-1"_qs, u"-1"_qs, u"-1"_qs}));
        QCOMPARE(t.rows[3][Platform], u"丙"_qs);
        QCOMPARE(t.rows[3].mid(RealizedRate, 2), (QStringList{u"借出日期在今天之后"_qs, u"借出日期在今天之后"_qs}));
        QVERIFY(t.rows[3][ExpectedValue].toDouble() > 0);
        // Lent today: nothing came back yet, and at par it has had no time to earn.
        QCOMPARE(t.rows[4].mid(RealizedRate, 2), (QStringList{u"-100.00%"_qs, u"借出未满一天"_qs}));
        QVERIFY(t.rows[4][ExpectedValue].toDouble() > 0);
        QCOMPARE(result.notes.size(), 2);
        QVERIFY(result.notes[0].contains(u"10000.00"_qs) && result.notes[0].contains(u"3000.00"_qs)
                && result.notes[0].contains(u"40%"_qs));
        QVERIFY(result.notes[1].startsWith(u"“乙”"_qs));

        // Deleted: no rate to expect anything back; the note says so.
        Input deleted = in;
        deleted.expectedRecovery.remove(u"乙"_qs);
        QVERIFY(compute(deleted).notes[1].contains(u"已删除"_qs));
        // Without recoveries, and with nothing expected, the expected basis is the schedule alone.
        Input none = in;
        none.recoveries.clear();
        none.loans[0].recoveredCents = 0;
        none.expectedRecovery[u"甲"_qs] = 0;
        const QStringList expected = flowTexts(flows(none, Basis::Expected, u"甲"_qs));
        QCOMPARE(expected.filter(u"回收"_qs), QStringList());
    }

    void emptyLedger()
    {
        Input in;
        in.today = QDate(2022, 1, 1);
        const ViewTable t = compute(in).table;
        QCOMPARE(t.rowCount(), 1);
        // No rate: the cells say why.
        QCOMPARE(t.rows[0], (QStringList{u"合  计"_qs, u"0.00"_qs, u"0.00"_qs, u"0.00"_qs, u"0"_qs, QString(),
                                         u"没有借出"_qs, u"没有借出"_qs, u"没有借出"_qs, QString(), QString(),
                                         QString()}));
    }
};

QTEST_GUILESS_MAIN(TestReturns)
#include "tst_returns.moc"
