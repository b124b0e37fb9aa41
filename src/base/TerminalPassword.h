#pragma once

#include <QString>

#include <optional>

// A password typed at the terminal (not shown as it is typed), or one line of standard input
// when fromStdin is set or standard input is no terminal. Nothing at the end of the input.
std::optional<QString> readTerminalPassword(const QString& prompt, bool fromStdin = false);

// Standard input is a terminal a person can type a password at.
bool canAskAtTerminal();
