/*
 * make() creates a folder with its missing parents and restricts those to the owner; parents that
 * already existed keep their permissions.
 */
#include "base/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace PrivateFolder {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/corvalt");
}

bool make(const QString& folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList created;
    // Missing levels must be noted before mkpath() creates them, as afterwards they look like
    // older folders. Prepending puts the outermost first.
    for (QString p = path; !p.isEmpty() && !QFileInfo::exists(p);) {
        created.prepend(p);
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            break;
        p = parent;
    }
    if (!QDir().mkpath(path))
        return false;
    // A target that already existed is restricted too.
    if (!created.contains(path))
        created << path;
    bool ok = true;
    // setPermissions() stands before ok, so one failure does not skip the remaining folders.
    for (const QString& p : std::as_const(created))
        ok = QFile::setPermissions(p, kOwnerOnly) && ok;
    return ok;
}

} // namespace PrivateFolder
