/*
 * Asks for a note, trims the answer, then has FailureWords check the length, so blanks around the
 * text do not count towards the limit.
 */
#include "failure/ui/NoteQuestion.h"

#include "base/Prompts.h"
#include "failure/FailureWords.h"

#include <QWidget>

std::optional<QString> askNote(QWidget* parent, const QString& title)
{
    const std::optional<QString> answer = prompts().inputText(
        parent, QStringLiteral("备注（可不填，最多 %1 个字）：").arg(FailureWords::NoteLength), title, QString());
    if (!answer)
        return std::nullopt;
    const QString note = answer->trimmed();
    // A refused note comes back as nullopt, like a cancel; an empty note is a real answer.
    if (const QString problem = FailureWords::noteProblem(note); !problem.isEmpty()) {
        prompts().message(parent, problem, title, Prompts::Icon::Warning);
        return std::nullopt;
    }
    return note;
}
