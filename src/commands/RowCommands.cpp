/*
 * Carries out the edits made on single rows: receiving an instalment, changing its interest,
 * transferring a loan's claim and setting balances. Each handler reads its arguments first, so
 * malformed input is refused before any write, then calls RowActions and turns a failure into
 * CommandRefused with the action's name in front. On success it builds a result line and, where
 * rows are tracked by key, records which were created or changed. The small query helpers supply
 * the names and keys for that result.
 */
#include "commands/CommandGroups.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "db/Conn.h"
#include "lending/RowActions.h"
#include "views/ViewSources.h"

using RowActions::Outcome;
using namespace CommandValues;

namespace {

// The instalment as the overview names it: platform and 期号.
QString instalmentName(int id)
{
    conn::ScopedConnection connection;
    const odbc::Result r =
        conn::SharedConnection().execute(QStringLiteral("select 平台名称, 期号, jgid from dsmx where gjid=?"), {id});
    // With no such row the name falls back to the bare id, so building a message never fails for
    // want of a platform or 期号.
    if (r.rows.isEmpty())
        return QStringLiteral("回款 %1").arg(id);
    return QStringLiteral("回款 %1（%2 %3）").arg(id).arg(r.rows.first().value(0).toString(), r.rows.first().value(1).toString());
}

// Gives the key of the loan an instalment belongs to, or 0 when the instalment does not exist. The
// handlers call it only after their action has succeeded on that row.
int loanOfInstalment(int id)
{
    conn::ScopedConnection connection;
    const odbc::Result r = conn::SharedConnection().execute(QStringLiteral("select jgid from dsmx where gjid=?"), {id});
    return r.rows.isEmpty() ? 0 : r.rows.first().value(0).toInt();
}

CommandResult receive(const CommandInput& input)
{
    const int row = key(input, QStringLiteral("row"));
    const QDate today = Clock::today();
    // Without --date the receipt is dated today. Both dates go to confirmReceipt, so it can tell
    // the day of receipt from the current day.
    const QDate receivedOn = date(input, QStringLiteral("date")).value_or(today);
    const Outcome outcome = RowActions::confirmReceipt(row, receivedOn, today);
    if (outcome != Outcome::Done)
        throw CommandRefused(QStringLiteral("确定回款：") + RowActions::instalmentRefusal(outcome));
    CommandResult result;
    result.line = QStringLiteral("确定回款：%1 于 %2 收回").arg(instalmentName(row), receivedOn.toString(Qt::ISODate));
    result.change(QStringLiteral("dsmx"), row);
    // The loan is reported along with its instalment, as both count as changed by a receipt.
    result.change(QStringLiteral("jcxq"), loanOfInstalment(row));
    return result;
}

CommandResult interest(const CommandInput& input)
{
    const int row = key(input, QStringLiteral("row"));
    const qint64 cents = amountCents(input, QStringLiteral("amount"));
    const RowActions::InterestChange change = RowActions::changeInterest(row, cents);
    if (change.outcome != Outcome::Done)
        throw CommandRefused(QStringLiteral("修改利息：") + RowActions::instalmentRefusal(change.outcome));
    CommandResult result;
    // The interest and the amount due are the texts changeInterest returned, not the typed amount,
    // so the line and the details below show the same values.
    result.line = QStringLiteral("修改利息：%1 利息 %2，待收 %3").arg(instalmentName(row), change.cells.interest, change.cells.amount);
    result.change(QStringLiteral("dsmx"), row);
    result.change(QStringLiteral("jcxq"), loanOfInstalment(row));
    result.details.insert(QStringLiteral("interest"), change.cells.interest);
    result.details.insert(QStringLiteral("due"), change.cells.amount);
    return result;
}

// Lists only the instalments not yet repaid. With instalments 41, 42 and 43, of which 41 is
// repaid, it gives 42 and 43.
QList<qint64> instalmentsOf(int loan)
{
    return storedKeys(QStringLiteral("select gjid from dsmx where jgid=? and 是否还款='否' order by gjid"), {loan});
}

CommandResult transfer(const CommandInput& input)
{
    // Here the argument called row is the key of a loan, not of an instalment as in receive and
    // interest.
    const int loan = key(input, QStringLiteral("row"));
    const qint64 price = amountCents(input, QStringLiteral("amount"));
    // Must be read before the transfer, which ends these instalments' open state. The list gives
    // both the count in the result line and the keys reported as changed.
    const QList<qint64> open = instalmentsOf(loan);
    const Outcome outcome = RowActions::transferClaim(loan, price, Clock::today());
    if (outcome != Outcome::Done)
        throw CommandRefused(QStringLiteral("债权转让：") + RowActions::claimRefusal(outcome));
    CommandResult result;
    result.line = QStringLiteral("债权转让：借出 %1 以 %2 元转让，%3 期回款不再待收").arg(loan).arg(Money::amount(price)).arg(open.size());
    result.change(QStringLiteral("jcxq"), loan);
    for (qint64 id : open)
        result.change(QStringLiteral("dsmx"), id);
    return result;
}

CommandResult balance(const CommandInput& input)
{
    const QString platform = text(input, QStringLiteral("platform"));
    const qint64 cents = amountCents(input, QStringLiteral("amount"));
    // A false return is reported as a platform that does not exist, naming it as it was typed.
    if (!RowActions::setPlatformBalance(platform, cents))
        throw CommandRefused(QStringLiteral("修改余额：") + RowActions::missingPlatformRefusal(platform));
    CommandResult result;
    result.line = QStringLiteral("修改余额：%1").arg(platform);
    return result;
}

// Year, month and amount are all read before ensureYearRow, so a month of 13 is refused without a
// year row having been added.
CommandResult monthBalance(const CommandInput& input)
{
    const int year = wholeNumber(input, QStringLiteral("year"), 1, 9999);
    const int month = wholeNumber(input, QStringLiteral("month"), 1, 12);
    const qint64 cents = amountCents(input, QStringLiteral("amount"));
    // 每月一览 adds the year's row when it shows the year; the command does what showing it would.
    const bool added = views::ensureYearRow(year);
    // Relies on the year's row existing, which is why ensureYearRow runs first; a false return is
    // refused as a missing year.
    if (!RowActions::setMonthBalance(year, month, cents, Clock::today()))
        throw CommandRefused(QStringLiteral("修改本月余额：") + RowActions::missingYearRefusal(year));
    CommandResult result;
    // The year is the row's key in kyye and is reported once, as created or as changed. The first
    // command for 2024 lists 2024 under created; a later one, finding the row there, lists it
    // under changed.
    if (added)
        result.created[QStringLiteral("kyye")].append(year);
    result.line = QStringLiteral("修改本月余额：%1年%2月 %3 元").arg(year).arg(month).arg(Money::amount(cents));
    if (!added)
        result.change(QStringLiteral("kyye"), year);
    return result;
}

CommandResult yearBalance(const CommandInput& input)
{
    const int year = wholeNumber(input, QStringLiteral("year"), 1, 9999);
    const qint64 cents = amountCents(input, QStringLiteral("amount"));
    // Same order as in monthBalance: arguments first, then the row, then the balance, with added
    // deciding how the row is reported.
    const bool added = views::ensureYearRow(year);
    if (!RowActions::setYearStartBalance(year, cents))
        throw CommandRefused(QStringLiteral("修改年初余额：") + RowActions::missingYearRefusal(year));
    CommandResult result;
    if (added)
        result.created[QStringLiteral("kyye")].append(year);
    result.line = QStringLiteral("修改年初余额：%1年 %2 元").arg(year).arg(Money::amount(cents));
    if (!added)
        result.change(QStringLiteral("kyye"), year);
    return result;
}

} // namespace

QList<CommandSpec> rowCommands()
{
    // Each entry's positional names must match the names its handler asks for, such as row and
    // amount for transfer; only receive takes an option.
    return {
        {u"receive"_qs, {u"row"_qs}, {u"date"_qs}, {},
         u"ROW [--date D]      确定回款: instalment ROW (its gjid) received on D (today when left out)"_qs, receive},
        {u"interest"_qs, {u"row"_qs, u"amount"_qs}, {}, {},
         u"ROW AMOUNT          修改利息: open instalment ROW now bears AMOUNT of interest"_qs, interest},
        {u"transfer"_qs, {u"row"_qs, u"amount"_qs}, {}, {},
         u"ROW AMOUNT          债权转让: the claim of loan ROW (its JLID, a row of 借出明细) sold today for AMOUNT"_qs, transfer},
        {u"balance"_qs, {u"platform"_qs, u"amount"_qs}, {}, {},
         u"PLATFORM AMOUNT     修改余额: the platform's 可用余额 becomes AMOUNT"_qs, balance},
        {u"month-balance"_qs, {u"year"_qs, u"month"_qs, u"amount"_qs}, {}, {},
         u"YEAR MONTH AMOUNT   修改本月余额 in 每月一览"_qs, monthBalance},
        {u"year-balance"_qs, {u"year"_qs, u"amount"_qs}, {}, {},
         u"YEAR AMOUNT         修改年初余额 in 每月一览"_qs, yearBalance},
    };
}
