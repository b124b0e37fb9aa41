/*
 * Builds the text shown before an early repayment is stored, from a plan that is already worked
 * out: the money that comes, the rows that close, the rows that change and the receipt to be
 * added. The plan names rows by id alone, so their periods, due dates and old amounts are looked
 * up in the loan returned with the same result. A result that is not Done yields its refusal
 * instead.
 */
#include "lending/EarlyRepaymentText.h"

#include "base/Money.h"
#include "base/NumberText.h"

#include <QStringList>

namespace EarlyRepaymentText {

namespace {

// Points into loan.open, so it is valid only while that list lives unchanged; null for an unknown
// id, whose line preview then leaves out.
const EarlyRepayment::OpenRow* openRow(const EarlyRepayment::Loan& loan, int id)
{
    for (const EarlyRepayment::OpenRow& row : loan.open) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

QString rowName(const EarlyRepayment::OpenRow& row)
{
    return QStringLiteral("  %1  %2").arg(row.period, NumberText::dateText(row.due));
}

} // namespace

QString preview(const EarlyRepaymentAction::Result& result, const EarlyRepayment::Request& request)
{
    if (result.outcome != EarlyRepaymentAction::Outcome::Done)
        return QStringLiteral("不能提前还款：") + EarlyRepaymentAction::refusal(result);
    const EarlyRepayment::Plan& plan = result.plan;
    QStringList lines;
    QString interest = QStringLiteral("利息 %1 元").arg(Money::amount(plan.interest));
    // The interest already includes the compensation: 12.00 proposed and 5.00 compensation show as
    // 17.00, of which 5.00 is named here.
    if (request.compensation != 0)
        interest += QStringLiteral("（含违约金 %1 元）").arg(Money::amount(request.compensation));
    lines << QStringLiteral("收回本金 %1 元、%2，共 %3 元，计入平台可用余额。")
                 .arg(Money::amount(plan.principal), interest, Money::amount(plan.amount));
    // Shown beside the interest taken because the request may override the proposal. A partial
    // repayment accrues on the repaid principal alone, without overdue interest, so the closing
    // words are dropped.
    lines << QStringLiteral("建议利息 %1 元：本金自 %2 起按日计息%3。")
                 .arg(Money::amount(plan.proposed), NumberText::dateText(plan.accruedFrom),
                      request.partial ? QString() : QStringLiteral("，加上已到期未收的利息"));

    lines << QString();
    if (!plan.closing.isEmpty())
        lines << QStringLiteral("不再待收的回款（%1 期）：").arg(plan.closing.size());
    for (int id : plan.closing) {
        if (const EarlyRepayment::OpenRow* row = openRow(result.loan, id))
            lines << rowName(*row)
                      + QStringLiteral("  本金 %1  利息 %2").arg(Money::amount(row->principal), Money::amount(row->interest));
    }
    if (!plan.recomputed.isEmpty()) {
        lines << QStringLiteral("按剩余本金重算的回款（%1 期）：").arg(plan.recomputed.size());
        for (const EarlyRepayment::Recomputed& r : plan.recomputed) {
            if (const EarlyRepayment::OpenRow* row = openRow(result.loan, r.id))
                lines << rowName(*row)
                          + QStringLiteral("  本金 %1 → %2  利息 %3 → %4")
                                .arg(Money::amount(row->principal), Money::amount(r.principal),
                                     Money::amount(row->interest), Money::amount(r.interest));
        }
    }
    // Mirrors the received row that repay inserts; a change to that row's period, date or amounts
    // has to be made here as well.
    lines << QStringLiteral("将记入的已收回款：")
          << QStringLiteral("  %1  %2  待收 %3  本金 %4  利息 %5")
                 .arg(EarlyRepayment::rowPeriod(), NumberText::dateText(request.date), Money::amount(plan.amount),
                      Money::amount(plan.principal), Money::amount(plan.interest));
    return lines.join(u'\n');
}

} // namespace EarlyRepaymentText
