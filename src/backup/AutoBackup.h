#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The automatic backup at the program's end: due when the session (from the main window's
// opening after a login to the end) changed anything on the server, or when the user's last
// automatic backup failed.
//
// What became of a failed one is kept between runs in a small file of the person's own
// (<per-user data folder>/corvalt/autobackup-state.json, readable only by them), so that the
// next login can say so and, when the server was gone at the end, make the backup then.
namespace backup {

// The main window opened for user; what was written before (a login, a registration) is not
// the session's.
void sessionStarted(const QString& user);

// The user whose session wrote to the database or whose last automatic backup failed; empty
// when no session started or neither is the case.
QString automaticBackupDue();

struct AutomaticBackupFailure {
    QDateTime when;
    QString reason; // what the backup said, ready to show
    QString folder; // where the backup was to go
    bool serverGone = false; // the server did not answer: the next login makes the backup
    bool told = false;       // a login has shown the failure
};

// The last automatic backup of user failed; replaces what was kept for user before.
void recordAutomaticBackupFailed(const QString& user, const AutomaticBackupFailure& failure);
// An automatic backup of user was made: a failure kept for user is forgotten.
void recordAutomaticBackupMade(const QString& user);
// The failure of user's last automatic backup, when it failed.
std::optional<AutomaticBackupFailure> automaticBackupFailure(const QString& user);
// A login has shown the failure kept for user.
void markAutomaticBackupFailureTold(const QString& user);

// True when the server does not answer at all (stopped, gone, not reachable); false when it
// answers, even with a refusal.
bool serverIsGone();

// The file the failures are kept in. Tests point it elsewhere; an empty path restores the
// default.
QString automaticBackupStateFile();
void setAutomaticBackupStateFile(const QString& path);

} // namespace backup
