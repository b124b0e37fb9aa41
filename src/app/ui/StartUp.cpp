#include "app/ui/StartUp.h"

#include "accounts/KeychainSecretStore.h"
#include "accounts/SecretStore.h"
#include "accounts/ui/frmLogin.h"
#include "income/ui/frmDWSZ.h"
#include "income/ui/frmGSXX.h"
#include "lending/ui/frmGRJL.h"
#include "lending/ui/frmSHRY.h"
#include "shell/Artwork.h"
#include "shell/DialogOpeners.h"
#include "views/ui/ExportToExcel.h"
#include "views/ui/RegisterViews.h"

#include <QApplication>

namespace StartUp {

void showFirstWindow()
{
    static KeychainSecretStore keyring;
    setSecretStore(&keyring);
    QApplication::setWindowIcon(Artwork::programIcon());
    // The dialogs that the main window's menus and the views' toolbars open.
    DialogOpeners& openers = dialogOpeners();
    openers.loanEntry = &LoanEntryWindow::open;
    openers.platforms = &PlatformWindow::open;
    registerViews();
    openers.income = &IncomeWindow::open;
    openers.company = &CompanyWindow::open;
    toExcel::installListExport(); // 导出Excel of the list views; writes missing templates
    // The login window prepares the program folder before it reads the settings file.
    auto* login = new LoginWindow;
    login->show();
}

} // namespace StartUp
