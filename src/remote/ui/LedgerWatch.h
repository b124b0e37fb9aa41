#pragma once

#include "db/Conn.h"
#include "remote/Sessions.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace remote {

// While a ledger on a shared server is open: this program's session row with its heartbeat,
// and a look every few seconds at the other programs' changes, on a connection of its own.
// A failed look or heartbeat is tried again at the next tick; the user's actions never wait
// for it.
class LedgerWatch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> changedElsewhere; // another program stored something: read again
    };
    LedgerWatch(Hooks hooks, QObject* parent);
    ~LedgerWatch() override;

    // Adds the session row; returns what the login says of the other programs on the ledger
    // (empty when none). Throws DbError when the ledger cannot be reached.
    QString start(int pollMs = 5000);

    // Removes the session row (at the program's end, or when the main window goes).
    void stop();

private:
    void beat();
    void look();
    void openConnection();
    // A server that cannot be reached holds the window for the connection's time-out: after a
    // failure the watch waits a while before it tries again.
    bool resting() const;
    void failed();

    Hooks m_hooks;
    conn::Connection m_connection;
    qint64 m_row = 0;
    sessions::Mark m_mark;
    QTimer m_heartbeat;
    QTimer m_poll;
    QDateTime m_restUntil;
};

} // namespace remote
