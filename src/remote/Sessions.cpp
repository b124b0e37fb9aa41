/*
 * Keeps one row per running program in the ledger's session table and reads the rows of the
 * others. open() adds the row and returns its key, which beat(), close() and mark() need to tell
 * this program's row from the rest. The times all come from the server's now(). Comparing two
 * results of mark() shows whether other programs stored something in between.
 */
#include "remote/Sessions.h"

#include "db/Conn.h"
#include "db/Schema.h"

namespace remote::sessions {

namespace {

QString table()
{
    return Schema::sessionTable();
}

} // namespace

qint64 open(conn::Connection& connection, const QString& host, const QString& account, bool owner, QList<Other>* others)
{
    // Comes first, since each statement after it needs the table.
    if (owner)
        connection.execute(QStringLiteral("create table if not exists %1 like asjk.%1").arg(table()));
    connection.execute(QStringLiteral("delete from %1 where 心跳时间 < now() - interval 1 day").arg(table()));
    // Read before this program's own row is inserted, so the row cannot show up among the others.
    const TextGrid live = connection
                              .executeTexts(QStringLiteral("select 主机, 账户 from %1 where 心跳时间 >= now() - interval %2 "
                                                           "second order by hhid")
                                                .arg(table())
                                                .arg(StaleSeconds))
                              .rows;
    others->clear();
    for (qsizetype r = 0; r < live.rowCount(); ++r)
        others->append({live.text(r, 0), live.text(r, 1)});
    connection.execute(QStringLiteral("insert into %1 (主机, 账户, 开始时间, 心跳时间) values (?, ?, now(), now())").arg(table()),
                       {host.left(64), account.left(80)});
    // last_insert_id() belongs to the connection, so another program's insert at the same moment
    // cannot change it. It must directly follow the insert above.
    return connection.executeTexts(QStringLiteral("select last_insert_id()")).rows.text(0, 0).toLongLong();
}

void beat(conn::Connection& connection, qint64 row)
{
    connection.execute(QStringLiteral("update %1 set 心跳时间=now() where hhid=?").arg(table()), {row});
}

void close(conn::Connection& connection, qint64 row)
{
    connection.execute(QStringLiteral("delete from %1 where hhid=?").arg(table()), {row});
}

Mark mark(conn::Connection& connection, qint64 own)
{
    // coalesce gives 0 where no other row exists. The highest key catches an exchange the other
    // two miss: if row 5 with no changes goes and row 6 comes, count 1 and sum 0 stay the same,
    // but 5 becomes 6. Heartbeats are left out, so a beat alone does not alter the mark.
    const TextGrid m = connection
                           .executeTexts(QStringLiteral("select count(*), coalesce(sum(变更次数), 0), coalesce(max(hhid), 0) "
                                                        "from %1 where hhid<>?")
                                             .arg(table()),
                                         {own})
                           .rows;
    return {m.text(0, 0).toLongLong(), m.text(0, 1).toLongLong(), m.text(0, 2).toLongLong()};
}

QString othersText(const QList<Other>& others)
{
    QStringList lines;
    for (const Other& o : others)
        lines.append(QStringLiteral("该账本也在 %1 上打开（账户“%2”）。").arg(o.host, o.account));
    return lines.join(u'\n');
}

} // namespace remote::sessions
