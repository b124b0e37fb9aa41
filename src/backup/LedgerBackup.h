#pragma once

#include "backup/BackupFile.h"

#include <QDateTime>
#include <QString>

#include <functional>

// Backing up a user's ledger (the tables of the user's database and the user's xtyh row)
// into one file, and putting a backup back in place. Each call opens its own connection to
// the server, so it may run on a worker thread while the windows go on.
namespace backup {

// Told how far the work has come (0 to 100) and what it is doing, from the thread doing it.
using Progress = std::function<void(int percent, const QString& step)>;

struct BackupRequest {
    QString user;
    Kind kind = Kind::Manual;
    QString file;       // empty: a new file in the backups folder
    QDateTime now = {}; // the time the backup is named and dated by; invalid: the current time
};

// Writes the backup and returns its path. The tables are dumped in one transaction; their
// counts and checksums are read before and after, and the dump is made again when a write
// came in between, so that the header describes exactly what the dump holds.
// Throws BackupError: a name that is no user's, a server or dump tool that fails, a file
// that cannot be written.
QString makeBackup(const BackupRequest& request, const Progress& progress = {});

// An automatic backup into the backups folder; then only the user's last 10 automatic
// backups are kept.
QString makeAutomaticBackup(const QString& user, const Progress& progress = {});

// A backup file found sound and meant for the user, with what the restore has to know.
struct RestorePlan {
    QString file;
    QString user; // the name the ledger goes back under: as the server knows the user
    Contents contents;
    bool ledgerExists = false;  // the user's database is there (and is backed up when replaced)
    bool accountExists = false; // xtyh has the user's row (which the restore then keeps)
};

// Reads and checks file as a backup of user, its SQL statement by statement (see DumpCheck).
// Throws BackupError naming what is wrong: not a backup, cut short or changed, made by a newer
// program, another user's, SQL that is not a dump of the ledger, server unreachable.
RestorePlan prepareRestore(const QString& file, const QString& user);

struct RestoreOutcome {
    QString safetyBackup; // the backup of the ledger that was replaced; empty when there was none
};

// Puts the plan's backup in place: checks its SQL, loads it into a scratch database under an
// account that may touch nothing else (ScratchAccount), checks every table's count and
// checksum against the header, then swaps all the tables in with one RENAME TABLE (a table
// the backup predates comes in empty), adds the user's xtyh row when it is missing, and backs
// up the tables the rename took out (the "…-恢复前" backup: whatever was written to the
// ledger until the swap is in it). Until that rename nothing of the ledger is changed, and
// the rename is one atomic step on the server: a failure or a kill at any moment leaves the
// old ledger or the restored one. What a killed restore leaves behind the next one clears:
// the scratch database and account, and the trash database, which it backs up first when the
// killed one had swapped.
RestoreOutcome restore(const RestorePlan& plan, const Progress& progress = {});

// The databases a restore of user works in, named so that no user name can take them.
QString scratchDatabase(const QString& user);
QString trashDatabase(const QString& user);

} // namespace backup
