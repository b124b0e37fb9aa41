#include "app/ui/StartUp.h"

#include "accounts/KeychainSecretStore.h"
#include "accounts/SecretStore.h"
#include "accounts/ui/frmLogin.h"
#include "shell/Artwork.h"

#include <QApplication>

namespace StartUp {

void showFirstWindow()
{
    static KeychainSecretStore keyring;
    setSecretStore(&keyring);
    QApplication::setWindowIcon(Artwork::programIcon());
    // The login window prepares the program folder before it reads the settings file.
    auto* login = new LoginWindow;
    login->show();
}

} // namespace StartUp
