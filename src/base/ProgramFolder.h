#pragma once

#include <QString>

// The folder that holds the program's pictures, templates and settings file ("bg/", "xlt/").
// That is the folder of the program file; when it cannot be written (an installed program),
// the same layout lives in the per-user data folder.
namespace ProgramFolder {

QString path();
// Tests (and a user who wants another place) point the program at another folder.
void setPath(const QString& folder);

// Creates "bg/" and "xlt/" and writes each stored resource file that is missing.
// A file that exists is never touched. Returns false when something could not be written.
bool prepare();

// "<folder>/bg/MyIni.ini", without a doubled separator when the folder ends in one.
QString settingsFilePath();
// The path of a file under the folder, e.g. file("bg/bg1.jpg").
QString file(const QString& relative);

// What an installed program brings along and never changes (the user's manual, the template
// database): <prefix>/share/corvalt beside <prefix>/bin; empty when the program does not run
// from an installed layout (a build tree).
QString sharedDataPath();
// Tests point the program at another shared folder; an empty path restores the lookup.
void setSharedDataPath(const QString& folder);

} // namespace ProgramFolder
