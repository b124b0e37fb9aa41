/*
 * Takes a loan from a list row through early repayment, from the form to storage. A preview of
 * repaying the whole loan today comes first: it supplies the form's texts and date limits, and any
 * outcome but Done ends the action before a form opens. While the form is open it calls back for a
 * preview of an answer, and the accepted answer passes through the same reading before it is
 * stored. Database errors are caught at each step and shown, and only a completed store reaches
 * the final refill.
 */
#include "views/ui/EarlyRepaymentRowAction.h"

#include "base/AmountAnswer.h"
#include "base/Clock.h"
#include "base/Money.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "lending/EarlyRepaymentAction.h"
#include "lending/EarlyRepaymentText.h"
#include "views/ui/ListViewWindow.h"
#include "views/ui/RowActionWiring.h"

namespace {

using EarlyRepaymentAction::Outcome;

QString title() { return QStringLiteral("提前还款"); }

// The form's answer as a request, its amounts read as the amount boxes read them; or why not.
struct Reading {
    // Empty exactly when refusal holds the reason, so callers test this one before using either.
    std::optional<EarlyRepayment::Request> request;
    QString refusal;
};

Reading read(const EarlyRepaymentAnswer& answer)
{
    EarlyRepayment::Request request;
    request.date = answer.date;
    // An amount left blank is none: no partial principal (which the plan refuses), the
    // proposed interest, no 违约金.
    const auto amount = [](const QString& field, const QString& text, auto&& take) -> QString {
        const AmountAnswer::Reading r = AmountAnswer::read(text);
        // Only a refused text returns a message. Any kind other than Refused and Amount leaves the
        // request's field untouched and counts as no error.
        if (r.kind == AmountAnswer::Reading::Kind::Refused)
            return field + QStringLiteral("：") + AmountAnswer::refusalMessage();
        if (r.kind == AmountAnswer::Reading::Kind::Amount)
            take(r.cents);
        return {};
    };
    // Holds the first refusal: each later amount is read only while this is empty, so the user
    // gets one message at a time, in the order principal, interest, compensation.
    QString why;
    if (answer.partial) {
        // Set before the text is read, so a blank principal stays a partial request of 0 and does
        // not turn into the whole-loan request that sets only a date.
        request.partial = 0;
        request.keep = answer.keepInstalment ? EarlyRepayment::Keep::Instalment : EarlyRepayment::Keep::Term;
        why = amount(QStringLiteral("提前还款本金"), answer.principal, [&](qint64 c) { request.partial = c; });
    }
    if (why.isEmpty() && answer.interest)
        why = amount(QStringLiteral("利息"), *answer.interest, [&](qint64 c) { request.interest = c; });
    if (why.isEmpty())
        why = amount(QStringLiteral("违约金"), answer.compensation, [&](qint64 c) { request.compensation = c; });
    if (!why.isEmpty())
        return {std::nullopt, why};
    return {request, {}};
}

EarlyRepaymentPreview previewOf(int loanId, const EarlyRepaymentAnswer& answer, const QDate& today)
{
    const Reading reading = read(answer);
    if (!reading.request)
        return {QStringLiteral("不能提前还款：") + reading.refusal, {}, false};
    try {
        const EarlyRepaymentAction::Result result = EarlyRepaymentAction::preview(loanId, *reading.request, today);
        const bool done = result.outcome == Outcome::Done;
        return {EarlyRepaymentText::preview(result, *reading.request),
                done ? Money::amount(result.plan.proposed) : QString(), done};
    } catch (const DbError& e) {
        // The form calls this while it is open, so a database error becomes preview text here and
        // does not leave through the prompt.
        return {QStringLiteral("不能预览：") + e.message(), {}, false};
    }
}

// Says why result was not stored and returns false; true when it was (or can be).
bool possible(ListViewWindow* view, const EarlyRepaymentAction::Result& result)
{
    switch (result.outcome) {
    case Outcome::Done:
        return true;
    case Outcome::Refused:
        // The date or the amounts: the row is as it was, nothing to read again.
        if (result.plan.refusal != EarlyRepayment::settledRefusal()) {
            prompts().message(view, result.plan.refusal, title(), Prompts::Icon::Warning);
            return false;
        }
        // A loan already settled means the list is out of date, so it joins Gone and Lost in the
        // stale-row refusal below.
        break;
    case Outcome::Gone:
    case Outcome::Lost:
        break;
    }
    refuseStaleRow(view, title(), EarlyRepaymentAction::refusal(result));
    return false;
}

} // namespace

void repayEarly(ListViewWindow* view, int loanId)
{
    // Read once and passed to every preview, to the form's latest date and to the store, so they
    // agree even if midnight passes while the form is open.
    const QDate today = Clock::today();
    EarlyRepayment::Request whole;
    whole.date = today;
    EarlyRepaymentAction::Result opened;
    try {
        opened = EarlyRepaymentAction::preview(loanId, whole, today);
    } catch (const DbError& e) {
        showRowActionError(view, title(), e);
        return;
    }
    if (!possible(view, opened))
        return;

    EarlyRepaymentQuestion question;
    question.title = title();
    question.loanText = opened.loanText;
    question.outstanding = Money::amount(opened.loan.outstanding);
    question.initial = today;
    question.earliest = opened.loan.terms.loanDate;
    question.latest = today;
    question.instalmentChoice = opened.loan.terms.method == RepayMethod::EqualInstalments;
    question.preview = [loanId, today](const EarlyRepaymentAnswer& answer) { return previewOf(loanId, answer, today); };
    const std::optional<EarlyRepaymentAnswer> answer = prompts().askEarlyRepayment(view, question);
    if (!answer)
        return;
    // The form can hand back an answer whose amounts do not read, so it is read again here; a
    // refusal stores nothing and leaves the list as it is.
    const Reading reading = read(*answer);
    if (!reading.request) {
        prompts().message(view, reading.refusal, title(), Prompts::Icon::Warning);
        return;
    }
    EarlyRepaymentAction::Result done;
    try {
        done = EarlyRepaymentAction::repay(loanId, *reading.request, today);
    } catch (const DbError& e) {
        showRowActionError(view, title(), e);
        return;
    }
    // The loan may have changed since the last preview, so the store's own outcome decides whether
    // the list is refilled.
    if (!possible(view, done))
        return;
    view->refill();
}
