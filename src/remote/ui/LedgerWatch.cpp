/*
 * Announces this program on a shared ledger and notices when others change it. start adds the
 * session row, takes a first mark and starts two timers: beat refreshes the row, look compares a
 * fresh mark with the last one. They share one connection, opened on demand; a failure in either
 * closes it and makes both rest for one heartbeat interval.
 */
#include "remote/ui/LedgerWatch.h"

#include "base/LoginState.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <utility>

namespace remote {

LedgerWatch::LedgerWatch(Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
    m_heartbeat.setInterval(sessions::HeartbeatSeconds * 1000);
    connect(&m_heartbeat, &QTimer::timeout, this, &LedgerWatch::beat);
    connect(&m_poll, &QTimer::timeout, this, &LedgerWatch::look);
    // The program may end without the main window being destroyed first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &LedgerWatch::stop);
}

LedgerWatch::~LedgerWatch()
{
    stop();
}

void LedgerWatch::stop()
{
    m_heartbeat.stop();
    m_poll.stop();
    conn::setSessionRow(0);
    if (m_row <= 0)
        return;
    // The row is forgotten before it is closed, so the second stop, from the destructor after
    // aboutToQuit, returns early.
    const qint64 row = std::exchange(m_row, 0);
    try {
        openConnection();
        sessions::close(m_connection, row);
    } catch (const DbError&) {
        // The row goes stale in two minutes and is ignored from then on.
    }
    m_connection.close();
}

void LedgerWatch::openConnection()
{
    if (m_connection.isOpen())
        return;
    m_connection.open(conn::ConnectionKind::User);
    m_connection.setCountsChanges(false);
}

QString LedgerWatch::start(int pollMs)
{
    const LoginState& login = loginState();
    QList<sessions::Other> others;
    openConnection();
    m_row = sessions::open(m_connection, QSysInfo::machineHostName(), login.ServerAccount, !login.ReadOnly, &others);
    conn::setSessionRow(m_row);
    // Taken before the timers start, so that the first look has something to compare with.
    m_mark = sessions::mark(m_connection, m_row);
    m_heartbeat.start();
    m_poll.start(pollMs);
    return sessions::othersText(others);
}

bool LedgerWatch::resting() const
{
    // Until a first failure the time is invalid, which counts as not resting.
    return m_restUntil.isValid() && QDateTime::currentDateTimeUtc() < m_restUntil;
}

void LedgerWatch::failed()
{
    m_connection.close();
    m_restUntil = QDateTime::currentDateTimeUtc().addSecs(sessions::HeartbeatSeconds);
}

void LedgerWatch::beat()
{
    if (resting())
        return;
    try {
        openConnection();
        sessions::beat(m_connection, m_row);
    } catch (const DbError&) {
        failed();
    }
}

void LedgerWatch::look()
{
    if (resting())
        return;
    sessions::Mark now;
    try {
        openConnection();
        now = sessions::mark(m_connection, m_row);
    } catch (const DbError&) {
        failed();
        return;
    }
    if (now == m_mark)
        return;
    // Stored before the hook runs: should the hook let timer events in, the same change is not
    // reported twice.
    m_mark = now;
    if (m_hooks.changedElsewhere)
        m_hooks.changedElsewhere();
}

} // namespace remote
