#pragma once

#include "commands/CommandInput.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// What a command reports beyond what the runner finds by itself (the rows it created and the
// balances that moved): the rows it changed or removed, by table and key, and one line that
// says what it did.
struct CommandResult {
    QString line;
    QMap<QString, QList<qint64>> created; // rows without a generated key (kyye's years)
    QMap<QString, QList<qint64>> changed; // table -> keys
    QMap<QString, QList<qint64>> deleted;
    QJsonObject details;                   // further keys of the JSON answer
    bool writes = true;                    // false: a command that only shows (a preview)
    QString shown;                         // what a preview prints instead of the line
    QJsonObject shownJson;                 // the same for --json

    void change(const QString& table, qint64 key) { changed[table].append(key); }
    void remove(const QString& table, qint64 key) { deleted[table].append(key); }
};

// One command of corvalt-ledger: its name, the names of its positional arguments, the
// options that take a value and the flags, its line of help, and what it does. run() is
// called inside the command's transaction; it stores through the same functions as the
// windows and throws CommandRefused (or DbError) when the command cannot be done.
struct CommandSpec {
    QString name;
    QStringList positionals;
    QStringList options;
    QStringList flags;
    QString help; // the arguments and what it does, for --help
    std::function<CommandResult(const CommandInput&)> run;
};

// The first column of sql's rows as keys, read in the command's transaction: the rows a command
// is about to change or remove, for its answer.
QList<qint64> storedKeys(const QString& sql, const QVariantList& params);

// Every command, in the order --help lists them.
const QList<CommandSpec>& ledgerCommands();
const CommandSpec* findLedgerCommand(const QString& name);
