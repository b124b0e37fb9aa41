#include "lending/RowActions.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "lending/PlatformBalance.h"

using namespace conn;

namespace RowActions {

QString instalmentRefusal(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Closed:
        return QStringLiteral("这笔回款已经确认收回或已随债权转让，未作任何更改。");
    case Outcome::DateOutOfRange:
        return QStringLiteral("收款日期不能早于借出日期，也不能晚于今天，未作任何更改。");
    default:
        return QStringLiteral("这笔回款（或它所属的借出、平台）已不在账上，可能已在别处删除或修改，未作任何更改。");
    }
}

QString claimRefusal(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Closed:
        return QStringLiteral("这笔债权已没有待收的回款（已收完或已转让过），不能转让，未作任何更改。");
    case Outcome::Lost:
        return QStringLiteral("这笔债权的平台已删除，未收本金已计为坏账，不能转让，未作任何更改。");
    default:
        return QStringLiteral("这笔借出（或它的平台）已不在账上，可能已在别处删除或修改，未作任何更改。");
    }
}

QString missingPlatformRefusal(const QString& platform)
{
    return QStringLiteral("平台“%1”已不在账上（可能已被删除或改名），未作任何更改。").arg(platform);
}

QString missingYearRefusal(int year)
{
    return QStringLiteral("%1年的余额记录不存在，修改未能保存。列表重新读取后请再试一次。").arg(year);
}

namespace {

// kyye is reached by position, as it is read: the start-of-year balance, then months 1 to 12.
// The names of these columns are the models' choice.
constexpr int kYearStartPosition = 1;
int monthPosition(int month) { return month + 1; }

const QString kOpen = QStringLiteral("否");
const QString kReceived = QStringLiteral("是");
const QString kTransferred = QStringLiteral("转");

// The rows are read "for update": a second copy of the program confirming or selling the same
// instalment or loan waits for this transaction and then sees its result, instead of both
// counting the same money. Each action keeps the rows it read in results of its own and
// writes them back through those. Every action locks in one order, the loan, then its
// instalments, then the platform: two copies never each hold what the other waits for, which
// the server would end by undoing one of them (a deadlock).
Recordset lockRows(const QString& sql, const QVariantList& params)
{
    Recordset rs;
    rs.open(SharedConnection(), sql, params, true);
    return rs;
}

Recordset lockInstalment(int instalmentId)
{
    return lockRows(QStringLiteral("select * from dsmx where gjid=? for update"), {instalmentId});
}

// The loan of an instalment, read without a lock: an instalment never moves to another loan.
std::optional<QVariant> loanOf(int instalmentId)
{
    const odbc::Result r = SharedConnection().execute(QStringLiteral("select jgid from dsmx where gjid=?"), {instalmentId});
    if (r.rows.isEmpty())
        return std::nullopt;
    return r.rows.first().value(0);
}

Recordset lockLoan(const QVariant& loanId)
{
    return lockRows(QStringLiteral("select * from jcxq where jlid=? for update"), {loanId});
}

qint64 cents(const Recordset& rs, const QString& column) { return Money::cents(rs.text(column)); }

void setAmount(Recordset& rs, const QString& column, qint64 cents) { rs.setValue(column, Money::amount(cents)); }

} // namespace

Question interestQuestion() { return {QStringLiteral("请输入修改后的回款利息"), QStringLiteral("修改回款利息")}; }
Question platformBalanceQuestion() { return {QStringLiteral("请输入该平台可用余额"), QStringLiteral("修改余额")}; }
Question transferQuestion() { return {QStringLiteral("请输入该债权转出金额"), QStringLiteral("债权转让")}; }
Question balanceQuestion() { return {QStringLiteral("请输入修改后的本月余额"), QStringLiteral("修改本月余额")}; }

Outcome confirmReceipt(int instalmentId, const QDate& receivedOn, const QDate& today)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> Outcome {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;

        const std::optional<QVariant> loanId = loanOf(instalmentId);
        if (!loanId)
            return Outcome::Gone;
        Recordset loan = lockLoan(*loanId);
        Recordset instalment = lockInstalment(instalmentId);
        if (instalment.eof())
            return Outcome::Gone;
        // Received or transferred already (the list was stale, or this is a second click): the
        // money was counted then and must not be counted twice.
        if (instalment.text(QStringLiteral("是否还款")) != kOpen)
            return Outcome::Closed;
        if (loan.eof())
            return Outcome::Gone;
        // Money comes in between the day it was lent and today.
        const QDate lentOn = NumberText::parseDate(loan.text(QStringLiteral("借出日期")));
        if (!receivedOn.isValid() || receivedOn > today || (lentOn.isValid() && receivedOn < lentOn))
            return Outcome::DateOutOfRange;
        std::optional<PlatformBalance::LockedPlatform> platform =
            PlatformBalance::lock(instalment.text(QStringLiteral("平台名称")));
        // Money that would reach no balance is not taken in.
        if (!platform)
            return Outcome::Gone;

        const qint64 principal = cents(instalment, QStringLiteral("本金"));
        const qint64 interest = cents(instalment, QStringLiteral("利息"));
        // The due date of a received instalment becomes the day the money came.
        instalment.setValue(QStringLiteral("到期时间"), NumberText::dateText(receivedOn));
        instalment.setValue(QStringLiteral("是否还款"), kReceived);
        instalment.update();

        setAmount(loan, QStringLiteral("已收本金"), cents(loan, QStringLiteral("已收本金")) + principal);
        setAmount(loan, QStringLiteral("已收利息"), cents(loan, QStringLiteral("已收利息")) + interest);
        loan.update();

        const qint64 balance = platform->balanceCents + principal + interest;
        if (balance >= 0)
            PlatformBalance::set(*platform, balance, PlatformBalance::Cause::Receipt, {loanId->toInt(), instalmentId});
        transaction.commit();
        return Outcome::Done;
    });
}

InterestChange changeInterest(int instalmentId, qint64 interestCents)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> InterestChange {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;

        const std::optional<QVariant> loanId = loanOf(instalmentId);
        if (!loanId)
            return {Outcome::Gone, {}};
        Recordset loan = lockLoan(*loanId);
        Recordset instalment = lockInstalment(instalmentId);
        if (instalment.eof())
            return {Outcome::Gone, {}};
        // A received or transferred instalment's interest has been counted as it stood.
        if (instalment.text(QStringLiteral("是否还款")) != kOpen)
            return {Outcome::Closed, {}};
        if (loan.eof())
            return {Outcome::Gone, {}};

        const qint64 difference = interestCents - cents(instalment, QStringLiteral("利息"));
        setAmount(loan, QStringLiteral("待收利息"), cents(loan, QStringLiteral("待收利息")) + difference);
        loan.update();

        const qint64 amount = interestCents + cents(instalment, QStringLiteral("本金"));
        setAmount(instalment, QStringLiteral("利息"), interestCents);
        setAmount(instalment, QStringLiteral("待收"), amount);
        instalment.update();
        transaction.commit();
        return {Outcome::Done, {Money::amount(interestCents), Money::amount(amount)}};
    });
}

Outcome transferClaim(int loanId, qint64 priceCents, const QDate& today)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> Outcome {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;

        Recordset loan = lockLoan(loanId);
        if (loan.eof())
            return Outcome::Gone;
        const QString platformName = loan.text(QStringLiteral("平台名称"));
        const qint64 lent = cents(loan, QStringLiteral("借出金额"));
        const qint64 principalDue = lent - cents(loan, QStringLiteral("已收本金"));

        // The instalment rows are written before the platform is taken. The update locks the
        // open rows as it marks them sold. A claim is sold once: a settled loan, or one sold
        // already (a stale list, a second copy of the program), has no open instalment left.
        if (ExecuteStatement(QStringLiteral("update dsmx set 是否还款=? where jgid=? and 是否还款=?"),
                             {kTransferred, loanId, kOpen})
            == 0)
            return cents(loan, QStringLiteral("坏账本金")) > 0 ? Outcome::Lost : Outcome::Closed;
        // The sale's row, with the method the loan's instalments name, goes in after this loan's
        // last row, a gap that another copy's lock on the next loan's instalments also covers:
        // waiting there while holding the platform that copy wants next would deadlock. It is
        // written straight: nothing reads its gjid back.
        ExecuteStatement(QStringLiteral("insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                                        "select ?, ?, ?, ?, ?, ?, ?, 还款方式, ? from dsmx where jgid=? and 是否还款=? "
                                        "order by gjid limit 1"),
                         {loanId, platformName, QStringLiteral("0/0"), Money::amount(priceCents),
                          Money::amount(principalDue), Money::amount(priceCents - principalDue),
                          NumberText::dateText(today), kReceived, loanId, kTransferred});

        if (!PlatformBalance::add(platformName, priceCents, PlatformBalance::Cause::Transfer, {loanId, 0}))
            return Outcome::Gone; // rolled back

        const qint64 received = cents(loan, QStringLiteral("已收利息")) + priceCents - principalDue;
        setAmount(loan, QStringLiteral("已收利息"), received);
        setAmount(loan, QStringLiteral("待收利息"), received);
        setAmount(loan, QStringLiteral("已收本金"), lent);
        loan.update();
        transaction.commit();
        return Outcome::Done;
    });
}

std::optional<QString> setPlatformBalance(const QString& platform, qint64 balanceCents)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> std::optional<QString> {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        std::optional<PlatformBalance::LockedPlatform> row = PlatformBalance::lock(platform);
        if (!row)
            return std::nullopt;
        PlatformBalance::set(*row, balanceCents, PlatformBalance::Cause::SetByHand);
        transaction.commit();
        return Money::amount(balanceCents);
    });
}

bool setMonthBalance(int year, int month, qint64 balanceCents, const QDate& today)
{
    if (month < 1 || month > 12)
        return false;
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> bool {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        Recordset row = lockRows(QStringLiteral("select * from kyye where id=? for update"), {year});
        if (row.eof())
            return false;
        // The balance of this month or of the month just past carries on into the months ahead.
        const bool carries = year == today.year() && (month == today.month() || month + 1 == today.month());
        const int last = carries ? 12 : month;
        // Stored as a plain number, not in the "0.00" form.
        for (int m = month; m <= last; ++m)
            row.setValue(monthPosition(m), Money::plain(balanceCents));
        row.update();
        transaction.commit();
        return true;
    });
}

bool setYearStartBalance(int year, qint64 balanceCents)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> bool {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        Recordset row = lockRows(QStringLiteral("select * from kyye where id=? for update"), {year});
        if (row.eof())
            return false;
        row.setValue(kYearStartPosition, Money::plain(balanceCents));
        row.update();
        transaction.commit();
        return true;
    });
}

} // namespace RowActions
