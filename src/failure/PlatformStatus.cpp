/*
 * Reads and records the dated status changes of platforms. A change is added as a new ptzt row and
 * the current status is worked out from those rows by date, so no separate "current" field has to
 * be kept in step. Rows are tied to a platform by ryid; the functions take a name and find the
 * ryid through ptsz. The expected recovery share is a plain column of ptsz, read and written
 * beside this.
 */
#include "failure/PlatformStatus.h"

#include "base/NumberText.h"
#include "db/Conn.h"

using namespace conn;

namespace PlatformStatus {

QStringList names()
{
    return {normal(), QStringLiteral("逾期"), QStringLiteral("清退中"), QStringLiteral("已清退"), QStringLiteral("失联")};
}

namespace {

// Accepts a date column whether it arrives as a real date or as text.
QDate dateOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate() : NumberText::parseDate(v.toString());
}

} // namespace

QMap<QString, Current> currentStatuses()
{
    ScopedConnection connection;
    // The latest change of each platform as it is now (ryid), not of an old one of its name.
    const odbc::Result r = SharedConnection().execute(QStringLiteral(
        "select p.平台名称, z.状态, z.日期 from ptsz p left join ptzt z on z.ztid="
        "(select y.ztid from ptzt y where y.ryid=p.ryid order by y.日期 desc, y.ztid desc limit 1)"));
    QMap<QString, Current> out;
    for (const auto& row : r.rows) {
        // The left join gives null columns for a platform without changes, and Current{} then
        // stands for 正常 with no start date.
        if (row.value(1).isNull())
            out.insert(row.value(0).toString(), Current{});
        else
            out.insert(row.value(0).toString(), {row.value(1).toString(), dateOf(row.value(2))});
    }
    return out;
}

QString describe(const Current& current)
{
    if (!current.since.isValid())
        return QStringLiteral("平台状态：%1").arg(current.status);
    return QStringLiteral("平台状态：%1（自 %2 起）").arg(current.status, NumberText::dateText(current.since));
}

int markColour(const QString& status)
{
    // Each at least 4.5:1 on white; the mark's white edge carries it on a selected row.
    if (status == QStringLiteral("逾期"))
        return 0xB05A00; // amber
    if (status == QStringLiteral("清退中"))
        return 0xB0171F; // dark red
    if (status == QStringLiteral("已清退"))
        return 0x5A5A5A; // grey: over, nothing more to come
    if (status == QStringLiteral("失联"))
        return 0x6A1B9A; // purple
    return -1;
}

// Matching by ryid keeps changes stored under an earlier name of the same platform. Changes of one
// day follow in the order of their ztid.
QList<Change> history(const QString& platform)
{
    ScopedConnection connection;
    const odbc::Result r = SharedConnection().execute(
        QStringLiteral("select z.ztid, z.状态, z.日期, z.备注 from ptzt z join ptsz p on p.ryid=z.ryid "
                       "where p.平台名称=? order by z.日期, z.ztid"),
        {platform});
    QList<Change> out;
    for (const auto& row : r.rows)
        out.append({row.value(0).toInt(), row.value(1).toString(), dateOf(row.value(2)), row.value(3).toString()});
    return out;
}

Outcome change(const QString& platform, const QString& status, const QDate& date, const QString& note,
               const QDate& today)
{
    if (!names().contains(status))
        return Outcome::BadStatus;
    // An earlier day is accepted, but does not necessarily alter the current status: with a change
    // on 10 March stored, one added for 5 March joins the history while currentStatuses still
    // picks the 10 March row.
    if (!date.isValid() || date > today)
        return Outcome::DateOutOfRange;
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> Outcome {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        // The row lock keeps the platform from being renamed or deleted between this read and the
        // insert, which copies its ryid and name.
        const odbc::Result p = SharedConnection().execute(
            QStringLiteral("select ryid, 平台名称 from ptsz where 平台名称=? for update"), {platform});
        if (p.rows.isEmpty())
            return Outcome::Missing;
        ExecuteStatement(QStringLiteral("insert into ptzt (ryid, 平台名称, 状态, 日期, 备注) values (?, ?, ?, ?, ?)"),
                         {p.rows.first().value(0), p.rows.first().value(1), status, NumberText::dateText(date), note});
        transaction.commit();
        return Outcome::Done;
    });
}

bool setExpectedRecovery(const QString& platform, double percent)
{
    ScopedConnection connection;
    // The server may count no changed row when the share already had this value, so a count of
    // zero does not prove the platform missing. The select then tells an unchanged share from an
    // unknown name.
    return ExecuteStatement(QStringLiteral("update ptsz set 预期回收率=? where 平台名称=?"),
                            {NumberText::amount(percent), platform})
        > 0
        || !SharedConnection().execute(QStringLiteral("select 1 from ptsz where 平台名称=?"), {platform}).rows.isEmpty();
}

std::optional<QString> expectedRecovery(const QString& platform)
{
    ScopedConnection connection;
    const odbc::Result r =
        SharedConnection().execute(QStringLiteral("select 预期回收率 from ptsz where 平台名称=?"), {platform});
    // No row means no such platform; a platform whose share is null gives an empty text instead.
    if (r.rows.isEmpty())
        return std::nullopt;
    return r.rows.first().value(0).toString();
}

QString refusal(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Missing:
        return QStringLiteral("该平台已不存在，可能已被删除！");
    case Outcome::BadStatus:
        return QStringLiteral("平台状态须是 %1 之一。").arg(names().join(QStringLiteral("、")));
    case Outcome::DateOutOfRange:
        return QStringLiteral("状态的日期不能晚于今天，未作任何更改。");
    case Outcome::Done:
        break;
    }
    return {};
}

} // namespace PlatformStatus
