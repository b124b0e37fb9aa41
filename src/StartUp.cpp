#include "StartUp.h"

#include "base/KeychainSecretStore.h"
#include "base/SecretStore.h"
#include "accounts/ui/LoginWindow.h"
#include "backup/AutoBackup.h"
#include "backup/ui/BackupActions.h"
#include "base/LoginState.h"
#include "export/ui/ExportToExcel.h"
#include "failure/ui/PlatformStatusPanel.h"
#include "income/ui/CompanyWindow.h"
#include "import/ui/StatementImportWindow.h"
#include "income/ui/IncomeWindow.h"
#include "lending/ui/LoanEntryWindow.h"
#include "reminders/ui/ReminderCenter.h"
#include "reminders/ui/ReminderSettingsDialog.h"
#include "shell/MainWindow.h"
#include "shell/ServerRestartNotice.h"
#include "remote/ui/ConnectionSettingsWindow.h"
#include "remote/ui/LedgerWatch.h"
#include "views/ui/ListViewWindow.h"
#include "base/Prompts.h"
#include "db/DatabaseSettings.h"
#include "windowkit/ErrorMessage.h"
#include "views/ui/RegisterViews.h"
#include "windowkit/Artwork.h"
#include "windowkit/DialogOpeners.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTimer>

namespace StartUp {

namespace {

// On a shared server: this program's session, the views read again when another computer
// stores something, and which node of a cluster is in use.
void watchSharedLedger(MainWindow* main)
{
    if (!DatabaseSettings::load().isRemote())
        return;
    conn::setHostNotice([main](const QString& host) {
        main->statusBar()->showMessage(QStringLiteral("已连接共享服务器 %1").arg(host), 30000);
    });
    auto* watch = new remote::LedgerWatch(
        {[main] {
            for (QMdiSubWindow* child : main->mdiArea()->subWindowList()) {
                if (auto* view = qobject_cast<ListViewWindow*>(child->widget()))
                    view->ledgerChanged();
            }
            main->statusBar()->showMessage(QStringLiteral("账本已在另一台计算机上更改，打开的视图已重新读取。"), 10000);
        }},
        main);
    try {
        const QString others = watch->start();
        if (!others.isEmpty())
            prompts().message(main, others, QStringLiteral("提示"), Prompts::Icon::Information);
    } catch (const DbError& e) {
        showErrorMessage(main, e);
    }
    // Once the window is up: a message shown before it would stay drawn over the panels.
    QTimer::singleShot(0, main, [main] {
        main->statusBar()->showMessage(QStringLiteral("已连接共享服务器 %1").arg(conn::connectedHost()), 30000);
    });
}

} // namespace

void showFirstWindow()
{
    static KeychainSecretStore keyring;
    setSecretStore(&keyring);
    QApplication::setWindowIcon(Artwork::programIcon());
    // A private server that stops while the program runs is started again by the next action.
    ServerRestartNotice::enable();
    // The dialogs that the main window's menus and the views' toolbars open.
    DialogOpeners& openers = dialogOpeners();
    openers.loanEntry = &LoanEntryWindow::open;
    openers.platforms = &openPlatformWindowWithStatus; // 平台设置 with a failed platform's status
    registerViews();
    openers.income = &IncomeWindow::open;
    openers.company = &CompanyWindow::open;
    openers.statementImport = &StatementImportWindow::open;
    openers.mainWindow = [] {
        const QString user = loginState().CurrentUser;
        // An automatic backup that the last end could not make is made before anything is
        // written; a failed one is said once. A ledger on a shared server is not backed up on
        // each computer that opens it.
        if (!DatabaseSettings::load().isRemote()) {
            BackupActions::afterLogin(user);
            // What the session writes from here on is kept by the automatic backup at the end.
            backup::sessionStarted(user);
        }
        MainWindow* main = MainWindow::openAfterLogin();
        watchSharedLedger(main);
        // What is due and what is late, once the overview is up; and the tray.
        auto* reminder = new reminders::ReminderCenter(
            main, {[main] { main->showOverview(); }, [main] { main->askExit(); }});
        main->setKeepRunningOnClose([reminder] { return reminder->keepsRunningOnClose(); });
        QTimer::singleShot(0, reminder, [reminder] { reminder->remindNow(); });
    };
    openers.reminderSettings = &reminders::ReminderSettingsDialog::open;
    openers.connectionSettings = &remote::editConnectionSettings;
    openers.exportCalendar = &reminders::exportCalendar;
    toExcel::installListExport(); // 导出Excel of the list views; writes missing templates
    // The login window prepares the program folder before it reads the settings file.
    auto* login = new LoginWindow;
    login->show();
}

} // namespace StartUp
