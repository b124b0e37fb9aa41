#pragma once

#include "base/EarlyRepaymentQuestion.h"

#include <QDate>
#include <QString>

#include <optional>

class QObject;

// Every message box, question, input box and file dialog of the program goes through one Prompts
// object, so that tests answer them without a person. The windows use prompts();
// the program installs the message-box implementation at start-up, tests a scripted one.
class Prompts {
public:
    enum class Icon { None, Information, Warning, Stop, Question };

    virtual ~Prompts() = default;

    // A message with an OK button.
    virtual void message(QObject* parent, const QString& text, const QString& title, Icon icon) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool question(QObject* parent, const QString& text, const QString& title, Icon icon) = 0;
    // An input box; nothing when the user cancels.
    virtual std::optional<QString> inputText(QObject* parent, const QString& prompt, const QString& title,
                                             const QString& initial) = 0;

    // A date field with 确定 and 取消, offering initial, within earliest and latest (either may be
    // invalid: no bound); nothing when the user cancels.
    virtual std::optional<QDate> askDate(QObject* parent, const QString& prompt, const QString& title,
                                         const QDate& initial, const QDate& earliest, const QDate& latest) = 0;

    // The 提前还款 form: the loan, the date, whole or part, the interest and 违约金, with a preview
    // that follows every change (question.preview); nothing when the user cancels.
    virtual std::optional<EarlyRepaymentAnswer> askEarlyRepayment(QObject* parent,
                                                                  const EarlyRepaymentQuestion& question) = 0;

    enum class FileChoice { Open, Save };
    // A file dialog starting at suggested (a folder, or a file name to offer); filter as
    // QFileDialog takes it. The file to open (which exists) or to save as; nothing when the
    // user cancels.
    virtual std::optional<QString> chooseFile(QObject* parent, FileChoice choice, const QString& title,
                                              const QString& suggested, const QString& filter) = 0;
};

// The installed implementation; never null once set at start-up.
Prompts& prompts();
// Installs p (not owned) and returns the previous one.
Prompts* setPrompts(Prompts* p);

// The title of messages that show the program's own name.
inline QString programTitle() { return QStringLiteral("Corvalt"); }
