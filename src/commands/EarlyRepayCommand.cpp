/*
 * Turns the early-repay options into an EarlyRepayment::Request, has EarlyRepaymentAction preview
 * or store it, and reports the resulting plan. When the total received is given, a first preview
 * finds the principal, and the interest follows by subtraction before the real call. An outcome
 * other than Done becomes a CommandRefused, so a plan is read only after refuseUnlessDone() has
 * passed it.
 */
#include "commands/CommandGroups.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "lending/EarlyRepaymentAction.h"

#include <QJsonArray>

using namespace CommandValues;
using EarlyRepaymentAction::Outcome;

namespace {

// Checks the options against each other before any loan is looked at. --amount is only tested for
// conflict here; earlyRepay() works it out, because that needs the loan's principal.
EarlyRepayment::Request requestFrom(const CommandInput& input)
{
    EarlyRepayment::Request request;
    const std::optional<QDate> date = CommandValues::date(input, u"date"_qs);
    if (!date)
        throw CommandRefused(QStringLiteral("--date：请给出收到还款的日期。"));
    request.date = *date;
    // Without --partial the field stays unset, which asks for the whole loan to be repaid.
    if (input.has(u"partial"_qs))
        request.partial = amountCents(input, u"partial"_qs);
    if (input.has(u"keep"_qs)) {
        const QString keep = text(input, u"keep"_qs);
        // Tests the request, not the input, so --partial has to be read before --keep.
        if (!request.partial)
            throw CommandRefused(QStringLiteral("--keep 只用于部分提前还款（--partial）。"));
        // The value term sets nothing and leaves the request's default; any other word than these
        // two is refused.
        if (keep == u"instalment")
            request.keep = EarlyRepayment::Keep::Instalment;
        else if (keep != u"term")
            throw CommandRefused(QStringLiteral("--keep：须是 term（期限不变）或 instalment（每期还款额不变）。"));
    }
    // Both would fix the interest, one directly and one by subtraction, so they could contradict
    // each other.
    if (input.has(u"interest"_qs) && input.has(u"amount"_qs))
        throw CommandRefused(QStringLiteral("--interest 和 --amount 只能给一个。"));
    if (input.has(u"interest"_qs))
        request.interest = amountCents(input, u"interest"_qs);
    if (input.has(u"compensation"_qs))
        request.compensation = amountCents(input, u"compensation"_qs);
    return request;
}

void refuseUnlessDone(const EarlyRepaymentAction::Result& result)
{
    if (result.outcome != Outcome::Done)
        throw CommandRefused(QStringLiteral("提前还款：") + EarlyRepaymentAction::refusal(result));
}

QString planText(int loan, const EarlyRepaymentAction::Result& r)
{
    const EarlyRepayment::Plan& p = r.plan;
    QString text = QStringLiteral("提前还款：借出 %1（%2）收回本金 %3 元、利息 %4 元，共 %5 元")
                       .arg(loan)
                       .arg(r.loanText, Money::amount(p.principal), Money::amount(p.interest), Money::amount(p.amount));
    // The number of closing rows is always told, the number of recomputed rows only when there are
    // some.
    text += QStringLiteral("；%1 期回款不再待收").arg(p.closing.size());
    if (!p.recomputed.isEmpty())
        text += QStringLiteral("，%1 期按剩余本金重算").arg(p.recomputed.size());
    return text;
}

CommandResult earlyRepay(const CommandInput& input)
{
    const int loan = key(input, u"loan"_qs);
    EarlyRepayment::Request request = requestFrom(input);
    const QDate today = Clock::today();
    // This preview runs even when the command is to store, since the principal must be known
    // first. The request carries no interest yet at this point.
    if (input.has(u"amount"_qs)) {
        // What came in all: the interest is what the principal and the compensation leave of it.
        const EarlyRepaymentAction::Result principal = EarlyRepaymentAction::preview(loan, request, today);
        refuseUnlessDone(principal);
        // In cents: 105000 received, less 100000 principal and 1000 compensation, leaves 4000 as
        // interest.
        const qint64 interest = amountCents(input, u"amount"_qs) - principal.plan.principal - request.compensation;
        // Exactly 0 is accepted: the money then covers principal and compensation and no interest.
        if (interest < 0)
            throw CommandRefused(QStringLiteral("--amount：收到的金额少于提前还款的本金 %1 元（加违约金），未作任何更改。")
                                     .arg(Money::amount(principal.plan.principal)));
        // From here on the request looks as if --interest had given this sum, so the preview or
        // the repayment below uses it.
        request.interest = interest;
    }
    CommandResult result;
    if (input.isSet(u"preview"_qs)) {
        const EarlyRepaymentAction::Result preview = EarlyRepaymentAction::preview(loan, request, today);
        refuseUnlessDone(preview);
        // Tells the runner to skip its search for new rows and to print the shown texts instead of
        // the line.
        result.writes = false;
        result.shown = planText(loan, preview) + QStringLiteral("（预览，未保存）");
        QJsonArray closing, recomputed;
        for (int id : preview.plan.closing)
            closing.append(id);
        for (const EarlyRepayment::Recomputed& row : preview.plan.recomputed)
            recomputed.append(QJsonObject{{u"gjid"_qs, row.id},
                                          {u"principal"_qs, Money::amount(row.principal)},
                                          {u"interest"_qs, Money::amount(row.interest)}});
        // Gives the proposed interest beside the interest used, so a script can see where an
        // option replaced the proposal.
        result.shownJson = QJsonObject{{u"loan"_qs, loan},
                                       {u"principal"_qs, Money::amount(preview.plan.principal)},
                                       {u"proposed_interest"_qs, Money::amount(preview.plan.proposed)},
                                       {u"interest"_qs, Money::amount(preview.plan.interest)},
                                       {u"amount"_qs, Money::amount(preview.plan.amount)},
                                       {u"accrued_from"_qs, preview.plan.accruedFrom.toString(Qt::ISODate)},
                                       {u"closing"_qs, closing},
                                       {u"recomputed"_qs, recomputed}};
        return result;
    }
    // Plans again from the same request, and the answer below is built from this result, not from
    // an earlier preview.
    const EarlyRepaymentAction::Result done = EarlyRepaymentAction::repay(loan, request, today);
    refuseUnlessDone(done);
    result.line = planText(loan, done);
    result.change(u"jcxq"_qs, loan);
    // Closed and recomputed instalments are both rows of dsmx, so their keys go into one list,
    // closed ones first.
    for (int id : done.plan.closing)
        result.change(u"dsmx"_qs, id);
    for (const EarlyRepayment::Recomputed& row : done.plan.recomputed)
        result.change(u"dsmx"_qs, row.id);
    return result;
}

} // namespace

// The option names here must match the ones read above, since the functions look values up by
// these strings.
QList<CommandSpec> earlyRepayCommands()
{
    return {
        {u"early-repay"_qs, {u"loan"_qs},
         {u"date"_qs, u"amount"_qs, u"interest"_qs, u"compensation"_qs, u"partial"_qs, u"keep"_qs}, {u"preview"_qs},
         u"LOAN --date D [--interest I | --amount A] [--compensation C] [--partial P [--keep term|instalment]]\n"
         "      [--preview]  提前还款 of loan LOAN (its JLID) on D: the whole loan, or principal P of it. The\n"
         "      interest is proposed (accrued by the day since the last due date) unless --interest gives\n"
         "      it or --amount gives all that came; --compensation (违约金) counts as interest. After part\n"
         "      of the principal the rows left keep their dates (term) or, for 按月等额本息, their\n"
         "      instalment over fewer months (instalment). --preview prints the plan and stores nothing"_qs,
         earlyRepay},
    };
}
