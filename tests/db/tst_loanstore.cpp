/*
 * Saves, changes, loads and deletes loans through LoanStore against a real database and compares
 * the stored tables afterwards: jcxq holds a loan row, dsmx its reward and instalment rows, ptsz
 * the platform balance and yels the journal of balance changes. Most expectations rest on one
 * rule: adding a loan takes its amount from the balance, a modification leaves the balance alone,
 * and a deletion may return what was taken. Two tests hold row locks from a second connection to
 * check that saving waits. Each test that stores anything creates its own TestDatabase, so counts
 * over whole tables need no filter.
 */
#include "support/TestDatabase.h"

#include "db/Conn.h"
#include "db/DbError.h"
#include "db/Odbc.h"
#include "lending/LoanStore.h"

#include <QTest>

#include <chrono>
#include <future>
#include <thread>

using namespace LoanStore;

namespace {

LoanTerms monthlyLoan(double amount, double reward = 0)
{
    LoanTerms t;
    t.platform = u"人人贷"_qs;
    t.amount = amount;
    t.loanDate = QDate(2016, 1, 15);
    t.term = 3;
    t.unit = TermUnit::Months;
    t.method = RepayMethod::MonthlyInterestByMonth;
    t.rate = 12;
    t.fee = 0;
    t.fixedDay = 15;
    t.reward = reward;
    return t;
}

// The schedule is computed from the same terms that are stored. The id matters for
// SaveMode::Modify, where it names the loan to replace; an added loan gets its id from the
// database, and that is what comes back.
int save(const LoanTerms& terms, SaveMode mode = SaveMode::Add, int id = 0)
{
    return SaveLoan(terms, ComputeSchedule(terms).rows, mode, id).loanId;
}

} // namespace

class TestLoanStore : public QObject {
    Q_OBJECT
private slots:
    // When this check fails, Qt Test skips the remaining test functions, so a missing database
    // gives one clear message.
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    // No ptsz row is inserted here, so this also shows that a loan can be saved for a platform
    // that is not stored. The interest total of 300.00 leaves the reward of 50.00 out, although
    // the reward row carries it in its interest column.
    void newLoanWritesLoanRewardAndInstalments()
    {
        TestDatabase db;
        const int id = save(monthlyLoan(10000, 50));
        QVERIFY(id > 0);
        QCOMPARE(db.rows(u"select 平台名称, 借出金额, 待收利息, 已收本金, 已收利息, 借出日期, 借出期限, 还款方式, 利率, "
                         "管理费, 固定还款日, 奖励金额, 期号, 到期日期, 最近收款日 from jcxq"_qs),
                 QStringList(u"人人贷|10000.00|300.00|0.00|0.00|2016-01-15|3月|0|12.00|0.00|15|50.00|0/3|"
                             "2016-04-15|2016-02-15"_qs));
        // The reward row comes first, then the instalments in order.
        QCOMPARE(db.rows(u"select jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款 from dsmx "
                         "order by gjid"_qs),
                 QStringList({QString::number(id) + u"|人人贷|0/0|50.00|0.00|50.00|2016-01-15|按月每月付息|奖"_qs,
                              QString::number(id) + u"|人人贷|1/3|100.00|0.00|100.00|2016-02-15|按月每月付息|否"_qs,
                              QString::number(id) + u"|人人贷|2/3|100.00|0.00|100.00|2016-03-15|按月每月付息|否"_qs,
                              QString::number(id) + u"|人人贷|3/3|10100.00|10000.00|100.00|2016-04-15|按月每月付息|否"_qs}));
    }

    // The amount is taken first, stopping at zero, and the reward is added after that: 100.00 -
    // 10000 stops at 0.00, then + 50 gives 50.00. Adding the reward first would give 0.00 in that
    // row.
    void platformBalance_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("reward");
        QTest::addColumn<QString>("expected");
        QTest::addRow("balance short: nothing left") << u"3000.00"_qs << 10000.0 << 0.0 << u"0.00"_qs;
        QTest::addRow("balance enough") << u"12000.50"_qs << 10000.0 << 0.0 << u"2000.50"_qs;
        QTest::addRow("reward added after the amount") << u"12000.50"_qs << 10000.0 << 50.0 << u"2050.50"_qs;
        QTest::addRow("short balance keeps the reward") << u"100.00"_qs << 10000.0 << 50.0 << u"50.00"_qs;
        QTest::addRow("exactly used up") << u"10000.00"_qs << 10000.0 << 0.0 << u"0.00"_qs;
        // With a negative amount the whole balance step is left out, the reward of 50 included.
        QTest::addRow("negative amount leaves it") << u"3000.00"_qs << -5000.0 << 50.0 << u"3000.00"_qs;
        // In binary floating point 0.3 - 0.1 is slightly below 0.2, so cutting off instead of
        // rounding would store 0.19.
        QTest::addRow("cents") << u"0.30"_qs << 0.1 << 0.0 << u"0.20"_qs;
    }
    void platformBalance()
    {
        QFETCH(QString, balance);
        QFETCH(double, amount);
        QFETCH(double, reward);
        QFETCH(QString, expected);
        TestDatabase db;
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', ?)"_qs, {balance});
        save(monthlyLoan(amount, reward));
        QCOMPARE(db.scalar(u"select 可用余额 from ptsz"_qs), expected);
    }

    // Whole tables after saving a long loan: the loan row, every row of the schedule as given,
    // in its order with keys ascending from the reward row on, the balance, nothing else.
    void savingStoresExactlyTheLoanAndItsRows_data()
    {
        QTest::addColumn<int>("term");
        QTest::addColumn<bool>("months");
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("reward");
        QTest::addColumn<QString>("loanRow"); // jcxq after JLID (提前还款日 last, null)
        QTest::addColumn<QString>("balance");
        // 20000 before, 1000 of it taken by a first loan.
        QTest::addRow("60 months") << 60 << true << 0 << 0.0
                                   << u"人人贷|2016-01-15|10000.00|6000.00|0.00|0.00|60月|0|12.00|0.00|15|0.00|0/60|"
                                      "2021-01-15|2016-02-15|0.00|0.00|"_qs
                                   << u"9000.00"_qs;
        // 1825 days are five years of 365 days; the leap days of 2016 and 2020 put the due date at
        // 2021-01-13, two days before the anniversary.
        QTest::addRow("1825 days with a reward")
            << 1825 << false << 1 << 25.5
            << u"人人贷|2016-01-15|10000.00|5999.71|0.00|0.00|1825天|1|12.00|0.00|15|25.50|0/60|2021-01-13|2016-02-15|0.00|0.00|"_qs
            << u"9025.50"_qs;
        // More rows than one statement carries.
        QTest::addRow("480 months, equal instalments")
            << 480 << true << 2 << 0.0
            << u"人人贷|2016-01-15|10000.00|38407.92|0.00|0.00|480月|2|12.00|0.00|15|0.00|0/480|2056-01-15|2016-02-15|0.00|0.00|"_qs
            << u"9000.00"_qs;
    }
    void savingStoresExactlyTheLoanAndItsRows()
    {
        QFETCH(int, term);
        QFETCH(bool, months);
        QFETCH(int, method);
        QFETCH(double, reward);
        QFETCH(QString, loanRow);
        QFETCH(QString, balance);
        TestDatabase db;
        // The second platform must keep its 300, which shows that the balance update is limited to
        // the loan's own platform.
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', 20000), ('别家', 'y', 300)"_qs);
        // An earlier loan makes the tables non-empty, so rows written under the wrong loan id or
        // changed by mistake would show up.
        const int before = save(monthlyLoan(1000));
        const QStringList earlierRows = db.rows(u"select * from dsmx order by gjid"_qs);
        LoanTerms t = monthlyLoan(10000, reward);
        t.term = term;
        t.unit = months ? TermUnit::Months : TermUnit::Days;
        t.method = repayMethodFromNumber(method);
        // Computed once and used both as input and as expectation: the test is about storing the
        // rows faithfully, not about the interest arithmetic.
        const QList<ScheduleRow> schedule = ComputeSchedule(t).rows;
        const int id = SaveLoan(t, schedule, SaveMode::Add, 0).loanId;

        // Ids run on without a gap, because nothing else adds a loan in this database.
        QCOMPARE(id, before + 1);
        QCOMPARE(db.rows(u"select * from jcxq where JLID=?"_qs, {id}),
                 QStringList(QString::number(id) + u'|' + loanRow));
        QCOMPARE(db.rows(u"select 平台名称, 可用余额 from ptsz order by ryid"_qs),
                 QStringList({u"人人贷|"_qs + balance, u"别家|300.00"_qs}));
        // The database returns amounts with two decimals, so the schedule texts are brought to the
        // same form before comparing: "25.5" becomes "25.50".
        const auto cents = [](const QString& text) { return QString::number(text.toDouble(), 'f', 2); };
        QStringList expected = earlierRows;
        // Key of the last row of the earlier loan. Each expected row takes the next one, so a gap
        // or a changed insert order fails the comparison.
        int key = db.scalar(u"select max(gjid) from dsmx where jgid=?"_qs, {before}).toInt();
        const QString loan = QString::number(id);
        const QString methodName = repayMethodName(*t.method);
        // Without a reward no 0/0 row is written and the first new key belongs to instalment 1.
        if (reward > 0)
            expected << QStringList{QString::number(++key), loan, t.platform, u"0/0"_qs, cents(QString::number(reward)),
                                    u"0.00"_qs, cents(QString::number(reward)), u"2016-01-15"_qs, methodName, u"奖"_qs}
                            .join(u'|');
        for (const ScheduleRow& row : schedule)
            expected << QStringList{QString::number(++key), loan, row.platform, row.period, cents(row.amount),
                                    cents(row.principal), cents(row.interest), row.due, row.method, u"否"_qs}
                            .join(u'|');
        QCOMPARE(db.rows(u"select * from dsmx order by gjid"_qs), expected);
    }

    void modifyRegeneratesAndKeepsBalance()
    {
        TestDatabase db;
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', 20000)"_qs);
        const int id = save(monthlyLoan(10000, 50));
        // 修改利息 on an open instalment: the new schedule replaces it.
        db.exec(u"update dsmx set 利息=80, 待收=80 where 期号='1/3'"_qs);
        LoanTerms changed = monthlyLoan(5000);
        changed.term = 2;
        const SaveResult r = SaveLoan(changed, ComputeSchedule(changed).rows, SaveMode::Modify, id);
        QCOMPARE(r.outcome, SaveOutcome::Saved);
        QCOMPARE(db.rows(u"select JLID, 借出金额, 已收利息, 期号, 奖励金额 from jcxq"_qs),
                 QStringList(QString::number(id) + u"|5000.00|0.00|0/2|0.00"_qs));
        // The new terms have no reward, so the old 0/0 row has to disappear together with the
        // three old instalments.
        QCOMPARE(db.rows(u"select 期号, 是否还款 from dsmx order by gjid"_qs),
                 QStringList({u"1/2|否"_qs, u"2/2|否"_qs}));
        // 20000 - 10000 + 50 from the first save. Lowering the amount to 5000 and dropping the
        // reward does not move the balance.
        QCOMPARE(db.scalar(u"select 可用余额 from ptsz"_qs), u"10050.00"_qs);
    }

    // A change is written only when there is one, and only while nothing has come in on the
    // loan: what came in was counted against its schedule, in the loan's totals and in the
    // platform balance, and the reward went into that balance when the loan was added.
    void modifyWritesOnlyWhatMayChange_data()
    {
        QTest::addColumn<QString>("history"); // state given to instalment 1/3, "" for none
        QTest::addColumn<QString>("change");
        QTest::addColumn<SaveOutcome>("outcome");
        const QStringList changes{u"amount"_qs, u"date"_qs, u"term"_qs,     u"unit"_qs,     u"method"_qs,
                                  u"rate"_qs,   u"fee"_qs,  u"fixedDay"_qs, u"platform"_qs, u"reward"_qs};
        // An unchanged loan is reported as such even when money has come in; the lock matters only
        // once a term differs.
        QTest::addRow("nothing, no history") << QString() << QString() << SaveOutcome::Unchanged;
        QTest::addRow("nothing, received") << u"是"_qs << QString() << SaveOutcome::Unchanged;
        QTest::addRow("nothing, transferred") << u"转"_qs << QString() << SaveOutcome::Unchanged;
        // Each of the ten terms is changed by itself, once without history and once after a
        // receipt, so a term left out of the comparison shows up as Unchanged instead of Saved or
        // TermsLocked.
        for (const QString& change : changes) {
            QTest::addRow("%s, no history", qPrintable(change)) << QString() << change << SaveOutcome::Saved;
            QTest::addRow("%s, received", qPrintable(change)) << u"是"_qs << change << SaveOutcome::TermsLocked;
        }
        QTest::addRow("amount, transferred") << u"转"_qs << u"amount"_qs << SaveOutcome::TermsLocked;
    }
    void modifyWritesOnlyWhatMayChange()
    {
        QFETCH(QString, history);
        QFETCH(QString, change);
        QFETCH(SaveOutcome, outcome);
        TestDatabase db;
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', 20000), ('宜人贷', 'y', 0)"_qs);
        const LoanTerms stored = monthlyLoan(10000, 50);
        const int id = save(stored);
        // As 确定回款 (or 债权转让) and 修改利息 leave a loan.
        if (!history.isEmpty()) {
            db.exec(u"update dsmx set 是否还款=? where 期号='1/3'"_qs, {history});
            db.exec(u"update jcxq set 已收利息=100"_qs);
            db.exec(u"update ptsz set 可用余额=可用余额+100 where 平台名称='人人贷'"_qs);
        }
        // Makes the stored rows differ from the computed schedule in each case. A refused or
        // unchanged save must leave this 80 in place, and an accepted one must replace it.
        db.exec(u"update dsmx set 利息=80, 待收=80 where 期号='2/3'"_qs);

        LoanTerms t = stored;
        if (change == u"amount")
            t.amount = 10000.01;
        else if (change == u"date")
            t.loanDate = t.loanDate.addDays(1);
        else if (change == u"term")
            t.term = 4;
        else if (change == u"unit")
            t.unit = TermUnit::Days;
        else if (change == u"method")
            t.method = RepayMethod::PayAtMaturity;
        else if (change == u"rate")
            t.rate = 12.01;
        else if (change == u"fee")
            t.fee = 0.5;
        else if (change == u"fixedDay")
            t.fixedDay = 16;
        else if (change == u"platform")
            t.platform = u"宜人贷"_qs;
        else if (change == u"reward")
            t.reward = 60;
        // Texts as a window reads them back: "12" for 12.00, "10000" for 10000.00.
        const QStringList tables{u"jcxq"_qs, u"dsmx"_qs, u"ptsz"_qs};
        // Snapshots of the three tables in a fixed order, so that equality afterwards means no
        // stored value moved.
        QStringList before;
        for (const QString& table : tables)
            before << db.rows(u"select * from %1 order by 1"_qs.arg(table));

        const SaveResult r = SaveLoan(t, ComputeSchedule(t).rows, SaveMode::Modify, id);
        QCOMPARE(r.outcome, outcome);
        QCOMPARE(r.loanId, id);
        QStringList after;
        for (const QString& table : tables)
            after << db.rows(u"select * from %1 order by 1"_qs.arg(table));
        // For Unchanged and TermsLocked nothing may have been written, not even a row replaced by
        // the same values.
        if (outcome != SaveOutcome::Saved) {
            QCOMPARE(after, before);
            return;
        }
        QCOMPARE(LoadLoan(id)->terms.amount, t.amount);
        QCOMPARE(db.scalar(u"select count(*) from dsmx where 利息=80"_qs), u"0"_qs);
        // The sum covers both platforms, since moving the loan to 宜人贷 must not shift money between
        // them. Accepted changes have no history, so the figure is 20000 - 10000 + 50.
        QCOMPARE(db.scalar(u"select sum(可用余额) from ptsz"_qs), u"10050.00"_qs);
    }

    // A receipt confirmed by another copy of the program while the loan is being changed: the
    // change waits for the loan, sees the receipt, and refuses.
    void modifyWaitsForAConcurrentReceipt()
    {
        TestDatabase db;
        const int id = save(monthlyLoan(10000));
        const QString connectionText = conn::connectionText(conn::ConnectionKind::Server) + u";database="_qs + db.name();
        // Fulfilled once the other connection holds its locks. Without this signal SaveLoan could
        // run first and the test would no longer check any waiting.
        std::promise<void> locked;
        std::thread other([&] {
            odbc::Connection c;
            c.open(connectionText, odbc::Connection::Encoding::Utf8);
            // With autocommit on, the lock taken by the select would be released as soon as that
            // statement ended.
            c.setAutoCommit(false);
            c.execute(u"select * from jcxq where jlid=? for update"_qs, {id});
            c.execute(u"update dsmx set 是否还款='是' where jgid=? and 期号='1/3'"_qs, {id});
            c.execute(u"update jcxq set 已收利息=100 where jlid=?"_qs, {id});
            locked.set_value();
            // Keeps the transaction open long enough for SaveLoan to run into the lock while the
            // receipt is still uncommitted.
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            c.commit();
            c.close();
        });
        locked.get_future().wait();
        LoanTerms changed = monthlyLoan(5000);
        SaveResult r;
        try {
            r = SaveLoan(changed, ComputeSchedule(changed).rows, SaveMode::Modify, id);
        } catch (...) {
            // Destroying a thread that was not joined ends the whole program, so the join has to
            // come before the exception leaves the function.
            other.join();
            throw;
        }
        // Joined before the comparisons, because a failing QCOMPARE returns from the function at
        // once.
        other.join();
        QCOMPARE(r.outcome, SaveOutcome::TermsLocked);
        // The amount is still 10000.00 and the interest 100.00, so neither the terms nor the other
        // connection's totals were overwritten.
        QCOMPARE(db.rows(u"select 借出金额, 已收利息 from jcxq"_qs), QStringList(u"10000.00|100.00"_qs));
        QCOMPARE(db.rows(u"select 期号, 是否还款 from dsmx order by gjid"_qs),
                 QStringList({u"1/3|是"_qs, u"2/3|否"_qs, u"3/3|否"_qs}));
    }

    void modifyOfAVanishedLoanWritesNoInstalments()
    {
        TestDatabase db;
        const int id = save(monthlyLoan(10000));
        // Removes only the loan row, as if another user had deleted the loan while it was open for
        // editing.
        db.exec(u"delete from jcxq"_qs);
        const SaveResult r = SaveLoan(monthlyLoan(1000), ComputeSchedule(monthlyLoan(1000)).rows, SaveMode::Modify, id);
        QCOMPARE(r.outcome, SaveOutcome::LoanMissing);
        // Zero rows means more than that no new instalments were written: the three from the first
        // save must be gone too.
        QCOMPARE(db.scalar(u"select count(*) from dsmx"_qs), u"0"_qs);
        QCOMPARE(db.scalar(u"select count(*) from jcxq"_qs), u"0"_qs);
    }

    void deleteRemovesLoanAndAllItsRows()
    {
        TestDatabase db;
        const int keep = save(monthlyLoan(1000));
        const int id = save(monthlyLoan(10000, 50));
        // A transferred instalment counts as collection history just as a received one does, but
        // history does not stop DeleteLoan.
        db.exec(u"update dsmx set 是否还款='转' where jgid=? and 期号='2/3'"_qs, {id});
        QVERIFY(HasCollectionHistory(id));
        QVERIFY(!HasCollectionHistory(keep));
        QVERIFY(DeleteLoan(id));
        // The second call finds no loan and reports false instead of failing.
        QVERIFY(!DeleteLoan(id));
        QCOMPARE(db.scalar(u"select count(*) from dsmx where jgid=?"_qs, {id}), u"0"_qs);
        QCOMPARE(db.scalar(u"select count(*) from dsmx where jgid=?"_qs, {keep}), u"3"_qs);
        QCOMPARE(db.rows(u"select JLID from jcxq"_qs), QStringList(QString::number(keep)));
    }

    // A loan deleted before anything came back of it may give back exactly what saving it took
    // from the balance, as the balance journal recorded it.
    void deleteGivesBackWhatSavingTook_data()
    {
        QTest::addColumn<QString>("start"); // the platform's balance before saving
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("reward");
        QTest::addColumn<double>("changedTo"); // the amount a modification stored afterwards; 0: none
        QTest::addColumn<QString>("history"); // state given to instalment 1/3, "" for none
        QTest::addColumn<bool>("giveBack");
        QTest::addColumn<QString>("refund");
        QTest::addColumn<QString>("balanceAfter");
        QTest::addRow("plain loan") << u"20000"_qs << 1000.0 << 0.0 << 0.0 << u""_qs << true << u"1000.00"_qs << u"20000.00"_qs;
        // Saving took 1000 and added 50, so the net 950.00 goes back: 19050 + 950 = 20000.
        QTest::addRow("reward kept out") << u"20000"_qs << 1000.0 << 50.0 << 0.0 << u""_qs << true << u"950.00"_qs
                                         << u"20000.00"_qs;
        // The refund is still offered; it is the false passed to DeleteLoan that leaves the
        // balance at 19000.00.
        QTest::addRow("user says no") << u"20000"_qs << 1000.0 << 0.0 << 0.0 << u""_qs << false << u"1000.00"_qs
                                      << u"19000.00"_qs;
        QTest::addRow("received instalment") << u"20000"_qs << 1000.0 << 0.0 << 0.0 << u"是"_qs << true << u"0.00"_qs
                                             << u"19000.00"_qs;
        QTest::addRow("transferred instalment") << u"20000"_qs << 1000.0 << 0.0 << 0.0 << u"转"_qs << true << u"0.00"_qs
                                                << u"19000.00"_qs;
        // The reward outweighs the amount (20000 - 10 + 50 = 20040), so saving took nothing on
        // balance, and deleting does not collect the surplus of 40.
        QTest::addRow("reward above the amount") << u"20000"_qs << 10.0 << 50.0 << 0.0 << u""_qs << true << u"0.00"_qs
                                                 << u"20040.00"_qs;
        QTest::addRow("negative amount took nothing") << u"20000"_qs << -1000.0 << 0.0 << 0.0 << u""_qs << true
                                                      << u"0.00"_qs << u"20000.00"_qs;
        // Saving takes what there is: from an empty balance nothing, so nothing goes back.
        QTest::addRow("empty balance took nothing") << u"0"_qs << 10000.0 << 0.0 << 0.0 << u""_qs << true << u"0.00"_qs
                                                    << u"0.00"_qs;
        QTest::addRow("short balance took part") << u"300"_qs << 1000.0 << 0.0 << 0.0 << u""_qs << true << u"300.00"_qs
                                                 << u"300.00"_qs;
        // A modification does not touch the balance: what goes back is what the saving took.
        QTest::addRow("changed from 1000 to 5000") << u"20000"_qs << 1000.0 << 0.0 << 5000.0 << u""_qs << true
                                                   << u"1000.00"_qs << u"20000.00"_qs;
    }
    void deleteGivesBackWhatSavingTook()
    {
        QFETCH(QString, start);
        QFETCH(double, amount);
        QFETCH(double, reward);
        QFETCH(double, changedTo);
        QFETCH(QString, history);
        QFETCH(bool, giveBack);
        QFETCH(QString, refund);
        QFETCH(QString, balanceAfter);
        TestDatabase db;
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', ?)"_qs, {start});
        const int id = save(monthlyLoan(amount, reward));
        // Stores the new amount on the same loan after the balance was charged for the first one.
        if (changedTo != 0)
            save(monthlyLoan(changedTo, reward), SaveMode::Modify, id);
        if (!history.isEmpty())
            db.exec(u"update dsmx set 是否还款=? where 期号='1/3'"_qs, {history});
        // Read before the deletion, since it describes a loan that must still be stored.
        const BalanceRefund offered = RefundOnDelete(id);
        QCOMPARE(QString::asprintf("%.2f", offered.amount), refund);
        // With nothing to give back the platform name stays empty as well.
        QCOMPARE(offered.platform, offered.amount > 0 ? u"人人贷"_qs : QString());
        QVERIFY(DeleteLoan(id, giveBack));
        QCOMPARE(db.scalar(u"select 可用余额 from ptsz"_qs), balanceAfter);
        QCOMPARE(db.scalar(u"select count(*) from dsmx"_qs), u"0"_qs);
        // Every balance change is in the journal, and the journal adds up to the balance.
        QCOMPARE(db.scalar(u"select 可用余额 - ? - (select coalesce(sum(金额), 0) from yels) = 0 from ptsz"_qs, {start}),
                 u"1"_qs);
        // A journal entry for the deletion is expected only when money really moved; it carries
        // the reason, the refund and the loan id, for example 950.00 for the case with a reward.
        if (giveBack && offered.amount > 0)
            QCOMPARE(db.scalar(u"select concat(原因, '|', 金额, '|', jgid) from yels order by lsid desc limit 1"_qs),
                     u"删除借款|%1|%2"_qs.arg(refund).arg(id));
    }

    // Only the platform that the saving took from gets anything back: not a platform added
    // again under the same name after the first was deleted, nor a loan saved before the
    // journal was kept.
    void deleteGivesNothingBackToAnotherPlatformOrWithoutAJournal_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addRow("platform deleted and added again")
            << u"delete from ptsz; insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', 500)"_qs;
        QTest::addRow("saved before the journal") << u"delete from yels"_qs;
    }
    void deleteGivesNothingBackToAnotherPlatformOrWithoutAJournal()
    {
        QFETCH(QString, between);
        TestDatabase db;
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', 20000)"_qs);
        const int id = save(monthlyLoan(1000));
        // The statements are sent one at a time, in the order written.
        for (const QString& statement : between.split(u"; "_qs))
            db.exec(statement);
        // Read after the statements above, so a platform added again is compared with its own 500
        // and not with the balance the first one had.
        const QString balance = db.scalar(u"select 可用余额 from ptsz"_qs);
        QCOMPARE(RefundOnDelete(id).amount, 0.0);
        // The caller asks for the refund here, and the balance must still stay as it is.
        QVERIFY(DeleteLoan(id, true));
        QCOMPARE(db.scalar(u"select 可用余额 from ptsz"_qs), balance);
    }

    void renamedPlatformStillGetsItsRefund()
    {
        TestDatabase db;
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', 20000)"_qs);
        const int id = save(monthlyLoan(1000));
        // Renamed in both tables, while the journal entry dates from before. The refund must
        // therefore find the platform by something other than the name it had when the loan was
        // saved.
        db.exec(u"update ptsz set 平台名称='人人贷新'"_qs);
        db.exec(u"update jcxq set 平台名称='人人贷新'"_qs);
        QCOMPARE(RefundOnDelete(id).amount, 1000.0);
        QVERIFY(DeleteLoan(id, true));
        QCOMPARE(db.scalar(u"select 可用余额 from ptsz"_qs), u"20000.00"_qs);
    }

    void deleteOfALoanWhosePlatformIsGoneGivesNothingBack()
    {
        TestDatabase db;
        // The loan belongs to 人人贷, which is not stored; the only stored platform must not receive
        // its money.
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('宜人贷', 'x', 500)"_qs);
        const int id = save(monthlyLoan(1000));
        QCOMPARE(RefundOnDelete(id).amount, 0.0);
        QVERIFY(DeleteLoan(id, true));
        QCOMPARE(db.scalar(u"select 可用余额 from ptsz"_qs), u"500.00"_qs);
    }

    // Another copy of the program credits the platform while a loan is being saved: the loan
    // waits for it and takes its amount from the credited balance, so nothing is lost.
    void savingWaitsForAConcurrentCredit()
    {
        TestDatabase db;
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', 20000)"_qs);
        const QString connectionText = conn::connectionText(conn::ConnectionKind::Server) + u";database="_qs + db.name();
        std::promise<void> locked;
        std::thread other([&] {
            odbc::Connection c;
            c.open(connectionText, odbc::Connection::Encoding::Utf8);
            c.setAutoCommit(false);
            // The uncommitted update keeps the platform row locked until the commit below.
            c.execute(u"update ptsz set 可用余额=可用余额+50"_qs);
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            c.commit();
            c.close();
        });
        locked.get_future().wait();
        // Catches only to join the thread, then passes the error on so that the test still fails.
        try {
            save(monthlyLoan(1000));
        } catch (...) {
            other.join();
            throw;
        }
        other.join();
        // 20000 + 50 - 1000. Had saving worked from the balance it saw before the commit, the
        // result would be 19000.00 and the credit lost.
        QCOMPARE(db.scalar(u"select 可用余额 from ptsz"_qs), u"19050.00"_qs);
    }

    void failedSaveLeavesNothing_data()
    {
        QTest::addColumn<int>("periodWidth");
        QTest::addColumn<int>("term");
        // "1/3" needs three characters and the column has two, so the very first instalment is
        // refused.
        QTest::addRow("no instalment fits") << 2 << 3;
        // "1/480" to "99/480" fit, "100/480" is the first row refused.
        QTest::addRow("a row far down the schedule") << 6 << 480;
    }
    void failedSaveLeavesNothing()
    {
        QFETCH(int, periodWidth);
        QFETCH(int, term);
        TestDatabase db;
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', 'x', 20000)"_qs);
        // The instalment rows cannot be written: the loan row and the balance must not stay behind.
        db.exec(u"alter table dsmx modify 期号 varchar(%1) not null"_qs.arg(periodWidth));
        LoanTerms t = monthlyLoan(10000);
        t.term = term;
        // The error must reach the caller, and whatever was written before the refused row has to
        // be undone with it.
        QVERIFY_THROWS_EXCEPTION(DbError, save(t));
        QCOMPARE(db.scalar(u"select count(*) from jcxq"_qs), u"0"_qs);
        QCOMPARE(db.scalar(u"select count(*) from dsmx"_qs), u"0"_qs);
        QCOMPARE(db.scalar(u"select 可用余额 from ptsz"_qs), u"20000.00"_qs);
    }

    void platformNameOutsideGb2312IsRefused()
    {
        TestDatabase db;
        LoanTerms t = monthlyLoan(10000);
        // The euro sign has no code in GB2312. The save has to fail rather than store a name with
        // a replacement character, which would no longer match its platform.
        t.platform = u"€贷"_qs;
        QVERIFY_THROWS_EXCEPTION(DbError, save(t));
        QCOMPARE(db.scalar(u"select count(*) from jcxq"_qs), u"0"_qs);
    }

    void loadReadsTheStoredTerms()
    {
        TestDatabase db;
        // Differs from the default loan in amount, reward, unit, term, method and fee, so a field
        // that LoadLoan failed to read would not pass by coincidence.
        LoanTerms t = monthlyLoan(-5000, 8.5);
        t.unit = TermUnit::Days;
        t.term = 90;
        t.method = RepayMethod::PayAtMaturity;
        t.fee = 12.5;
        const int id = save(t);
        const auto loan = LoadLoan(id);
        QVERIFY(loan.has_value());
        // Unit and number are stored together in one text such as 3月 or 1825天, so loading has to
        // take them apart again.
        QCOMPARE(loan->terms.unit, TermUnit::Days);
        QCOMPARE(loan->terms.term, 90);
        QCOMPARE(loan->terms.method, std::optional(RepayMethod::PayAtMaturity));
        QCOMPARE(loan->terms.amount, -5000.0);
        QCOMPARE(loan->terms.fee, 12.5);
        QCOMPARE(loan->terms.reward, 8.5);
        QCOMPARE(loan->terms.loanDate, QDate(2016, 1, 15));
        // An unknown id gives an empty optional, not an exception.
        QVERIFY(!LoadLoan(id + 1000).has_value());
    }
};

// Creates a main without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLoanStore)
#include "tst_loanstore.moc"
