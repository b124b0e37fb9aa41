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
    enum class Kind { Message, Question, Input, File, Date };

    struct Shown {
        Kind kind;
        QString text;
        QString title;
        Icon icon = Icon::None;
        QString initial; // input boxes: the text offered; file dialogs: the folder or file suggested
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

    // Answers for the next questions, in order (true = Yes).
    void answerQuestions(const QList<bool>& answers) { m_questionAnswers += answers; }
    // Answers for the next input boxes, in order (nothing = Cancel).
    void answerInputs(const QList<std::optional<QString>>& answers) { m_inputAnswers += answers; }
    // Answers for the next date fields, in order (nothing = Cancel). A date outside the field's
    // bounds is taken as the field would show it: moved to the nearest bound.
    void answerDates(const QList<std::optional<QDate>>& answers) { m_dateAnswers += answers; }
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
    int m_unanswered = 0;
    std::function<void(const Shown&)> m_onShown;
};
