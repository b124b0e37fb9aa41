/*
 * Writes off the open instalments and unreceived principal of loans, and undoes it. Each public
 * function runs through inTransaction, locks its loans with lockLoans and hands them to writeOff
 * or undo. Both work in two passes: the first checks each loan and collects its part, the second
 * adds up the totals and, unless it is a preview, stores them. The hxjl rows link the two
 * directions, as undo takes its amounts from them.
 */
#include "failure/WriteOff.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "db/Conn.h"

using namespace conn;

namespace WriteOff {

namespace {

QDate dateOf(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate ? v.toDate() : NumberText::parseDate(v.toString());
}

qint64 centsOf(const QVariant& v) { return Money::cents(v.toString()); }

// The figures of a loan as read under its lock; they hold until the transaction ends.
struct LockedLoan {
    int id = 0;
    QString platform;
    QDate lent;
    qint64 outstanding = 0; // 借出金额 − 已收本金 − 坏账本金
    qint64 recovered = 0;
};

// The loans, locked in key order (the same order every action takes them in).
QList<LockedLoan> lockLoans(const QString& where, const QVariant& key)
{
    // where becomes part of the SQL text, so it must be a fixed condition with exactly one "?", to
    // which key is bound.
    const odbc::Result r = SharedConnection().execute(
        QStringLiteral("select JLID, 平台名称, 借出日期, 借出金额-已收本金-坏账本金, 已回收 from jcxq where %1 "
                       "order by JLID for update")
            .arg(where),
        {key});
    QList<LockedLoan> loans;
    for (const auto& row : r.rows)
        loans.append({row.value(0).toInt(), row.value(1).toString(), dateOf(row.value(2)), centsOf(row.value(3)),
                      centsOf(row.value(4))});
    return loans;
}

bool platformExists(const QString& platform)
{
    return !SharedConnection().execute(QStringLiteral("select ryid from ptsz where 平台名称=?"), {platform}).rows.isEmpty();
}

Result writeOff(const QList<LockedLoan>& loans, const QDate& date, const QDate& today, bool preview)
{
    Result result;
    for (const LockedLoan& loan : loans) {
        // An aggregate without grouping returns one row even when nothing matches, so first() has
        // a row to read.
        const odbc::Result open = SharedConnection().execute(
            QStringLiteral("select count(*), coalesce(sum(利息), 0) from dsmx where jgid=? and 是否还款='否' for update"),
            {loan.id});
        const int count = open.rows.first().value(0).toInt();
        // A loan without open instalments is skipped before the date check, so its lending date
        // cannot refuse the others.
        if (count == 0)
            continue;
        // One unsuitable loan refuses the whole call: for loans lent on 1 and 10 March, a
        // write-off dated 5 March stores nothing for either. An invalid lending date sets no lower
        // limit.
        if (!date.isValid() || date > today || (loan.lent.isValid() && date < loan.lent)) {
            result.outcome = Outcome::DateOutOfRange;
            return result;
        }
        result.loans.append({loan.id, count, loan.outstanding, centsOf(open.rows.first().value(1))});
    }
    if (result.loans.isEmpty()) {
        result.outcome = Outcome::Nothing;
        return result;
    }
    // Begins after the last check, so a refusal by date never follows a write.
    for (const LoanPart& part : std::as_const(result.loans)) {
        result.principal += part.principal;
        result.interest += part.interest;
        result.instalments += part.instalments;
        if (preview)
            continue;
        // The separate state marks the instalments that undo has to reopen, and keeps them apart
        // from paid ones.
        ExecuteStatement(QStringLiteral("update dsmx set 是否还款=? where jgid=? and 是否还款='否'"),
                         {writtenOffState(), part.loan});
        // With 1000 lent and 400 received, 600 is added to 坏账本金, and the outstanding figure
        // computed in lockLoans becomes 0.
        ExecuteStatement(QStringLiteral("update jcxq set 坏账本金=坏账本金+?, 待收利息=待收利息-? where JLID=?"),
                         {Money::amount(part.principal), Money::amount(part.interest), part.loan});
        ExecuteStatement(QStringLiteral("insert into hxjl (jgid, 平台名称, 日期, 本金, 利息) "
                                        "select JLID, 平台名称, ?, ?, ? from jcxq where JLID=?"),
                         {NumberText::dateText(date), Money::amount(part.principal), Money::amount(part.interest),
                          part.loan});
    }
    return result;
}

Result undo(const QList<LockedLoan>& loans, const QDate& date, const QDate& today, bool preview)
{
    Result result;
    for (const LockedLoan& loan : loans) {
        const odbc::Result w = SharedConnection().execute(
            QStringLiteral("select hxid, 本金, 利息, 日期 from hxjl where jgid=? and 撤销日期 is null for update"), {loan.id});
        if (w.rows.isEmpty())
            continue;
        // A recovery was shared out on the strength of the written-off principal, so a loan with
        // money recovered keeps its write-off. In a platform-wide undo, one such loan refuses the
        // whole call.
        if (loan.recovered > 0) {
            result.outcome = Outcome::Recovered;
            return result;
        }
        LoanPart part{loan.id, 0, 0, 0};
        // A loan may have several write-offs not yet undone. Their amounts are summed, and the
        // date may not lie before any of them.
        for (const auto& row : w.rows) {
            part.principal += centsOf(row.value(1));
            part.interest += centsOf(row.value(2));
            if (!date.isValid() || date > today || date < dateOf(row.value(3))) {
                result.outcome = Outcome::DateOutOfRange;
                return result;
            }
        }
        part.instalments = SharedConnection()
                               .execute(QStringLiteral("select count(*) from dsmx where jgid=? and 是否还款=? for update"),
                                        {loan.id, writtenOffState()})
                               .rows.first()
                               .value(0)
                               .toInt();
        result.loans.append(part);
    }
    if (result.loans.isEmpty()) {
        result.outcome = Outcome::Nothing;
        return result;
    }
    for (const LoanPart& part : std::as_const(result.loans)) {
        result.principal += part.principal;
        result.interest += part.interest;
        result.instalments += part.instalments;
        if (preview)
            continue;
        ExecuteStatement(QStringLiteral("update dsmx set 是否还款='否' where jgid=? and 是否还款=?"),
                         {part.loan, writtenOffState()});
        // The exact reverse of the write-off's update, using the recorded amounts and not figures
        // worked out anew.
        ExecuteStatement(QStringLiteral("update jcxq set 坏账本金=坏账本金-?, 待收利息=待收利息+? where JLID=?"),
                         {Money::amount(part.principal), Money::amount(part.interest), part.loan});
        // The record stays as history. With its undo date set it no longer matches "撤销日期 is null",
        // so a second undo does not take the amounts back twice.
        ExecuteStatement(QStringLiteral("update hxjl set 撤销日期=? where jgid=? and 撤销日期 is null"),
                         {NumberText::dateText(date), part.loan});
    }
    return result;
}

// Runs work in one transaction and commits if it ended in Done and is no preview. work may be run
// again from the start after a conflict, so it must read its loans anew each time and carry
// nothing over from an earlier attempt.
template <typename Work>
Result inTransaction(bool preview, const Work& work)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> Result {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        Result result = work();
        if (result.outcome == Outcome::Done && !preview)
            transaction.commit();
        return result;
    });
}

Result gone()
{
    Result r;
    r.outcome = Outcome::Gone;
    return r;
}

} // namespace

Result writeOffLoan(int loanId, const QDate& date, const QDate& today, bool preview)
{
    return inTransaction(preview, [&] {
        const QList<LockedLoan> loans = lockLoans(QStringLiteral("JLID=?"), loanId);
        if (loans.isEmpty())
            return gone();
        return writeOff(loans, date, today, preview);
    });
}

Result writeOffPlatform(const QString& platform, const QDate& date, const QDate& today, bool preview)
{
    return inTransaction(preview, [&] {
        const QList<LockedLoan> loans = lockLoans(
            QStringLiteral("平台名称=? and exists (select 1 from dsmx d where d.jgid=jcxq.JLID and d.是否还款='否')"),
            platform);
        // An empty loan list has two meanings: the platform is gone, or it has no open
        // instalments. This check separates them, and the second case ends as Nothing in writeOff.
        if (!platformExists(platform))
            return gone();
        return writeOff(loans, date, today, preview);
    });
}

Result undoLoan(int loanId, const QDate& date, const QDate& today, bool preview)
{
    return inTransaction(preview, [&] {
        const QList<LockedLoan> loans = lockLoans(QStringLiteral("JLID=?"), loanId);
        // Open instalments need their platform: a loan whose platform is gone stays written off.
        if (loans.isEmpty() || !platformExists(loans.first().platform))
            return gone();
        return undo(loans, date, today, preview);
    });
}

Result undoPlatform(const QString& platform, const QDate& date, const QDate& today, bool preview)
{
    return inTransaction(preview, [&] {
        // Selects loans by a write-off record not yet undone, the same condition undo reads by, so
        // loans never written off are not locked here.
        const QList<LockedLoan> loans = lockLoans(
            QStringLiteral("平台名称=? and exists (select 1 from hxjl h where h.jgid=jcxq.JLID and h.撤销日期 is null)"),
            platform);
        if (!platformExists(platform))
            return gone();
        return undo(loans, date, today, preview);
    });
}

// An Outcome does not say whether a write-off or its undoing was refused, so the shared texts name
// both cases. Done gives an empty text.
QString refusal(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Gone:
        return QStringLiteral("这笔借出（或它的平台）已不在账上，可能已在别处删除或修改，未作任何更改。");
    case Outcome::Nothing:
        return QStringLiteral("没有可以核销（或撤销核销）的待收回款，未作任何更改。");
    case Outcome::DateOutOfRange:
        return QStringLiteral("核销的日期不能早于借出日期（撤销：不能早于核销日期），也不能晚于今天，未作任何更改。");
    case Outcome::Recovered:
        return QStringLiteral("这笔借出已有回收款，不能撤销核销，未作任何更改。");
    case Outcome::Done:
        break;
    }
    return {};
}

} // namespace WriteOff
