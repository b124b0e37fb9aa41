#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// corvalt-backup: a user's ledger into a backup file, or a backup file back into the ledger,
// for scripts and scheduled jobs. Kept out of main() so that it can be tested.

struct BackupCliRequest {
    QString user;
    std::optional<QString> output;  // backup: the file to write (default: a new one in the backups folder)
    std::optional<QString> restore; // restore from this file
    bool yes = false;               // restore without asking
    bool help = false;
};

struct BackupCliParse {
    BackupCliRequest request;
    QString error; // one line, empty when the arguments are usable
};

BackupCliParse parseBackupArguments(const QStringList& arguments);
QString backupUsage();

struct BackupCliResult {
    int exitCode = 0; // 0 done, 1 the server, the user or the file failed (or the restore was declined)
    QString out;      // what stdout gets
    QString err;      // one line for stderr
};

// Does what the request says. A restore without --yes asks confirm (true: go ahead) with a
// question naming the backup's user and date.
BackupCliResult runBackupCli(const BackupCliRequest& request, const std::function<bool(const QString&)>& confirm);
