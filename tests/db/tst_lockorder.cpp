#include "support/TestDatabase.h"

#include "db/Conn.h"
#include "db/Odbc.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"

#include <QTest>

#include <future>
#include <thread>

// Actions of two copies of the program on the same loan take their row locks in one order,
// loan, then its instalments, then the platform, so that neither can hold what the other
// waits for (a deadlock the server resolves by undoing one of them).
class TestLockOrder : public QObject {
    Q_OBJECT

    int m_loan = 0;
    int m_instalment = 0;

    int saveLoan()
    {
        LoanTerms t;
        t.platform = u"甲"_qs;
        t.amount = 1000;
        t.loanDate = QDate(2016, 1, 5);
        t.term = 3;
        t.method = RepayMethod::MonthlyInterestByMonth;
        t.rate = 12;
        t.fixedDay = 5;
        return LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
    }

    void fill(TestDatabase& db)
    {
        PlatformStore::AddPlatform({u"甲"_qs, 0, 12, 0, {}});
        db.exec(u"update ptsz set 可用余额=5000"_qs);
        m_loan = saveLoan();
        m_instalment = db.scalar(u"select min(gjid) from dsmx where jgid=?"_qs, {m_loan}).toInt();
    }

private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    // The other copy holds the loan (as 债权转让 does first) and then wants the instalment.
    void instalmentActionsWaitForTheLoanFirst_data()
    {
        QTest::addColumn<int>("action");
        QTest::addRow("确定回款") << 0;
        QTest::addRow("修改利息") << 1;
    }
    void instalmentActionsWaitForTheLoanFirst()
    {
        QFETCH(int, action);
        TestDatabase db;
        fill(db);
        odbc::Connection other;
        openOther(other, db);
        other.execute(u"select * from jcxq where jlid=? for update"_qs, {m_loan});

        auto done = std::async(std::launch::async, [&] {
            return action == 0 ? RowActions::confirmReceipt(m_instalment, QDate(2016, 2, 5))
                               : RowActions::changeInterest(m_instalment, 999).outcome;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        QString otherFailed;
        try {
            other.execute(u"select * from dsmx where jgid=? for update"_qs, {m_loan});
            other.commit();
        } catch (const DbError& e) {
            otherFailed = e.message();
        }
        RowActions::Outcome outcome = RowActions::Outcome::Gone;
        QString actionFailed;
        try {
            outcome = done.get();
        } catch (const DbError& e) {
            actionFailed = e.message();
        }
        QCOMPARE(otherFailed, QString());
        QCOMPARE(actionFailed, QString());
        QCOMPARE(outcome, RowActions::Outcome::Done);
    }

    // The other copy holds the open instalments of the platform's next loan (as 债权转让 does
    // before it takes the platform). Locking them also locks the gap in front of them, where
    // this loan's rows end: 债权转让 writes its sale's row there before taking the platform.
    void instalmentWritesComeBeforeThePlatform()
    {
        TestDatabase db;
        fill(db);
        const int nextLoan = saveLoan();
        odbc::Connection other;
        openOther(other, db);
        other.execute(u"select * from jcxq where jlid=? for update"_qs, {nextLoan});
        other.execute(u"select * from dsmx where jgid=? and 是否还款='否' for update"_qs, {nextLoan});

        auto done = std::async(std::launch::async, [&] {
            return RowActions::transferClaim(m_loan, 90000, QDate(2016, 2, 5)) == RowActions::Outcome::Done;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        QString otherFailed;
        try {
            other.execute(u"select * from ptsz where 平台名称=? for update"_qs, {u"甲"_qs});
            other.commit();
        } catch (const DbError& e) {
            otherFailed = e.message();
        }
        bool actionDone = false;
        QString actionFailed;
        try {
            actionDone = done.get();
        } catch (const DbError& e) {
            actionFailed = e.message();
        }
        QCOMPARE(otherFailed, QString());
        QCOMPARE(actionFailed, QString());
        QVERIFY(actionDone);
        QCOMPARE(db.scalar(u"select 可用余额 from ptsz"_qs), u"3900.00"_qs); // the price reached the platform
    }

private:
    static void openOther(odbc::Connection& other, const TestDatabase& db)
    {
        other.open(conn::connectionText(conn::ConnectionKind::Server) + u";database="_qs + db.name(),
                   odbc::Connection::Encoding::Utf8);
        other.setAutoCommit(false);
    }
};

QTEST_GUILESS_MAIN(TestLockOrder)
#include "tst_lockorder.moc"
