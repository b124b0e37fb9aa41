#pragma once

#include "base/SecretStore.h"

// The remembered password in the desktop's keyring (Secret Service or KWallet) through
// QtKeychain. Each call waits for the keyring; without one, writes fail and nothing is
// remembered. Built without QtKeychain it behaves as a desktop without a keyring.
class KeychainSecretStore : public SecretStore {
public:
    std::optional<QString> read() override;
    bool write(const QString& password) override;
    void clear() override;
};
