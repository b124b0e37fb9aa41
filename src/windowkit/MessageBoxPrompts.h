#pragma once

#include "base/Prompts.h"

// Prompts shown to the person at the screen with message boxes and input boxes.
class MessageBoxPrompts : public Prompts {
public:
    void message(QObject* parent, const QString& text, const QString& title, Icon icon) override;
    bool question(QObject* parent, const QString& text, const QString& title, Icon icon) override;
    std::optional<QString> inputText(QObject* parent, const QString& prompt, const QString& title,
                                     const QString& initial) override;
};
