#include "StartUp.h"

#include "accounts/KeychainSecretStore.h"
#include "accounts/SecretStore.h"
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
#include "views/ui/RegisterViews.h"
#include "windowkit/Artwork.h"
#include "windowkit/DialogOpeners.h"

#include <QApplication>
#include <QTimer>

namespace StartUp {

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
        // written; a failed one is said once.
        BackupActions::afterLogin(user);
        // What the session writes from here on is kept by the automatic backup at the end.
        backup::sessionStarted(user);
        MainWindow* main = MainWindow::openAfterLogin();
        // What is due and what is late, once the overview is up; and the tray.
        auto* reminder = new reminders::ReminderCenter(
            main, {[main] { main->showOverview(); }, [main] { main->askExit(); }});
        main->setKeepRunningOnClose([reminder] { return reminder->keepsRunningOnClose(); });
        QTimer::singleShot(0, reminder, [reminder] { reminder->remindNow(); });
    };
    openers.reminderSettings = &reminders::ReminderSettingsDialog::open;
    openers.exportCalendar = &reminders::exportCalendar;
    toExcel::installListExport(); // 导出Excel of the list views; writes missing templates
    // The login window prepares the program folder before it reads the settings file.
    auto* login = new LoginWindow;
    login->show();
}

} // namespace StartUp
