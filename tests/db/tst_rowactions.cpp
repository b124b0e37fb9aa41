/*
 * Calls the actions behind the list rows (receipt, interest change, claim transfer and the balance
 * setters) and reads the tables back to see what they stored. init() gives every test and data row
 * a new database, which the add functions fill; an action then runs and the rows are compared as
 * text joined with bars. Amounts go into the actions as whole cents and come back from the server
 * with two decimals, so 65000 appears as 650.00. Where nothing may change, everything() is taken
 * before and after.
 */
#include "support/TestDatabase.h"

#include "db/DbError.h"
#include "lending/RowActions.h"
#include "views/ViewSources.h"

#include <QTest>

#include <memory>

using namespace RowActions;

namespace {

// Fixed, because the actions store this date and setMonthBalance() chooses the months to write by
// it.
const QDate Today(2016, 5, 17);

} // namespace

// The database part of the list rows' actions, against a fresh database per test.
class TestRowActions : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    // The balance is passed as text, so the server receives exactly the decimals written in the
    // test.
    void addPlatform(const QString& name, const QString& balance)
    {
        m_db->exec(u"insert into ptsz (平台名称, 网址, 可用余额) values (?, '', ?)"_qs, {name, balance});
    }
    // A loan's 借出金额, 待收利息 (its whole interest), 已收本金, 已收利息; returns its JLID.
    int addLoan(const QString& platform, const QString& lent, const QString& interest, const QString& principalReceived,
                const QString& interestReceived)
    {
        m_db->exec(u"insert into jcxq (平台名称, 借出日期, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, 期号) "
                   "values (?, '2016-01-10', ?, ?, ?, ?, '3月', '0/3')"_qs,
                   {platform, lent, interest, principalReceived, interestReceived});
        // Keys grow and nothing else writes to this database, so the highest one belongs to the
        // row just inserted.
        return m_db->scalar(u"select max(JLID) from jcxq"_qs).toInt();
    }
    // Returns the instalment's gjid.
    int addInstalment(int loan, const QString& platform, const QString& period, const QString& principal,
                      const QString& interest, const QString& state = u"否"_qs)
    {
        // 待收 is stored as the sum of principal and interest, which is why both are bound twice:
        // 100.00 and 1.50 give 101.50. The due date is the same for all instalments, so a changed
        // date in a result comes from an action.
        m_db->exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                   "values (?, ?, ?, ? + ?, ?, ?, '2016-06-10', '按月每月付息', ?)"_qs,
                   {loan, platform, period, principal, interest, principal, interest, state});
        return m_db->scalar(u"select max(gjid) from dsmx"_qs).toInt();
    }
    QString platformBalance(const QString& name)
    {
        return m_db->scalar(u"select 可用余额 from ptsz where 平台名称=?"_qs, {name});
    }
    // The four amounts in one text, in the order lent, total interest, principal received,
    // interest received. concat_ws leaves out nulls, so a null amount would show as a shorter
    // text.
    QString loan(int id)
    {
        return m_db->scalar(u"select concat_ws('|', 借出金额, 待收利息, 已收本金, 已收利息) from jcxq where JLID=?"_qs, {id});
    }
    // Ordered by key and without showing it, so the row that a transfer adds comes last.
    QStringList instalments()
    {
        return m_db->rows(u"select jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款 from dsmx "
                          "order by gjid"_qs);
    }
    // Every row of the tables the actions write.
    QStringList everything()
    {
        // The table names go into the list too, so a difference can be traced to its table.
        // Selecting all columns also catches changes in those that no other helper reads.
        QStringList all;
        for (const QString& table : {u"dsmx"_qs, u"jcxq"_qs, u"ptsz"_qs, u"kyye"_qs})
            all << table << m_db->rows(u"select * from "_qs + table);
        return all;
    }
    // Thirteen amounts: the start of the year, then January to December.
    QString balances(int year) { return m_db->scalar(u"select concat_ws('|', ncye, y1, y2, y3, y4, y5, y6, y7, y8, y9, "
                                                     "y10, y11, y12) from kyye where id=?"_qs, {year}); }

private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }
    // Runs before each data row as well, so keys start from 1 again and no row sees what another
    // one stored.
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    // One receipt moves money in three tables: the instalment is closed with today as its date,
    // the loan's received amounts grow by 100.00 and 1.50, and the platform's balance goes from
    // 10.00 to 111.50. The loan's total interest stays at 4.50, as do the other instalment and the
    // other platform.
    void confirmReceiptCountsTheInstalment()
    {
        addPlatform(u"人人贷"_qs, u"10.00"_qs);
        addPlatform(u"别家"_qs, u"5.00"_qs);
        const int id = addLoan(u"人人贷"_qs, u"300"_qs, u"4.5"_qs, u"0"_qs, u"0"_qs);
        const int first = addInstalment(id, u"人人贷"_qs, u"1/3"_qs, u"100.00"_qs, u"1.50"_qs);
        addInstalment(id, u"人人贷"_qs, u"2/3"_qs, u"100.00"_qs, u"1.50"_qs);

        QCOMPARE(confirmReceipt(first, Today), Outcome::Done);
        const QString loanId = QString::number(id);
        QCOMPARE(instalments(), QStringList({loanId + u"|人人贷|1/3|101.50|100.00|1.50|2016-05-17|按月每月付息|是"_qs,
                                             loanId + u"|人人贷|2/3|101.50|100.00|1.50|2016-06-10|按月每月付息|否"_qs}));
        QCOMPARE(loan(id), u"300.00|4.50|100.00|1.50"_qs);
        QCOMPARE(platformBalance(u"人人贷"_qs), u"111.50"_qs);
        QCOMPARE(platformBalance(u"别家"_qs), u"5.00"_qs);
    }

    // A list row that is out of date (received, transferred or sold meanwhile, a second click,
    // a deleted loan or platform) must neither count money again nor let it reach no balance:
    // the action stores nothing and says why.
    void staleRowsChangeNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<Outcome>("outcome");
        struct Case {
            const char* name;
            const char16_t* meanwhile;
            Outcome outcome;
        };
        // Puts the action in front of the case's name, so a failure reads like "receipt, loan
        // gone".
        const auto add = [](const char* action, const Case& c) {
            QTest::addRow("%s, %s", action, c.name)
                << QString::fromLatin1(action) << QString::fromUtf16(c.meanwhile) << c.outcome;
        };
        // The instalment 2/3 of the row.
        const Case instalment[] = {
            {"received", u"update dsmx set 是否还款='是' where 期号='2/3'", Outcome::Closed},
            {"transferred", u"update dsmx set 是否还款='转' where 期号='2/3'", Outcome::Closed},
            {"reward", u"update dsmx set 是否还款='奖' where 期号='2/3'", Outcome::Closed},
            {"instalment gone", u"delete from dsmx where 期号='2/3'", Outcome::Gone},
            {"loan gone", u"delete from jcxq", Outcome::Gone},
        };
        // Both actions work on one instalment and must refuse it for the same five reasons. The
        // cases without a platform follow for the receipt alone, because changing the interest
        // touches no balance.
        for (const char* action : {"receipt", "interest"}) {
            for (const Case& c : instalment)
                add(action, c);
        }
        add("receipt", {"platform gone", u"delete from ptsz", Outcome::Gone});
        // Only ptsz gets the new name; the loan and its instalments still carry the old one, so
        // the receipt finds no balance to add to and must not close the instalment.
        add("receipt", {"platform renamed without its rows", u"update ptsz set 平台名称='别名'", Outcome::Gone});
        // The loan of the row.
        add("transfer", {"settled", u"update dsmx set 是否还款='是'", Outcome::Closed});
        // The statement marks all the loan's instalments, so none is left open to sell, which
        // counts as closed just as if they had been received.
        add("transfer", {"sold", u"update dsmx set 是否还款='转'", Outcome::Closed});
        add("transfer", {"loan gone", u"delete from jcxq", Outcome::Gone});
        add("transfer", {"platform gone", u"delete from ptsz", Outcome::Gone});
    }
    void staleRowsChangeNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, meanwhile);
        QFETCH(Outcome, outcome);
        addPlatform(u"人人贷"_qs, u"10.00"_qs);
        const int id = addLoan(u"人人贷"_qs, u"1000"_qs, u"60"_qs, u"400"_qs, u"30"_qs);
        const int instalment = addInstalment(id, u"人人贷"_qs, u"2/3"_qs, u"300.00"_qs, u"15.00"_qs);
        // Already received, which leaves 2/3 as the one open instalment; the cases of the data
        // function aim at it.
        addInstalment(id, u"人人贷"_qs, u"3/3"_qs, u"300.00"_qs, u"15.00"_qs, u"是"_qs);
        // Runs after the rows are in place and before the snapshot, so the snapshot includes what
        // happened meanwhile and shows just the action's own writes.
        m_db->exec(meanwhile);
        const QStringList before = everything();
        if (action == u"receipt")
            QCOMPARE(confirmReceipt(instalment, Today), outcome);
        else if (action == u"interest")
            QCOMPARE(RowActions::changeInterest(instalment, 2000).outcome, outcome);
        else
            QCOMPARE(RowActions::transferClaim(id, 65000, Today), outcome);
        // Compares whole tables, since an action could return the right outcome after having
        // written part of its rows.
        QCOMPARE(everything(), before);
    }

    // A receipt of 101.50 on either side of the limit: -101.51 would become -0.01, so the balance
    // is left alone, while -101.50 becomes exactly 0.00 and is stored.
    void confirmReceiptKeepsTheBalanceFromGoingBelowZero_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("expected");
        QTest::addRow("would be below 0") << u"-101.51"_qs << u"-101.51"_qs;
        QTest::addRow("exactly 0") << u"-101.50"_qs << u"0.00"_qs;
    }
    void confirmReceiptKeepsTheBalanceFromGoingBelowZero()
    {
        QFETCH(QString, balance);
        QFETCH(QString, expected);
        addPlatform(u"人人贷"_qs, balance);
        const int id = addLoan(u"人人贷"_qs, u"300"_qs, u"4.5"_qs, u"0"_qs, u"0"_qs);
        const int instalment = addInstalment(id, u"人人贷"_qs, u"1/3"_qs, u"100.00"_qs, u"1.50"_qs);
        // The outcome is Done in both cases: a balance that is held back does not stop the receipt
        // from being counted in the loan.
        QCOMPARE(confirmReceipt(instalment, Today), Outcome::Done);
        QCOMPARE(platformBalance(u"人人贷"_qs), expected);
        QCOMPARE(loan(id), u"300.00|4.50|100.00|1.50"_qs);
    }

    // The loan's total interest moves by the difference from the stored 利息 (1.50).
    void changeInterest_data()
    {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<QString>("loanRow");
        QTest::addColumn<QString>("instalment");
        // From 1.50 to 2.00 is 0.50 more: the loan's total goes from 30.50 to 31.00 and the
        // instalment from 101.50 to 102.00.
        QTest::addRow("2") << qint64(200) << u"2.00|102.00"_qs << u"300.00|31.00|0.00|0.00"_qs
                           << u"102.00|100.00|2.00"_qs;
        // Zero is a valid interest: the total falls by the whole 1.50 to 29.00 and the instalment
        // is left with its principal.
        QTest::addRow("0") << qint64(0) << u"0.00|100.00"_qs << u"300.00|29.00|0.00|0.00"_qs
                           << u"100.00|100.00|0.00"_qs;
        // Storing the same amount again is still Done. The server may report no changed row for
        // such an update, which must not be mistaken for a row that is gone.
        QTest::addRow("unchanged") << qint64(150) << u"1.50|101.50"_qs << u"300.00|30.50|0.00|0.00"_qs
                                   << u"101.50|100.00|1.50"_qs;
    }
    void changeInterest()
    {
        QFETCH(qint64, cents);
        QFETCH(QString, cells);
        QFETCH(QString, loanRow);
        QFETCH(QString, instalment);
        addPlatform(u"人人贷"_qs, u"10.00"_qs);
        const int id = addLoan(u"人人贷"_qs, u"300"_qs, u"30.5"_qs, u"0"_qs, u"0"_qs);
        const int row = addInstalment(id, u"人人贷"_qs, u"1/3"_qs, u"100.00"_qs, u"1.50"_qs);
        const int other = addInstalment(id, u"人人贷"_qs, u"2/3"_qs, u"100.00"_qs, u"1.50"_qs);

        // Besides the outcome the action returns the new cell texts for the list, interest and
        // amount, which must agree with what is stored.
        const InterestChange change = RowActions::changeInterest(row, cents);
        QCOMPARE(change.outcome, Outcome::Done);
        QCOMPARE(change.cells.interest + u'|' + change.cells.amount, cells);
        QCOMPARE(loan(id), loanRow);
        QCOMPARE(m_db->scalar(u"select concat_ws('|', 待收, 本金, 利息) from dsmx where gjid=?"_qs, {row}), instalment);
        QCOMPARE(m_db->scalar(u"select concat_ws('|', 待收, 本金, 利息) from dsmx where gjid=?"_qs, {other}),
                 u"101.50|100.00|1.50"_qs);
        // Interest that is still due has not been paid, so the platform's balance does not move.
        QCOMPARE(platformBalance(u"人人贷"_qs), u"10.00"_qs);
    }

    void transferClaim_data()
    {
        // The price is in cents. At 650.00 for 600.00 outstanding the gain is 50.00: interest
        // received grows from 30.00 to 80.00, the total interest is set to the same 80.00,
        // principal received reaches the full 1000.00, and the balance goes from 10.00 to 660.00.
        QTest::addColumn<qint64>("price");
        QTest::addColumn<QString>("loanRow");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("saleRow");
        // A loan of 1000 with 400 of principal and 30 of interest received, 600 outstanding.
        QTest::addRow("above the outstanding principal")
            << qint64(65000) << u"1000.00|80.00|1000.00|80.00"_qs << u"660.00"_qs << u"0/0|650.00|600.00|50.00"_qs;
        // A loss is booked as negative interest: 500.00 less 600.00 is -100.00, which takes the
        // interest received from 30.00 to -70.00. The balance still grows by the price, to 510.00.
        QTest::addRow("below the outstanding principal")
            << qint64(50000) << u"1000.00|-70.00|1000.00|-70.00"_qs << u"510.00"_qs << u"0/0|500.00|600.00|-100.00"_qs;
    }
    void transferClaim()
    {
        QFETCH(qint64, price);
        QFETCH(QString, loanRow);
        QFETCH(QString, balance);
        QFETCH(QString, saleRow);
        addPlatform(u"人人贷"_qs, u"10.00"_qs);
        addPlatform(u"别家"_qs, u"5.00"_qs);
        const int id = addLoan(u"人人贷"_qs, u"1000"_qs, u"60"_qs, u"400"_qs, u"30"_qs);
        const int otherLoan = addLoan(u"别家"_qs, u"500"_qs, u"15"_qs, u"0"_qs, u"0"_qs);
        // The received instalment accounts for the 400 and 30 that the loan already shows as
        // received; the two open ones make up the 600 outstanding.
        addInstalment(id, u"人人贷"_qs, u"1/3"_qs, u"400.00"_qs, u"30.00"_qs, u"是"_qs);
        addInstalment(id, u"人人贷"_qs, u"2/3"_qs, u"300.00"_qs, u"15.00"_qs);
        addInstalment(id, u"人人贷"_qs, u"3/3"_qs, u"300.00"_qs, u"15.00"_qs);
        addInstalment(otherLoan, u"别家"_qs, u"1/1"_qs, u"500.00"_qs, u"15.00"_qs);

        QCOMPARE(RowActions::transferClaim(id, price, Today), Outcome::Done);

        QCOMPARE(loan(id), loanRow);
        QCOMPARE(loan(otherLoan), u"500.00|15.00|0.00|0.00"_qs);
        QCOMPARE(platformBalance(u"人人贷"_qs), balance);
        QCOMPARE(platformBalance(u"别家"_qs), u"5.00"_qs);
        const QString l = QString::number(id);
        // The open instalments turn to 转 with their amounts kept, the received one stays 是, and
        // the other loan's stays open. The sale is a new row, 0/0, dated today and already
        // received, with the price as its amount split into outstanding principal and gain or
        // loss.
        QCOMPARE(instalments(),
                 QStringList({l + u"|人人贷|1/3|430.00|400.00|30.00|2016-06-10|按月每月付息|是"_qs,
                              l + u"|人人贷|2/3|315.00|300.00|15.00|2016-06-10|按月每月付息|转"_qs,
                              l + u"|人人贷|3/3|315.00|300.00|15.00|2016-06-10|按月每月付息|转"_qs,
                              QString::number(otherLoan) + u"|别家|1/1|515.00|500.00|15.00|2016-06-10|按月每月付息|否"_qs,
                              l + u"|人人贷|"_qs + saleRow + u"|2016-05-17|按月每月付息|是"_qs}));
    }

    // Whole tables before and after each action: exactly these rows change, keys included, and
    // no other row of any table.
    void actionsChangeOnlyTheirRows_data()
    {
        // The expected rows contain literal keys. They hold because the database is new and the
        // test inserts its rows in a fixed order: the loan is 1 and its instalments are 1 to 3.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("added");
        // dsmx: gjid|jgid|平台名称|期号|待收|本金|利息|到期时间|还款方式|是否还款
        const QString due = u"2|1|人人贷|2/3|315.00|300.00|15.00|2016-06-10|按月每月付息|否"_qs;
        // jcxq: JLID|平台名称|借出日期|借出金额|待收利息|已收本金|已收利息|… ; ptsz: ryid|平台名称|…|可用余额
        const auto loan = [](const char16_t* amounts) {
            // Fills in the three amounts that can change, total interest, principal received and
            // interest received; the lent amount and the other columns are fixed.
            return u"1|人人贷|2016-01-10|1000.00|"_qs + QString::fromUtf16(amounts) + u"|3月|0|0.00|0.00|1|0.00|0/3|||0.00|0.00|"_qs;
        };
        const auto platform = [](const char16_t* balance) {
            return u"1|人人贷|0|0.00|0.00||"_qs + QString::fromUtf16(balance) + u"|0.00"_qs;
        };
        // 300.00 and 15.00 are added to the loan's 400.00 and 30.00, and their sum 315.00 to the
        // balance of 10.00.
        QTest::addRow("确定回款") << u"receipt"_qs
            << QStringList{due, loan(u"60.00|400.00|30.00"), platform(u"10.00")}
            << QStringList{u"2|1|人人贷|2/3|315.00|300.00|15.00|2016-05-17|按月每月付息|是"_qs, loan(u"60.00|700.00|45.00"),
                           platform(u"325.00")};
        // The new interest is 20.12 instead of 15.00, so the loan's total rises by 5.12 to 65.12.
        // No platform row is listed, as none may change.
        QTest::addRow("修改利息") << u"interest"_qs
            << QStringList{due, loan(u"60.00|400.00|30.00")}
            << QStringList{u"2|1|人人贷|2/3|320.12|300.00|20.12|2016-06-10|按月每月付息|否"_qs, loan(u"65.12|400.00|30.00")};
        // The sale row gets key 5, since 4 is the instalment of the other loan.
        QTest::addRow("债权转让") << u"transfer"_qs
            << QStringList{due, u"3|1|人人贷|3/3|315.00|300.00|15.00|2016-06-10|按月每月付息|否"_qs,
                           loan(u"60.00|400.00|30.00"), platform(u"10.00")}
            << QStringList{u"2|1|人人贷|2/3|315.00|300.00|15.00|2016-06-10|按月每月付息|转"_qs,
                           u"3|1|人人贷|3/3|315.00|300.00|15.00|2016-06-10|按月每月付息|转"_qs,
                           u"5|1|人人贷|0/0|650.00|600.00|50.00|2016-05-17|按月每月付息|是"_qs,
                           loan(u"80.00|1000.00|80.00"), platform(u"660.00")};
    }
    void actionsChangeOnlyTheirRows()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, added);
        addPlatform(u"人人贷"_qs, u"10.00"_qs);
        addPlatform(u"别家"_qs, u"5.00"_qs);
        // Gives kyye a row, so that an action which wrongly wrote to the balances of the year
        // would be noticed.
        m_db->exec(u"insert into kyye (id) values (2016)"_qs);
        const int id = addLoan(u"人人贷"_qs, u"1000"_qs, u"60"_qs, u"400"_qs, u"30"_qs);
        const int other = addLoan(u"别家"_qs, u"500"_qs, u"15"_qs, u"0"_qs, u"0"_qs);
        addInstalment(id, u"人人贷"_qs, u"1/3"_qs, u"400.00"_qs, u"30.00"_qs, u"是"_qs);
        const int open = addInstalment(id, u"人人贷"_qs, u"2/3"_qs, u"300.00"_qs, u"15.00"_qs);
        addInstalment(id, u"人人贷"_qs, u"3/3"_qs, u"300.00"_qs, u"15.00"_qs);
        addInstalment(other, u"别家"_qs, u"1/1"_qs, u"500.00"_qs, u"15.00"_qs);
        const QStringList before = everything();
        if (action == u"receipt")
            QCOMPARE(confirmReceipt(open, Today), Outcome::Done);
        else if (action == u"interest")
            QCOMPARE(RowActions::changeInterest(open, 2012).outcome, Outcome::Done);
        else
            QCOMPARE(RowActions::transferClaim(id, 65000, Today), Outcome::Done);
        const QStringList after = everything();
        // Returns the rows of the first list that the second lacks, in their original order. A
        // changed row therefore appears twice, with its old text among the removed and its new
        // text among the added. The expected lists must follow the order of everything(): dsmx,
        // jcxq, ptsz.
        const auto missingFrom = [](const QStringList& rows, const QStringList& from) {
            QStringList missing;
            for (const QString& row : rows) {
                if (!from.contains(row))
                    missing << row;
            }
            return missing;
        };
        QCOMPARE(missingFrom(before, after), removed);
        QCOMPARE(missingFrom(after, before), added);
    }

    // A claim is sold once: a second sale (a stale list, a second copy of the program) credits nothing.
    void transferClaimSellsOnce()
    {
        addPlatform(u"人人贷"_qs, u"10.00"_qs);
        const int id = addLoan(u"人人贷"_qs, u"1000"_qs, u"60"_qs, u"400"_qs, u"30"_qs);
        addInstalment(id, u"人人贷"_qs, u"2/3"_qs, u"300.00"_qs, u"15.00"_qs);
        // The first sale leaves the open instalment at 转 and adds a sale row that is already 是, so
        // the second call finds nothing open.
        QCOMPARE(RowActions::transferClaim(id, 65000, Today), Outcome::Done);
        const QStringList sold = everything();
        QCOMPARE(RowActions::transferClaim(id, 65000, Today), Outcome::Closed);
        QCOMPARE(everything(), sold);
        // Credited once: 10.00 plus 650.00, where a second credit would give 1310.00.
        QCOMPARE(platformBalance(u"人人贷"_qs), u"660.00"_qs);
    }

    // The balance is replaced and not added to, and the return value is the stored amount as text
    // for the list.
    void setPlatformBalance()
    {
        addPlatform(u"人人贷"_qs, u"10.00"_qs);
        addPlatform(u"别家"_qs, u"5.00"_qs);
        QCOMPARE(RowActions::setPlatformBalance(u"人人贷"_qs, 123457).value_or(QString()), u"1234.57"_qs);
        QCOMPARE(platformBalance(u"人人贷"_qs), u"1234.57"_qs);
        // Zero is a balance like any other and returns a text; an empty result is kept for a
        // platform that was not found.
        QCOMPARE(RowActions::setPlatformBalance(u"人人贷"_qs, 0).value_or(QString()), u"0.00"_qs);
        QCOMPARE(platformBalance(u"人人贷"_qs), u"0.00"_qs);
        QCOMPARE(platformBalance(u"别家"_qs), u"5.00"_qs);
        // A platform deleted or renamed meanwhile: nothing stored, and nothing to show.
        const QStringList before = everything();
        QVERIFY(!RowActions::setPlatformBalance(u"没有"_qs, 700));
        QCOMPARE(everything(), before);
    }

    // Today is 17 May 2016.
    void setMonthBalance_data()
    {
        // The rule behind the rows: in the current year, this month's or last month's balance is
        // carried on through December, while any other month is written alone. In another year the
        // month is written alone as well.
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("expected"); // start of year, months 1 to 12
        // May is the current month, so the eight values from May to December change and January to
        // April stay.
        QTest::addRow("this month") << 2016 << 5
                                    << u"100.00|1.00|2.00|3.00|4.00|3000.00|3000.00|3000.00|3000.00|3000.00|3000.00|"
                                       "3000.00|3000.00"_qs;
        // Last month is carried forward too, and this overwrites the current month as well as the
        // later ones.
        QTest::addRow("last month") << 2016 << 4
                                    << u"100.00|1.00|2.00|3.00|3000.00|3000.00|3000.00|3000.00|3000.00|3000.00|"
                                       "3000.00|3000.00|3000.00"_qs;
        QTest::addRow("an earlier month")
            << 2016 << 2 << u"100.00|1.00|3000.00|3.00|4.00|5.00|6.00|7.00|8.00|9.00|10.00|11.00|12.00"_qs;
        // A month still to come is written alone: July keeps its 7.00.
        QTest::addRow("a later month")
            << 2016 << 6 << u"100.00|1.00|2.00|3.00|4.00|5.00|3000.00|7.00|8.00|9.00|10.00|11.00|12.00"_qs;
        QTest::addRow("December")
            << 2016 << 12 << u"100.00|1.00|2.00|3.00|4.00|5.00|6.00|7.00|8.00|9.00|10.00|11.00|3000.00"_qs;
        // April would be last month by its number, but the year differs, so nothing is carried
        // forward.
        QTest::addRow("April of another year")
            << 2015 << 4 << u"100.00|1.00|2.00|3.00|3000.00|5.00|6.00|7.00|8.00|9.00|10.00|11.00|12.00"_qs;
    }
    void setMonthBalance()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, expected);
        // The months hold 1 to 12, so an expected text shows at a glance which of them were
        // written. Both years get a row, so that a write to the wrong one is seen.
        for (int y : {2015, 2016})
            m_db->exec(u"insert into kyye values (?, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)"_qs, {y});
        const int otherYear = year == 2016 ? 2015 : 2016;
        const QString otherBalances = balances(otherYear);
        QVERIFY(RowActions::setMonthBalance(year, month, 300000, Today));
        QCOMPARE(balances(year), expected);
        QCOMPARE(balances(otherYear), otherBalances);
    }

    void setYearStartBalance()
    {
        m_db->exec(u"insert into kyye values (2016, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)"_qs);
        // 10040 cents are stored as 100.40. Unlike a month's balance, the start of the year is not
        // carried into the months.
        QVERIFY(RowActions::setYearStartBalance(2016, 10040));
        QCOMPARE(balances(2016), u"100.40|1.00|2.00|3.00|4.00|5.00|6.00|7.00|8.00|9.00|10.00|11.00|12.00"_qs);
    }

    // Only 2015 has a row. The setters must report false for 2016 and must not create the row
    // themselves; that is left to views::readMonthly() with MissingYearRow::Create.
    void balancesNeedTheYearsRow()
    {
        m_db->exec(u"insert into kyye values (2015, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)"_qs);
        const QStringList before = everything();
        QVERIFY(!RowActions::setMonthBalance(2016, 5, 300000, Today));
        QVERIFY(!RowActions::setYearStartBalance(2016, 300000));
        QCOMPARE(everything(), before);
    }

    // The balances of kyye are reached by position, as they are read; their names are the
    // models' choice, and a model may give them no default.
    void balancesReachTheirColumnsByPosition()
    {
        // All thirteen balances get other names and lose their default: ncye becomes b1, y1
        // becomes b2 and so on up to y12, which becomes b13. Code that used the former names would
        // fail, as would an insert that left a balance out.
        QStringList renamed{u"change ncye b1 decimal(16,2) not null"_qs};
        for (int month = 1; month <= 12; ++month)
            renamed << u"change y%1 b%2 decimal(16,2) not null"_qs.arg(month).arg(month + 1);
        m_db->exec(u"alter table kyye "_qs + renamed.join(u", "_qs));
        const views::monthly::Input read = views::readMonthly(2016, 0, views::MissingYearRow::Create);
        // The read that creates the row reports that it found none; the row appears in the result
        // from the next read on.
        QVERIFY(!read.balanceRow);
        QCOMPARE(m_db->rows(u"select * from kyye"_qs),
                 QStringList{u"2016|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"_qs});
        // February is the third balance, after the start of the year and January, so the amount
        // must land in b3. With Today in May it is an earlier month and is not carried forward.
        QVERIFY(RowActions::setMonthBalance(2016, 2, 300000, Today));
        QVERIFY(RowActions::setYearStartBalance(2016, 10040));
        QCOMPARE(m_db->rows(u"select * from kyye"_qs),
                 QStringList{u"2016|100.40|0.00|3000.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"_qs});
        // Read back as cents, in the same order as the columns: start of the year, then the twelve
        // months.
        QCOMPARE(views::readMonthly(2016, 0, views::MissingYearRow::Create).balanceRow,
                 std::optional(QVector<qint64>{10040, 0, 300000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    }

    // A step that fails after others have written: every table stays as it was, and the next
    // action on a repaired table works (the connection is not left inside the transaction).
    void failureHalfWayChangesNothing_data()
    {
        // Breaking renames one column that the action needs, and repairing gives it its name back.
        // The rows themselves are not altered by either, so the contents can be compared
        // throughout.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("breaking");
        QTest::addColumn<QString>("repairing");
        QTest::addRow("确定回款, platform balance unreadable")
            << u"receipt"_qs << u"alter table ptsz rename column 可用余额 to 余额"_qs
            << u"alter table ptsz rename column 余额 to 可用余额"_qs;
        QTest::addRow("修改利息, instalment amount unreadable")
            << u"interest"_qs << u"alter table dsmx rename column 待收 to 金额"_qs
            << u"alter table dsmx rename column 金额 to 待收"_qs;
        QTest::addRow("债权转让, sale row refused")
            << u"transfer"_qs << u"alter table dsmx rename column 还款方式 to 方式"_qs
            << u"alter table dsmx rename column 方式 to 还款方式"_qs;
    }
    void failureHalfWayChangesNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, breaking);
        QFETCH(QString, repairing);
        addPlatform(u"人人贷"_qs, u"10.00"_qs);
        const int id = addLoan(u"人人贷"_qs, u"1000"_qs, u"60"_qs, u"400"_qs, u"30"_qs);
        const int instalment = addInstalment(id, u"人人贷"_qs, u"2/3"_qs, u"300.00"_qs, u"15.00"_qs);
        addInstalment(id, u"人人贷"_qs, u"3/3"_qs, u"300.00"_qs, u"15.00"_qs);
        // The outcome is ignored here; the test looks for an exception first and for changed
        // tables after the repair.
        const auto run = [&] {
            if (action == u"receipt")
                confirmReceipt(instalment, Today);
            else if (action == u"interest")
                RowActions::changeInterest(instalment, 2000);
            else
                RowActions::transferClaim(id, 65000, Today);
        };

        m_db->exec(breaking);
        // Taken after the column was renamed, so the comparison covers just what the failing
        // action did.
        const QStringList before = everything();
        QVERIFY_THROWS_EXCEPTION(DbError, run());
        QCOMPARE(everything(), before);

        m_db->exec(repairing);
        const QStringList repaired = everything();
        // Repeats the same action on the same rows. That it stores something shows both that the
        // failed attempt left the instalments open and that the connection can be used again.
        run();
        QVERIFY(everything() != repaired);
    }
};

QTEST_GUILESS_MAIN(TestRowActions)
#include "tst_rowactions.moc"
