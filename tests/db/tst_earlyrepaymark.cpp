#include "support/TestDatabase.h"

#include "db/Conn.h"
#include "db/LedgerUpgrade.h"
#include "lending/EarlyRepaymentAction.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "views/LoanList.h"
#include "views/ViewSources.h"

#include <QTest>

namespace {

const QDate Today(2016, 11, 17);

int save(const QDate& date)
{
    LoanTerms t;
    t.platform = u"甲"_qs;
    t.amount = 12000;
    t.loanDate = date;
    t.term = 6;
    t.unit = TermUnit::Months;
    t.method = RepayMethod::EqualInstalments;
    t.rate = 12;
    t.fixedDay = date.day();
    return LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
}

EarlyRepayment::Request partOf(qint64 cents, const QDate& date)
{
    EarlyRepayment::Request r;
    r.date = date;
    r.partial = cents;
    return r;
}

} // namespace

// 借出明细 marks a loan that had an early repayment, from jcxq's 提前还款日: the store sets it,
// the list reads it, and a ledger of an earlier version gets it from its stored repayments.
class TestEarlyRepayMark : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    void storeMarksTheLatestDayAndTheListShowsIt()
    {
        TestDatabase db;
        PlatformStore::AddPlatform({u"甲"_qs, 2, 12, 0, u"x.cn"_qs});
        const int early = save(QDate(2016, 9, 10));
        const int plain = save(QDate(2016, 9, 10));
        using EarlyRepaymentAction::Outcome;
        QCOMPARE(EarlyRepaymentAction::repay(early, partOf(200000, QDate(2016, 11, 15)), Today).outcome, Outcome::Done);
        // A second one on an earlier day leaves the latest.
        QCOMPARE(EarlyRepaymentAction::repay(early, partOf(100000, QDate(2016, 11, 12)), Today).outcome, Outcome::Done);
        QCOMPARE(db.rows(u"select concat_ws('|', JLID, coalesce(提前还款日, '-')) from jcxq order by JLID"_qs),
                 QStringList({u"%1|2016-11-15"_qs.arg(early), u"%1|-"_qs.arg(plain)}));
        const views::ViewTable t = views::loanlist::compute(views::readLoans({})).table;
        QCOMPARE(t.rowCount(), 2);
        QCOMPARE(t.cell(0, views::loanlist::Id).toInt(), early);
        QCOMPARE(t.rowKinds, (QVector<quint8>{views::loanlist::RepaidEarly, views::loanlist::PlainLoan}));
    }

    // The column comes with the day of each loan's latest stored early repayment; once it is
    // there the upgrade no longer reads the instalments.
    void anEarlierLedgerGetsTheMarkOnce()
    {
        TestDatabase db;
        PlatformStore::AddPlatform({u"甲"_qs, 2, 12, 0, u"x.cn"_qs});
        const int early = save(QDate(2016, 9, 10));
        const int plain = save(QDate(2016, 9, 10));
        EarlyRepaymentAction::repay(early, partOf(200000, QDate(2016, 11, 12)), Today);
        EarlyRepaymentAction::repay(early, partOf(100000, QDate(2016, 11, 15)), Today);
        db.exec(u"alter table jcxq drop column 提前还款日"_qs);
        const auto upgrade = [] {
            conn::ScopedConnection connection;
            LedgerUpgrade::addMissingTables();
        };
        upgrade();
        const QString marks = u"select concat_ws('|', JLID, coalesce(提前还款日, '-')) from jcxq order by JLID"_qs;
        QCOMPARE(db.rows(marks), QStringList({u"%1|2016-11-15"_qs.arg(early), u"%1|-"_qs.arg(plain)}));
        db.exec(u"update jcxq set 提前还款日=null"_qs);
        upgrade();
        QCOMPARE(db.rows(marks), QStringList({u"%1|-"_qs.arg(early), u"%1|-"_qs.arg(plain)}));
    }
};

QTEST_MAIN(TestEarlyRepayMark)
#include "tst_earlyrepaymark.moc"
