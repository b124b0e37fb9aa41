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
// the message; nothing has changed then). Values are bound, columns reached by name.
// A row that a lookup does not find leaves that table unchanged.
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

// The value of an input box's answer: nothing for no answer (Cancel, or an empty text);
// otherwise the number that the text begins with (0 when it begins with none), and 0 for
// a number below 0.
std::optional<double> answerValue(const std::optional<QString>& answer);

// 确定回款: instalment gjid instalmentId was received today. Only an instalment that is
// still open ("否") counts: it is dated today and marked "是", its 本金 and 利息 are added to
// loan loanId's 已收本金 and 已收利息, and its 待收 (本金 + 利息) to platform's 可用余额 unless the
// balance would go below 0. Returns false, writing nothing, when the instalment is gone or
// already received or transferred (a stale list row). Either way the row leaves the list.
bool confirmReceipt(int instalmentId, int loanId, const QString& platform, const QDate& today);

// The overview row's new 利  息 and 待收金额 cells after 修改利息.
struct InterestCells {
    QString interest;
    QString amount;
};
// 修改利息: instalment instalmentId of loan loanId now bears interest (an answerValue). The
// loan's 待收利息 moves by interest − the shown interest cell; the instalment's 利息 becomes
// interest and its 待收 interest + its 本金. shownInterest and shownPrincipal are the row's
// 利  息 and 本  金 cells.
InterestCells changeInterest(int instalmentId, int loanId, const QString& shownInterest,
                             const QString& shownPrincipal, double interest);

// What 债权转让 reads of the loans-by-platform row.
struct ClaimRow {
    int loanId = 0;               // the row text, jcxq.JLID
    QString platform;             // 平台名称
    QString outstandingPrincipal; // 待收本金, e.g. "600.00元"
    QString method;               // 还款方式
};
// 债权转让: the loan's claim was sold for price (an answerValue). What the price brings
// beyond the outstanding principal counts as interest (a loss makes it negative): 已收利息 +=
// price − (借出金额 − 已收本金), 待收利息 = the new 已收利息, 已收本金 = 借出金额; the platform's
// 可用余额 grows by price; the loan's open instalments become "转"; a received "0/0" row dated
// today records the sale (待收 price, 本金 the row's 待收本金, 利息 the difference).
// The row then leaves the list.
void transferClaim(const ClaimRow& row, double price, const QDate& today);

// 修改余额: sets platform's 可用余额 to balance (an answerValue). Returns the row's new 可用余额
// cell ("0.00" form), which the list shows whether or not the platform was found.
QString setPlatformBalance(const QString& platform, double balance);

// 修改本月余额: sets the balance of month (1 to 12) of year's kyye row to balance, stored as
// a number. When month is today's month or the month before it (in today's year), every
// month from month to 12 gets it; otherwise only month. False (nothing stored) when year
// has no kyye row.
bool setMonthBalance(int year, int month, double balance, const QDate& today);
// 修改年初余额: sets year's start-of-year balance; false (nothing stored) without a kyye row.
bool setYearStartBalance(int year, double balance);

} // namespace RowActions
