#pragma once

#include <QString>

#include <optional>

class QWidget;

// Asks through prompts() for the note that goes with a status change or a recovery (blanks
// around it dropped; it may be empty). Nothing when the user cancels, or after saying that the
// note is too long to keep.
std::optional<QString> askNote(QWidget* parent, const QString& title);
