#pragma once

#include "base/SecretStore.h"

// The remembered password as the command-line programs read it: from the corvalt-keyring
// helper (beside the program in a build, in libexec/corvalt when installed). Only reads: the
// command-line programs remember nothing.
class KeyringHelperStore : public SecretStore {
public:
    std::optional<QString> read() override;
    bool write(const QString&) override { return false; }
    void clear() override { }
};
