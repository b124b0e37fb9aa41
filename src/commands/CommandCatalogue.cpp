#include "commands/CommandGroups.h"

const QList<CommandSpec>& ledgerCommands()
{
    static const QList<CommandSpec> commands = platformCommands() + loanCommands() + rowCommands() + incomeCommands();
    return commands;
}

const CommandSpec* findLedgerCommand(const QString& name)
{
    for (const CommandSpec& spec : ledgerCommands()) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}
