#include "db/LedgerUpgrade.h"

#include "db/Conn.h"
#include "db/Schema.h"

namespace LedgerUpgrade {

QStringList statements(const QString& database)
{
    // The names are this program's own fixed table names and a database name the caller
    // checked; neither is input.
    const QString prefix = database.isEmpty() ? QString() : u'`' + database + QStringLiteral("`.");
    QStringList out;
    for (const QString& table : Schema::tablesAddedLater())
        out << QStringLiteral("create table if not exists %1%2 like asjk.%2").arg(prefix, table);
    out << QStringLiteral("alter table %1jcxq add column if not exists 坏账本金 decimal(16,2) not null default 0 "
                          "after 最近收款日")
               .arg(prefix);
    out << QStringLiteral("alter table %1jcxq add column if not exists 已回收 decimal(16,2) not null default 0 "
                          "after 坏账本金")
               .arg(prefix);
    out << QStringLiteral("alter table %1ptsz add column if not exists 预期回收率 decimal(6,2) not null default 0 "
                          "after 可用余额")
               .arg(prefix);
    out << QStringLiteral("alter table %1jcxq add column if not exists 提前还款日 date null after 已回收").arg(prefix);
    return out;
}

QString markEarlyRepaidLoans(const QString& database)
{
    const QString prefix = database.isEmpty() ? QString() : u'`' + database + QStringLiteral("`.");
    return QStringLiteral("update %1jcxq j join (select jgid, max(到期时间) as day from %1dsmx where 期号='提前还款' "
                          "group by jgid) e on e.jgid=j.JLID set j.提前还款日=e.day where j.提前还款日 is null")
        .arg(prefix);
}

void addMissingTables()
{
    // The mark of early repayments is worked out once, when its column comes: it reads every
    // instalment row, which a login should not do each time.
    const bool markMissing =
        conn::SharedConnection()
            .execute(QStringLiteral("select count(*) from information_schema.columns where table_schema=database() "
                                    "and table_name='jcxq' and column_name='提前还款日'"))
            .rows.value(0)
            .value(0)
            .toInt()
        == 0;
    for (const QString& statement : statements({}))
        conn::RunStatement(statement);
    if (markMissing)
        conn::RunStatement(markEarlyRepaidLoans({}));
}

void closeOrphanedClaims()
{
    // 待收利息 keeps the interest of the instalments that are left, as every other loan's does.
    conn::ExecuteStatement(QStringLiteral(
        "update jcxq set 坏账本金=借出金额-已收本金, "
        "待收利息=(select coalesce(sum(d.利息),0) from dsmx d where d.jgid=jcxq.JLID and d.期号<>'0/0') "
        "where 坏账本金=0 and 借出金额>已收本金 "
        "and not exists (select 1 from dsmx o where o.jgid=jcxq.JLID and o.是否还款='否') "
        // Only a deleted platform's: a loan of 按月等额本息 whose instalments' principal adds up
        // to a cent less than the amount lent (as the schedule rounds) owes nothing once received.
        "and not exists (select 1 from ptsz p where p.平台名称=jcxq.平台名称)"));
}

} // namespace LedgerUpgrade
