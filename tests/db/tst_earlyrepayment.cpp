/*
 * Drives early repayment from request to stored rows, and checks the ledger against a second
 * calculation made by the corvalt-calc program. Each data row gets its own TestDatabase and a
 * fixed current day, then addLoan stores one loan and confirms its first instalments. One test
 * previews and then books a repayment, comparing balance, row states and remaining plan; the other
 * expects a refusal and compares whole tables before and after. Amounts are held in integer cents
 * wherever they are added or subtracted, while the database and corvalt-calc hand them over as
 * decimal text.
 */
#include "support/LedgerInvariants.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "lending/EarlyRepaymentAction.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>

using EarlyRepayment::Keep;
using EarlyRepaymentAction::Outcome;

namespace {

const QDate Today(2026, 6, 15);
const QString Platform = QStringLiteral("甲平台");
// In cents, so 1,000,000.00; the digit separators set the last two digits apart as the decimals,
// as in the other cent literals here.
constexpr qint64 StartBalance = 1'000'000'00;

// One data row for either test. It is filled by position, so reordering fields silently changes
// what the rows mean. Amount, rate and fee are not here because terms() fixes them for every row.
struct Case {
    // Cast to RepayMethod in terms(); repaysExactly also tests it for 2 to choose how the expected
    // rows are built.
    int method;
    int term;
    TermUnit unit;
    QDate lent;
    int received; // instalments confirmed on their due dates first
    QDate date;   // of the early repayment
    qint64 partial; // 0: the whole loan
    Keep keep;
};

// corvalt-calc's rows for a loan, as the program prints them.
QJsonArray calcRows(const LoanTerms& t)
{
    // A failed start or a timeout yields no parsable JSON and so an empty array. The callers then
    // read undefined rows with empty texts, and their comparisons fail instead of passing
    // unnoticed.
    QProcess calc;
    calc.start(QStringLiteral(CORVALT_CALC),
               {u"--amount"_qs, QString::number(t.amount, 'f', 2), u"--date"_qs, t.loanDate.toString(Qt::ISODate),
                u"--term"_qs, QString::number(t.term), u"--unit"_qs, t.unit == TermUnit::Days ? u"day"_qs : u"month"_qs,
                u"--method"_qs, QString::number(int(*t.method)), u"--rate"_qs, QString::number(t.rate),
                u"--fee"_qs, QString::number(t.fee), u"--json"_qs});
    calc.waitForFinished(60000);
    return QJsonDocument::fromJson(calc.readAllStandardOutput()).object().value(u"rows"_qs).toArray();
}

} // namespace

// Lets QFETCH and addColumn carry a Case in a QVariant. It has to stand at global scope, outside
// the unnamed namespace, and after Case is complete.
Q_DECLARE_METATYPE(Case)

// 提前还款 on stored loans of every method: what is received adds up to what was lent, nothing
// stays open after a whole repayment, the rows left agree with corvalt-calc for the principal
// left, and the platform's balance moves by exactly what came.
class TestEarlyRepayment : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    QString scalar(const QString& sql, const QVariantList& params = {}) { return m_db->scalar(sql, params); }
    // Converts the decimal text to cents so that differences between two balances compare exactly.
    qint64 balance() { return Money::cents(scalar(u"select 可用余额 from ptsz where 平台名称=?"_qs, {Platform})); }

    LoanTerms terms(const Case& c)
    {
        LoanTerms t;
        t.platform = Platform;
        // repaysExactly repeats this amount as 12000'00 and "12000.00", and one refusal row uses
        // it as its limit, so they must change together.
        t.amount = 12000;
        t.loanDate = c.lent;
        t.term = c.term;
        t.unit = c.unit;
        t.method = RepayMethod(c.method);
        t.rate = 10.8;
        t.fee = 10;
        t.fixedDay = c.lent.day();
        return t;
    }

    int addLoan(const Case& c)
    {
        const LoanTerms t = terms(c);
        const int id = LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
        // Ids and due dates are read once, before any receipt changes the rows. The order by gjid
        // makes the first c.received entries the ones to confirm, so received must not exceed the
        // number of instalments.
        const QStringList open = m_db->rows(u"select concat(gjid, '|', 到期时间) from dsmx where jgid=? order by gjid"_qs, {id});
        for (int k = 0; k < c.received; ++k) {
            const RowActions::Outcome received = RowActions::confirmReceipt(open[k].section(u'|', 0, 0).toInt(),
                                       QDate::fromString(open[k].section(u'|', 1), Qt::ISODate), Today);
            // QCOMPARE cannot be used here: on failure it returns without a value, which an int
            // function does not allow. A half-built fixture would make later failures misleading,
            // so the run aborts.
            if (received != RowActions::Outcome::Done)
                qFatal("instalment %d of the fixture was not received", k + 1);
        }
        return id;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Case>();
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
    }
    // Qt Test calls this before every data row, so no loan or balance carries over. The platform
    // is added first because the balance is then set on it by name.
    void init()
    {
        Clock::setToday(Today);
        m_db = std::make_unique<TestDatabase>();
        PlatformStore::AddPlatform({Platform, 0, 10, 0, u"a.cn"_qs});
        RowActions::setPlatformBalance(Platform, StartBalance);
    }
    // Runs after a failed row as well, so neither the database nor the fixed day outlasts it.
    void cleanup()
    {
        m_db.reset();
        Clock::setToday({});
    }

    void repaysExactly_data()
    {
        QTest::addColumn<Case>("c");
        using enum TermUnit;
        // Loans made on the 31st meet months that have no such day; the second one also runs
        // through 29 February 2024.
        const QDate jan31(2026, 1, 31), leap(2024, 1, 31);
        // method, term, unit, lent, received, date, partial, keep
        QTest::newRow("0 whole on a due date") << Case{0, 6, Months, QDate(2026, 1, 10), 2, QDate(2026, 3, 10), 0, Keep::Term};
        QTest::newRow("0 whole between due dates") << Case{0, 6, Months, QDate(2026, 1, 10), 1, QDate(2026, 3, 2), 0, Keep::Term};
        QTest::newRow("0 whole on the loan date") << Case{0, 6, Months, QDate(2026, 6, 15), 0, QDate(2026, 6, 15), 0, Keep::Term};
        QTest::newRow("0 part, keep term") << Case{0, 6, Months, QDate(2026, 1, 10), 2, QDate(2026, 3, 20), 5000'00, Keep::Term};
        QTest::newRow("1 whole on the 31st") << Case{1, 6, Months, jan31, 2, QDate(2026, 3, 31), 0, Keep::Term};
        QTest::newRow("1 part on the 30th") << Case{1, 6, Months, jan31, 1, QDate(2026, 4, 30), 3000'00, Keep::Term};
        // Nothing is received, though the loan is two and a half months old, so instalments due
        // before 15 April stay open. This is the row where dueByDate matters below.
        QTest::newRow("1 part with overdue") << Case{1, 6, Months, jan31, 0, QDate(2026, 4, 15), 3000'00, Keep::Term};
        QTest::newRow("2 whole, leap day") << Case{2, 12, Months, leap, 0, QDate(2024, 2, 29), 0, Keep::Term};
        QTest::newRow("2 whole after some") << Case{2, 12, Months, jan31, 3, QDate(2026, 5, 1), 0, Keep::Term};
        QTest::newRow("2 part, keep term") << Case{2, 12, Months, jan31, 2, QDate(2026, 3, 31), 4000'00, Keep::Term};
        QTest::newRow("2 part, keep instalment") << Case{2, 12, Months, jan31, 2, QDate(2026, 4, 29), 4000'00, Keep::Instalment};
        QTest::newRow("2 part, leap year") << Case{2, 12, Months, leap, 1, QDate(2024, 3, 1), 6000'00, Keep::Instalment};
        // From 1 April to 31 May is 60 of the 90 days, so the repayment falls well before the end.
        QTest::newRow("3 whole, days") << Case{3, 90, Days, QDate(2026, 4, 1), 0, QDate(2026, 5, 31), 0, Keep::Term};
        QTest::newRow("3 part, months") << Case{3, 6, Months, QDate(2026, 2, 28), 0, QDate(2026, 6, 15), 7000'00, Keep::Term};
    }
    void repaysExactly()
    {
        QFETCH(Case, c);
        const int loan = addLoan(c);
        // Taken after addLoan, since lending and the confirmed receipts may already have moved the
        // balance from StartBalance.
        const qint64 balanceBefore = balance();
        const int openBefore = scalar(u"select count(*) from dsmx where jgid=? and 是否还款='否'"_qs, {loan}).toInt();
        EarlyRepayment::Request request;
        request.date = c.date;
        // For a whole repayment the field keeps its default; 0 in Case is only the table's way of
        // saying so.
        if (c.partial > 0)
            request.partial = c.partial;
        request.keep = c.keep;
        request.compensation = 12'34;

        const EarlyRepaymentAction::Result preview = EarlyRepaymentAction::preview(loan, request, Today);
        QCOMPARE(preview.outcome, Outcome::Done);
        QCOMPARE(balance(), balanceBefore); // a preview stores nothing
        const EarlyRepaymentAction::Result done = EarlyRepaymentAction::repay(loan, request, Today);
        QCOMPARE(done.outcome, Outcome::Done);
        QCOMPARE(done.plan.amount, preview.plan.amount);
        // The compensation is added on top of the proposed interest: 50.00 proposed would give
        // 5000 + 1234 = 6234 cents.
        QCOMPARE(done.plan.interest, done.plan.proposed + 12'34);

        QCOMPARE(balance() - balanceBefore, done.plan.amount);
        const QString received = u"select coalesce(sum(本金), 0) from dsmx where jgid=? and 是否还款='是'"_qs;
        if (c.partial == 0) {
            QCOMPARE(scalar(received, {loan}), u"12000.00"_qs);
            QCOMPARE(scalar(u"select count(*) from dsmx where jgid=? and 是否还款='否'"_qs, {loan}), u"0"_qs);
            // Every instalment open before must now be marked 提, none deleted or left 否, so the
            // count matches openBefore.
            QCOMPARE(scalar(u"select count(*) from dsmx where jgid=? and 是否还款='提'"_qs, {loan}).toInt(), openBefore);
        } else {
            // The rows after the date are corvalt-calc's rows for the principal left after it.
            const QStringList later = m_db->rows(
                u"select concat(本金, '|', 利息) from dsmx where jgid=? and 是否还款='否' and 到期时间>? order by 到期时间"_qs,
                {loan, c.date});
            const qint64 dueByDate = Money::cents(scalar(
                u"select coalesce(sum(本金), 0) from dsmx where jgid=? and 是否还款='否' and 到期时间<=?"_qs, {loan, c.date}));
            // Principal still to come after the date: with 5000.00 received in all and nothing
            // open by the date, 1200000 - 500000 - 0 = 700000 cents. Overdue rows are subtracted
            // because they keep their own principal and are not in later.
            const qint64 left = 12000'00 - Money::cents(scalar(received, {loan})) - dueByDate;
            LoanTerms rest = terms(c);
            rest.amount = double(left) / 100;
            QJsonArray expected = calcRows(rest);
            // The annuity's instalment depends on the number of months, so its plan is computed
            // again over just the rows that remain. The other methods keep the original term.
            if (c.method == 2) {
                rest.term = int(later.size());
                expected = calcRows(rest);
            }
            QVERIFY(!later.isEmpty());
            // Without a new term the expected plan still starts at the loan date, so it is aligned
            // from its end: 6 expected rows and 4 later ones give offset 2. The annuity's
            // shortened plan matches from row 0.
            const qsizetype offset = c.method == 2 ? 0 : expected.size() - later.size();
            qint64 principalLeft = 0;
            for (qsizetype k = 0; k < later.size(); ++k) {
                const QJsonObject row = expected.at(offset + k).toObject();
                principalLeft += Money::cents(later[k].section(u'|', 0, 0));
                // The annuity's last row takes what the rounding of the others leaves.
                if (c.method == 2 && k + 1 == later.size())
                    QCOMPARE(later[k].section(u'|', 1), row.value(u"interest"_qs).toString());
                else
                    QCOMPARE(later[k], row.value(u"principal"_qs).toString() + u'|' + row.value(u"interest"_qs).toString());
            }
            // Covers the principal of the annuity's last row, which the loop leaves out of its
            // comparison.
            QCOMPARE(principalLeft, left);
            if (c.keep == Keep::Instalment) {
                // Fewer months, none of them above the instalment before.
                QVERIFY(scalar(u"select count(*) from dsmx where jgid=? and 是否还款='提'"_qs, {loan}).toInt() > 0);
                // The instalment before is looked up by 期号 '1/12', so a Keep::Instalment row here
                // needs a term of 12. Both sides become numbers because text would sort 999.00
                // above 1000.00.
                QVERIFY(scalar(u"select max(待收) from dsmx where jgid=? and 是否还款='否' and 到期时间>?"_qs, {loan, c.date})
                            .toDouble()
                        <= scalar(u"select 待收 from dsmx where jgid=? and 期号='1/12'"_qs, {loan}).toDouble());
            }
        }
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());
    }

    // Each row carries a fragment that the refusal text must contain, so being refused for a
    // different reason fails the test.
    void refusalsStoreNothing_data()
    {
        QTest::addColumn<Case>("c");
        QTest::addColumn<QString>("message");
        using enum TermUnit;
        QTest::newRow("before the loan") << Case{0, 6, Months, QDate(2026, 1, 10), 0, QDate(2026, 1, 9), 0, Keep::Term}
                                         << u"不能早于借出日期"_qs;
        QTest::newRow("after today") << Case{0, 6, Months, QDate(2026, 1, 10), 0, QDate(2026, 6, 16), 0, Keep::Term}
                                     << u"不能晚于今天"_qs;
        // The part equals the whole 12000.00 still owed, which pins the limit: it must be strictly
        // smaller.
        QTest::newRow("part not below what is left")
            << Case{0, 6, Months, QDate(2026, 1, 10), 0, QDate(2026, 3, 1), 12000'00, Keep::Term} << u"小于"_qs;
        QTest::newRow("keep instalment, monthly interest")
            << Case{0, 6, Months, QDate(2026, 1, 10), 0, QDate(2026, 3, 1), 1000'00, Keep::Instalment} << u"按月等额本息"_qs;
        QTest::newRow("settled") << Case{0, 2, Months, QDate(2026, 1, 10), 2, QDate(2026, 4, 1), 0, Keep::Term}
                                 << u"已没有待收"_qs;
    }
    void refusalsStoreNothing()
    {
        QFETCH(Case, c);
        QFETCH(QString, message);
        const int loan = addLoan(c);
        // Whole rows are compared, so a change in any column shows. Only dsmx needs an order, as
        // the fixture holds a single loan and a single platform.
        const QStringList before = m_db->rows(u"select * from dsmx order by gjid"_qs) + m_db->rows(u"select * from jcxq"_qs)
                                   + m_db->rows(u"select * from ptsz"_qs);
        EarlyRepayment::Request request;
        request.date = c.date;
        if (c.partial > 0)
            request.partial = c.partial;
        request.keep = c.keep;
        const EarlyRepaymentAction::Result r = EarlyRepaymentAction::repay(loan, request, Today);
        QCOMPARE(r.outcome, Outcome::Refused);
        QVERIFY2(EarlyRepaymentAction::refusal(r).contains(message), qPrintable(EarlyRepaymentAction::refusal(r)));
        QCOMPARE(m_db->rows(u"select * from dsmx order by gjid"_qs) + m_db->rows(u"select * from jcxq"_qs)
                     + m_db->rows(u"select * from ptsz"_qs),
                 before);
        // The fresh database holds one loan, so this id does not exist. The request is still one
        // that would be refused, which shows that a missing loan is reported ahead of that.
        QCOMPARE(EarlyRepaymentAction::repay(loan + 100, request, Today).outcome, Outcome::Gone);
    }
};

// No GUI is needed: a QCoreApplication is enough for the database work and QProcess.
QTEST_GUILESS_MAIN(TestEarlyRepayment)
#include "tst_earlyrepayment.moc"
