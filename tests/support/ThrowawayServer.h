#pragma once

#include <QString>

// A private database server of the harness's own, started with scripts/dbserver.sh in a folder
// of its own, so that killing it disturbs no other test. Always durable: the suite's fast mode
// (CORVALT_DB_FAST, which does not flush the log at each commit) could lose a committed action
// to a kill, which is exactly what the harness looks for.
class ThrowawayServer {
public:
    explicit ThrowawayServer(QString home);
    // Starts the server (setting the folder up the first time) and points this process's
    // connections at it. False with the script's message on stderr when it does not start.
    bool start();
    bool stop();
    // SIGKILL, as a crash or a power cut would end it; returns once the process is gone.
    void kill();
    // SIGSTOP and SIGCONT: a server that is there but does not answer, as a hung or swapped-out
    // one looks to its clients.
    void freeze();
    void thaw();
    qint64 pid() const;

private:
    bool script(const QString& command) const;
    QString m_home;
};
