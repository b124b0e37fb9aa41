#pragma once

#include "import/StatementLines.h"

#include <QDate>
#include <QList>
#include <QString>

// Which instalment a statement's repayment line pays. A line matches an open instalment of its
// platform whose amount is the line's to the cent (or, when the statement splits it, whose
// principal and interest are the line's), due within a window of days around the line's date;
// the loan reference, when the statement has one that names a loan, narrows the choice.
// A line with one candidate takes it; an instalment taken by one line is no candidate for
// another, so lines that look alike never share an instalment. Several candidates left: the
// user picks, nearest due date first. No exact candidate, but one with the line's principal and
// another interest: that one, the interest to be changed to the statement's.
namespace statement {

enum class MatchState {
    Matched,   // 已匹配: one instalment
    Uncertain, // 不确定: several; the user picks
    Unmatched, // 未匹配: none; the user may pick one
    Received,  // the instalment was confirmed already (by hand): the line adds nothing
};

struct OpenInstalment {
    int id = 0;     // gjid
    int loanId = 0; // jgid
    QDate due;
    qint64 principal = 0; // cents
    qint64 interest = 0;
};

struct ReceivedInstalment {
    int id = 0;
    int loanId = 0;
    QDate receivedOn;
    qint64 principal = 0;
    qint64 interest = 0;
};

struct Candidate {
    int instalmentId = 0;
    int loanId = 0;
    int daysOff = 0;              // |due date − line date|
    bool interestDiffers = false; // the principal is the line's, the interest is not
};

struct RepaymentMatch {
    MatchState state = MatchState::Unmatched;
    QList<Candidate> candidates; // Matched: the one; Uncertain: those to pick from, nearest first
    int receivedId = 0;          // Received: the instalment confirmed already
};

// One match per line of lines (all repayment lines of one platform).
QList<RepaymentMatch> matchRepayments(const QList<Line>& lines, const QList<OpenInstalment>& open,
                                      const QList<ReceivedInstalment>& received, int windowDays);

// What a repayment line brings: its amount, or its principal and interest when the statement
// gives them (a negative amount counts by its size: some statements sign money in that way).
qint64 repaymentAmount(const Line& line);

} // namespace statement
