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
    // A file in a folder only this user can write to: the session's runtime folder when it has
    // one of its own, else the per-user data folder. Never a shared folder such as /tmp, where
    // another user could put a file of that name first and keep the program from starting.
    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
};
