/*
 * Decides whether a session needs a backup at its end and keeps each user's last failure in a JSON
 * file between runs. sessionStarted() stores the user and the write count that
 * automaticBackupDue() later compares against. The record functions read the whole state, change
 * one user's entry and write everything back, so other users' entries survive.
 */
#include "backup/AutoBackup.h"

#include "db/Conn.h"
#include "db/DbError.h"
#include "db/Odbc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace backup {

namespace {

QString g_user;
quint64 g_writesBefore = 0;
QString g_stateFile;

// These keys are the file format shared by writing and reading; renaming one makes entries from
// earlier runs lose that value.
const QString kWhen = QStringLiteral("when");
const QString kReason = QStringLiteral("reason");
const QString kFolder = QStringLiteral("folder");
const QString kServerGone = QStringLiteral("server_gone");
const QString kTold = QStringLiteral("told");

// One object per ledger user whose last automatic backup failed.
QJsonObject readState()
{
    QFile file(automaticBackupStateFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing or unparsable file gives an empty object, which reads as no failure for anyone.
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Written whole and readable only by its owner: reasons may name the user's folders. An empty
// state removes the file. A file that cannot be written costs the notice, nothing else.
void writeState(const QJsonObject& state)
{
    const QString path = automaticBackupStateFile();
    if (state.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Set before the content is written, so the reasons are never in a file with wider
    // permissions.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(state).toJson());
    file.commit();
}

} // namespace

void sessionStarted(const QString& user)
{
    g_user = user;
    g_writesBefore = odbc::writeCount();
}

QString automaticBackupDue()
{
    if (g_user.isEmpty())
        return {};
    // With 12 writes at the start, a count of 13 makes the backup due; at 12 the state file is
    // read and a kept failure decides.
    return odbc::writeCount() > g_writesBefore || automaticBackupFailure(g_user) ? g_user : QString();
}

void recordAutomaticBackupFailed(const QString& user, const AutomaticBackupFailure& failure)
{
    QJsonObject state = readState();
    state.insert(user, QJsonObject{
                           {kWhen, failure.when.toString(Qt::ISODate)},
                           {kReason, failure.reason},
                           {kFolder, failure.folder},
                           {kServerGone, failure.serverGone},
                           {kTold, failure.told},
                       });
    writeState(state);
}

void recordAutomaticBackupMade(const QString& user)
{
    QJsonObject state = readState();
    // Without an entry the file is left untouched.
    if (!state.contains(user))
        return;
    state.remove(user);
    writeState(state);
}

std::optional<AutomaticBackupFailure> automaticBackupFailure(const QString& user)
{
    const QJsonObject state = readState();
    if (!state.value(user).isObject())
        return std::nullopt;
    const QJsonObject entry = state.value(user).toObject();
    AutomaticBackupFailure failure;
    failure.when = QDateTime::fromString(entry.value(kWhen).toString(), Qt::ISODate);
    failure.reason = entry.value(kReason).toString();
    failure.folder = entry.value(kFolder).toString();
    failure.serverGone = entry.value(kServerGone).toBool();
    failure.told = entry.value(kTold).toBool();
    return failure;
}

void markAutomaticBackupFailureTold(const QString& user)
{
    std::optional<AutomaticBackupFailure> failure = automaticBackupFailure(user);
    // Avoids rewriting the file when there is nothing to mark or it is already marked.
    if (!failure || failure->told)
        return;
    failure->told = true;
    recordAutomaticBackupFailed(user, *failure);
}

// Any successful connection counts as an answer. On failure the error itself tells an unreachable
// server from one that refused.
bool serverIsGone()
{
    try {
        conn::Connection probe;
        probe.open(conn::ConnectionKind::Server);
        return false;
    } catch (const DbError& e) {
        return e.serverUnreachable();
    }
}

QString automaticBackupStateFile()
{
    // The override is looked up on each call, so a changed path takes effect at the next read or
    // write.
    if (!g_stateFile.isEmpty())
        return g_stateFile;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/corvalt/autobackup-state.json");
}

void setAutomaticBackupStateFile(const QString& path)
{
    g_stateFile = path;
}

} // namespace backup
