#pragma once

#include <QString>
#include <QStringList>

// The desktop's own calculator, text editor and help viewer, which the main window starts
// and does not wait for. Each is the first of a list of usual programs found on PATH.
namespace DesktopPrograms {

enum class Kind { Calculator, TextEditor, HelpViewer };

// The programs tried, in order. The help viewer ends with xdg-open, the desktop's default
// handler for the file.
QStringList candidates(Kind kind);

// Starts the first candidate found with arguments; false when none is installed or it
// could not be started.
bool start(Kind kind, const QStringList& arguments = {});

// help.chm beside the program file, else in the program folder; empty when it is in neither.
QString helpFile();

// The message shown when nothing could be started.
QString notFoundMessage(Kind kind);
QString helpFileMissingMessage();

} // namespace DesktopPrograms
