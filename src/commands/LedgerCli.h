#pragma once

#include "commands/CommandInput.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// corvalt-ledger: every action a window stores, as a command. This part reads the arguments
// and batch lines and runs them; main() only hands it the process's arguments and streams.

struct LedgerRequest {
    QString user;
    bool json = false;
    bool dryRun = false;
    bool help = false;
    std::optional<QDate> today;
    std::optional<QString> batch; // a file, or "-" for standard input
    bool atomic = false;
    CommandInput command; // without --batch
};

struct LedgerParseResult {
    LedgerRequest request;
    QString error; // one line, empty when the arguments are usable
};

// Parses the arguments after the program name.
LedgerParseResult parseLedgerArguments(const QStringList& arguments);
QString ledgerUsage();

// A batch line read into a command: a JSON object whose "command" names the command and whose
// other keys are its options and positional arguments by name. error is empty when it is usable.
struct BatchLine {
    CommandInput command;
    QString error;
};
BatchLine readBatchLine(const QByteArray& line);

// Where the results go: one line for each command that was done, one message for each that was not.
struct LedgerOutput {
    std::function<void(const QString&)> result; // a result line, without its line end
    std::function<void(const QString&)> problem; // a message for standard error
};

// Runs the request against the user's ledger; returns the exit status (0 all done, 1 something
// was not done).
int runLedger(const LedgerRequest& request, const LedgerOutput& output,
              const std::function<std::optional<QByteArray>()>& nextBatchLine);
