/*
 * Carries out the commands for a platform's status, its expected recovery, write-offs with their
 * undoing, and recoveries. Each one reads and checks its options, calls PlatformStatus, WriteOff
 * or Recovery, and throws CommandRefused with that module's wording when the outcome is not the
 * wanted one. Write-off and recovery take a preview flag down to the module, and the same sentence
 * serves the preview and the stored answer. After a stored change the keys of the touched rows are
 * gathered for the runner's record.
 */
#include "commands/CommandGroups.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "failure/PlatformStatus.h"
#include "failure/Recovery.h"
#include "failure/WriteOff.h"
#include "lending/DecimalInputFilter.h"

#include <QJsonArray>

using namespace CommandValues;

namespace {

// date() returns nothing only for an absent option and refuses a malformed one itself, so this
// adds just the case of no date.
QDate requiredDate(const CommandInput& input)
{
    const std::optional<QDate> d = date(input, u"date"_qs);
    if (!d)
        throw CommandRefused(QStringLiteral("--date：请给出日期。"));
    return *d;
}

CommandResult setStatus(const CommandInput& input)
{
    const QString platform = text(input, u"platform"_qs);
    const QString status = text(input, u"status"_qs);
    const QDate day = requiredDate(input);
    // Read before the change is made, so a note of more than 50 characters is refused with nothing
    // stored.
    const QString note = textField(input, u"note"_qs, 50);
    // The status word is not checked here; change() judges it, and its outcome supplies the
    // message.
    const PlatformStatus::Outcome outcome = PlatformStatus::change(platform, status, day, note, Clock::today());
    if (outcome != PlatformStatus::Outcome::Done)
        throw CommandRefused(PlatformStatus::refusal(outcome));
    CommandResult result;
    result.line = QStringLiteral("平台状态：%1 自 %2 起为 %3").arg(platform, day.toString(Qt::ISODate), status);
    return result;
}

CommandResult setExpectedRecovery(const CommandInput& input)
{
    const QString platform = text(input, u"platform"_qs);
    // The percentage follows the input rules of the platform fee field, so changing those rules
    // also changes what is accepted here.
    const double percent = decimalField(input, u"percent"_qs, DecimalField::PlatformFee);
    // The only failure is a bare false, reported as a missing platform.
    if (!PlatformStatus::setExpectedRecovery(platform, percent))
        throw CommandRefused(PlatformStatus::refusal(PlatformStatus::Outcome::Missing));
    CommandResult result;
    result.line = QStringLiteral("预期回收率：%1 %2%").arg(platform, QString::number(percent));
    // The command knows the platform by name only, so its key is looked up for the answer.
    result.changed[u"ptsz"_qs] = storedKeys(QStringLiteral("select ryid from ptsz where 平台名称=?"), {platform});
    return result;
}

// --loan ID or --platform NAME, one of them.
WriteOff::Result writeOffOrUndo(const CommandInput& input, bool undo, bool preview)
{
    // The two tests are equal when both options are given and when neither is, so one comparison
    // refuses both cases.
    if (input.has(u"loan"_qs) == input.has(u"platform"_qs))
        throw CommandRefused(QStringLiteral("请给出 --loan 或 --platform 之一。"));
    const QDate day = requiredDate(input);
    const QDate today = Clock::today();
    if (input.has(u"loan"_qs)) {
        const int loan = key(input, u"loan"_qs);
        // The four calls take the same day, today and preview flag; only the target and the
        // direction differ.
        return undo ? WriteOff::undoLoan(loan, day, today, preview) : WriteOff::writeOffLoan(loan, day, today, preview);
    }
    const QString platform = text(input, u"platform"_qs);
    return undo ? WriteOff::undoPlatform(platform, day, today, preview)
                : WriteOff::writeOffPlatform(platform, day, today, preview);
}

CommandResult writeOffCommand(const CommandInput& input, bool undo)
{
    const bool preview = input.isSet(u"preview"_qs);
    const WriteOff::Result r = writeOffOrUndo(input, undo, preview);
    if (r.outcome != WriteOff::Outcome::Done)
        throw CommandRefused(WriteOff::refusal(r.outcome));
    CommandResult result;
    // Each arg() fills the lowest marker still open, so the calls must stay in the order of the
    // markers. The undo flag chooses the wording at four places.
    const QString text = QStringLiteral("%1：%2 笔借出的 %3 期回款%4，本金 %5 元%6，利息 %7 元%8")
                             .arg(undo ? QStringLiteral("撤销核销") : QStringLiteral("核销"))
                             .arg(r.loans.size())
                             .arg(r.instalments)
                             .arg(undo ? QStringLiteral("重新待收") : QStringLiteral("不再待收"))
                             .arg(Money::amount(r.principal))
                             .arg(undo ? QStringLiteral("不再计为坏账") : QStringLiteral("计为坏账"))
                             .arg(Money::amount(r.interest))
                             .arg(undo ? QStringLiteral("重新待收") : QStringLiteral("不再待收"));
    // Returns before the key queries below, which look for states that exist only once the change
    // is stored.
    if (preview) {
        result.writes = false;
        result.shown = text + QStringLiteral("（预览，未保存）");
        QJsonArray loans;
        for (const WriteOff::LoanPart& p : r.loans)
            loans.append(QJsonObject{{u"loan"_qs, p.loan}, {u"instalments"_qs, p.instalments},
                                     {u"principal"_qs, Money::amount(p.principal)}, {u"interest"_qs, Money::amount(p.interest)}});
        result.shownJson = QJsonObject{{u"loans"_qs, loans}, {u"principal"_qs, Money::amount(r.principal)},
                                       {u"interest"_qs, Money::amount(r.interest)}};
        return result;
    }
    result.line = text;
    for (const WriteOff::LoanPart& p : r.loans)
        result.change(u"jcxq"_qs, p.loan);
    // The module reports loans and counts but no instalment keys, so the rows are found by the
    // state they now have: 否 after an undo, the written-off state otherwise. One question mark is
    // written per loan, so three loans give "?,?,?".
    const QList<qint64> rows = storedKeys(
        QStringLiteral("select gjid from dsmx where jgid in (%1) and 是否还款=? order by gjid")
            .arg(QStringList(r.loans.size(), u"?"_qs).join(u',')),
        [&] {
            // Bound in the order of the question marks: the loans of the in list first, then the
            // state.
            QVariantList params;
            for (const WriteOff::LoanPart& p : r.loans)
                params << p.loan;
            params << (undo ? u"否"_qs : WriteOff::writtenOffState());
            return params;
        }());
    result.changed[u"dsmx"_qs] = rows;
    // An undo also marks records in hxjl; they are found by the cancellation date, which is the
    // command's own --date.
    if (undo)
        result.changed[u"hxjl"_qs] = storedKeys(
            QStringLiteral("select hxid from hxjl where 撤销日期=? and jgid in (%1) order by hxid")
                .arg(QStringList(r.loans.size(), u"?"_qs).join(u',')),
            [&] {
                // Here the date's question mark stands before the list, so the date is bound
                // first.
                QVariantList params{requiredDate(input)};
                for (const WriteOff::LoanPart& p : r.loans)
                    params << p.loan;
                return params;
            }());
    return result;
}

CommandResult recover(const CommandInput& input)
{
    const QString platform = text(input, u"platform"_qs);
    const QDate day = requiredDate(input);
    // Asked for explicitly, so that a forgotten option gets this message and not the one for an
    // unreadable amount.
    if (!input.has(u"amount"_qs))
        throw CommandRefused(QStringLiteral("--amount：请给出回收金额。"));
    const qint64 amount = amountCents(input, u"amount"_qs);
    const QString note = textField(input, u"note"_qs, 50);
    const bool preview = input.isSet(u"preview"_qs);
    // The shares are worked out by the module for a preview too, so both answers can show how the
    // money is spread.
    const Recovery::Result r =
        Recovery::recover(platform, day, amount, note, input.isSet(u"withdrawn"_qs), Clock::today(), preview);
    if (r.outcome != Recovery::Outcome::Done)
        throw CommandRefused(Recovery::refusal(r));
    CommandResult result;
    // What is still outstanding is told after this payout: 500000 cents before it and 120000
    // recovered leave 380000.
    const QString text = QStringLiteral("回收：%1 于 %2 收回 %3 元，分到 %4 笔借出（尚未收回的坏账本金 %5 元）%6")
                             .arg(platform, day.toString(Qt::ISODate), Money::amount(amount))
                             .arg(r.shares.size())
                             .arg(Money::amount(r.outstanding - amount))
                             .arg(input.isSet(u"withdrawn"_qs) ? QStringLiteral("，已提现") : QString());
    if (preview) {
        result.writes = false;
        result.shown = text + QStringLiteral("（预览，未保存）");
        QJsonArray shares;
        // One entry for each loan that got a share, with its part of the payout.
        for (const Recovery::Share& s : r.shares)
            shares.append(QJsonObject{{u"loan"_qs, s.loan}, {u"amount"_qs, Money::amount(s.amount)}});
        result.shownJson = QJsonObject{{u"amount"_qs, Money::amount(amount)}, {u"shares"_qs, shares}};
        return result;
    }
    result.line = text;
    // Only the loans are named here; the runner finds rows with generated keys and balance moves
    // by itself.
    for (const Recovery::Share& s : r.shares)
        result.change(u"jcxq"_qs, s.loan);
    return result;
}

} // namespace

// Write-off and its undo share one function; the small lambdas fix the direction, because run
// takes nothing but the input. The flags and options listed here must match the names the
// functions above ask for.
QList<CommandSpec> failureCommands()
{
    return {
        {u"platform-status"_qs, {u"platform"_qs, u"status"_qs}, {u"date"_qs, u"note"_qs}, {},
         u"PLATFORM STATUS --date D [--note T]\n"
         "      the platform's status from D on: 正常, 逾期, 清退中, 已清退 or 失联 (the history is kept)"_qs,
         setStatus},
        {u"expected-recovery"_qs, {u"platform"_qs, u"percent"_qs}, {}, {},
         u"PLATFORM PERCENT\n      the share of its written-off principal expected back, for 预期 returns"_qs,
         setExpectedRecovery},
        {u"write-off"_qs, {}, {u"loan"_qs, u"platform"_qs, u"date"_qs}, {u"preview"_qs},
         u"(--loan ID | --platform NAME) --date D [--preview]\n"
         "      核销: the open instalments stop being due, their principal becomes 坏账本金"_qs,
         [](const CommandInput& input) { return writeOffCommand(input, false); }},
        {u"write-off-undo"_qs, {}, {u"loan"_qs, u"platform"_qs, u"date"_qs}, {u"preview"_qs},
         u"(--loan ID | --platform NAME) --date D [--preview]\n"
         "      撤销核销: the written-off instalments are due again (not after money was recovered)"_qs,
         [](const CommandInput& input) { return writeOffCommand(input, true); }},
        {u"recover"_qs, {}, {u"platform"_qs, u"date"_qs, u"amount"_qs, u"note"_qs}, {u"withdrawn"_qs, u"preview"_qs},
         u"--platform NAME --date D --amount A [--note T] [--withdrawn] [--preview]\n"
         "      回收: a payout for the platform's written-off principal, spread over its loans by what each\n"
         "      has outstanding; credited to 可用余额, or with --withdrawn recorded as paid out to the bank"_qs,
         recover},
    };
}
