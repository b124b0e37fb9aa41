#include "base/KeychainSecretStore.h"

#include <QCoreApplication>

#include <cstdio>

// corvalt-keyring: writes the password the keyring remembers for the login window's last
// login to standard output; exit status 0 with it, 1 with none. The command-line programs ask
// it on a shared server only, so that the keyring's libraries (D-Bus and its company) load
// there alone and not at every report's start.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    KeychainSecretStore keyring;
    const std::optional<QString> password = keyring.read();
    if (!password || password->isEmpty())
        return 1;
    const QByteArray bytes = password->toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
            && std::fflush(stdout) == 0
        ? 0
        : 1;
}
