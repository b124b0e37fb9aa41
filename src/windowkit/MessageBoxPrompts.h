/*
 * Declares the on-screen implementation of the Prompts interface, which keeps no fields of its own
 * between calls.
 */
#pragma once

#include "base/Prompts.h"

// Prompts shown to the person at the screen with message boxes, input boxes and file dialogs.
class MessageBoxPrompts : public Prompts {
public:
    void message(QObject* parent, const QString& text, const QString& title, Icon icon) override;
    bool question(QObject* parent, const QString& text, const QString& title, Icon icon) override;
    // No value means cancelled; an empty text is a confirmed answer.
    std::optional<QString> inputText(QObject* parent, const QString& prompt, const QString& title,
                                     const QString& initial) override;
    // An invalid earliest or latest leaves that side without a limit.
    std::optional<QDate> askDate(QObject* parent, const QString& prompt, const QString& title, const QDate& initial,
                                 const QDate& earliest, const QDate& latest) override;
    std::optional<EarlyRepaymentAnswer> askEarlyRepayment(QObject* parent,
                                                          const EarlyRepaymentQuestion& question) override;
    // choice picks between the dialog for opening and the one for saving; no value means
    // cancelled.
    std::optional<QString> chooseFile(QObject* parent, FileChoice choice, const QString& title,
                                      const QString& suggested, const QString& filter) override;
};
