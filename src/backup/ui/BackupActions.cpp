/*
 * Connects the backup menu items, the program's end and the login to the backup functions, and
 * tells the user how each went. Dialogs run on the calling thread and the long work goes through
 * runBusy, which hands back what the work threw as text, so an empty text means success. The
 * program's end and the login also share one stored failure record per user: backUpAtProgramEnd
 * writes it, afterLogin retries the backup or shows the failure, and automaticBackupNotice turns
 * the record into words for the status bar.
 */
#include "backup/ui/BackupActions.h"

#include "backup/AutoBackup.h"
#include "backup/BackupFolder.h"
#include "backup/LedgerBackup.h"
#include "backup/ui/BusyPanel.h"
#include "base/LoginState.h"
#include "base/Prompts.h"
#include "base/TextOutput.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>

namespace BackupActions {

namespace {

const QString kBackupTitle = QStringLiteral("备份数据");
const QString kRestoreTitle = QStringLiteral("恢复数据");
const QString kAutomaticTitle = QStringLiteral("自动备份");
// MM is the month and mm the minute: 3 May 2025 at five past six in the evening reads 2025-05-03
// 18:05.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// Offers a new file in the backups folder named by the time now, or the home folder when
// the backups folder cannot be made.
QString suggestedBackupFile(const QString& user, const QDateTime& now)
{
    // This runs before runBusy, which would turn an exception into text, so it is caught here and
    // the file dialog still opens.
    try {
        return backup::newBackupFile(user, backup::Kind::Manual, now);
    } catch (const std::exception&) {
        return QDir::homePath();
    }
}

} // namespace

void backUpLedger(QWidget* parent)
{
    const QString user = loginState().CurrentUser;
    // One time for the offered name and the backup's own date, which the restore question shows.
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<QString> file = prompts().chooseFile(parent, Prompts::FileChoice::Save, kBackupTitle,
                                                             suggestedBackupFile(user, now), backup::fileFilter());
    // No value means the dialog was cancelled; an empty string is still an answer and goes on to
    // makeBackup.
    if (!file)
        return;
    // The message names the file really written: an empty answer puts it in the backups folder.
    QString written;
    // Capturing locals by reference is sound because runBusy returns after the worker has ended;
    // written is read once nothing else can touch it.
    const QString error = runBusy(parent, kBackupTitle, [&](const backup::Progress& progress) {
        written = backup::makeBackup({user, backup::Kind::Manual, *file, now}, progress);
    });
    if (!error.isEmpty()) {
        prompts().message(parent, QStringLiteral("备份失败：") + error, QStringLiteral("错误提示"), Prompts::Icon::Stop);
        return;
    }
    prompts().message(parent, QStringLiteral("数据已备份到：\n") + QDir::toNativeSeparators(written), kBackupTitle,
                      Prompts::Icon::Information);
}

bool restoreLedger(QWidget* parent)
{
    const QString user = loginState().CurrentUser;
    backup::makeBackupsFolder();
    const std::optional<QString> file = prompts().chooseFile(parent, Prompts::FileChoice::Open, kRestoreTitle,
                                                             backup::backupsFolder(), backup::fileFilter());
    if (!file)
        return false;
    // Filled by the first run and used by the second. The work is split in two because the
    // question between them needs the calling thread, and restore is reached after a yes alone.
    backup::RestorePlan plan;
    QString error = runBusy(parent, kRestoreTitle, [&](const backup::Progress& progress) {
        progress(0, QStringLiteral("正在检查备份文件……"));
        plan = backup::prepareRestore(*file, user);
    });
    if (!error.isEmpty()) {
        prompts().message(parent, error, kRestoreTitle, Prompts::Icon::Stop);
        return false;
    }
    const QString when = plan.contents.header.createdText();
    const QString question = QStringLiteral("确定要用 %1 的备份替换用户“%2”现在的数据吗？\n\n"
                                            "现在的数据在被替换时另存为备份。")
                                 .arg(when, plan.user);
    if (!prompts().question(parent, question, kRestoreTitle, Prompts::Icon::Question))
        return false;
    backup::RestoreOutcome outcome;
    error = runBusy(parent, kRestoreTitle,
                    [&](const backup::Progress& progress) { outcome = backup::restore(plan, progress); });
    if (!error.isEmpty()) {
        prompts().message(parent, QStringLiteral("恢复失败：") + error, QStringLiteral("错误提示"), Prompts::Icon::Stop);
        return false;
    }
    // The date is filled in before the path is appended, so a percent sign in the path is not
    // taken for a placeholder.
    QString done = QStringLiteral("数据已恢复为 %1 的备份。").arg(when);
    if (!outcome.safetyBackup.isEmpty())
        done += QStringLiteral("\n恢复前的数据已备份到：\n") + QDir::toNativeSeparators(outcome.safetyBackup);
    prompts().message(parent, done, kRestoreTitle, Prompts::Icon::Information);
    return true;
}

void backUpAtProgramEnd()
{
    const QString user = backup::automaticBackupDue();
    if (user.isEmpty())
        return;
    // The windows are done with; only the panel shows while the backup is written.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        w->hide();
    // Should the program's end make runBusy's event loop return at once, its wait for the worker
    // still holds this call until the backup is over, so error is final.
    const QString error = runBusy(nullptr, kAutomaticTitle, [&](const backup::Progress& progress) {
        backup::makeAutomaticBackup(user, progress);
    });
    if (error.isEmpty()) {
        backup::recordAutomaticBackupMade(user);
        return;
    }
    TextOutput::write(stderr, QStringLiteral("Corvalt: 自动备份未完成：%1\n").arg(error));
    // Started from the desktop, nobody reads stderr: the next login says it, but not again
    // when it is the same failure that a login has already shown.
    const QString folder = backup::backupsFolder();
    // Read before the new failure is recorded below, since told is worked out from the earlier
    // one.
    const std::optional<backup::AutomaticBackupFailure> before = backup::automaticBackupFailure(user);
    // A disk-full failure shown at login and met again with the same folder stays told, so the
    // next login is silent; with another reason or another folder told is false and the login
    // shows it.
    const bool told = before && before->told && before->reason == error && before->folder == folder;
    backup::recordAutomaticBackupFailed(user,
                                        {QDateTime::currentDateTime(), error, folder, backup::serverIsGone(), told});
}

void afterLogin(const QString& user)
{
    std::optional<backup::AutomaticBackupFailure> failure = backup::automaticBackupFailure(user);
    if (!failure)
        return;
    const QString when = failure->when.toString(kTimeFormat);
    // Tested before told: a backup missed because the server was gone is tried again even when its
    // failure has been shown.
    if (failure->serverGone) {
        QString written;
        const QString error = runBusy(nullptr, kAutomaticTitle, [&](const backup::Progress& progress) {
            written = backup::makeAutomaticBackup(user, progress);
        });
        if (error.isEmpty()) {
            backup::recordAutomaticBackupMade(user);
            // One arg call fills all three places in a single pass, so a "%3" inside the reason
            // stays as it is.
            prompts().message(nullptr,
                              QStringLiteral("上次退出程序时（%1）数据库服务器已经断开，自动备份没有完成：\n%2\n\n"
                                             "这次自动备份现在已经补做：\n%3")
                                  .arg(when, failure->reason, QDir::toNativeSeparators(written)),
                              kAutomaticTitle, Prompts::Icon::Information);
            return;
        }
        // Told is true because the message below shows this failure now. The server's state is
        // asked afresh: if it is still gone, the next login tries again, otherwise that login
        // stays silent.
        const backup::AutomaticBackupFailure again{QDateTime::currentDateTime(), error, backup::backupsFolder(),
                                                   backup::serverIsGone(), true};
        backup::recordAutomaticBackupFailed(user, again);
        prompts().message(nullptr,
                          QStringLiteral("上次退出程序时（%1）数据库服务器已经断开，自动备份没有完成。\n"
                                         "现在补做这次备份也没有成功：\n%2\n\n备份文件夹：%3")
                              .arg(when, error, QDir::toNativeSeparators(again.folder)),
                          kAutomaticTitle, Prompts::Icon::Warning);
        return;
    }
    if (failure->told)
        return;
    // Marked before the box opens, so a program killed while it is showing does not repeat it at
    // the next login.
    backup::markAutomaticBackupFailureTold(user);
    prompts().message(nullptr,
                      QStringLiteral("上次退出程序时（%1）的自动备份没有完成：\n%2\n\n备份文件夹：%3\n\n"
                                     "问题解决之前，退出时的自动备份都会失败；可以用“用户管理 → 备份数据”另外备份。")
                          .arg(when, failure->reason, QDir::toNativeSeparators(failure->folder)),
                      kAutomaticTitle, Prompts::Icon::Warning);
}

// Does not look at told, so the status bar keeps its notice after afterLogin has gone silent, for
// as long as a failure is on record.
FailureNotice automaticBackupNotice(const QString& user)
{
    const std::optional<backup::AutomaticBackupFailure> failure = backup::automaticBackupFailure(user);
    if (!failure)
        return {};
    return {QStringLiteral("自动备份未完成"),
            QStringLiteral("%1 的自动备份没有完成：\n%2\n\n备份文件夹：%3")
                .arg(failure->when.toString(kTimeFormat), failure->reason,
                     QDir::toNativeSeparators(failure->folder))};
}

} // namespace BackupActions
