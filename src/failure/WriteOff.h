#pragma once

#include <QDate>
#include <QList>
#include <QString>

// 核销: a loan's open instalments will not come. They get the state "核" (not due, not received,
// kept so that the write-off can be undone), what the loan still had outstanding becomes its
// 坏账本金, and their interest leaves 待收利息: every view then counts the claim as closed with a
// loss, and its interest never as income. Nothing is paid; no balance moves. Each write-off is
// an hxjl row. Every function is one transaction on the user's database (the loans, then their
// instalments are locked, as the row actions lock them) and throws DbError when the server refuses.
namespace WriteOff {

inline QString writtenOffState() { return QStringLiteral("核"); }

enum class Outcome {
    Done,
    Gone,           // the loan or the platform is not stored
    Nothing,        // nothing to write off (no open instalment), or nothing to undo
    DateOutOfRange, // before a loan's date, or after today
    Recovered,      // undo: money was recovered on the loan already
};

// What a write-off takes (or an undo gives back): per loan and in all.
struct LoanPart {
    int loan = 0;
    int instalments = 0;
    qint64 principal = 0; // cents: becomes (or stops being) 坏账本金
    qint64 interest = 0;  // leaves (or rejoins) 待收利息
};
struct Result {
    Outcome outcome = Outcome::Done;
    QList<LoanPart> loans;
    qint64 principal = 0;
    qint64 interest = 0;
    int instalments = 0;
};

// One loan (loanId) or every loan of a platform (by name) with open instalments, on date.
// preview: works it out and stores nothing.
Result writeOffLoan(int loanId, const QDate& date, const QDate& today, bool preview = false);
Result writeOffPlatform(const QString& platform, const QDate& date, const QDate& today, bool preview = false);

// Undoes the loan's (or the platform's loans') write-offs not undone yet: the instalments are
// open again, 坏账本金 and 待收利息 are as before, the hxjl rows carry the day of the undo. A
// loan on which money was recovered already stays written off (Recovered).
Result undoLoan(int loanId, const QDate& date, const QDate& today, bool preview = false);
Result undoPlatform(const QString& platform, const QDate& date, const QDate& today, bool preview = false);

QString refusal(Outcome outcome);

} // namespace WriteOff
