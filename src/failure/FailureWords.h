#pragma once

#include "failure/Recovery.h"
#include "failure/WriteOff.h"

#include <QDate>
#include <QString>

// What the windows say before a failed platform's actions store anything: the figures of the
// action's preview, in the question that asks to go on.
namespace FailureWords {

// The longest note a status change or a recovery keeps (the columns' length).
inline constexpr int NoteLength = 50;
// Why note cannot be kept (too long), or empty text.
QString noteProblem(const QString& note);

// What a write-off (or its undoing) of subject ("平台“甲”的借出 12", "平台“甲”全部未收回的借出")
// on date takes, as its preview r found it, and the question whether to store it.
QString writeOffQuestion(const QString& subject, const QDate& date, const WriteOff::Result& r, bool undo);

// What a recovery of amount (cents) for platform on date brings each loan, as its preview r
// found it, where it goes, and the question whether to store it.
QString recoveryQuestion(const QString& platform, const QDate& date, qint64 amount, bool paidOut,
                         const Recovery::Result& r);

} // namespace FailureWords
