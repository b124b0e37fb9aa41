#pragma once

#include <QString>

// The automatic backup at the program's end: due when the session (from the main window's
// opening after a login to the end) changed anything on the server.
namespace backup {

// The main window opened for user; what was written before (a login, a registration) is not
// the session's.
void sessionStarted(const QString& user);

// The user whose session wrote to the database; empty when no session started or it wrote
// nothing.
QString automaticBackupDue();

} // namespace backup
