#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The actions of the lists' hidden menus (XG1 to XG4), the database part of each: the
// window reads its selected row, asks, calls one of these functions and updates its list
// from what the function returns.
//
// Every function opens the user's connection itself and writes inside one transaction:
// it stores all of its changes or none, and throws DbError on failure (the window shows
// the message; nothing has changed then). Values are bound. A list row only names the
// stored row an action is about (its key): every amount, name and state the action
// writes with is read from the stored rows, locked until the action ends, so a list that
// is out of date (a platform renamed, an instalment received from a second copy of the
// program) can neither lose money nor count it twice. Amounts arrive in cents.
namespace RowActions {

// The words of an input box.
struct Question {
    QString prompt;
    QString title;
};
Question interestQuestion();        // 修改利息 (XG1)
Question platformBalanceQuestion(); // 修改余额 (XG2)
Question transferQuestion();        // 债权转让 (XG3)
// 修改本月余额 and 修改年初余额 (XG4) ask with the same words.
Question balanceQuestion();

// What an action found of the stored rows it acts on. Only Done stored anything.
enum class Outcome {
    Done,
    Gone,   // the instalment, the loan or its platform is no longer stored
    Closed, // the instalment is no longer open, or the loan has no open instalment left
    Lost,   // the loan's outstanding principal was lost with its platform (坏账本金)
    DateOutOfRange, // the date of receipt is before the loan date or after today
};

// Why an action stored nothing, in the words the lists and corvalt-ledger use.
QString instalmentRefusal(Outcome outcome); // 确定回款 and 修改利息
QString claimRefusal(Outcome outcome);      // 债权转让
QString missingPlatformRefusal(const QString& platform); // 修改余额
QString missingYearRefusal(int year);       // 修改本月余额 and 修改年初余额

// 确定回款: instalment gjid instalmentId was received on receivedOn, which lies between its
// loan's date and today (else DateOutOfRange). Only an open ("否") instalment counts: it is
// dated receivedOn and marked "是", its 本金 and 利息 are added to its loan's 已收本金
// and 已收利息, and its 待收 (本金 + 利息) to its platform's 可用余额 unless the balance would
// go below 0. The loan and the platform are those the stored instalment names.
Outcome confirmReceipt(int instalmentId, const QDate& receivedOn, const QDate& today);
// Received today.
inline Outcome confirmReceipt(int instalmentId, const QDate& today) { return confirmReceipt(instalmentId, today, today); }

// The overview row's new 利  息 and 待收金额 cells after 修改利息.
struct InterestCells {
    QString interest;
    QString amount;
};
struct InterestChange {
    Outcome outcome = Outcome::Done;
    InterestCells cells; // Done only
};
// 修改利息: open instalment instalmentId now bears interestCents. Its loan's 待收利息 moves by the
// difference from the stored 利息; the instalment's 利息 becomes the new interest and its 待收
// that plus its 本金.
InterestChange changeInterest(int instalmentId, qint64 interestCents);

// 债权转让: loan loanId's claim was sold for priceCents. A loan without an open instalment
// (settled, or sold already) is refused (Closed), one whose claim was lost with its platform
// too (Lost). What the price brings beyond the
// outstanding principal (借出金额 − 已收本金) counts as interest (a loss makes it negative):
// 已收利息 += price − outstanding principal, 待收利息 = the new 已收利息, 已收本金 = 借出金额; the
// platform's 可用余额 grows by the price; the loan's open instalments become "转"; a received
// "0/0" row dated today records the sale (待收 the price, 本金 the outstanding principal, 利息
// the difference, 还款方式 that of the open instalments).
Outcome transferClaim(int loanId, qint64 priceCents, const QDate& today);

// 修改余额: sets platform's 可用余额 to balanceCents. Returns the stored value's "0.00" cell,
// or nothing (nothing stored) when no platform has that name any more.
std::optional<QString> setPlatformBalance(const QString& platform, qint64 balanceCents);

// The kyye columns are reached by position (1 the start-of-year balance, m + 1 month m).
//
// 修改本月余额: sets the balance of month (1 to 12) of year's kyye row to balanceCents. When month
// is today's month or the month before it (in today's year), every month from month to 12 gets
// it; otherwise only month. False (nothing stored) when year has no kyye row.
bool setMonthBalance(int year, int month, qint64 balanceCents, const QDate& today);
// 修改年初余额: sets year's start-of-year balance; false (nothing stored) without a kyye row.
bool setYearStartBalance(int year, qint64 balanceCents);

} // namespace RowActions
