/*
 * Spreads a payout over the written-off loans of a platform and stores it. recover locks the loans
 * and the platform, checks the amount against what is left, lets spread divide it, and then writes
 * the recovery, its parts, the loans and, if not paid out, the balance in one transaction. Amounts
 * are whole cents throughout and become text again just for the database and the messages.
 */
#include "failure/Recovery.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "lending/PlatformBalance.h"

#include <algorithm>
#include <numeric>

using namespace conn;

namespace Recovery {

QList<qint64> spread(qint64 amount, const QList<qint64>& weights)
{
    const qint64 total = std::accumulate(weights.cbegin(), weights.cend(), qint64(0));
    QList<qint64> shares;
    // Empty or zero weights give an empty list, which also avoids dividing by zero below.
    if (total <= 0)
        return shares;
    qint64 given = 0;
    for (qint64 w : weights) {
        // amount × w / total, cut: exact in 128 bits for any amounts a ledger holds.
        const qint64 share = qint64(__int128(amount) * w / total);
        shares.append(share);
        given += share;
    }
    QList<qsizetype> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&weights](qsizetype a, qsizetype b) { return weights[a] > weights[b]; });
    // 100 over the weights 50, 30 and 40 is cut to 41, 25 and 33, together 99, and the missing
    // cent makes the first share 42. Each cut loses less than one cent, so fewer cents are left
    // than there are weights and no share gets more than one extra.
    for (qsizetype k = 0; given < amount; k = (k + 1) % order.size(), ++given)
        ++shares[order[k]];
    return shares;
}

Result recover(const QString& platform, const QDate& date, qint64 amount, const QString& note, bool paidOut,
               const QDate& today, bool preview)
{
    Result result;
    if (amount <= 0) {
        result.outcome = Outcome::NotAnAmount;
        return result;
    }
    if (!date.isValid() || date > today) {
        result.outcome = Outcome::DateOutOfRange;
        return result;
    }
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> Result {
        Result result; // each attempt from the start
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        // The loans first, then the platform, as every action takes them.
        const odbc::Result loans = SharedConnection().execute(
            QStringLiteral("select JLID, 坏账本金-已回收 from jcxq where 平台名称=? and 坏账本金>已回收 order by JLID for update"),
            {platform});
        // weights[k] belongs to loans.rows[k], and the shares below rely on that same order.
        QList<qint64> weights;
        for (const auto& row : loans.rows) {
            weights.append(Money::cents(row.value(1).toString()));
            result.outstanding += weights.last();
        }
        std::optional<PlatformBalance::LockedPlatform> locked = PlatformBalance::lock(platform);
        if (!locked) {
            result.outcome = Outcome::Gone;
            return result;
        }
        if (weights.isEmpty()) {
            result.outcome = Outcome::Nothing;
            return result;
        }
        // Compared under the locks, so another recovery cannot use up the remainder between this
        // check and the updates.
        if (amount > result.outstanding) {
            result.outcome = Outcome::TooMuch;
            return result;
        }
        // As amount is at most the total of the weights, no share exceeds its loan's remainder: an
        // equal amount gives exactly the weights, and a smaller one cuts each share below its
        // weight before a cent may be added.
        const QList<qint64> shares = spread(amount, weights);
        // A small amount may leave loans with nothing: 1 cent over 300 and 200 goes wholly to the
        // first, and the second gets no hsmx row.
        for (qsizetype k = 0; k < shares.size(); ++k) {
            if (shares[k] > 0)
                result.shares.append({loans.rows[k].value(0).toInt(), shares[k]});
        }
        // Leaves before the first write, so a preview has passed the same checks and holds the
        // same shares as the real run on unchanged data.
        if (preview)
            return result;

        ExecuteStatement(QStringLiteral("insert into hsjl (ryid, 平台名称, 日期, 金额, 去向, 备注) values (?, ?, ?, ?, ?, ?)"),
                         {locked->id, locked->name, NumberText::dateText(date), Money::amount(amount),
                          paidOut ? withdrawn() : toBalance(), note});
        // The id belongs to the last insert on this connection, so it has to be fetched before the
        // hsmx rows go in.
        result.recoveryId = SharedConnection().execute(QStringLiteral("select last_insert_id()")).rows.first().value(0).toInt();
        QList<QVariantList> rows, loansUpdate;
        for (const Share& s : std::as_const(result.shares)) {
            rows.append({result.recoveryId, s.loan, Money::amount(s.amount)});
            loansUpdate.append({Money::amount(s.amount), s.loan});
        }
        InsertRows(QStringLiteral("hsmx"), {QStringLiteral("hsid"), QStringLiteral("jgid"), QStringLiteral("金额")}, rows);
        SharedConnection().executeForEach(QStringLiteral("update jcxq set 已回收=已回收+? where JLID=?"), loansUpdate);
        if (!paidOut)
            PlatformBalance::set(*locked, locked->balanceCents + amount, PlatformBalance::Cause::Recovery);
        transaction.commit();
        return result;
    });
}

std::optional<qint64> outstanding(const QString& platform)
{
    ScopedConnection connection;
    const odbc::Result r = SharedConnection().execute(
        QStringLiteral("select (select 1 from ptsz where 平台名称=?), "
                       "(select coalesce(sum(坏账本金-已回收), 0) from jcxq where 平台名称=? and 坏账本金>已回收)"),
        {platform, platform});
    // The first column is null when no platform has the name. One with nothing left gives 0
    // instead, since coalesce replaces the empty sum.
    if (r.rows.isEmpty() || r.rows.first().value(0).isNull())
        return std::nullopt;
    return Money::cents(r.rows.first().value(1).toString());
}

QString refusal(const Result& result)
{
    switch (result.outcome) {
    case Outcome::Gone:
        return QStringLiteral("该平台已不存在，可能已被删除！");
    case Outcome::Nothing:
        return QStringLiteral("该平台没有待回收的坏账本金，未作任何更改。");
    case Outcome::TooMuch:
        return QStringLiteral("回收金额大于尚未收回的坏账本金 %1 元，未作任何更改。").arg(Money::amount(result.outstanding));
    case Outcome::NotAnAmount:
        return QStringLiteral("回收金额须大于 0，未作任何更改。");
    case Outcome::DateOutOfRange:
        return QStringLiteral("回收的日期不能晚于今天，未作任何更改。");
    case Outcome::Done:
        break;
    }
    return {};
}

} // namespace Recovery
