#pragma once

#include <QString>

#include <optional>

// Where the remembered login password lives: the desktop's keyring, never the settings file.
// One password is remembered, the one of the last successful login.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The remembered password; nothing when none is remembered or the store cannot be read.
    virtual std::optional<QString> read() = 0;
    // False when the store cannot keep it (no keyring): the password is then not remembered.
    virtual bool write(const QString& password) = 0;
    virtual void clear() = 0;
};

// Keeps the password in memory only: for tests, and for a program without a keyring
// (where nothing outlives the process).
class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> read() override { return m_password; }
    bool write(const QString& password) override
    {
        if (!m_writable)
            return false;
        m_password = password;
        return true;
    }
    void clear() override { m_password.reset(); }

    // A store that refuses writes stands in for a desktop without a keyring.
    void setWritable(bool writable) { m_writable = writable; }

private:
    std::optional<QString> m_password;
    bool m_writable = true;
};

// The installed store. Until one is installed nothing is remembered (reads find nothing,
// writes are refused), so no test ever reaches the real keyring by accident.
SecretStore& secretStore();
// Installs store (not owned) and returns the previous one (null when none was installed).
SecretStore* setSecretStore(SecretStore* store);
