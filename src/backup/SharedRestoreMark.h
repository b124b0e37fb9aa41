#pragma once

#include <QElapsedTimer>
#include <QString>

namespace conn {
class Connection;
}

// One restore of a ledger at a time on a shared server, whichever computer or cluster node it
// runs from. The server's own locks (GET_LOCK) hold on one node only, so the mark is a row of
// the ledger's session table with a key no program's row has; inserting it is refused while
// another restore holds it (on a cluster, the second of two at once fails its commit). Its
// heartbeat is kept as a program's is: a mark 2 minutes old is what a killed restore left,
// and is taken over.
namespace backup {

class SharedRestoreMark {
public:
    // Throws BackupError when another restore of ledger is running.
    SharedRestoreMark(conn::Connection& connection, const QString& ledger, const QString& host,
                      const QString& account);
    ~SharedRestoreMark();
    SharedRestoreMark(const SharedRestoreMark&) = delete;
    SharedRestoreMark& operator=(const SharedRestoreMark&) = delete;

    // Keeps the mark live: called often, it writes every 30 s. A failure here is left for the
    // restore's own statements on the same server to report.
    void beat();

private:
    conn::Connection& m_connection;
    QString m_table;
    QElapsedTimer m_sinceBeat;
};

} // namespace backup
