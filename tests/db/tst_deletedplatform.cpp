#include "support/LedgerInvariants.h"
#include "support/TestDatabase.h"

#include "base/Money.h"
#include "db/Conn.h"
#include "db/LedgerUpgrade.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "views/Journal.h"
#include "views/LoanList.h"
#include "views/Returns.h"
#include "lending/RowActions.h"
#include "views/Statistics.h"
#include "views/ViewSources.h"

#include <QTest>

namespace {

const QDate Today(2016, 5, 17);

LoanTerms loanOn(const QString& platform, const QDate& date)
{
    LoanTerms t;
    t.platform = platform;
    t.amount = 10000;
    t.loanDate = date;
    t.term = 3;
    t.unit = TermUnit::Months;
    t.method = RepayMethod::EqualInstalments;
    t.rate = 12;
    t.fixedDay = date.day();
    return t;
}

int save(const LoanTerms& terms)
{
    return LoanStore::SaveLoan(terms, ComputeSchedule(terms).rows, LoanStore::SaveMode::Add, 0).loanId;
}

int firstOpen(const TestDatabase& db, int loan)
{
    return db.scalar(u"select min(gjid) from dsmx where jgid=? and 是否还款='否'"_qs, {loan}).toInt();
}

// What each view says of the platform's loans: 借出明细's rows of it, 每站统计's 待收本金 of it,
// 收益分析's 待收本金, its conservative and expected rates and its note.
struct Seen {
    int listed = 0;
    QString statisticsPrincipalDue;
    QString returnsPrincipalOut, actual, scheduled;
    QStringList notes;
};

Seen seen(const QString& platform)
{
    using namespace views;
    Seen s;
    s.listed = loanlist::compute(readLoans(platform)).table.rowCount();
    const ViewTable stats = statistics::compute(readStatistics(readPlatformNames()));
    for (int r = 0; r < stats.rowCount(); ++r) {
        if (stats.cell(r, statistics::Platform) == platform)
            s.statisticsPrincipalDue = stats.cell(r, statistics::PrincipalDue);
    }
    const returns::Result returned = returns::compute(readReturns(Today));
    for (int r = 1; r < returned.table.rowCount(); ++r) {
        if (returned.table.cell(r, returns::Platform) == platform) {
            s.returnsPrincipalOut = returned.table.cell(r, returns::PrincipalOut);
            s.actual = returned.table.cell(r, returns::ConservativeRate);
            s.scheduled = returned.table.cell(r, returns::ExpectedRate);
        }
    }
    s.notes = returned.notes;
    return s;
}

} // namespace

// A deleted platform's open claims are closed with their principal lost, and every view says
// so alike; adding the name again revives nothing.
class TestDeletedPlatform : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    void everyViewCountsTheOpenPrincipalAsLost()
    {
        TestDatabase db;
        PlatformStore::AddPlatform({u"速融网"_qs, 2, 12, 0, u"x.cn"_qs});
        db.exec(u"update ptsz set 可用余额=20000"_qs);
        const int loan = save(loanOn(u"速融网"_qs, QDate(2016, 1, 10)));
        QCOMPARE(RowActions::confirmReceipt(firstOpen(db, loan), QDate(2016, 2, 10), Today), RowActions::Outcome::Done);
        const QString received = db.scalar(u"select 已收本金 from jcxq"_qs);
        const int id = *PlatformStore::FindPlatform(u"速融网"_qs);

        const auto summary = PlatformStore::DeletionSummaryOf(id);
        QVERIFY(summary);
        QCOMPARE(summary->loans, 1);
        QCOMPARE(summary->openInstalments, 2);
        QCOMPARE(Money::amount(summary->principalCents), Money::amount(1000000 - Money::cents(received)));
        QCOMPARE(summary->balanceCents, db.scalar(u"select 可用余额 from ptsz"_qs).toDouble() * 100);

        QVERIFY(PlatformStore::DeletePlatform(id));
        QCOMPARE(db.scalar(u"select 坏账本金 from jcxq"_qs), Money::amount(summary->principalCents));
        QCOMPARE(db.scalar(u"select concat(原因, '|', 变动后) from yels order by lsid desc limit 1"_qs), u"删除平台|0.00"_qs);
        QVERIFY2(ledgerInvariantBreaks(db.name()).isEmpty(), qPrintable(ledgerInvariantBreaks(db.name()).join(u'\n')));
        // The journal lists every change of the balance, each from where the one before left it.
        const views::ViewTable journal = views::journal::compute(views::readJournal(u"速融网"_qs));
        QStringList causes;
        for (int r = 0; r < journal.rowCount(); ++r) {
            causes << journal.cell(r, views::journal::Cause);
            if (r > 0)
                QCOMPARE(journal.cell(r, views::journal::Before), journal.cell(r - 1, views::journal::After));
        }
        QCOMPARE(causes, (QStringList{u"新增借款"_qs, u"确定回款"_qs, u"删除平台"_qs}));

        // Added again: the old loans are its history, still closed.
        QCOMPARE(PlatformStore::LoansOfDeletedPlatform(u"速融网"_qs), 1);
        QCOMPARE(PlatformStore::AddPlatform({u"速融网"_qs, 2, 12, 0, u"x.cn"_qs}), PlatformStore::Outcome::Done);
        QCOMPARE(PlatformStore::LoansOfDeletedPlatform(u"速融网"_qs), 0);
        const Seen s = seen(u"速融网"_qs);
        QCOMPARE(s.listed, 0);
        // 每站统计 leaves out a platform with nothing due and no balance.
        QVERIFY2(s.statisticsPrincipalDue.isEmpty() || s.statisticsPrincipalDue == u"0.00"_qs,
                 qPrintable(s.statisticsPrincipalDue));
        QCOMPARE(s.returnsPrincipalOut, u"0.00"_qs);
        // Nothing more comes back, nothing is expected back: both rates see the same flows.
        QCOMPARE(s.actual, s.scheduled);
        QCOMPARE(s.notes.size(), 1);
        QVERIFY(s.notes.first().contains(u"速融网"_qs));
        QCOMPARE(RowActions::transferClaim(loan, 500000, Today), RowActions::Outcome::Lost);
    }

    // A ledger of an earlier version: the platform was deleted, its open instalments dropped
    // and nothing else recorded. The upgrade closes those claims the same way.
    void anEarlierDeletionIsClosedTheSameWay()
    {
        TestDatabase db;
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('旧站', 'x', 0), ('新站', 'x', 0)"_qs);
        const int lost = save(loanOn(u"旧站"_qs, QDate(2016, 1, 10)));
        const int kept = save(loanOn(u"新站"_qs, QDate(2016, 1, 10)));
        const int neverPaid = save(loanOn(u"旧站"_qs, QDate(2016, 3, 10)));
        RowActions::confirmReceipt(firstOpen(db, lost), QDate(2016, 2, 10), Today);
        // Equal instalments whose principal adds up to a cent less than the amount (25000 over
        // 6 months at 11.97 %), every one received: it owes nothing and lost nothing.
        LoanTerms equal = loanOn(u"新站"_qs, QDate(2015, 7, 4));
        equal.amount = 25000;
        equal.term = 6;
        equal.method = RepayMethod::EqualInstalments;
        equal.rate = 11.97;
        equal.fixedDay = 4;
        const int ranToPlan = save(equal);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(RowActions::confirmReceipt(firstOpen(db, ranToPlan), QDate(2015, 8, 4).addMonths(k), Today), RowActions::Outcome::Done);
        QCOMPARE(db.scalar(u"select 已收本金 from jcxq where JLID=?"_qs, {ranToPlan}), u"24999.99"_qs);
        db.exec(u"delete from ptsz where 平台名称='旧站'"_qs);
        db.exec(u"delete from dsmx where 平台名称='旧站' and 是否还款='否'"_qs);
        {
            conn::ScopedConnection connection;
            LedgerUpgrade::closeOrphanedClaims();
            LedgerUpgrade::closeOrphanedClaims(); // again: nothing changes
        }
        QCOMPARE(db.scalar(u"select 已收本金 + 坏账本金 from jcxq where JLID=?"_qs, {lost}), u"10000.00"_qs);
        QCOMPARE(db.scalar(u"select 坏账本金 from jcxq where JLID=?"_qs, {kept}), u"0.00"_qs);
        QCOMPARE(db.scalar(u"select 坏账本金 from jcxq where JLID=?"_qs, {ranToPlan}), u"0.00"_qs);
        QVERIFY2(ledgerInvariantBreaks(db.name()).isEmpty(), qPrintable(ledgerInvariantBreaks(db.name()).join(u'\n')));
        QCOMPARE(views::loanlist::compute(views::readLoans(u"旧站"_qs)).table.rowCount(), 0);
        // A lost claim's terms are fixed, even where nothing was ever received: changing them
        // would write open instalments again.
        QVERIFY(LoanStore::HasCollectionHistory(neverPaid));
        LoanTerms changed = loanOn(u"旧站"_qs, QDate(2016, 3, 10));
        changed.amount = 20000;
        QCOMPARE(LoanStore::SaveLoan(changed, ComputeSchedule(changed).rows, LoanStore::SaveMode::Modify, neverPaid).outcome,
                 LoanStore::SaveOutcome::TermsLocked);
        QCOMPARE(db.scalar(u"select count(*) from dsmx where jgid=? and 是否还款='否'"_qs, {neverPaid}), u"0"_qs);
    }
};

QTEST_GUILESS_MAIN(TestDeletedPlatform)
#include "tst_deletedplatform.moc"
