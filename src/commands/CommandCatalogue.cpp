/*
 * Joins the command groups into one list, finds a command by its exact name, and reads key columns
 * for the commands' answers. The list is built on first use and then kept.
 */
#include "commands/CommandGroups.h"

#include "db/Conn.h"

const QList<CommandSpec>& ledgerCommands()
{
    static const QList<CommandSpec> commands = platformCommands() + loanCommands() + rowCommands() + earlyRepayCommands() + failureCommands() + importCommands()
                                                 + incomeCommands();
    return commands;
}

const CommandSpec* findLedgerCommand(const QString& name)
{
    for (const CommandSpec& command : ledgerCommands()) {
        if (command.name == name)
            return &command;
    }
    // A pointer handed out above points into that kept list, so it stays valid.
    return nullptr;
}

QList<qint64> storedKeys(const QString& sql, const QVariantList& params)
{
    conn::ScopedConnection connection;
    const odbc::Result r = conn::SharedConnection().execute(sql, params);
    QList<qint64> keys;
    for (const auto& row : r.rows)
        keys.append(row.value(0).toLongLong());
    return keys;
}
