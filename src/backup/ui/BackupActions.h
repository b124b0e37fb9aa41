#pragma once

#include <QString>

class QWidget;

// The menu items 备份数据 and 恢复数据 of the logged-in user, and the automatic backup at the
// program's end. The work runs on a worker thread under a busy panel.
namespace BackupActions {

// Asks where to save (a new file in the backups folder is offered), backs the ledger up and
// says where the backup went, or why it failed.
void backUpLedger(QWidget* parent);

// Asks for a backup file, checks it, asks for confirmation naming the backup's date, then
// restores it (the ledger it replaces is backed up). True when the ledger was replaced:
// the caller shows it afresh.
bool restoreLedger(QWidget* parent);

// At the program's end: when the session changed the ledger, or the user's last automatic
// backup failed, an automatic backup (the last 10 of the user are kept). A failure, such as a
// server that is gone, is written to stderr and kept for the user's next login.
void backUpAtProgramEnd();

// After user logged in, before the main window opens: when the last automatic backup failed
// because the server was gone, it is made now, before the session writes anything; a failure
// is shown once (why, and the backups folder), at the first login after it.
void afterLogin(const QString& user);

// The status bar's words for a failed last automatic backup of user: a short text and the
// whole story for its tooltip; both empty when there is none.
struct FailureNotice {
    QString text;
    QString details;
};
FailureNotice automaticBackupNotice(const QString& user);

} // namespace BackupActions
