#pragma once

#include "lending/Schedule.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// 提前还款: a borrower pays back a loan, or part of its principal, before its due dates. This is
// the plan alone (what comes, which rows close, what the rows left become), worked out from the
// loan as stored; EarlyRepaymentAction stores it.
//
// Stored form: the open instalments that will never come get the state "提" (closed early: not
// due, not received; their planned amounts stay as history); one received row ("是") with the
// period "提前还款", dated the day the money came, carries the principal and interest that came,
// so that every reader of received rows counts it like any receipt.
namespace EarlyRepayment {

inline QString closedState() { return QStringLiteral("提"); }
inline QString rowPeriod() { return QStringLiteral("提前还款"); }

// After part of the principal: the rows left run over the same due dates with smaller
// instalments (Term), or, for 按月等额本息, at the same instalment over fewer months (Instalment).
enum class Keep { Term, Instalment };

struct OpenRow {
    int id = 0; // gjid
    QDate due;
    qint64 principal = 0; // cents
    qint64 interest = 0;
    QString period; // 期号, to name the row
};

// The loan as stored: its terms, its principal still out and its open instalments by due date.
struct Loan {
    LoanTerms terms;
    qint64 outstanding = 0; // 借出金额 − 已收本金 − 坏账本金, cents
    QList<OpenRow> open;
};

struct Request {
    QDate date;                        // the day the money came
    std::optional<qint64> partial;     // principal paid (部分提前还款); nothing: the whole loan
    Keep keep = Keep::Term;
    std::optional<qint64> interest;    // the interest the platform paid; nothing: the proposal
    qint64 compensation = 0;           // 违约金, counted as interest
};

// A row that stays open with new amounts. For 按月等额本息 the last one also takes what the
// rows' rounding leaves of the principal, so that the rows add up to it exactly.
struct Recomputed {
    int id = 0;
    qint64 principal = 0;
    qint64 interest = 0;
    friend bool operator==(const Recomputed&, const Recomputed&) = default;
};

struct Plan {
    QString refusal;          // why it cannot be done; empty when it can
    qint64 principal = 0;     // what comes: principal,
    qint64 proposed = 0;      //   the proposed interest (accrued, plus overdue instalments' interest),
    qint64 interest = 0;      //   the interest taken (given or proposed) plus the compensation,
    qint64 amount = 0;        //   and their sum, added to the platform's 可用余额
    QDate accruedFrom;        // the last due date on or before the date (the loan date without one)
    QList<int> closing;       // rows that become "提"
    QList<Recomputed> recomputed;
};

// The proposal and the rows, or the refusal (date out of range, nothing open, a partial amount
// that is not below what is left after the date, keep-instalment for another method).
Plan plan(const Loan& loan, const Request& request, const QDate& today);

// The words a refusal of the date uses, shared with the other row actions' messages.
QString dateRefusal();
// The refusal of a loan that has nothing left to come (received, sold or repaid meanwhile).
QString settledRefusal();

} // namespace EarlyRepayment
