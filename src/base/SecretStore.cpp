#include "base/SecretStore.h"

namespace {

class NoSecretStore : public SecretStore {
public:
    std::optional<QString> read() override { return std::nullopt; }
    bool write(const QString&) override { return false; }
    void clear() override { }
};

SecretStore* g_store = nullptr;

} // namespace

SecretStore& secretStore()
{
    static NoSecretStore none;
    return g_store ? *g_store : none;
}

SecretStore* setSecretStore(SecretStore* store)
{
    SecretStore* previous = g_store;
    g_store = store;
    return previous;
}
