/*
 * Drives one shared database through a dated sequence of steps and, after each, compares the
 * reports with figures computed independently from the stored rows. initTestCase() lends the
 * money, and each data row of steps() builds on the state the rows before it left, so rows cannot
 * be run alone or reordered. Reports are produced in-process from command-line arguments and read
 * back as JSON. checkReturns() also collects the flows and shown rates in m_calc, which
 * ratesAgreeWithCalc() hands over in one go at the end, so that test has to stay after steps().
 */
#include "support/CalcXirr.h"
#include "support/LedgerInvariants.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "base/NumberText.h"
#include "failure/PlatformStatus.h"
#include "failure/Recovery.h"
#include "failure/WriteOff.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"
#include "report/ReportCli.h"
#include "views/Monthly.h"
#include "views/RecoveryProgress.h"
#include "views/Returns.h"
#include "views/Xirr.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using views::returns::Basis;

namespace {

const QString Failing = QStringLiteral("甲平台");
const QString Vanished = QStringLiteral("乙平台");

// The kinds of action steps() can take. RecoveryBatch serves twelve data rows, told apart by their
// batch number.
enum Step { Normal, Overdue, UndoneWriteOff, WindingDown, RecoveryBatch, WoundDown };

// What the twelve recoveries bring, in cents; the even ones are paid out to the bank.
const qint64 Batches[12] = {412'34, 520'00, 100'01, 999'99, 300'00, 456'78, 123'45, 600'00, 250'00, 333'33, 700'00, 150'00};

QDate dateOf(const QString& text) { return QDate::fromString(text, u"yyyy-MM-dd"_qs); }

// Flows summed by day, days that sum to nothing left out.
QMap<QDate, qint64> byDay(const QVector<calcxirr::Flow>& flows)
{
    // Two lists of flows compare equal here even when one splits or orders a day's money
    // differently.
    QMap<QDate, qint64> days;
    for (const calcxirr::Flow& f : flows)
        days[f.date] += f.cents;
    // Days netting to zero go because storedFlows() adds a flow for today even when its sum is 0,
    // as for a fully written-off loan on the conservative basis: 3000 - 0 - 3000.
    days.removeIf([](const auto& day) { return day.value() == 0; });
    return days;
}

} // namespace

// One platform from 正常 through 逾期 (instalments paid 40 and 100 days late, later ones open),
// 清退中 (a write-off undone, then every open claim written off) and twelve monthly recoveries
// to 已清退, beside a platform that vanished with all of a loan. At each step the three rates of
// 收益分析 and their flows (corvalt-report returns and flows), 每月一览's write-off and recovery
// cells and 回收进度 are checked against what the test works out from the stored rows; at the
// end every rate is checked against LibreOffice Calc's XIRR.
class TestPlatformWindDown : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
    QList<int> m_loans; // 甲平台: 12000 按月等额本息, 6000 按月每月付息 with a reward; 乙平台: 3000 到期还本付息
    // Filled by checkReturns() over the whole run, one entry for each step, row and basis.
    QVector<calcxirr::Check> m_calc;

    QStringList rows(const QString& sql, const QVariantList& params = {}) { return m_db->rows(sql, params); }

    // Runs the report code on real arguments, with the test database's name as the user and the
    // given day as today. An argument the parser rejects is a mistake in the test itself, so it
    // aborts the run.
    QJsonObject report(const QStringList& arguments, const QDate& today)
    {
        const auto parsed = parseReportArguments(
            QStringList{u"--user"_qs, m_db->name(), u"--json"_qs, u"--today"_qs, NumberText::dateText(today)} + arguments,
            today);
        if (!parsed.error.isEmpty())
            qFatal("%s", qPrintable(parsed.error));
        return QJsonDocument::fromJson(reportJson(produceReport(parsed.request)).toUtf8()).object();
    }

    int addLoan(const QString& platform, double amount, const QDate& lent, int term, RepayMethod method, double rate,
                double reward)
    {
        LoanTerms t;
        t.platform = platform;
        t.amount = amount;
        t.loanDate = lent;
        t.term = term;
        t.method = method;
        t.rate = rate;
        // Instalments fall on the day of the month the loan was made, which lets receive() find
        // them by an exact due date.
        t.fixedDay = lent.day();
        t.reward = reward;
        return LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
    }

    // 确定回款 of the platform's instalments due on due, on the day the money came.
    void receive(const QDate& due, const QDate& on)
    {
        const QStringList ids = rows(u"select gjid from dsmx where 平台名称=? and 是否还款='否' and 到期时间=?"_qs,
                                     {Failing, NumberText::dateText(due)});
        // Both loans of the platform have an instalment on this day; fewer would mean that one was
        // already received or written off.
        QCOMPARE(ids.size(), 2);
        for (const QString& id : ids)
            QCOMPARE(RowActions::confirmReceipt(id.toInt(), on, Clock::today()), RowActions::Outcome::Done);
    }

    // The flows of a basis as the test reads them from the stored rows: the loans, what came
    // back (received and reward rows, the recoveries of hsjl), and today what the basis counts
    // of what is still out. platform empty: every platform.
    QVector<calcxirr::Flow> storedFlows(const QString& platform, Basis basis, const QDate& today)
    {
        // An empty platform name switches the filter off. The name is bound twice, once for the
        // test and once for the comparison.
        const QString mine = u" and (?='' or j.平台名称=?)"_qs;
        // The expected basis also counts loans dated after today, so it drops the date limit
        // together with its parameter. The placeholders then still match params in number and
        // order.
        const QString lentBy = basis == Basis::Expected ? QString() : u" and j.借出日期<=?"_qs;
        QVariantList params{platform, platform};
        if (!lentBy.isEmpty())
            params << NumberText::dateText(today);
        QVector<calcxirr::Flow> out;
        auto add = [&](const QStringList& found) {
            for (const QString& row : found)
                out.append({dateOf(row.section(u'|', 0, 0)), Money::cents(row.section(u'|', 1, 1))});
        };
        // Money lent is negative; the flows added below are money coming back and positive.
        add(rows(u"select j.借出日期, -j.借出金额 from jcxq j where 1"_qs + mine + lentBy, params));
        add(rows(u"select d.到期时间, d.待收 from dsmx d join jcxq j on j.JLID=d.jgid where d.是否还款 in ('是', '奖')"_qs
                     + mine + lentBy,
                 params));
        add(rows(u"select 日期, 金额 from hsjl where ?='' or 平台名称=?"_qs, {platform, platform}));
        const QString day = NumberText::dateText(today);
        // The conservative basis treats principal still out as if it were returned today, leaving
        // out what has been written off. The day is bound first because its placeholder stands in
        // the select list, ahead of the filters.
        if (basis == Basis::Conservative)
            add(rows(u"select ?, coalesce(sum(j.借出金额-j.已收本金-j.坏账本金), 0) from jcxq j where 1"_qs + mine + lentBy,
                     QVariantList{day} + params));
        // The expected basis takes open instalments at their due dates, plus a share of the
        // written-off principal not yet recovered, dated today. With an expected recovery of 35
        // percent, 1000.00 still missing would count as 350.00; a platform without a percentage
        // counts as 0.
        if (basis == Basis::Expected) {
            add(rows(u"select d.到期时间, d.待收 from dsmx d join jcxq j on j.JLID=d.jgid where d.是否还款='否'"_qs + mine,
                     params));
            add(rows(u"select ?, coalesce(sum(round((j.坏账本金-j.已回收)*coalesce(p.预期回收率, 0)/100, 2)), 0) "
                     "from jcxq j left join ptsz p on p.平台名称=j.平台名称 where 1"_qs
                         + mine,
                     QVariantList{day} + params));
        }
        return out;
    }

    // 收益分析 and its flows: every row's three rates against the test's own flows and XIRR.
    void checkReturns(const QString& step, const QDate& today)
    {
        const QJsonArray list = report({u"--view"_qs, u"returns"_qs}, today).value(u"rows"_qs).toArray();
        // Two platforms and the total row 合  计, which is matched below with an empty platform
        // name.
        QCOMPARE(list.size(), 3);
        using namespace views::returns;
        for (const QJsonValue& v : list) {
            const QStringList row = v.toVariant().toStringList();
            const QString platform = row[Platform] == u"合  计" ? QString() : row[Platform];
            qint64 back = 0;
            // Received means whatever came back: principal, interest, rewards and recoveries, so
            // the negative loan flows are skipped.
            for (const calcxirr::Flow& f : storedFlows(platform, Basis::Realized, today))
                back += f.cents > 0 ? f.cents : 0;
            QCOMPARE(row[Received], Money::amount(back));
            for (const Basis basis : {Basis::Realized, Basis::Conservative, Basis::Expected}) {
                const QString what = step + u' ' + row[Platform] + u' ' + basisName(basis);
                const QVector<calcxirr::Flow> flows = storedFlows(platform, basis, today);
                QStringList args{u"--view"_qs, u"flows"_qs};
                if (!platform.isEmpty())
                    args << u"--platform"_qs << platform;
                // The flows view has no switch for the conservative basis, which is what it lists
                // by default.
                if (basis != Basis::Conservative)
                    args << (basis == Basis::Realized ? u"--realized"_qs : u"--scheduled"_qs);
                QVector<calcxirr::Flow> listed;
                for (const QJsonValue& f : report(args, today).value(u"rows"_qs).toArray())
                    listed.append({dateOf(f[0].toString()), Money::cents(f[1].toString())});
                QVERIFY2(byDay(listed) == byDay(flows), qPrintable(what));

                QVector<views::xirr::Flow> money;
                for (const calcxirr::Flow& f : flows)
                    money.append({f.date, double(f.cents) / 100});
                const views::xirr::Rate rate = views::xirr::solve(money);
                // A rate must exist even when money went out and nothing came back; that case
                // counts as -1.
                QVERIFY2(rate.value, qPrintable(what));
                const int text = basis == Basis::Realized ? RealizedRate
                    : basis == Basis::Conservative        ? ConservativeRate
                                                          : ExpectedRate;
                // The unrounded values sit in their own columns, in the same order as the rate
                // texts, so the same offset leads from either kind to the other. The comparison
                // uses the unrounded one, since the text is cut to the shown decimals.
                const double shown = row[text + RealizedValue - RealizedRate].toDouble();
                QVERIFY2(std::isfinite(shown) && std::abs(shown - *rate.value) < 1e-9,
                         qPrintable(what + u": "_qs + row.join(u'|')));
                QCOMPARE(row[text], NumberText::amount(*rate.value * 100) + u'%');
                m_calc.append({what, flows, shown});
            }
        }
        // The vanished platform, once written off: money out, nothing back, nothing expected.
        if (m_db->scalar(u"select 坏账本金 from jcxq where JLID=?"_qs, {m_loans[2]}) != u"0.00")
            QCOMPARE(list[2].toVariant().toStringList().mid(RealizedRate),
                     (QStringList{u"-100.00%"_qs, u"-100.00%"_qs, u"-100.00%"_qs, u"-1"_qs, u"-1"_qs, u"-1"_qs}));
    }

    // 每月一览 of both years: write-offs not undone and recoveries in their own cells, by month;
    // 网贷收入 the interest received alone.
    void checkMonthly(const QString& step)
    {
        // Both years are checked at each step, so an entry landing in the wrong year shows up as
        // well.
        for (int year : {2025, 2026}) {
            QMap<int, qint64> writtenOff, recovered, interest;
            for (const QString& row : rows(u"select 日期, 本金, 撤销日期 from hxjl"_qs)) {
                const QDate day = dateOf(row.section(u'|', 0, 0));
                // A write-off with a 撤销日期 no longer counts, not even in the month it was made.
                if (day.year() == year && row.section(u'|', 2, 2).isEmpty())
                    writtenOff[day.month()] += Money::cents(row.section(u'|', 1, 1));
            }
            for (const QString& row : rows(u"select 日期, 金额 from hsjl"_qs)) {
                if (const QDate day = dateOf(row.section(u'|', 0, 0)); day.year() == year)
                    recovered[day.month()] += Money::cents(row.section(u'|', 1, 1));
            }
            for (const QString& row : rows(u"select 到期时间, 利息 from dsmx where 是否还款 in ('是', '奖')"_qs)) {
                if (const QDate day = dateOf(row.section(u'|', 0, 0)); day.year() == year)
                    interest[day.month()] += Money::cents(row.section(u'|', 1, 1));
            }
            // The last day of the year is passed as today, whatever day the step itself stands on.
            const QJsonArray months = report({u"--view"_qs, u"monthly"_qs}, QDate(year, 12, 31)).value(u"rows"_qs).toArray();
            QCOMPARE(months.size(), 12);
            using namespace views::monthly;
            for (int m = 1; m <= 12; ++m) {
                const QStringList row = months[m - 1].toVariant().toStringList();
                // Written off and recovered are the row's last two cells. Months without an entry
                // read as 0 from the maps, so empty months are checked too.
                QVERIFY2(row.mid(WrittenOff) == (QStringList{Money::plain(writtenOff[m]), Money::plain(recovered[m])})
                             && row[LendingIncome] == QString::number(roundHalfAway(interest[m])),
                         qPrintable(step + u' ' + row.join(u'|')));
            }
        }
    }

    // 回收进度: per platform what was written off and recovered, and the last recovery.
    void checkRecovery(const QString& step, const QString& status)
    {
        const QJsonArray list = report({u"--view"_qs, u"recovery"_qs}, Clock::today()).value(u"rows"_qs).toArray();
        QStringList expected;
        // The order of the report's rows: the total under an empty name, then the two platforms.
        for (const QString& platform : {QString(), Failing, Vanished}) {
            const qint64 writtenOff = Money::cents(
                m_db->scalar(u"select coalesce(sum(坏账本金), 0) from jcxq where ?='' or 平台名称=?"_qs, {platform, platform}));
            const QStringList payouts = rows(u"select 金额, 日期 from hsjl where ?='' or 平台名称=? order by 日期, hsid"_qs,
                                             {platform, platform});
            qint64 recovered = 0;
            for (const QString& p : payouts)
                recovered += Money::cents(p.section(u'|', 0, 0));
            // A platform appears once it has something written off, and drops out again when that
            // is undone. The total row stays even when everything is zero.
            if (!platform.isEmpty() && writtenOff == 0)
                continue;
            const QString name = platform.isEmpty() ? u"合  计"_qs : platform;
            const QString state = platform.isEmpty() ? QString() : platform == Failing ? status : u"失联"_qs;
            // With nothing written off there is no rate, and the cell stays empty rather than
            // dividing by zero.
            const QString rate = writtenOff ? NumberText::amount(double(recovered) / double(writtenOff) * 100) + u'%'
                                            : QString();
            // This text covers two cells, the amount and date of the latest recovery. A lone bar
            // stands for both being empty.
            const QString last = payouts.isEmpty() ? u"|"_qs
                                                   : Money::amount(Money::cents(payouts.last().section(u'|', 0, 0)))
                    + u'|' + payouts.last().section(u'|', 1, 1);
            expected << QStringList{name, state, Money::amount(writtenOff), Money::amount(recovered), rate,
                                    Money::amount(writtenOff - recovered), last}
                            .join(u'|');
        }
        QStringList shown;
        for (const QJsonValue& v : list)
            shown << v.toVariant().toStringList().join(u'|');
        QVERIFY2(shown == expected, qPrintable(step + u":\n"_qs + shown.join(u'\n') + u"\n!=\n"_qs + expected.join(u'\n')));
        // Every written-off cent is in the loans' 坏账本金; every recovered one in their 已回收.
        QCOMPARE(m_db->scalar(u"select sum(已回收) from jcxq"_qs),
                 m_db->scalar(u"select coalesce(sum(金额), 0.00) from hsjl"_qs));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        QVERIFY(m_dir.isValid());
        // The clock is moved to each lending day before the loans of that day are saved. The
        // database is created once here, not per test, because the steps share it.
        Clock::setToday(QDate(2025, 1, 15));
        m_db = std::make_unique<TestDatabase>(u"wd"_qs);
        for (const QString& p : {Failing, Vanished}) {
            QCOMPARE(PlatformStore::AddPlatform({p, 0, 10, 0, u"a.cn"_qs}), PlatformStore::Outcome::Done);
            RowActions::setPlatformBalance(p, 30000'00);
        }
        m_loans = {addLoan(Failing, 12000, QDate(2025, 1, 15), 12, RepayMethod::EqualInstalments, 10, 0),
                   addLoan(Failing, 6000, QDate(2025, 1, 15), 12, RepayMethod::MonthlyInterestByMonth, 9, 30)};
        Clock::setToday(QDate(2025, 3, 1));
        m_loans << addLoan(Vanished, 3000, QDate(2025, 3, 1), 6, RepayMethod::PayAtMaturity, 12, 0);
    }
    void cleanupTestCase()
    {
        m_db.reset();
        Clock::setToday({});
    }

    void steps_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("batch");
        // Empty as long as 甲平台 has no standing write-off, for then checkRecovery() expects no row
        // for it. That includes the step whose write-off is undone.
        QTest::addColumn<QString>("status"); // 甲平台's in 回收进度, once it has a write-off
        QTest::addRow("正常") << QDate(2025, 5, 20) << int(Normal) << 0 << QString();
        QTest::addRow("逾期") << QDate(2025, 10, 23) << int(Overdue) << 0 << QString();
        QTest::addRow("核销又撤销") << QDate(2025, 11, 5) << int(UndoneWriteOff) << 0 << QString();
        QTest::addRow("清退中") << QDate(2025, 11, 20) << int(WindingDown) << 0 << u"清退中"_qs;
        for (int k = 1; k <= 12; ++k)
            QTest::addRow("回收 %d", k) << QDate(2025, 12, 20).addMonths(k - 1) << int(RecoveryBatch) << k << u"清退中"_qs;
        QTest::addRow("已清退") << QDate(2026, 12, 5) << int(WoundDown) << 0 << u"已清退"_qs;
    }

    void steps()
    {
        QFETCH(QDate, today);
        QFETCH(int, step);
        QFETCH(int, batch);
        QFETCH(QString, status);
        // Set first, since receive() and checkRecovery() take the day from the clock.
        Clock::setToday(today);
        const QString name = QString::fromUtf8(QTest::currentDataTag());
        switch (Step(step)) {
        case Normal:
            for (int month = 2; month <= 5; ++month)
                receive(QDate(2025, month, 15), QDate(2025, month, 15));
            break;
        case Overdue:
            QCOMPARE(PlatformStatus::change(Failing, u"逾期"_qs, QDate(2025, 6, 20), u"回款逾期"_qs, today),
                     PlatformStatus::Outcome::Done);
            // June's instalments arrive on 25 July and July's on 23 October, which is this step's
            // own day.
            receive(QDate(2025, 6, 15), QDate(2025, 6, 15).addDays(40));
            receive(QDate(2025, 7, 15), QDate(2025, 7, 15).addDays(100));
            // Due in August, September and October: still open, the oldest 69 days late.
            QCOMPARE(m_db->scalar(u"select min(到期时间) from dsmx where 平台名称=? and 是否还款='否'"_qs, {Failing}),
                     u"2025-08-15"_qs);
            QCOMPARE(PlatformStatus::change(Vanished, u"失联"_qs, QDate(2025, 9, 1), {}, today), PlatformStatus::Outcome::Done);
            // Only the vanished platform is written off here, so its total loss shows in the
            // reports while the other one is merely late.
            QCOMPARE(WriteOff::writeOffPlatform(Vanished, QDate(2025, 10, 1), today).outcome, WriteOff::Outcome::Done);
            break;
        case UndoneWriteOff:
            QCOMPARE(PlatformStatus::change(Failing, u"清退中"_qs, QDate(2025, 11, 1), {}, today), PlatformStatus::Outcome::Done);
            QCOMPARE(WriteOff::writeOffLoan(m_loans[0], QDate(2025, 11, 3), today).outcome, WriteOff::Outcome::Done);
            // Undone two days after the write-off. The claims are open again for the next step,
            // while hxjl keeps the row with the day of the undo.
            QCOMPARE(WriteOff::undoLoan(m_loans[0], today, today).outcome, WriteOff::Outcome::Done);
            QCOMPARE(m_db->scalar(u"select 撤销日期 from hxjl where jgid=?"_qs, {m_loans[0]}), u"2025-11-05"_qs);
            break;
        case WindingDown:
            QCOMPARE(WriteOff::writeOffPlatform(Failing, QDate(2025, 11, 10), today).outcome, WriteOff::Outcome::Done);
            // From here on, 35 percent of what is written off and not yet recovered enters the
            // expected flows, shrinking with each batch.
            QVERIFY(PlatformStatus::setExpectedRecovery(Failing, 35));
            break;
        case RecoveryBatch:
            // batch counts from 1, hence the index shift. Even batches are paid out to the bank,
            // odd ones go to the platform's balance; the reports must count both alike.
            QCOMPARE(Recovery::recover(Failing, today, Batches[batch - 1], u"第%1批"_qs.arg(batch), batch % 2 == 0, today)
                         .outcome,
                     Recovery::Outcome::Done);
            break;
        case WoundDown:
            QCOMPARE(PlatformStatus::change(Failing, u"已清退"_qs, QDate(2026, 12, 1), {}, today), PlatformStatus::Outcome::Done);
            break;
        }
        // The ledger is checked before the reports, so that a broken booking is reported as such
        // and not as a wrong rate.
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());
        checkReturns(name, today);
        checkMonthly(name);
        checkRecovery(name, status);
    }

    // At the end: the month cells add up to the ledger's write-offs and recoveries.
    void monthsAddUp()
    {
        qint64 writtenOff = 0, recovered = 0;
        for (int year : {2025, 2026}) {
            // The first day of the year is passed as today, yet the cells of the later months must
            // be filled as well.
            for (const QJsonValue& v : report({u"--view"_qs, u"monthly"_qs}, QDate(year, 1, 1)).value(u"rows"_qs).toArray()) {
                writtenOff += Money::cents(v[views::monthly::WrittenOff].toString());
                recovered += Money::cents(v[views::monthly::Recovered].toString());
            }
        }
        // The undone write-off is in neither figure: its month cell leaves it out, and the loan's
        // 坏账本金 was set back.
        QCOMPARE(Money::amount(writtenOff), m_db->scalar(u"select sum(坏账本金) from jcxq"_qs));
        qint64 batches = 0;
        for (qint64 b : Batches)
            batches += b;
        QCOMPARE(recovered, batches);
    }

    // Every rate of every step, against LibreOffice Calc's XIRR over the same flows.
    void ratesAgreeWithCalc()
    {
        // 17 steps (four, twelve recoveries and the last), three rows and three bases make 153
        // rates. The count catches a step that stopped early and left its rates out.
        QCOMPARE(m_calc.size(), 17 * 3 * 3);
        QString error;
        const QStringList disagreeing = calcxirr::disagreements(m_calc, m_dir.filePath(u"calc"_qs), &error);
        // The error is checked first, because an empty list of disagreements proves nothing if the
        // calculation did not run.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(disagreeing, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestPlatformWindDown)
#include "tst_platformwinddown.moc"
