/*
 * Turns an early repayment request into a plan worked out from the loan's locked rows and, when
 * the caller wants it kept, writes that plan to the instalments, the platform balance and the loan
 * row. Preview and repay share one path: run opens the transaction, readAndPlan locks, reads and
 * plans, and store writes only while the outcome is still Done. A single Work value carries the
 * locked loan, the loan as read and the result from one step to the next. Commit comes last, so
 * leaving earlier stores nothing.
 */
#include "lending/EarlyRepaymentAction.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "lending/LoanStore.h"
#include "lending/PlatformBalance.h"
#include "lending/RowActions.h"

using namespace conn;
using EarlyRepayment::Plan;

namespace EarlyRepaymentAction {

namespace {

qint64 cents(const Recordset& rs, const QString& column) { return Money::cents(rs.text(column)); }

// Built afresh in each attempt of run, so a retry plans from rows read again; the loan recordset
// stays open because store writes the new totals through it.
struct Work {
    Result result;
    Recordset loan;                     // locked
    EarlyRepayment::Loan stored;
    QString method;                     // the open instalments' 还款方式 text
};

// Locks the loan and its open instalments and works out the plan.
Work readAndPlan(int loanId, const EarlyRepayment::Request& request, const QDate& today)
{
    Work w;
    w.loan.open(SharedConnection(), QStringLiteral("select * from jcxq where jlid=? for update"), {loanId}, true);
    if (w.loan.eof()) {
        w.result.outcome = Outcome::Gone;
        return w;
    }
    w.stored.terms = LoanStore::readTerms(w.loan);
    w.result.loanText = QStringLiteral("平台“%1”于 %2 借出的 %3 元")
                            .arg(w.stored.terms.platform, NumberText::dateText(w.stored.terms.loanDate),
                                 Money::amount(cents(w.loan, QStringLiteral("借出金额"))));
    const qint64 lost = cents(w.loan, QStringLiteral("坏账本金"));
    // Worked in cents: 10000.00 lent, 2500.00 received and nothing lost leave 750000.
    w.stored.outstanding =
        cents(w.loan, QStringLiteral("借出金额")) - cents(w.loan, QStringLiteral("已收本金")) - lost;
    // The plan pairs recomputed rows with the later open rows by position, so due-date order
    // matters here; gjid settles equal dates.
    const odbc::Result open = SharedConnection().execute(
        QStringLiteral("select gjid, 到期时间, 本金, 利息, 还款方式, 期号 from dsmx where jgid=? and 是否还款='否' "
                       "order by 到期时间, gjid for update"),
        {loanId});
    for (const auto& row : open.rows) {
        const QDate due = row.value(1).typeId() == QMetaType::QDate ? row.value(1).toDate()
                                                                   : NumberText::parseDate(row.value(1).toString());
        w.stored.open.append({row.value(0).toInt(), due, Money::cents(row.value(2).toString()),
                              Money::cents(row.value(3).toString()), row.value(5).toString()});
        // The last open row's text wins and goes into the received row; it stays empty only
        // without open rows, and then the plan refuses anyway.
        w.method = row.value(4).toString();
    }
    w.result.loan = w.stored;
    // Tested before planning, since the plan would answer such a loan with a date or nothing-left
    // refusal and hide the loss.
    if (lost > 0 && w.stored.open.isEmpty()) {
        w.result.outcome = Outcome::Lost;
        return w;
    }
    w.result.plan = EarlyRepayment::plan(w.stored, request, today);
    if (!w.result.plan.refusal.isEmpty())
        w.result.outcome = Outcome::Refused;
    return w;
}

void store(Work& w, int loanId, const QDate& date)
{
    const Plan& plan = w.result.plan;
    QList<QVariantList> closing;
    for (int id : plan.closing)
        closing.append({EarlyRepayment::closedState(), id});
    // A partial repayment may close no row, and repaying the whole loan recomputes none, so either
    // list can be empty.
    if (!closing.isEmpty())
        SharedConnection().executeForEach(QStringLiteral("update dsmx set 是否还款=? where gjid=?"), closing);
    QList<QVariantList> recomputed;
    // 待收 is written as the sum of the new principal and interest, which keeps the three columns in
    // step.
    for (const EarlyRepayment::Recomputed& r : plan.recomputed)
        recomputed.append({Money::amount(r.principal + r.interest), Money::amount(r.principal), Money::amount(r.interest), r.id});
    if (!recomputed.isEmpty())
        SharedConnection().executeForEach(QStringLiteral("update dsmx set 待收=?, 本金=?, 利息=? where gjid=?"), recomputed);

    // As with a sale, the instalment rows are written before the platform is taken.
    ExecuteStatement(QStringLiteral("insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, '是')"),
                     {loanId, w.stored.terms.platform, EarlyRepayment::rowPeriod(), Money::amount(plan.amount),
                      Money::amount(plan.principal), Money::amount(plan.interest), NumberText::dateText(date), w.method});
    // Must directly follow the insert on the same connection, or it would name another row; the
    // balance entry refers to the receipt by this id.
    const int rowId = SharedConnection().execute(QStringLiteral("select last_insert_id()")).rows.first().value(0).toInt();

    if (!PlatformBalance::add(w.stored.terms.platform, plan.amount, PlatformBalance::Cause::EarlyRepayment,
                              {loanId, rowId})) {
        w.result.outcome = Outcome::Gone; // rolled back
        return;
    }

    // 待收利息 is the interest of the rows that come or came: the closed ones leave it, the
    // recomputed ones change it, the received row joins it.
    qint64 interestChange = plan.interest;
    // For example, a closed row with 50.00 interest against 12.00 taken changes the total by
    // -38.00; a row recomputed from 50.00 to 30.00 lowers it by 20.00.
    for (const EarlyRepayment::OpenRow& row : w.stored.open) {
        if (plan.closing.contains(row.id))
            interestChange -= row.interest;
        for (const EarlyRepayment::Recomputed& r : plan.recomputed) {
            if (r.id == row.id)
                interestChange += r.interest - row.interest;
        }
    }
    const auto add = [&w](const QString& column, qint64 delta) {
        w.loan.setValue(column, Money::amount(cents(w.loan, column) + delta));
    };
    add(QStringLiteral("已收本金"), plan.principal);
    add(QStringLiteral("已收利息"), plan.interest);
    add(QStringLiteral("待收利息"), interestChange);
    w.loan.setValue(QStringLiteral("最近收款日"), NumberText::dateText(date));
    // The mark only moves forward: a repayment dated before the stored day leaves it as it is.
    const QString marked = w.loan.text(QStringLiteral("提前还款日"));
    if (marked.isEmpty() || NumberText::parseDate(marked) < date)
        w.loan.setValue(QStringLiteral("提前还款日"), NumberText::dateText(date));
    w.loan.update();
}

Result run(int loanId, const EarlyRepayment::Request& request, const QDate& today, bool keep)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> Result {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        Work w = readAndPlan(loanId, request, today);
        // A preview ends here too, even with a good plan; the uncommitted transaction gives up its
        // locks.
        if (w.result.outcome != Outcome::Done || !keep)
            return w.result;
        store(w, loanId, request.date);
        if (w.result.outcome == Outcome::Done)
            transaction.commit();
        return w.result;
    });
}

} // namespace

// The platform is first looked up in store, so a missing one is reported by repay and not here.
Result preview(int loanId, const EarlyRepayment::Request& request, const QDate& today)
{
    return run(loanId, request, today, false);
}

Result repay(int loanId, const EarlyRepayment::Request& request, const QDate& today)
{
    return run(loanId, request, today, true);
}

QString refusal(const Result& result)
{
    switch (result.outcome) {
    case Outcome::Done:
        return {};
    case Outcome::Refused:
        return result.plan.refusal;
    case Outcome::Lost:
        return QStringLiteral("这笔债权的平台已删除，未收本金已计为坏账，未作任何更改。");
    case Outcome::Gone:
        break;
    }
    return RowActions::claimRefusal(RowActions::Outcome::Gone);
}

} // namespace EarlyRepaymentAction
