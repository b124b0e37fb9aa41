#include "support/ReturnsLedger.h"
#include "support/TestDatabase.h"

#include "views/Returns.h"
#include "views/ViewSources.h"

#include <QTest>

using namespace views::returns;

// The returns as read from a seeded ledger: which rows count, and the list they make.
class TestReturnSource : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "the test database server is not configured");
        m_db = std::make_unique<TestDatabase>(u"ret"_qs);
        returnsledger::fill(*m_db);
    }
    void cleanupTestCase() { m_db.reset(); }

    void list()
    {
        const views::ViewTable t = compute(views::readReturns(returnsledger::Today)).table;
        QStringList got;
        for (const QStringList& row : t.rows)
            got << row.mid(Platform, ExpectedRate + 1).join(u'|');
        // Rates that the flows decide exactly: a platform with money out and nothing back.
        QCOMPARE(got.size(), 5);
        QCOMPARE(got[0].section(u'|', 0, 3), u"合  计|22300.00|7605.00|13500.00"_qs);
        QCOMPARE(got[1].section(u'|', 0, 4), u"人人贷|15000.00|5425.00|10000.00|11.00%"_qs);
        QCOMPARE(got[2].section(u'|', 0, 4), u"拍拍贷|5000.00|2180.00|3000.00|8.75%"_qs);
        QCOMPARE(got[3], u"翼龙贷|1500.00|0.00|0.00|14.00%|14.00%|-100.00%|-100.00%|-100.00%"_qs);
        QCOMPARE(got[4].section(u'|', 0, 5), u"已删'平台|800.00|0.00|500.00|11.00%|11.00%"_qs);
        // Nothing came back of it: realized -100 %; what is out counts in the conservative rate.
        QCOMPARE(got[4].section(u'|', 6, 6), u"-100.00%"_qs);
        QCOMPARE(got[4].section(u'|', 8), u"-100.00%"_qs);
        QVERIFY(got[4].section(u'|', 7, 7).startsWith(u'-'));
        for (const QStringList& row : t.rows) {
            for (int c : {RealizedRate, ConservativeRate, ExpectedRate})
                QVERIFY2(row[c].endsWith(u'%'), qPrintable(row.join(u'|')));
            for (int c : {RealizedValue, ConservativeValue, ExpectedValue})
                QVERIFY2(row[c].size() >= 10 || row[c] == u"-1", qPrintable(row[c]));
        }
    }

    // Sold instalments are not read; the sale row and the reward are; what is out counts today.
    void flowsOfOnePlatform_data()
    {
        QTest::addColumn<int>("basis");
        QTest::addColumn<QStringList>("expected");
        const QStringList common{u"2021-01-10|-10000|借出"_qs, u"2021-01-10|50|奖励"_qs, u"2021-02-10|100|回款"_qs,
                                 u"2021-03-01|-5000|借出"_qs, u"2021-03-10|100|回款"_qs, u"2021-04-10|100|回款"_qs,
                                 u"2021-07-01|125|回款"_qs,   u"2021-09-15|4950|转让"_qs};
        QTest::addRow("realized") << int(Basis::Realized) << common;
        QTest::addRow("conservative") << int(Basis::Conservative) << common + QStringList{u"2022-01-01|10000|待收本金"_qs};
        QTest::addRow("expected") << int(Basis::Expected)
                                      << common
                                             + QStringList{u"2021-05-10|100|待收"_qs, u"2021-06-10|100|待收"_qs,
                                                           u"2021-07-10|10100|待收"_qs};
    }
    void flowsOfOnePlatform()
    {
        QFETCH(int, basis);
        QFETCH(QStringList, expected);
        const views::ViewTable t =
            flowTable(flows(views::readReturns(returnsledger::Today), Basis(basis), u"人人贷"_qs));
        QStringList got;
        for (const QStringList& row : t.rows)
            got << row.mid(0, 3).join(u'|');
        expected.sort(); // by date; same-day flows by loan
        got.sort();
        QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestReturnSource)
#include "tst_returnsource.moc"
