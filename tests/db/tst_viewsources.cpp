#include "support/TestDatabase.h"

#include "db/Conn.h"
#include "views/LoanList.h"
#include "views/Statistics.h"
#include "views/ViewSources.h"

#include <QTest>

using namespace views::statistics;

// What the lists read from the ledger: here, the per-platform sums that the server adds up.
class TestViewSources : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "the test database server is not configured");
        m_db = std::make_unique<TestDatabase>(u"vs"_qs);
        m_db->exec(u"insert into ptsz (平台名称, 可用余额) values ('甲', 10.50), ('a', 0), ('乙', 0)"_qs);
        // "A " and "a" are one name to the column's collation, two to the list.
        // The last field is 坏账本金: principal lost with a deleted platform is not due.
        const char* loans[][8] = {
            {"甲", "1000.00", "30.01", "0.00", "10.00", "5.00", "12.00", "0.00"},
            {"甲", "300.00", "9.99", "100.00", "0.00", "0.00", "10.50", "0.00"},
            {"甲", "400.00", "3.00", "150.00", "3.00", "0.00", "11.00", "250.00"},
            {"a", "200.00", "4.50", "0.00", "0.00", "1.25", "9.00", "0.00"},
            {"A ", "777.00", "7.00", "0.00", "0.00", "0.00", "7.00", "0.00"},
            {"无名", "99999.00", "0.00", "0.00", "0.00", "0.00", "99.00", "0.00"},
            {"乙", "500.00", "40.00", "500.00", "40.00", "2.00", "12.00", "0.00"},
        };
        for (const auto& l : loans) {
            QVariantList values;
            for (const char* v : l)
                values << QString::fromUtf8(v);
            m_db->exec(u"insert into jcxq (平台名称, 借出金额, 待收利息, 已收本金, 已收利息, 奖励金额, 利率, 坏账本金) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?)"_qs,
                       values);
        }
    }
    void cleanupTestCase() { m_db.reset(); }

    // The server's sums give the list that the loans added one by one give.
    void sumsOnTheServerMatchLoansOneByOne()
    {
        const QStringList platforms{u"甲"_qs, u"a"_qs, u"乙"_qs};
        const Input read = views::readStatistics(platforms);

        Input oneByOne = read;
        TextGrid loans;
        for (const QString& row : m_db->rows(u"select 平台名称, 借出金额, 待收利息, 已收本金, 已收利息, 奖励金额, 利率, "
                                              "坏账本金 from jcxq order by JLID"_qs))
            loans.addRow(row.split(u'|'));
        oneByOne.loanTotals = totalLoans(loans);

        const views::ViewTable got = compute(read);
        const views::ViewTable expected = compute(oneByOne);
        QCOMPARE(got.rows, expected.rows);
        QCOMPARE(got.rowCount(), 3); // 乙 is settled with no balance: left out
        QCOMPARE(got.cell(0, LoanCount), u"5"_qs);
        QCOMPARE(got.cell(1, Platform) + u'|' + got.cell(1, Outstanding) + u'|' + got.cell(1, LoanCount),
                 u"甲|1230.00|3"_qs);
        QCOMPARE(got.cell(2, Platform) + u'|' + got.cell(2, Outstanding) + u'|' + got.cell(2, Rewards),
                 u"a|204.50|1.25"_qs);
    }

    // 借出明细 made as its rows come is the list made from all of them read first: Chinese
    // names and methods, dates and their absence, every platform or one.
    void loanListReadRowByRowIsTheSame()
    {
        m_db->exec(u"update jcxq set 借出日期='2026-01-31', 到期日期=null, 还款方式=2, 借出期限='3个月' where 平台名称='甲'"_qs);
        m_db->exec(u"update jcxq set 提前还款日='2026-02-15' where 借出金额=300"_qs);
        for (const std::optional<QString>& platform : {std::optional<QString>(), std::optional(u"甲"_qs),
                                                       std::optional(u"没有"_qs)}) {
            const views::loanlist::Result whole = views::loanlist::compute(views::readLoans(platform));
            const views::loanlist::Result streamed = views::readLoanList(platform);
            QCOMPARE(streamed.table.rows, whole.table.rows);
            QCOMPARE(streamed.table.rowKinds, whole.table.rowKinds);
            QCOMPARE(streamed.labels, whole.labels);
        }
        QCOMPARE(views::readLoanList(u"甲"_qs).table.rowCount(), 2); // the third is settled
    }
};

QTEST_GUILESS_MAIN(TestViewSources)
#include "tst_viewsources.moc"
