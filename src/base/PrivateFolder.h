#pragma once

#include <QString>

// The program's own folders for what only the user may read (backups, which hold the password
// hash, and exports of the ledger): readable, writable and enterable by the user alone.
namespace PrivateFolder {

// "<per-user data folder>/corvalt", the folder the backups and exports folders sit in.
QString dataFolder();

// Creates folder and any missing parents, and makes folder and every parent it created 0700.
// An existing folder is made 0700 too: it is the program's, and an earlier version made it
// readable by all. Returns false when the folder cannot be created.
bool make(const QString& folder);

} // namespace PrivateFolder
