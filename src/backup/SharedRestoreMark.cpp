#include "backup/SharedRestoreMark.h"

#include "backup/BackupError.h"
#include "db/Conn.h"
#include "db/Schema.h"

namespace backup {

namespace {

// Programs' rows count up from 1.
constexpr int kMarkRow = -1;
constexpr int kBeatSeconds = 30;
constexpr int kStaleSeconds = 120;

} // namespace

SharedRestoreMark::SharedRestoreMark(conn::Connection& connection, const QString& ledger, const QString& host,
                                     const QString& account)
    : m_connection(connection)
    , m_table(QStringLiteral("`%1`.%2").arg(ledger, Schema::sessionTable()))
{
    try {
        // A ledger whose owner has not logged in since the table came lacks it.
        m_connection.execute(QStringLiteral("create table if not exists %1 like asjk.%2").arg(m_table, Schema::sessionTable()));
        m_connection.execute(QStringLiteral("delete from %1 where hhid=? and 心跳时间 < now() - interval %2 second")
                                 .arg(m_table)
                                 .arg(kStaleSeconds),
                             {kMarkRow});
        m_connection.execute(QStringLiteral("insert into %1 (hhid, 主机, 账户, 开始时间, 心跳时间) values (?, ?, ?, now(), now())")
                                 .arg(m_table),
                             {kMarkRow, host.left(64), account.left(80)});
    } catch (const DbError& e) {
        // 1062: the mark is there; 1213: a restore on another node of a cluster took it at the
        // same moment.
        if (e.code() == 1062 || e.code() == 1213)
            throw BackupError(QStringLiteral("账本“%1”的数据正在由另一个程序恢复，请稍后再试。").arg(ledger));
        throw BackupError(e.message());
    }
    m_sinceBeat.start();
}

SharedRestoreMark::~SharedRestoreMark()
{
    try {
        m_connection.execute(QStringLiteral("delete from %1 where hhid=?").arg(m_table), {kMarkRow});
    } catch (const DbError&) {
        // Left behind, the mark is stale in 2 minutes and the next restore takes it over.
    }
}

void SharedRestoreMark::beat()
{
    if (m_sinceBeat.elapsed() < kBeatSeconds * 1000)
        return;
    m_sinceBeat.restart();
    try {
        m_connection.execute(QStringLiteral("update %1 set 心跳时间=now() where hhid=?").arg(m_table), {kMarkRow});
    } catch (const DbError&) {
    }
}

} // namespace backup
