#include "db/LedgerUpgrade.h"

#include "db/Conn.h"
#include "db/Schema.h"

#include <iterator>

namespace LedgerUpgrade {

namespace {

// The columns added since the first version, in the order they came.
struct AddedColumn {
    const char16_t* table;
    const char16_t* column;
    const char16_t* definition;
};
constexpr AddedColumn kAddedColumns[] = {
    {u"jcxq", u"坏账本金", u"decimal(16,2) not null default 0 after 最近收款日"},
    {u"jcxq", u"已回收", u"decimal(16,2) not null default 0 after 坏账本金"},
    {u"ptsz", u"预期回收率", u"decimal(6,2) not null default 0 after 可用余额"},
    {u"jcxq", u"提前还款日", u"date null after 已回收"},
};

} // namespace

QStringList statements(const QString& database)
{
    // The names are this program's own fixed table names and a database name the caller
    // checked; neither is input.
    const QString prefix = database.isEmpty() ? QString() : u'`' + database + QStringLiteral("`.");
    QStringList out;
    for (const QString& table : Schema::tablesAddedLater())
        out << QStringLiteral("create table if not exists %1%2 like asjk.%2").arg(prefix, table);
    for (const AddedColumn& added : kAddedColumns)
        out << QStringLiteral("alter table %1%2 add column if not exists %3 %4")
                   .arg(prefix, QString::fromUtf16(added.table), QString::fromUtf16(added.column),
                        QString::fromUtf16(added.definition));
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
    // Every report and command starts here: a ledger that has everything (the usual case) is
    // told so by one query, without the statements, whose table locks cost more than it does.
    const QStringList tables = Schema::tablesAddedLater();
    QStringList marks;
    QVariantList params;
    for (const QString& table : tables) {
        marks << QStringLiteral("?");
        params << table;
    }
    QStringList columns;
    for (const AddedColumn& added : kAddedColumns) {
        columns << QStringLiteral("(table_name=? and column_name=?)");
        params << QString::fromUtf16(added.table) << QString::fromUtf16(added.column);
    }
    const auto found = conn::SharedConnection()
                           .execute(QStringLiteral("select (select count(*) from information_schema.tables "
                                                   "where table_schema=database() and table_name in (%1)), "
                                                   "(select count(*) from information_schema.columns "
                                                   "where table_schema=database() and (%2)), "
                                                   "(select count(*) from information_schema.columns "
                                                   "where table_schema=database() and table_name='jcxq' "
                                                   "and column_name='提前还款日')")
                                        .arg(marks.join(u','), columns.join(QStringLiteral(" or "))),
                                    params)
                           .rows.value(0);
    if (found.value(0).toInt() == tables.size() && found.value(1).toInt() == int(std::size(kAddedColumns)))
        return;
    // The mark of early repayments is worked out once, when its column comes: it reads every
    // instalment row, which a login should not do each time.
    const bool markMissing = found.value(2).toInt() == 0;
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
