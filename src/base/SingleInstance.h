#pragma once

#include <QString>

#include <memory>

class QLockFile;

// Holds a per-user lock file for as long as the program runs, so that a second copy
// can tell that one is already running.
class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath = defaultLockPath());
    ~SingleInstance();
    // False when another running copy holds the lock.
    bool acquired() const { return m_acquired; }
    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
};
