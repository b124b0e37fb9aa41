#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace conn {
class Connection;
}

// Who has a ledger open on a shared server. Each running program keeps a row in the ledger's
// session table with a heartbeat every 30 s (by the server's clock, so that two computers'
// clocks need not agree); a row whose heartbeat is 2 minutes old belongs to a program that
// ended without saying so and is ignored. The rows' counts of stored changes tell a program
// that another one changed the ledger.
namespace remote::sessions {

constexpr int HeartbeatSeconds = 30;
constexpr int StaleSeconds = 120;

struct Other {
    QString host;
    QString account;
};

// What the ledger's changes have come to: it differs from an earlier mark exactly when a
// program stored something since (or one came or went).
struct Mark {
    qint64 rows = 0;
    qint64 changes = 0;
    qint64 newest = 0;
    bool operator==(const Mark&) const = default;
};

// On a connection to the ledger (ConnectionKind::User, counting no changes): adds this
// program's row and returns its key; others gets the live sessions of other programs. An owner
// makes the table when its ledger lacks it; rows of programs gone for a day are removed.
qint64 open(conn::Connection& connection, const QString& host, const QString& account, bool owner, QList<Other>* others);
void beat(conn::Connection& connection, qint64 row);
void close(conn::Connection& connection, qint64 row);
// The mark of the other programs' rows (not own's: this program knows its own changes).
Mark mark(conn::Connection& connection, qint64 own);

// "该账本也在 HOST 上打开" for the login, one line per other program; empty for none.
QString othersText(const QList<Other>& others);

} // namespace remote::sessions
