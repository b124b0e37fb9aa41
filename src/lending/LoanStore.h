#pragma once

#include "lending/Schedule.h"

#include <QList>

namespace conn {
class Recordset;
}

// Stored loans: one jcxq row per loan, one dsmx row per instalment ("否"), and a reward row
// ("奖") before them when the loan carries a reward. Every function here runs on the user's
// database as one transaction: it either writes everything or nothing, and throws DbError.
namespace LoanStore {

enum class SaveMode { Add, Modify };

enum class SaveOutcome {
    Saved,
    LoanMissing, // modify mode: the loan no longer exists; no instalment rows were written
    Unchanged,   // modify mode: the loan already has these terms; nothing was written
    TermsLocked, // modify mode: money came in on the loan, whose terms therefore stay; nothing was written
};

// What the loan window refuses before saving, in its words: no platform, no amount or one
// below 0, no term. Nothing when the terms may be saved.
enum class EntryField { Platform, Amount, Term };
struct EntryProblem {
    EntryField field;
    QString message;
};
std::optional<EntryProblem> entryProblem(const LoanTerms& terms);

// The window's words for a save that stored nothing (every outcome but Saved).
QString outcomeMessage(SaveOutcome outcome);

// The question asked before a deleted loan's refund goes back to its platform.
QString refundQuestion(const QString& platform, double amount);

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Saved;
    int loanId = 0; // JLID of the saved loan
};

// Writes the loan and exactly the given rows (the rows the user saw, not recomputed).
// Add mode also takes the amount from the platform's available balance and adds the reward
// (an amount below 0 leaves the balance alone; the balance never goes below the reward).
// Modify mode writes nothing when the stored loan has the same terms (Unchanged), nor when
// any of its instalments was received or transferred (TermsLocked): what came in was counted
// against that schedule, in the loan's totals and in the platform balance, and the reward was
// credited to that balance. Otherwise it overwrites the loan and replaces all its instalment
// rows; the platform balance is not touched. The loan is locked before it is judged, so a
// receipt from another copy of the program is either seen or waits for the save.
SaveResult SaveLoan(const LoanTerms& terms, const QList<ScheduleRow>& rows, SaveMode mode, int editLoanId);

// What saving the loan took from its platform's available balance and deleting it may give
// back: exactly what the balance journal recorded that saving took from the platform the loan
// names (a balance short at saving was lowered by less, or not at all), for a loan none of
// whose instalments was received or transferred. 0 when there is nothing to give back: the
// saving took nothing, the platform is gone or was added again since, or the loan was saved
// before the journal was kept.
struct BalanceRefund {
    QString platform;
    double amount = 0;
};
BalanceRefund RefundOnDelete(int loanId);

// Removes the loan and every dsmx row of it; false when the loan row was already gone.
// With giveBack, also adds RefundOnDelete (worked out again inside the transaction, from the
// rows as they are then) to the platform's 可用余额, in the same transaction.
bool DeleteLoan(int loanId, bool giveBack = false);

// Whether the loan has instalments already received ("是") or transferred ("转"), or its claim
// was lost with its platform (坏账本金): then its terms can no longer be changed
// (SaveOutcome::TermsLocked).
bool HasCollectionHistory(int loanId);

// A stored loan as the loan window shows it again.
struct StoredLoan {
    int id = 0;
    LoanTerms terms;
};
// The terms of the loan row that rs stands on (a jcxq row read with "select *").
LoanTerms readTerms(const conn::Recordset& rs);

// Reads a loan by its JLID; nothing when it does not exist.
std::optional<StoredLoan> LoadLoan(int loanId);

} // namespace LoanStore
