/*
 * Decides which folder holds the program's files, builds paths in it and fills in what is missing.
 * path() settles the folder on first use and keeps it in g_folder, which setPath replaces; the
 * settings path, file() and prepare() all go through it. The shared folder is separate and is
 * looked up again on each call unless one was set.
 */
#include "base/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString g_folder;
QString g_sharedFolder;

// The resource files the windows need, written into the folder when missing.
struct StoredFile {
    const char* resource;
    const char* target;
};
constexpr StoredFile kStoredFiles[] = {
    {":/files/bg1.jpg", "bg/bg1.jpg"},
    {":/files/bg2.jpg", "bg/bg2.jpg"},
};

bool isWritableFolder(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString defaultFolder()
{
    // This needs the QCoreApplication object; without it the result is empty and path() would
    // settle on the per-user folder.
    const QString programDir = QCoreApplication::applicationDirPath();
    if (!programDir.isEmpty() && isWritableFolder(programDir))
        return programDir;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/corvalt");
}

} // namespace

// Stands outside the namespaces because Q_INIT_RESOURCE must be used at global scope.
static void initResources()
{
    Q_INIT_RESOURCE(files);
}

namespace ProgramFolder {

QString path()
{
    if (g_folder.isEmpty())
        g_folder = defaultFolder();
    return g_folder;
}

void setPath(const QString& folder)
{
    g_folder = folder;
}

QString settingsFilePath()
{
    QString p = path();
    p += p.endsWith(u'/') ? QStringLiteral("bg/") : QStringLiteral("/bg/");
    return p + QStringLiteral("MyIni.ini");
}

QString file(const QString& relative)
{
    const QString p = path();
    return p.endsWith(u'/') ? p + relative : p + u'/' + relative;
}

QString sharedDataPath()
{
    if (!g_sharedFolder.isEmpty())
        return g_sharedFolder;
    const QString programDir = QCoreApplication::applicationDirPath();
    if (programDir.isEmpty())
        return {};
    const QFileInfo shared(programDir + QStringLiteral("/../share/corvalt"));
    // Resolves the ".." and any links, so "/usr/bin/../share/corvalt" normally comes back as
    // "/usr/share/corvalt".
    return shared.isDir() ? shared.canonicalFilePath() : QString();
}

void setSharedDataPath(const QString& folder)
{
    g_sharedFolder = folder;
}

bool prepare()
{
    // The resources must be registered before the ":/files" paths below are opened.
    initResources();
    bool ok = true;
    QDir root(path());
    if (!root.exists())
        ok = QDir().mkpath(path()) && ok;
    for (const char* sub : {"bg", "xlt"}) {
        // mkpath stands before ok in the condition, so the second folder is still tried after an
        // earlier failure.
        if (!QFileInfo(file(QLatin1String(sub))).isDir())
            ok = root.mkpath(QLatin1String(sub)) && ok;
    }
    for (const StoredFile& stored : kStoredFiles) {
        const QString target = file(QLatin1String(stored.target));
        if (QFileInfo(target).isFile())
            continue;
        QFile source(QLatin1String(stored.resource));
        // Written under a temporary name and renamed, so a failed write leaves no half file.
        QSaveFile out(target);
        if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
            ok = false;
            continue;
        }
        const QByteArray bytes = source.readAll();
        if (out.write(bytes) != bytes.size() || !out.commit())
            ok = false;
    }
    return ok;
}

} // namespace ProgramFolder
