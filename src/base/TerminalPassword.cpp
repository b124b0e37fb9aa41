/*
 * Reads one line from standard input, with echo switched off while a person types it at a
 * terminal.
 */
#include "base/TerminalPassword.h"

#include "base/TextOutput.h"

#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

bool canAskAtTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

std::optional<QString> readTerminalPassword(const QString& prompt, bool fromStdin)
{
    const bool terminal = !fromStdin && canAskAtTerminal();
    termios saved{};
    if (terminal) {
        // Echo goes off before the prompt shows: nothing typed at once after it is shown.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        TextOutput::write(stderr, prompt);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal) {
        // The saved settings return before got is checked, so the end of input restores them too.
        // The line break stands for the typed one that was not echoed.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        TextOutput::write(stderr, QStringLiteral("\n"));
    }
    if (!got)
        return std::nullopt;
    return QString::fromStdString(line);
}
