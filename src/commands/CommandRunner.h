#pragma once

#include "commands/CommandSpec.h"

#include <QList>
#include <QMap>
#include <QString>

// Runs commands inside the caller's conn::OuterTransaction and finds out what they stored:
// the rows they created (every table's key beyond its largest before) and every balance
// journal row they wrote. The caller commits, or rolls back for a trial run.
namespace CommandRunner {

struct BalanceMove {
    QString platform;
    int platformId = 0;
    qint64 beforeCents = 0;
    qint64 afterCents = 0;
    QString cause;
};

struct Record {
    QString command;
    int line = 0;         // its line in a batch file, 0 for the command line
    bool stored = false;  // false for a trial run, a rolled-back batch and a preview
    CommandResult result;
    QMap<QString, QList<qint64>> created;
    QList<BalanceMove> balances;
};

// Runs command on input in the open OuterTransaction. Throws CommandRefused or DbError; what it
// wrote is then undone by the caller (the whole transaction, or the line's savepoint).
Record run(const CommandSpec& command, const CommandInput& input);

// The one line that says what the record stored (or, not stored, would have stored).
QString line(const Record& record);
// One compact JSON object with the keys of every row created, changed and removed, and the
// balances moved.
QString json(const Record& record);

} // namespace CommandRunner
