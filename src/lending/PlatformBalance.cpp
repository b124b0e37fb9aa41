/*
 * Moves platform balances and writes a yels row beside each move. A change takes one of two paths:
 * lock() followed by set() when the caller needs the old balance to work out the new one, or add()
 * when only the difference is known. takenBySaving() later reads the journal back, finding rows by
 * loan, platform id and cause text.
 */
#include "lending/PlatformBalance.h"

#include "base/Money.h"
#include "db/Conn.h"

using namespace conn;

namespace PlatformBalance {

// The text is stored in the journal and is also the key takenBySaving() searches by, so rewording
// a cause would hide the rows already written under the old words.
QString causeText(Cause cause)
{
    switch (cause) {
    case Cause::LoanAdded:
        return QStringLiteral("新增借款");
    case Cause::LoanDeleted:
        return QStringLiteral("删除借款");
    case Cause::Receipt:
        return QStringLiteral("确定回款");
    case Cause::Transfer:
        return QStringLiteral("债权转让");
    case Cause::SetByHand:
        return QStringLiteral("修改余额");
    case Cause::PlatformDeleted:
        return QStringLiteral("删除平台");
    case Cause::EarlyRepayment:
        return QStringLiteral("提前还款");
    case Cause::Recovery:
        return QStringLiteral("回收");
    case Cause::Deposit:
        return QStringLiteral("充值");
    case Cause::Withdrawal:
        return QStringLiteral("提现");
    case Cause::Reward:
        return QStringLiteral("奖励");
    case Cause::ImportUndone:
        return QStringLiteral("撤销导入");
    }
    return {};
}

std::optional<LockedPlatform> lock(const QString& platform)
{
    const odbc::Result r = SharedConnection().execute(
        QStringLiteral("select ryid, 平台名称, 可用余额 from ptsz where 平台名称=? order by ryid for update"), {platform});
    if (r.rows.isEmpty())
        return std::nullopt;
    const auto& row = r.rows.first();
    return LockedPlatform{row.value(0).toInt(), row.value(1).toString(), Money::cents(row.value(2).toString())};
}

// The "before" value comes from the struct, not from the database, so it must be the one lock()
// filled in the same transaction. A balance of 10000 cents set to 7500 is journalled as change
// -25.00, before 100.00, after 75.00.
void set(LockedPlatform& platform, qint64 afterCents, Cause cause, Link link)
{
    ExecuteStatement(QStringLiteral("update ptsz set 可用余额=? where ryid=?"), {Money::amount(afterCents), platform.id});
    ExecuteStatement(QStringLiteral("insert into yels (平台名称, 金额, 变动前, 变动后, 时间, 原因, ryid, jgid, gjid) "
                                    "values (?, ?, ?, ?, now(), ?, ?, ?, ?)"),
                     {platform.name, Money::amount(afterCents - platform.balanceCents),
                      Money::amount(platform.balanceCents), Money::amount(afterCents), causeText(cause), platform.id,
                      link.loanId, link.instalmentId});
    // Keeps the struct in step with the row, so a second set() on it journals the right starting
    // balance.
    platform.balanceCents = afterCents;
}

bool add(const QString& platform, qint64 deltaCents, Cause cause, Link link)
{
    // The update locks the row as it changes it, and the journal's row takes the balance as the
    // update left it (the row stays locked until the transaction ends). The sums are decimal
    // arithmetic on the server: a text operand alone would be taken for a double.
    const QString delta = Money::amount(deltaCents);
    if (ExecuteStatement(QStringLiteral("update ptsz set 可用余额=可用余额+cast(? as decimal(16,2)) where 平台名称=?"),
                         {delta, platform})
        == 0)
        return false;
    // Runs after the update, so "before" is worked backwards: with 75.00 now stored and a delta of
    // -25.00, it is 75.00 - (-25.00) = 100.00.
    ExecuteStatement(QStringLiteral("insert into yels (平台名称, 金额, 变动前, 变动后, 时间, 原因, ryid, jgid, gjid) "
                                    "select 平台名称, cast(? as decimal(16,2)), 可用余额-cast(? as decimal(16,2)), 可用余额, "
                                    "now(), ?, ryid, ?, ? from ptsz where 平台名称=?"),
                     {delta, delta, causeText(cause), link.loanId, link.instalmentId, platform});
    return true;
}

std::optional<qint64> takenBySaving(int loanId, int platformId)
{
    const odbc::Result r = SharedConnection().execute(
        QStringLiteral("select count(*), coalesce(sum(金额), 0) from yels where jgid=? and ryid=? and 原因=?"),
        {loanId, platformId, causeText(Cause::LoanAdded)});
    // The count tells "no row" apart from rows that sum to zero, since the sum is 0 in both cases.
    if (r.rows.isEmpty() || r.rows.first().value(0).toLongLong() == 0)
        return std::nullopt;
    return -Money::cents(r.rows.first().value(1).toString());
}

} // namespace PlatformBalance
