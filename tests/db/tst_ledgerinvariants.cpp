/*
 * Builds a ledger through the real loan and platform actions, damages it with one SQL statement
 * per data row, and checks that ledgerInvariantBreaks names the damage. fill() is the common
 * starting point; the ids it returns are put into the damage statements and expected messages in
 * place of {plain} and {sold}. One test leaves the ledger undamaged and wants no breaks, another
 * compares the platform balances with a map supplied by the caller. The last one checks centsOf by
 * itself, without a ledger.
 */
#include "support/LedgerInvariants.h"
#include "support/TestDatabase.h"

#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"

#include <QTest>

// The invariant checker that the fault tests rely on: silent on a ledger the real actions
// wrote, and naming each kind of half-written or miscounted ledger.
namespace {

LoanTerms loan(const QString& platform, double amount, double reward)
{
    LoanTerms t;
    t.platform = platform;
    t.amount = amount;
    t.loanDate = QDate(2016, 1, 15);
    t.term = 6;
    t.unit = TermUnit::Months;
    t.method = RepayMethod::EqualInstalments;
    t.rate = 12;
    t.fixedDay = 15;
    t.reward = reward;
    return t;
}

// Adds a new loan with the schedule computed from its own terms, so the stored rows and the loan
// row start out in agreement.
int save(const LoanTerms& t)
{
    return LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
}

// A ledger that every action has touched: received, re-priced and sold loans, a renamed
// platform and a deleted one.
struct Ledger {
    // Loan id on 甲 with a reward, one instalment received and the next re-priced; five of its six
    // instalments stay open.
    int plain = 0;
    // Loan id on 甲 without a reward, one instalment received and the rest sold.
    int sold = 0;
};

Ledger fill(TestDatabase& db)
{
    for (const QString& name : {u"甲"_qs, u"乙"_qs, u"丙"_qs})
        PlatformStore::AddPlatform({name, 2, 12, 0, {}});
    RowActions::setPlatformBalance(u"甲"_qs, 10000000);
    Ledger l;
    l.plain = save(loan(u"甲"_qs, 10000, 50));
    l.sold = save(loan(u"甲"_qs, 5000, 0));
    const int gone = save(loan(u"丙"_qs, 3000, 20));
    // Looks the row up again at each call, so after a receipt it moves on: for the plain loan it
    // gives 1/6 first and then 2/6. The 0/0 rows are reward and sale rows, not instalments.
    const auto firstOpen = [&](int id) {
        return db.scalar(u"select min(gjid) from dsmx where jgid=? and 是否还款='否' and 期号<>'0/0'"_qs, {id}).toInt();
    };
    RowActions::confirmReceipt(firstOpen(l.plain), QDate(2016, 2, 15));
    RowActions::changeInterest(firstOpen(l.plain), 12345);
    RowActions::confirmReceipt(firstOpen(l.sold), QDate(2016, 2, 15));
    RowActions::transferClaim(l.sold, 480000, QDate(2016, 3, 1));
    RowActions::confirmReceipt(firstOpen(gone), QDate(2016, 2, 15));
    // The rename has to come before the next loan is saved, because that loan is booked under the
    // new name 丁.
    PlatformStore::ModifyPlatform(*PlatformStore::FindPlatform(u"乙"_qs), {u"丁"_qs, 2, 12, 0, {}});
    save(loan(u"丁"_qs, 2000, 0));
    // Deleted last, when its loan already has one received instalment and open ones after it.
    PlatformStore::DeletePlatform(*PlatformStore::FindPlatform(u"丙"_qs));
    return l;
}

} // namespace

class TestLedgerInvariants : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    void ledgerWrittenByTheActionsIsSound()
    {
        TestDatabase db;
        fill(db);
        // Joined into one string so that a failure prints the breaks themselves.
        QCOMPARE(ledgerInvariantBreaks(db.name()).join(u"\n"_qs), QString());
        const QMap<QString, qint64> balances = platformBalances(db.name());
        // The second list holds names that must no longer be stored: 丙 was deleted and 乙 renamed.
        QCOMPARE(ledgerInvariantBreaks(db.name(), {balances, {u"丙"_qs, u"乙"_qs}}), QStringList());
    }

    // The rows are built before any database exists, so the loan ids can appear here only as
    // placeholders.
    void everyBreakIsNamed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expected");
        QTest::addRow("an instalment missing")
            << u"delete from dsmx where jgid={plain} and 期号='6/6'"_qs << u"loan {plain} (甲): 5 instalment rows, its 期号 0/6 counts 6"_qs;
        QTest::addRow("no instalments at all")
            << u"delete from dsmx where jgid={plain} and 期号<>'0/0'"_qs << u"loan {plain} (甲): 0 instalment rows"_qs;
        QTest::addRow("reward row missing")
            << u"delete from dsmx where jgid={plain} and 是否还款='奖'"_qs << u"loan {plain} (甲): 0 reward rows for a reward of 50.00"_qs;
        QTest::addRow("loan row missing")
            << u"delete from jcxq where jlid={plain}"_qs << u"dsmx rows of loan {plain}, which is not stored"_qs;
        QTest::addRow("interest total not moved")
            << u"update jcxq set 待收利息=待收利息+1 where jlid={plain}"_qs << u"loan {plain} (甲): 待收利息"_qs;
        // Instalment 1/6 stays marked as received, so totals of zero contradict the rows.
        QTest::addRow("receipt not credited to the loan")
            << u"update jcxq set 已收本金=0, 已收利息=0 where jlid={plain}"_qs << u"loan {plain} (甲): 已收本金 0.00 / 已收利息 0.00"_qs;
        QTest::addRow("rename not carried into the rows")
            << u"update dsmx set 平台名称='戊' where jgid={plain} and 期号='2/6'"_qs << u"loan {plain} (甲): 1 dsmx rows name another platform"_qs;
        QTest::addRow("sale without its row")
            << u"delete from dsmx where jgid={sold} and 期号='0/0'"_qs << u"loan {sold} (甲): sold with 0 sale rows"_qs;
        QTest::addRow("sale with an instalment left open")
            << u"update dsmx set 是否还款='否' where jgid={sold} and 期号='6/6'"_qs << u"loan {sold} (甲): sold with 1 sale rows and 1 open"_qs;
        // Six instalments less the one received leave the 5 open ones in the message.
        QTest::addRow("lost principal beside open instalments")
            << u"update jcxq set 坏账本金=100 where jlid={plain}"_qs << u"loan {plain} (甲): 5 open instalments beside 坏账本金 100.00"_qs;
        QTest::addRow("balance changed without its journal")
            << u"update ptsz set 可用余额=可用余额+1 where 平台名称='甲'"_qs << u"platform 甲: balance"_qs;
        // Points the loan at a name that is not stored, which looks the same as a platform deleted
        // without closing its loans.
        QTest::addRow("open rows of a deleted platform")
            << u"update jcxq set 平台名称='己' where jlid={plain}"_qs << u"loan {plain} (己): its platform is gone but 5 open"_qs;
    }
    void everyBreakIsNamed()
    {
        QFETCH(QString, damage);
        QFETCH(QString, expected);
        TestDatabase db;
        const Ledger l = fill(db);
        const auto ids = [&](QString text) {
            return text.replace(u"{plain}"_qs, QString::number(l.plain)).replace(u"{sold}"_qs, QString::number(l.sold));
        };
        db.exec(ids(damage));
        const QStringList breaks = ledgerInvariantBreaks(db.name());
        const QString line = ids(expected);
        // Looks for the expected text as a part of the output, because one damage can break
        // several rules at once, and prints the whole list if it is absent.
        QVERIFY2(breaks.join(u'\n').contains(line), qPrintable(breaks.join(u'\n') + u"\nlacks: "_qs + line));
    }

    void balancesAreComparedWithWhatTheCallerExpects()
    {
        TestDatabase db;
        fill(db);
        QMap<QString, qint64> expected = platformBalances(db.name());
        // One cent too many is the smallest difference that must be reported; 戊 was never added,
        // and 丁 is listed as gone although fill() stored it.
        expected[u"甲"_qs] += 1;
        expected[u"戊"_qs] = 0;
        QStringList breaks = ledgerInvariantBreaks(db.name(), {expected, {u"丁"_qs}});
        // Both lists are sorted, so the order in which the checker reports does not matter.
        breaks.sort();
        QStringList wanted{u"platform 甲: balance %1, expected %2"_qs.arg(
                               QString::number((expected[u"甲"_qs] - 1) / 100.0, 'f', 2),
                               QString::number(expected[u"甲"_qs] / 100.0, 'f', 2)),
                           u"platform 戊 is missing (expected balance 0.00)"_qs, u"platform 丁 is still stored"_qs};
        wanted.sort();
        QCOMPARE(breaks, wanted);
    }

    void centsAreExact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::addRow("whole") << u"12"_qs << qint64(1200);
        QTest::addRow("one decimal") << u"12.3"_qs << qint64(1230);
        // The whole part is "-0", so a sign taken from that number alone would be lost.
        QTest::addRow("negative cents") << u"-0.05"_qs << qint64(-5);
        // Above 2^53 (9007199254740992) a double cannot hold each whole number, so this value
        // fails if the conversion goes through one.
        QTest::addRow("large") << u"99999999999999.99"_qs << qint64(9999999999999999);
        QTest::addRow("empty") << QString() << qint64(0);
    }
    void centsAreExact()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(centsOf(text), cents);
    }
};

QTEST_GUILESS_MAIN(TestLedgerInvariants)
#include "tst_ledgerinvariants.moc"
