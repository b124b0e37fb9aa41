#pragma once

#include "lending/EarlyRepayment.h"

// 提前还款 on a stored loan: the plan worked out from the rows as they are, and stored in one
// transaction with the same locks as the other row actions (the loan, its instalments, then the
// platform). Throws DbError when the server refuses; nothing is stored then.
namespace EarlyRepaymentAction {

enum class Outcome {
    Done,
    Gone,    // the loan or its platform is no longer stored
    Lost,    // the loan's outstanding principal was lost with its platform (坏账本金)
    Refused, // the plan's refusal says why (date, nothing open, the partial amount)
};

struct Result {
    Outcome outcome = Outcome::Done;
    EarlyRepayment::Plan plan;
    QString loanText; // the loan as the questions name it: platform, date and amount lent
    EarlyRepayment::Loan loan; // as read (its open instalments in due-date order)
};

// What repay() would store, from the rows as they are now; stores nothing.
Result preview(int loanId, const EarlyRepayment::Request& request, const QDate& today);

// Stores the plan: the closing rows become "提", the rows left take their new amounts, the
// received row "提前还款" is added, the loan's 已收本金, 已收利息, 待收利息 and 最近收款日 follow,
// 提前还款日 marks it (the latest such day), and the platform's 可用余额 rises by the amount.
Result repay(int loanId, const EarlyRepayment::Request& request, const QDate& today);

// Why nothing was stored, in the words of the lists.
QString refusal(const Result& result);

} // namespace EarlyRepaymentAction
