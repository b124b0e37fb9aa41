/*
 * Finds and starts programs of the desktop, and opens pages in its browser. Starting a program
 * walks the same ordered list that the not-found message prints, so the two agree. A started
 * program is not waited for; the one process waited for is the short xdg-mime query made before a
 * page is opened. Failures come back as false or an empty path, and separate functions supply the
 * text for the caller to show.
 */
#include "shell/DesktopPrograms.h"

#include "base/ProgramFolder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace DesktopPrograms {

namespace {
// Shared by the whole process. While it is set, openInBrowser hands it the URL and skips the
// desktop query.
UrlOpener g_urlOpener;
} // namespace

QStringList candidates(Kind kind)
{
    switch (kind) {
    case Kind::Calculator:
        return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
                QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
    case Kind::TextEditor:
        return {QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"),
                QStringLiteral("kwrite"), QStringLiteral("mousepad"), QStringLiteral("pluma"), QStringLiteral("xed"),
                QStringLiteral("featherpad"), QStringLiteral("leafpad"), QStringLiteral("xedit")};
    case Kind::HelpViewer:
        return {QStringLiteral("xchm"), QStringLiteral("kchmviewer"), QStringLiteral("xdg-open")};
    }
    return {};
}

bool start(Kind kind, const QStringList& arguments)
{
    for (const QString& name : candidates(kind)) {
        const QString program = QStandardPaths::findExecutable(name);
        // The first program found decides the result: if its launch fails, later candidates are
        // not tried.
        if (!program.isEmpty())
            return QProcess::startDetached(program, arguments);
    }
    return false;
}

QString helpFile()
{
    const QString name = QStringLiteral("help.chm");
    for (const QString& folder : {QCoreApplication::applicationDirPath(), ProgramFolder::path()}) {
        const QFileInfo file(folder + u'/' + name);
        // An empty folder would turn the path into "/help.chm" at the root of the file system.
        // isFile also refuses a directory of that name.
        if (!folder.isEmpty() && file.isFile())
            return file.absoluteFilePath();
    }
    return {};
}

QString manualFile()
{
    const QString shared = ProgramFolder::sharedDataPath();
    // Without this return the path would become "/manual/index.html" at the root.
    if (shared.isEmpty())
        return {};
    const QFileInfo manual(shared + QStringLiteral("/manual/index.html"));
    return manual.isFile() ? manual.absoluteFilePath() : QString();
}

bool desktopShowsHtml(const QString& defaultHtmlHandler, const QString& browserVariable,
                      const std::function<QString(const QString&)>& findProgram)
{
    // Command output usually ends in a line break, so both texts are trimmed first: "\n" counts as
    // no handler.
    if (!defaultHtmlHandler.trimmed().isEmpty() || !browserVariable.trimmed().isEmpty())
        return true;
    // What xdg-open tries when the desktop names no program for web pages.
    for (const char* browser : {"x-www-browser", "firefox", "firefox-esr", "chromium",
                                "google-chrome", "epiphany", "konqueror"}) {
        if (!findProgram(QLatin1String(browser)).isEmpty())
            return true;
    }
    return false;
}

bool openInBrowser(const QUrl& url)
{
    if (g_urlOpener)
        return g_urlOpener(url);
    // xdg-open reports success once it runs, even when what it falls back to shows nothing
    // (a terminal editor without a terminal): ask the desktop first.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        QProcess query;
        query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
        // A query that fails, crashes or times out proves nothing, so the URL still goes to the
        // desktop. Only a completed query, with no handler, no BROWSER and no known browser found,
        // ends here with false.
        if (query.waitForFinished() && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
            && !desktopShowsHtml(QString::fromLocal8Bit(query.readAllStandardOutput()), qEnvironmentVariable("BROWSER"),
                                 [](const QString& name) { return QStandardPaths::findExecutable(name); }))
            return false;
    }
    return QDesktopServices::openUrl(url);
}

UrlOpener setUrlOpener(UrlOpener opener)
{
    // Moved out before the new one is stored, so the caller can put the previous opener back
    // later.
    UrlOpener previous = std::move(g_urlOpener);
    g_urlOpener = std::move(opener);
    return previous;
}

QString notFoundMessage(Kind kind)
{
    const QString tried = candidates(kind).join(QStringLiteral("、"));
    switch (kind) {
    case Kind::Calculator:
        return QStringLiteral("没有找到可用的计算器程序（已查找：%1）。").arg(tried);
    case Kind::TextEditor:
        return QStringLiteral("没有找到可用的文本编辑器（已查找：%1）。").arg(tried);
    case Kind::HelpViewer:
        return QStringLiteral("没有找到能打开帮助文件的程序（已查找：%1）。").arg(tried);
    }
    return {};
}

QString helpFileMissingMessage()
{
    return QStringLiteral("没有找到帮助文件 help.chm，它应当放在程序所在的文件夹中。");
}

QString manualNotOpenedMessage(const QString& manual)
{
    return QStringLiteral("无法在浏览器中打开使用手册 %1。").arg(QDir::toNativeSeparators(manual));
}

} // namespace DesktopPrograms
