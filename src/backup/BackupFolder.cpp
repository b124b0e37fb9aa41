/*
 * Decides where backups are stored and how they are named, and finds and prunes the automatic ones
 * by name alone. newBackupFile() and automaticBackups() must agree on the pattern of user, time
 * stamp, optional number, mark and extension: a name the second does not recognise is never
 * pruned. Both use backupsFolder(), which follows the process-wide g_folder.
 */
#include "backup/BackupFolder.h"

#include "backup/BackupError.h"
#include "base/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace backup {

namespace {

// Empty means the default folder under the program's data folder.
QString g_folder;
const QString kExtension = QStringLiteral(".cvbak");

// The mark is what tells the kinds apart in the folder. Changing the automatic one would hide
// existing files from automaticBackups().
QString mark(Kind kind)
{
    switch (kind) {
    case Kind::Automatic:
        return QStringLiteral("-自动");
    case Kind::BeforeRestore:
        return QStringLiteral("-恢复前");
    case Kind::Manual:
        break;
    }
    return {};
}

} // namespace

QString backupsFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return PrivateFolder::dataFolder() + QStringLiteral("/backups");
}

bool makeBackupsFolder()
{
    // The default one sits in the program's data folder, which is private too.
    if (g_folder.isEmpty() && !PrivateFolder::make(PrivateFolder::dataFolder()))
        return false;
    return PrivateFolder::make(backupsFolder());
}

void setBackupsFolder(const QString& folder)
{
    g_folder = folder;
}

QString fileFilter()
{
    return QStringLiteral("Corvalt 备份 (*%1);;所有文件 (*)").arg(kExtension);
}

QString newBackupFile(const QString& user, Kind kind, const QDateTime& now)
{
    const QString folder = backupsFolder();
    if (!makeBackupsFolder())
        throw BackupError(QStringLiteral("无法创建备份文件夹“%1”。").arg(folder));
    const QString stem = user + u'-' + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Numbered after the highest number the second has: a name freed by pruning is not taken
    // again, so that a later backup never sorts before an earlier one.
    const QRegularExpression taken(u'^' + QRegularExpression::escape(stem) + QStringLiteral("(?:-(\\d+))?-?[^-]*$"));
    // Files of every kind share one numbering, and a name without a number counts as 1. If a
    // second already has an unnumbered file and a "-3", highest is 3 and the new file gets "-4";
    // if it has none, highest stays 0 and no number is added.
    int highest = 0;
    for (const QString& name : QDir(folder).entryList({stem + u'*'}, QDir::Files)) {
        const QRegularExpressionMatch m = taken.match(name);
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).isEmpty() ? 1 : m.captured(1).toInt());
    }
    const QString number = highest == 0 ? QString() : u'-' + QString::number(highest + 1);
    return folder + u'/' + stem + number + mark(kind) + kExtension;
}

QStringList automaticBackups(const QString& user)
{
    // A user name holds no "-" (see DatabaseName), so "<user>-" begins no other user's files.
    const QRegularExpression pattern(u'^' + QRegularExpression::escape(user)
                                     + QStringLiteral("-(\\d{8}-\\d{6})(?:-(\\d+))?")
                                     + QRegularExpression::escape(mark(Kind::Automatic) + kExtension) + u'$');
    struct Found {
        QString stamp;
        int number;
        QString path;
    };
    QVector<Found> found;
    const QDir folder(backupsFolder());
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (m.hasMatch())
            found.append({m.captured(1), m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), folder.filePath(name)});
    }
    // Stamps have a fixed width, so comparing them as text gives time order. Numbers are compared
    // as integers, because as text "-10" would come before "-2".
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
    });
    QStringList paths;
    for (const Found& f : found)
        paths << f.path;
    return paths;
}

QStringList pruneAutomaticBackups(const QString& user, int keep)
{
    QStringList removed;
    const QStringList all = automaticBackups(user);
    // With 12 files and keep at 10, i takes 0 and 1, which are the two oldest. With 10 or fewer
    // nothing is deleted. A file that cannot be removed is left out of the result, and no newer
    // one is deleted in its place.
    for (qsizetype i = 0; i + keep < all.size(); ++i) {
        if (QFile::remove(all[i]))
            removed << all[i];
    }
    return removed;
}

} // namespace backup
