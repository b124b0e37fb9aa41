/*
 * Runs write-offs, recoveries and status changes against a fresh database for each test and
 * compares the stored rows with amounts worked out by hand. init() builds the same four loans each
 * time, so the expected figures depend on the terms in addLoan() and on the received counts passed
 * to it. The preview, the undone write-off and the refused recoveries are checked by comparing
 * ledger() before and after. Accepted operations are checked through single scalars and
 * ledgerInvariantBreaks(), where an empty list means that no invariant is broken.
 */
#include "support/LedgerInvariants.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "failure/PlatformStatus.h"
#include "failure/Recovery.h"
#include "failure/WriteOff.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"

#include <QTest>

#include <memory>

namespace {

const QDate Today(2026, 6, 15);
const QString Failing = QStringLiteral("甲平台");
const QString Other = QStringLiteral("乙平台");

} // namespace

// A platform that fails: its status, write-offs of one loan or all its claims (and undoing
// them), and recoveries spread over the written-off loans to the cent.
class TestPlatformFailure : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QList<int> m_loans; // on Failing: 5000 (one instalment received), 3000, 2000 (all received); then 1000 on Other

    QString scalar(const QString& sql, const QVariantList& params = {}) { return m_db->scalar(sql, params); }
    // Snapshot of the tables that must read the same after a preview, a refusal or an undo. hxjl
    // is not among them, because an undone write-off keeps its row there with 撤销日期 filled in.
    QStringList ledger()
    {
        QStringList all;
        for (const QString& table : {u"dsmx"_qs, u"jcxq"_qs, u"ptsz"_qs, u"yels"_qs})
            all << m_db->rows(u"select * from "_qs + table);
        return all;
    }
    // At 12 percent a year paid monthly, a loan of 5000 earns 50.00 per instalment and returns its
    // principal with the last one. The first received instalments are confirmed from 15 February
    // on, one month apart; received must not exceed term, or rows[k] runs past the end.
    int addLoan(const QString& platform, double amount, int term, int received)
    {
        LoanTerms t;
        t.platform = platform;
        t.amount = amount;
        t.loanDate = QDate(2026, 1, 15);
        t.term = term;
        t.method = RepayMethod::MonthlyInterestByMonth;
        t.rate = 12;
        t.fixedDay = 15;
        const int id = LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
        const QStringList rows = m_db->rows(u"select gjid from dsmx where jgid=? order by gjid"_qs, {id});
        for (int k = 0; k < received; ++k)
            RowActions::confirmReceipt(rows[k].toInt(), QDate(2026, 2 + k, 15), Today);
        return id;
    }

private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }
    void init()
    {
        Clock::setToday(Today);
        m_db = std::make_unique<TestDatabase>();
        // Balances are set before lending because saving a loan takes its amount out of them.
        // Failing ends at 50000.00 - 10000.00 lent + 50.00 + 2040.00 received = 42090.00, the
        // figure the tests below start from.
        for (const QString& p : {Failing, Other}) {
            PlatformStore::AddPlatform({p, 0, 12, 0, u"a.cn"_qs});
            RowActions::setPlatformBalance(p, 50000'00);
        }
        m_loans = {addLoan(Failing, 5000, 6, 1), addLoan(Failing, 3000, 6, 0), addLoan(Failing, 2000, 2, 2),
                   addLoan(Other, 1000, 6, 0)};
    }
    void cleanup()
    {
        m_db.reset();
        Clock::setToday({});
    }

    // The shares of a row add up to its amount. A cent left after rounding down goes to the
    // largest weight, and to the first of equal ones: 100 over three equal weights is 33 each,
    // then 34 for the first.
    void spreadGivesEveryCentByShare_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QList<qint64>>("weights");
        QTest::addColumn<QList<qint64>>("shares");
        QTest::newRow("thirds") << qint64(100) << QList<qint64>{1, 1, 1} << QList<qint64>{34, 33, 33};
        QTest::newRow("one cent to the largest") << qint64(10001) << QList<qint64>{3000, 5000, 2000}
                                                 << QList<qint64>{3000, 5001, 2000};
        QTest::newRow("too little for some") << qint64(1) << QList<qint64>{5, 3, 2} << QList<qint64>{1, 0, 0};
        QTest::newRow("everything") << qint64(777) << QList<qint64>{700, 77} << QList<qint64>{700, 77};
        // Amount times weight is about 10^28, beyond 64 bits. The exact shares are about
        // 49999999999999.25 twice and just under 0.5, so the leftover cent follows the largest
        // weight and not the largest fraction.
        QTest::newRow("large") << qint64(99999999999999) << QList<qint64>{99999999999999, 99999999999999, 1}
                               << QList<qint64>{50000000000000, 49999999999999, 0};
    }
    void spreadGivesEveryCentByShare()
    {
        QFETCH(qint64, amount);
        QFETCH(QList<qint64>, weights);
        QFETCH(QList<qint64>, shares);
        QCOMPARE(Recovery::spread(amount, weights), shares);
    }

    // Changes may be dated in the past but not after Today. The three refused changes leave no
    // trace, so the history stays at two entries, and it runs oldest first.
    void statusHistoryKeepsEveryChange()
    {
        QCOMPARE(PlatformStatus::currentStatuses().value(Failing).status, u"正常"_qs);
        QCOMPARE(PlatformStatus::change(Failing, u"逾期"_qs, QDate(2026, 4, 1), u"停止回款"_qs, Today), PlatformStatus::Outcome::Done);
        QCOMPARE(PlatformStatus::change(Failing, u"清退中"_qs, QDate(2026, 5, 1), {}, Today), PlatformStatus::Outcome::Done);
        QCOMPARE(PlatformStatus::change(Failing, u"破产"_qs, QDate(2026, 5, 2), {}, Today), PlatformStatus::Outcome::BadStatus);
        QCOMPARE(PlatformStatus::change(Failing, u"失联"_qs, Today.addDays(1), {}, Today), PlatformStatus::Outcome::DateOutOfRange);
        QCOMPARE(PlatformStatus::change(u"无此平台"_qs, u"失联"_qs, Today, {}, Today), PlatformStatus::Outcome::Missing);
        QCOMPARE(PlatformStatus::currentStatuses().value(Failing).status, u"清退中"_qs);
        QCOMPARE(PlatformStatus::history(Failing).size(), 2);
        QCOMPARE(PlatformStatus::history(Failing).first().note, u"停止回款"_qs);
    }

    void writeOffAndUndoOneLoan()
    {
        const QStringList before = ledger();
        const int loan = m_loans[0];
        // The last argument asks for a preview: it reports Done, yet the ledger must stay as it
        // was.
        const WriteOff::Result preview = WriteOff::writeOffLoan(loan, QDate(2026, 5, 1), Today, true);
        QCOMPARE(preview.outcome, WriteOff::Outcome::Done);
        QCOMPARE(ledger(), before);
        const WriteOff::Result done = WriteOff::writeOffLoan(loan, QDate(2026, 5, 1), Today);
        QCOMPARE(done.principal, 5000'00);
        // Six instalments of 50.00 less the one received leave 250.00 of interest to write off.
        // 待收利息 drops by that much to the 50.00 that did come in.
        QCOMPARE(done.interest, 5 * 50'00);
        QCOMPARE(done.instalments, 5);
        QCOMPARE(scalar(u"select concat(坏账本金, '/', 待收利息, '/', 已收利息) from jcxq where JLID=?"_qs, {loan}),
                 u"5000.00/50.00/50.00"_qs);
        QCOMPARE(scalar(u"select count(*) from dsmx where jgid=? and 是否还款='否'"_qs, {loan}), u"0"_qs);
        QCOMPARE(scalar(u"select 可用余额 from ptsz where 平台名称=?"_qs, {Failing}), u"42090.00"_qs); // nothing paid
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());
        QCOMPARE(WriteOff::writeOffLoan(loan, QDate(2026, 5, 1), Today).outcome, WriteOff::Outcome::Nothing);

        // An undo may not be dated before the write-off it reverses, here 1 May.
        QCOMPARE(WriteOff::undoLoan(loan, QDate(2026, 4, 30), Today).outcome, WriteOff::Outcome::DateOutOfRange);
        QCOMPARE(WriteOff::undoLoan(loan, QDate(2026, 6, 1), Today).outcome, WriteOff::Outcome::Done);
        QCOMPARE(ledger(), before);
        QCOMPARE(scalar(u"select 撤销日期 from hxjl where jgid=?"_qs, {loan}), u"2026-06-01"_qs);
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());
    }

    void platformWriteOffThenRecoveries()
    {
        const WriteOff::Result all = WriteOff::writeOffPlatform(Failing, QDate(2026, 5, 1), Today);
        QCOMPARE(all.loans.size(), 2); // the settled loan has nothing open
        QCOMPARE(all.principal, 8000'00);
        QCOMPARE(scalar(u"select count(*) from dsmx where jgid=? and 是否还款='否'"_qs, {m_loans[3]}), u"6"_qs);

        const QStringList before = ledger();
        Recovery::Result r = Recovery::recover(Failing, QDate(2026, 6, 1), 8000'01, {}, false, Today);
        QCOMPARE(r.outcome, Recovery::Outcome::TooMuch);
        QVERIFY(Recovery::refusal(r).contains(u"8000.00"_qs));
        QCOMPARE(Recovery::recover(Failing, QDate(2026, 6, 1), 0, {}, false, Today).outcome, Recovery::Outcome::NotAnAmount);
        // Other has an open loan but no write-off, so there is no claim to recover against.
        QCOMPARE(Recovery::recover(Other, QDate(2026, 6, 1), 1, {}, false, Today).outcome, Recovery::Outcome::Nothing);
        QCOMPARE(ledger(), before);

        r = Recovery::recover(Failing, QDate(2026, 6, 1), 1000'01, u"第一批"_qs, false, Today);
        QCOMPARE(r.outcome, Recovery::Outcome::Done);
        // 1000.01 is spread over claims of 5000 and 3000: the exact shares 625.00625 and 375.00375
        // round down to 1000.00, and the remaining cent goes to the larger claim.
        QCOMPARE(scalar(u"select group_concat(已回收 order by JLID) from jcxq where 坏账本金>0"_qs), u"625.01,375.00"_qs);
        QCOMPARE(scalar(u"select 可用余额 from ptsz where 平台名称=?"_qs, {Failing}), u"43090.01"_qs);
        // Paid out to the bank: the balance stays.
        r = Recovery::recover(Failing, QDate(2026, 6, 2), 6999'99, {}, true, Today);
        // 6999.99 is exactly what 1000.01 left of the 8000.00, so this batch closes the claims and
        // one further cent finds nothing to recover.
        QCOMPARE(r.outcome, Recovery::Outcome::Done);
        QCOMPARE(scalar(u"select 可用余额 from ptsz where 平台名称=?"_qs, {Failing}), u"43090.01"_qs);
        QCOMPARE(scalar(u"select sum(已回收) from jcxq"_qs), u"8000.00"_qs);
        QCOMPARE(Recovery::recover(Failing, QDate(2026, 6, 3), 1, {}, false, Today).outcome, Recovery::Outcome::Nothing);
        // Once recoveries are booked against the write-offs, undoing them is refused.
        QCOMPARE(WriteOff::undoPlatform(Failing, Today, Today).outcome, WriteOff::Outcome::Recovered);
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestPlatformFailure)
#include "tst_platformfailure.moc"
