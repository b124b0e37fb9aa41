#pragma once

#include "backup/BackupFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Where backups go unless the user chooses another place, and what they are called:
// "<user>-yyyyMMdd-HHmmss.cvbak" made by hand, "…-自动.cvbak" at program end and
// "…-恢复前.cvbak" for the ledger a restore replaced ("-2", "-3" … before the mark when
// another backup took that second).
namespace backup {

// "<per-user data folder>/corvalt/backups", beside the private database's folder.
QString backupsFolder();
// Tests point the backups elsewhere; an empty folder restores the default.
void setBackupsFolder(const QString& folder);
// Creates the backups folder, and the program's data folder it sits in, readable by the user
// alone (0700; so are the backups themselves). False when it cannot be created.
bool makeBackupsFolder();

// The filter file dialogs offer.
QString fileFilter();

// A path in the backups folder that no file has yet. Creates the folder; throws BackupError
// when it cannot be created.
QString newBackupFile(const QString& user, Kind kind, const QDateTime& now);

// The user's automatic backups in the backups folder, oldest first.
QStringList automaticBackups(const QString& user);

// Deletes the user's oldest automatic backups until keep are left; other backups are never
// touched. Returns the files deleted.
QStringList pruneAutomaticBackups(const QString& user, int keep = 10);

} // namespace backup
