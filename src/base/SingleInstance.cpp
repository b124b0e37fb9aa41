#include "base/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real folder (not a link to one) that belongs to this user and that nobody else may read,
// write or enter.
bool isOwnPrivateFolder(const QString& folder)
{
    struct stat info {};
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The per-user data folder, made private when it is this user's (as the database server's
// start-up makes it): the server's settings and data live there too.
QString dataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/corvalt");
    QDir().mkpath(folder);
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

} // namespace

SingleInstance::SingleInstance(const QString& lockPath)
    : m_lock(std::make_unique<QLockFile>(lockPath))
{
    QDir().mkpath(QFileInfo(lockPath).path());
    // A file of that name that another user made is not a copy of ours running.
    struct stat info {};
    if (::lstat(QFile::encodeName(lockPath).constData(), &info) == 0 && info.st_uid != ::geteuid()) {
        qWarning("The lock file %ls belongs to another user; a second copy would not be recognised.",
                 qUtf16Printable(lockPath));
        m_acquired = true;
        return;
    }
    // A lock left by a crashed copy is recognised as stale (its process is gone) and taken over.
    m_acquired = m_lock->tryLock(0);
    // Only a lock held by another copy keeps the program from starting: a folder where no lock
    // can be made at all is reported by what needs it next (the database's folder is the same).
    if (!m_acquired && m_lock->error() != QLockFile::LockFailedError) {
        qWarning("Cannot make the lock file %ls; a second copy would not be recognised.",
                 qUtf16Printable(lockPath));
        m_acquired = true;
    }
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultLockPath()
{
    // Read directly rather than through QStandardPaths, whose fallback without the variable
    // is a folder in /tmp that another user may have taken.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isOwnPrivateFolder(runtime))
        return runtime + QStringLiteral("/corvalt.lock");
    return dataFolder() + QStringLiteral("/corvalt.lock");
}
