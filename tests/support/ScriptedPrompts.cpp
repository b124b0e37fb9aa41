/*
 * Stands in for the program's prompts: each call is logged as a Shown entry and answered at once
 * from a queue filled by the test. There is one queue per kind of prompt, used up from the front,
 * so answers must be queued in the order the prompts will come. An empty queue means No or
 * cancelled and raises m_unanswered, whereas a queued cancel does not.
 */
#include "ScriptedPrompts.h"

ScriptedPrompts::ScriptedPrompts()
    : m_previous(setPrompts(this))
{
}

// Objects that overlap must be destroyed in reverse order of construction, or a pointer to one
// already gone would be installed again.
ScriptedPrompts::~ScriptedPrompts()
{
    setPrompts(m_previous);
}

// The entry is stored before the callback runs, so the callback already finds it in shown() and
// last(). It receives a reference into m_shown and must not use it after calling clear().
void ScriptedPrompts::record(Shown shown)
{
    m_shown << shown;
    if (m_onShown)
        m_onShown(m_shown.last());
}

void ScriptedPrompts::message(QObject*, const QString& text, const QString& title, Icon icon)
{
    record({Kind::Message, text, title, icon, {}, {}});
}

bool ScriptedPrompts::question(QObject*, const QString& text, const QString& title, Icon icon)
{
    // Recorded before the queue is looked at, so a callback can still supply the answer to this
    // very question. Input boxes, date fields and file dialogs work the same way.
    record({Kind::Question, text, title, icon, {}, {}});
    if (m_questionAnswers.isEmpty()) {
        ++m_unanswered;
        return false;
    }
    return m_questionAnswers.takeFirst();
}

std::optional<QString> ScriptedPrompts::inputText(QObject*, const QString& prompt, const QString& title,
                                                  const QString& initial)
{
    record({Kind::Input, prompt, title, Icon::None, initial, {}});
    if (m_inputAnswers.isEmpty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    return m_inputAnswers.takeFirst();
}

std::optional<QDate> ScriptedPrompts::askDate(QObject*, const QString& prompt, const QString& title,
                                              const QDate& initial, const QDate& earliest, const QDate& latest)
{
    record({Kind::Date, prompt, title, Icon::None, initial.toString(Qt::ISODate), {}});
    if (m_dateAnswers.isEmpty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    std::optional<QDate> answer = m_dateAnswers.takeFirst();
    // An invalid bound means no limit on that side. With earliest 2021-03-01, an answer of
    // 2021-02-10 becomes 2021-03-01; a cancel passes through untouched.
    if (answer && earliest.isValid() && *answer < earliest)
        answer = earliest;
    if (answer && latest.isValid() && *answer > latest)
        answer = latest;
    return answer;
}

std::optional<QString> ScriptedPrompts::chooseFile(QObject*, FileChoice choice, const QString& title,
                                                   const QString& suggested, const QString&)
{
    // The text slot holds "open" or "save", as a file dialog has no message; the filter is not
    // recorded.
    record({Kind::File, choice == FileChoice::Open ? QStringLiteral("open") : QStringLiteral("save"), title,
            Icon::None, suggested, {}});
    if (m_fileAnswers.isEmpty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    return m_fileAnswers.takeFirst();
}

// Here the answer is taken before recording, because the entry includes the preview for it. A
// callback therefore comes too late to queue an answer for this form.
std::optional<EarlyRepaymentAnswer> ScriptedPrompts::askEarlyRepayment(QObject*, const EarlyRepaymentQuestion& question)
{
    m_earlyRepayment = question;
    std::optional<EarlyRepaymentAnswer> answer;
    if (m_earlyRepaymentAnswers.isEmpty())
        ++m_unanswered;
    else
        answer = m_earlyRepaymentAnswers.takeFirst();
    // Used only for the preview of a cancelled or unanswered form: the offered date, with the
    // other fields at their defaults.
    EarlyRepaymentAnswer opening;
    opening.date = question.initial;
    const QString preview = question.preview(answer ? *answer : opening).text;
    record({Kind::EarlyRepayment, question.loanText + QStringLiteral("\n剩余本金：%1 元").arg(question.outstanding),
            question.title, Icon::None, question.initial.toString(Qt::ISODate), preview});
    return answer;
}

// The offered initial value and the preview are left out; read those from shown().
QStringList ScriptedPrompts::summary() const
{
    QStringList out;
    for (const Shown& s : m_shown) {
        const QString kind = s.kind == Kind::Message ? QStringLiteral("message")
            : s.kind == Kind::Question               ? QStringLiteral("question")
            : s.kind == Kind::Input                  ? QStringLiteral("input")
            : s.kind == Kind::Date                   ? QStringLiteral("date")
            : s.kind == Kind::EarlyRepayment         ? QStringLiteral("early")
                                                     : QStringLiteral("file");
        out << kind + u'|' + s.text + u'|' + s.title + u'|' + iconName(s.icon);
    }
    return out;
}

// The callback, the last early repayment question and the installation itself stay in place, so a
// test can go on to its next step with the same object.
void ScriptedPrompts::clear()
{
    m_shown.clear();
    m_questionAnswers.clear();
    m_inputAnswers.clear();
    m_fileAnswers.clear();
    m_dateAnswers.clear();
    m_earlyRepaymentAnswers.clear();
    m_unanswered = 0;
}

// There is no default case, so a compiler that checks switches can point out an Icon value added
// later; until handled it would read "none".
QString ScriptedPrompts::iconName(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QStringLiteral("information");
    case Icon::Warning:
        return QStringLiteral("warning");
    case Icon::Stop:
        return QStringLiteral("stop");
    case Icon::Question:
        return QStringLiteral("question");
    case Icon::None:
        break;
    }
    return QStringLiteral("none");
}
