#pragma once

#include "import/StatementLines.h"
#include "lending/EarlyRepayment.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What an import would do, line by line, before anything is written: the preview shows it, the
// user ticks and picks, and ImportApply stores the ticked lines.
namespace statement {

enum class LineState {
    Matched,   // 已匹配: its instalment, loan or balance is known
    Uncertain, // 不确定: several instalments or loans fit; the user picks
    Unmatched, // 未匹配: none fits; the user may pick one or leave the line out
    Duplicate, // 重复: imported before, or confirmed by hand already
    Ignored,   // 忽略: not a movement the ledger keeps (an investment, a line of no known kind)
    Invalid,   // 有误: its date or amount cannot be read, its platform is unknown, or it is in the future
};
QString lineStateText(LineState state);

// An instalment (receipts) or a loan (early repayment, transfer) a line may go to.
struct Target {
    int instalmentId = 0; // 0 for a loan
    int loanId = 0;
    QString text;         // as the preview names it
    int daysOff = 0;      // from the line's date to the instalment's due date
    bool interestDiffers = false; // the principal fits, the interest becomes the statement's
    qint64 principal = 0;         // an instalment's, cents
    qint64 interest = 0;
};

struct PlannedLine {
    Line line;
    QString platform;
    QString fingerprint;
    LineState state = LineState::Ignored;
    QList<Target> targets; // Matched: the one; Uncertain: the choices, nearest first
    int chosen = -1;       // index into targets; -1: none
    bool ticked = false;   // only ticked lines are applied
    QString note;          // why it is in its state
    EarlyRepayment::Request early; // 提前还款: what the loan's plan is asked for
    // Whether the line can be applied as it stands: ticked, and with a target when it needs one.
    bool ready() const;
    const Target* target() const { return chosen >= 0 && chosen < targets.size() ? &targets[chosen] : nullptr; }
};

struct Plan {
    QList<PlannedLine> lines;
    QStringList platforms;   // the platforms the lines name, in first-seen order
    QHash<QString, QList<Target>> openInstalments; // per platform: what an unmatched receipt may be picked to pay
    QHash<QString, QList<Target>> openLoans;       // per platform: what an early repayment or transfer may name
    bool needsDayOrder = false;
};

// Per state: how many lines and their amounts (sizes), for the preview's totals.
struct StateTotal {
    LineState state;
    int lines = 0;
    qint64 amount = 0;
};
QList<StateTotal> totals(const Plan& plan);

// What applying the line changes, in the preview's words ("确定回款 借款#12 第3/12期 …").
QString changeText(const PlannedLine& line);

// The interest a receipt stores: the statement's, or what its amount holds beyond the principal.
qint64 receiptInterest(const Line& line, const Target& target);

// Picks target index for a line (the user's choice): it becomes Matched and ticked. A target of
// the platform's open rows not among the line's targets is added first.
void choose(PlannedLine& line, const Target& target);

} // namespace statement
