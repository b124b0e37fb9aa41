#include "lending/EarlyRepayment.h"

#include "base/Money.h"

#include <algorithm>

namespace EarlyRepayment {

namespace {

qint64 cents(const QString& amountText)
{
    return Money::cents(amountText);
}

// The schedule's due dates: a received row's stored date is the day it came, not its due date.
QDate lastDueOnOrBefore(const Loan& loan, const QDate& date)
{
    QDate last = loan.terms.loanDate;
    for (const ScheduleRow& row : ComputeSchedule(loan.terms).rows) {
        const QDate due = QDate::fromString(row.due, Qt::ISODate);
        if (due <= date && due > last)
            last = due;
    }
    return last;
}

qint64 accrued(const Loan& loan, qint64 principal, const QDate& from, const QDate& to)
{
    const int days = int(from.daysTo(to));
    if (days <= 0 || principal <= 0)
        return 0;
    return cents(DailyInterest(double(principal) / 100, loan.terms.rate, loan.terms.fee, days));
}

// The loan's terms with another amount (and term), as the schedule engine takes them.
LoanTerms withAmount(LoanTerms terms, qint64 principal)
{
    terms.amount = double(principal) / 100;
    return terms;
}

// The rows after the date, recomputed for what is left of the principal.
QString recompute(const Loan& loan, const QList<OpenRow>& later, qint64 left, Keep keep, Plan& plan)
{
    const RepayMethod method = loan.terms.method.value_or(RepayMethod::MonthlyInterestByMonth);
    QList<ScheduleRow> rows;
    if (method == RepayMethod::EqualInstalments) {
        // An annuity of what is left over the months left; the dates stay those stored.
        LoanTerms terms = withAmount(loan.terms, left);
        terms.term = int(later.size());
        rows = ComputeSchedule(terms).rows;
        if (keep == Keep::Instalment) {
            const qint64 instalment = later.first().principal + later.first().interest;
            for (int months = 1; months <= later.size(); ++months) {
                terms.term = months;
                const QList<ScheduleRow> shorter = ComputeSchedule(terms).rows;
                if (!shorter.isEmpty() && cents(shorter.first().amount) <= instalment) {
                    rows = shorter;
                    break;
                }
            }
        }
    } else {
        if (keep == Keep::Instalment)
            return QStringLiteral("只有按月等额本息的借款可以保持每期还款额不变、缩短期限。");
        // The same periods as before for the smaller principal: the last rows of its schedule.
        const QList<ScheduleRow> all = ComputeSchedule(withAmount(loan.terms, left)).rows;
        rows = all.mid(std::max<qsizetype>(0, all.size() - later.size()));
    }
    qint64 scheduled = 0;
    for (qsizetype k = 0; k < later.size(); ++k) {
        if (k < rows.size()) {
            plan.recomputed.append({later[k].id, cents(rows[k].principal), cents(rows[k].interest)});
            scheduled += plan.recomputed.last().principal;
        } else {
            plan.closing.append(later[k].id);
        }
    }
    // The annuity's principals need not add up to what is left (each row's rounding stands);
    // the last row takes the difference, so that the loan, once repaid, has brought back
    // exactly what was lent.
    if (!plan.recomputed.isEmpty())
        plan.recomputed.last().principal += left - scheduled;
    return {};
}

Plan refused(const QString& why)
{
    Plan plan;
    plan.refusal = why;
    return plan;
}

} // namespace

QString dateRefusal()
{
    return QStringLiteral("还款日期不能早于借出日期，也不能晚于今天，未作任何更改。");
}

QString settledRefusal()
{
    return QStringLiteral("这笔借出已没有待收的回款（已收完或已转让过），未作任何更改。");
}

Plan plan(const Loan& loan, const Request& request, const QDate& today)
{
    const QDate date = request.date;
    if (!date.isValid() || date > today || date < loan.terms.loanDate)
        return refused(dateRefusal());
    if (loan.open.isEmpty() || loan.outstanding <= 0)
        return refused(settledRefusal());

    Plan plan;
    plan.accruedFrom = lastDueOnOrBefore(loan, date);
    if (!request.partial) {
        plan.principal = loan.outstanding;
        // What was due by the date and not paid is owed too.
        for (const OpenRow& row : loan.open) {
            plan.closing.append(row.id);
            if (row.due <= date)
                plan.proposed += row.interest;
        }
        plan.proposed += accrued(loan, loan.outstanding, plan.accruedFrom, date);
    } else {
        QList<OpenRow> later;
        qint64 dueByDate = 0;
        for (const OpenRow& row : loan.open) {
            if (row.due > date)
                later.append(row);
            else
                dueByDate += row.principal;
        }
        if (later.isEmpty())
            return refused(QStringLiteral("这笔借出在该日期之后已没有待收的回款，请选择全部提前还款。"));
        const qint64 afterDate = loan.outstanding - dueByDate;
        if (*request.partial <= 0 || *request.partial >= afterDate)
            return refused(QStringLiteral("部分提前还款的本金须大于 0 且小于该日期之后的待收本金 %1 元；还清请选择全部提前还款。")
                               .arg(Money::amount(afterDate)));
        plan.principal = *request.partial;
        plan.proposed = accrued(loan, plan.principal, plan.accruedFrom, date);
        if (const QString why = recompute(loan, later, afterDate - plan.principal, request.keep, plan); !why.isEmpty())
            return refused(why);
    }
    plan.interest = request.interest.value_or(plan.proposed) + request.compensation;
    plan.amount = plan.principal + plan.interest;
    return plan;
}

} // namespace EarlyRepayment
