#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QUrl;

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

// The user's manual of an installed program (<shared data>/manual/index.html); empty when it
// is not installed.
QString manualFile();

// Opens url in the desktop's browser (QDesktopServices); false when nothing could open it.
bool openInBrowser(const QUrl& url);
// Whether the desktop has something that shows a web page: the handler xdg-mime names for
// text/html, $BROWSER, or one of the browsers xdg-open falls back to (found by findProgram).
bool desktopShowsHtml(const QString& defaultHtmlHandler, const QString& browserVariable,
                      const std::function<QString(const QString&)>& findProgram);
// Tests see what would be opened; an empty opener restores the desktop's. Returns the previous.
using UrlOpener = std::function<bool(const QUrl&)>;
UrlOpener setUrlOpener(UrlOpener opener);

// The message shown when nothing could be started.
QString notFoundMessage(Kind kind);
QString helpFileMissingMessage();
QString manualNotOpenedMessage(const QString& manual);

} // namespace DesktopPrograms
