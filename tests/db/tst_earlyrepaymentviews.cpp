/*
 * Checks the report views against amounts summed straight from the stored rows, on a ledger that
 * holds early repayments. One database is built before the first test: two platforms and six
 * loans, five of them repaid early through the lending actions. After that the tests just read:
 * report() produces a view, sumCents() works out the same amount in SQL, and the two are compared.
 * The clock is pinned to Today until the last test has run.
 */
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "lending/EarlyRepaymentAction.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"
#include "report/ReportCli.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace {

const QDate Today(2026, 6, 15);

// The cents of a list cell, "12.30%" and "1,000" alike.
qint64 cellCents(const QString& cell)
{
    // Thousands commas go before parsing: "1,000" becomes "1000" and then 100000 cents.
    return Money::cents(QString(cell).remove(u','));
}

} // namespace

// Each view's figures on a ledger with early repayments (whole and part, every method) against
// the same figures added up here from the stored rows: the closed rows count nowhere, the
// received "提前还款" rows count as receipts.
class TestEarlyRepaymentViews : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

    QString scalar(const QString& sql, const QVariantList& params = {}) { return m_db->scalar(sql, params); }
    qint64 sumCents(const QString& sql, const QVariantList& params = {})
    {
        // sum() over no rows is NULL in SQL; coalesce makes it 0, so a month or platform without
        // matching rows compares as zero cents.
        return Money::cents(scalar(u"select coalesce(("_qs + sql + u"), 0)"_qs, params));
    }

    // Stores a loan with its computed schedule, then confirms its first `received` open
    // instalments, each on its own due date. received must not exceed the number of open rows,
    // because rows[k] is not checked.
    int addLoan(const QString& platform, int method, double amount, const QDate& lent, int term, int received)
    {
        LoanTerms t;
        t.platform = platform;
        t.amount = amount;
        t.loanDate = lent;
        t.term = term;
        t.method = RepayMethod(method);
        t.rate = 9.6;
        t.fixedDay = lent.day();
        t.reward = method == 1 ? 25 : 0;
        const int id = LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
        // Ordered by due date, so that the receipts go to the earliest instalments. A row reads
        // "gjid|date" and is split at the bar.
        const QStringList rows = m_db->rows(u"select gjid, 到期时间 from dsmx where jgid=? and 是否还款='否' order by 到期时间"_qs, {id});
        for (int k = 0; k < received; ++k)
            RowActions::confirmReceipt(rows[k].section(u'|', 0, 0).toInt(),
                                       QDate::fromString(rows[k].section(u'|', 1), Qt::ISODate), Today);
        return id;
    }
    // Repays a loan early with a compensation of 5.00. A partial of 0 leaves r.partial unset,
    // which asks for the whole loan; otherwise it is the part in cents. A failed QCOMPARE returns
    // from this helper alone, so the caller goes on to the next loan.
    void repay(int loan, const QDate& date, qint64 partial, EarlyRepayment::Keep keep = EarlyRepayment::Keep::Term)
    {
        EarlyRepayment::Request r;
        r.date = date;
        if (partial > 0)
            r.partial = partial;
        r.keep = keep;
        r.compensation = 5'00;
        QCOMPARE(EarlyRepaymentAction::repay(loan, r, Today).outcome, EarlyRepaymentAction::Outcome::Done);
    }

    ReportOutput report(const QString& view, bool all = false, bool scheduled = false)
    {
        ReportRequest request;
        request.user = m_db->name();
        request.view = view;
        request.today = Today;
        request.all = all;
        request.scheduled = scheduled;
        return produceReport(request);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(Today);
        m_db = std::make_unique<TestDatabase>();
        for (const QString& p : {u"甲平台"_qs, u"乙平台"_qs}) {
            PlatformStore::AddPlatform({p, 0, 9.6, 0, u"a.cn"_qs});
            RowActions::setPlatformBalance(p, 100000'00);
        }
        // Together the loans use methods 0 to 3 and mix part repayments with whole ones (a partial
        // of 0). The third keeps the instalment, the others the default Keep::Term.
        repay(addLoan(u"甲平台"_qs, 0, 10000, QDate(2026, 1, 20), 12, 2), QDate(2026, 4, 2), 4000'00);
        repay(addLoan(u"甲平台"_qs, 2, 6000, QDate(2025, 12, 31), 12, 4), QDate(2026, 5, 10), 0);
        repay(addLoan(u"乙平台"_qs, 2, 9000, QDate(2026, 2, 28), 12, 2), QDate(2026, 5, 5), 3000'00,
              EarlyRepayment::Keep::Instalment);
        repay(addLoan(u"乙平台"_qs, 1, 5000, QDate(2026, 3, 31), 6, 1), QDate(2026, 6, 15), 0);
        repay(addLoan(u"乙平台"_qs, 3, 8000, QDate(2026, 4, 1), 6, 0), QDate(2026, 6, 1), 2500'00);
        addLoan(u"甲平台"_qs, 1, 3000, QDate(2026, 5, 31), 3, 0); // runs to plan
    }
    void cleanupTestCase()
    {
        m_db.reset();
        Clock::setToday({});
    }

    void overviewCountsOnlyWhatStillComes()
    {
        const ReportOutput all = report(u"overview"_qs, true);
        QCOMPARE(QString::number(all.table.rowCount()), scalar(u"select count(*) from dsmx where 是否还款='否'"_qs));
        const int amount = all.table.columnOf(u"待收金额"_qs);
        qint64 listed = 0;
        for (int r = 0; r < all.table.rowCount(); ++r)
            listed += cellCents(all.table.cell(r, amount));
        QCOMPARE(listed, sumCents(u"select sum(待收) from dsmx where 是否还款='否'"_qs));
        // The five months ahead: what comes or came in each, closed and sold rows left out.
        for (int j = 0; j < 5; ++j) {
            // j = 0 is June 2026 and j = 4 is October. The 15th exists in every month, so
            // addMonths() has no day to clamp.
            const QDate month = Today.addMonths(j);
            const qint64 due = sumCents(u"select sum(待收) from dsmx where 是否还款 not in ('转', '提') "
                                        "and year(到期时间)=? and month(到期时间)=?"_qs,
                                        {month.year(), month.month()});
            // Integer division drops the cents before the conversion: 123456 cents must show as
            // 1234.0 in the chart.
            QCOMPARE(all.chart->series[j].value, double(due / 100));
        }
    }

    void statisticsPerPlatform()
    {
        const ReportOutput stats = report(u"stats"_qs);
        const views::ViewTable& t = stats.table;
        for (int r = 0; r < t.rowCount(); ++r) {
            const QString platform = t.cell(r, t.columnOf(u"平台名称"_qs));
            if (platform == u"合  计")
                continue;
            // The fragment ends at the equals sign so that each query can add its own status, '否'
            // for open rows or '是' for received ones. Rows with period '0/0' stay out of both.
            const QString rows = u" from dsmx where 平台名称=? and 期号<>'0/0' and 是否还款="_qs;
            QCOMPARE(cellCents(t.cell(r, t.columnOf(u"待收本金"_qs))), sumCents(u"select sum(本金)"_qs + rows + u"'否'"_qs, {platform}));
            QCOMPARE(cellCents(t.cell(r, t.columnOf(u"待收利息"_qs))), sumCents(u"select sum(利息)"_qs + rows + u"'否'"_qs, {platform}));
            QCOMPARE(cellCents(t.cell(r, t.columnOf(u"已收利息"_qs))), sumCents(u"select sum(利息)"_qs + rows + u"'是'"_qs, {platform}));
        }
    }

    void monthlyLendingIncome()
    {
        const ReportOutput monthly = report(u"monthly"_qs);
        const views::ViewTable& t = monthly.table;
        // Row m - 1 holds month m. Adding 50 cents before the division rounds a sum of zero or
        // more: 12349 gives 123, 12350 gives 124. Unlike the per-platform figures, '奖' rows count
        // here.
        for (int m = 1; m <= 12; ++m) {
            const qint64 income = sumCents(u"select sum(利息) from dsmx where 是否还款 in ('是', '奖') "
                                           "and year(到期时间)=2026 and month(到期时间)=?"_qs,
                                           {m});
            // Shown in whole yuan, halves rounded away from zero.
            QCOMPARE(cellCents(t.cell(m - 1, t.columnOf(u"网贷收入"_qs))) / 100, (income + 50) / 100);
        }
    }

    void returnsFlowsAreTheStoredRows()
    {
        // Adds up 金额 over the rows of one 类别. A kind that does not occur gives 0.
        const auto total = [](const ReportOutput& flows, const QString& kind) {
            const views::ViewTable& t = flows.table;
            qint64 sum = 0;
            for (int r = 0; r < t.rowCount(); ++r) {
                if (t.cell(r, t.columnOf(u"类别"_qs)) == kind)
                    sum += cellCents(t.cell(r, t.columnOf(u"金额"_qs)));
            }
            return sum;
        };
        // Without scheduled, the open rows enter as 待收本金, their principal alone; with it they
        // enter as 待收, at their full amount.
        const ReportOutput toDate = report(u"flows"_qs);
        QCOMPARE(total(toDate, u"回款"_qs), sumCents(u"select sum(待收) from dsmx where 是否还款='是' and 期号<>'0/0'"_qs));
        QCOMPARE(total(toDate, u"待收本金"_qs), sumCents(u"select sum(本金) from dsmx where 是否还款='否'"_qs));
        const ReportOutput scheduled = report(u"flows"_qs, false, true);
        QCOMPARE(total(scheduled, u"待收"_qs), sumCents(u"select sum(待收) from dsmx where 是否还款='否'"_qs));
    }
};

QTEST_GUILESS_MAIN(TestEarlyRepaymentViews)
#include "tst_earlyrepaymentviews.moc"
