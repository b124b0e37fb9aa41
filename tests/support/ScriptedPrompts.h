#pragma once

#include "base/Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Answers the program's messages, questions, input boxes and file dialogs without a person, and records
// every one of them. Installs itself on construction and puts the previous implementation
// back on destruction:
//
//     ScriptedPrompts prompts;
//     prompts.answerQuestions({true});               // the next question gets Yes
//     ...drive the window...
//     QCOMPARE(prompts.last().text, u"密码错误！"_qs);
//
// A question, input box or file dialog with no scripted answer left is recorded, answered No / cancelled,
// and counted in unanswered(), so a test can tell that it was not expected.
class ScriptedPrompts : public Prompts {
public:
    enum class Kind { Message, Question, Input, File, Date, EarlyRepayment };

    struct Shown {
        Kind kind;
        QString text;
        QString title;
        Icon icon = Icon::None;
        QString initial; // input boxes: the text offered; file dialogs: the folder or file suggested;
                         // date fields and the 提前还款 form: the date offered (yyyy-mm-dd)
        QString preview; // the 提前还款 form: what its preview showed for the answer given
    };

    ScriptedPrompts();
    ~ScriptedPrompts() override;
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    void message(QObject* parent, const QString& text, const QString& title, Icon icon) override;
    bool question(QObject* parent, const QString& text, const QString& title, Icon icon) override;
    std::optional<QString> inputText(QObject* parent, const QString& prompt, const QString& title,
                                     const QString& initial) override;
    std::optional<QDate> askDate(QObject* parent, const QString& prompt, const QString& title, const QDate& initial,
                                 const QDate& earliest, const QDate& latest) override;
    std::optional<QString> chooseFile(QObject* parent, FileChoice choice, const QString& title,
                                      const QString& suggested, const QString& filter) override;
    // Recorded with the text the form shows at its top (the loan, then "剩余本金：X 元") and the
    // preview of the answer given (of the form as it opens, when cancelled). The answer is
    // returned even when its preview says it cannot be stored (a change made elsewhere between
    // the preview and 确定 gets there too), and its date is not held within the form's bounds,
    // so that the caller's own refusals can be tried.
    std::optional<EarlyRepaymentAnswer> askEarlyRepayment(QObject* parent,
                                                          const EarlyRepaymentQuestion& question) override;

    // Answers for the next questions, in order (true = Yes).
    void answerQuestions(const QList<bool>& answers) { m_questionAnswers += answers; }
    // Answers for the next input boxes, in order (nothing = Cancel).
    void answerInputs(const QList<std::optional<QString>>& answers) { m_inputAnswers += answers; }
    // Answers for the next date fields, in order (nothing = Cancel). A date outside the field's
    // bounds is taken as the field would show it: moved to the nearest bound.
    void answerDates(const QList<std::optional<QDate>>& answers) { m_dateAnswers += answers; }
    // Answers for the next 提前还款 forms, in order (nothing = Cancel).
    void answerEarlyRepayments(const QList<std::optional<EarlyRepaymentAnswer>>& answers)
    {
        m_earlyRepaymentAnswers += answers;
    }
    // Answers for the next file dialogs, in order (nothing = Cancel).
    void answerFiles(const QList<std::optional<QString>>& answers) { m_fileAnswers += answers; }

    const QList<Shown>& shown() const { return m_shown; }
    // The most recent one; a default (empty) entry when nothing was shown.
    Shown last() const { return m_shown.isEmpty() ? Shown{} : m_shown.last(); }
    int count() const { return int(m_shown.size()); }
    // "kind|text|title|icon" of everything shown ("message|密码错误！|错误提示|warning"),
    // for a one-line comparison in a test.
    QStringList summary() const;
    int unanswered() const { return m_unanswered; }
    // The last 提前还款 form's question (its bounds, and its preview to call again).
    const EarlyRepaymentQuestion& lastEarlyRepayment() const { return m_earlyRepayment; }
    // Forgets what was shown and any answers not used.
    void clear();

    // Called with each entry as it is shown (e.g. to check the state of a window at that moment).
    void setOnShown(std::function<void(const Shown&)> callback) { m_onShown = std::move(callback); }

    static QString iconName(Icon icon);

private:
    void record(Shown shown);

    Prompts* m_previous = nullptr;
    QList<Shown> m_shown;
    QList<bool> m_questionAnswers;
    QList<std::optional<QString>> m_inputAnswers;
    QList<std::optional<QString>> m_fileAnswers;
    QList<std::optional<QDate>> m_dateAnswers;
    QList<std::optional<EarlyRepaymentAnswer>> m_earlyRepaymentAnswers;
    EarlyRepaymentQuestion m_earlyRepayment;
    int m_unanswered = 0;
    std::function<void(const Shown&)> m_onShown;
};
