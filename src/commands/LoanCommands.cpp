/*
 * Adds, changes and deletes loans from the command line, under the loan window's rules and in its
 * refusal messages. Adding and changing share one path: a map of starting values, either the
 * platform's defaults or the stored loan, is overlaid with the given options, parsed into
 * LoanTerms, turned into a schedule and handed to LoanStore. Input that fails a check throws
 * CommandRefused before LoanStore is asked to save. Keys of instalment rows that a save or delete
 * is about to replace are read beforehand, because the CommandResult has to name them afterwards.
 */
#include "commands/CommandGroups.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "base/NumberText.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/ScheduleCli.h"

#include <QJsonDocument>

using namespace CommandValues;

namespace {

// The loan window's fields, named as corvalt-calc names its options.
const QStringList TermOptions = {u"amount"_qs, u"date"_qs, u"term"_qs, u"unit"_qs, u"method"_qs,
                                 u"rate"_qs,   u"fee"_qs,  u"day"_qs,  u"reward"_qs};

// Turns the name into an id, then scans the platform list for that id to get the whole record. An
// empty name has its own message; an unknown name, or an id that is not in the list, reaches the
// last refusal, so a caller gets a stored platform or an exception.
PlatformStore::Platform platformNamed(const QString& name)
{
    if (name.isEmpty())
        throw CommandRefused(QStringLiteral("请先选择平台！"));
    if (const std::optional<int> id = PlatformStore::FindPlatform(name)) {
        for (const PlatformStore::Platform& p : PlatformStore::ListPlatforms()) {
            if (p.id == *id)
                return p;
        }
    }
    throw CommandRefused(QStringLiteral("平台“%1”不存在。").arg(name));
}

// Compares the option's text, not a parsed number, because termsFrom needs the answer before it
// parses. With no method in the map, value() gives an empty text and the answer is false.
bool paysOnLoanDay(const QString& method)
{
    return method == u"0" || method == u"2";
}

// The terms the loan window would hold: values fills in what the options leave out. The
// ranges are checked as corvalt-calc checks them, the decimal fields by the window's rules,
// and what the window refuses at saving is refused in its words.
LoanTerms termsFrom(const CommandInput& input, QMap<QString, QString> values, const QString& platform)
{
    // A starting value is overwritten only where its option was given: with a stored rate of 12,
    // --rate 10 leaves 10 in the map, and no --rate leaves 12.
    for (const QString& option : TermOptions) {
        if (input.has(option))
            values.insert(option, text(input, option));
    }
    // The window pays methods 0 and 2 in whole months on the loan date's day, and a new
    // loan date moves the fixed day with it.
    if (!input.has(u"day"_qs) && (input.has(u"date"_qs) || paysOnLoanDay(values.value(u"method"_qs))))
        values.remove(u"day"_qs);
    // Runs after the overlay, so it sees a method just given: a loan stored in days and changed
    // with --method 2 but no --unit becomes monthly. A unit that was given is kept and left to the
    // checks below.
    if (!input.has(u"unit"_qs) && paysOnLoanDay(values.value(u"method"_qs)))
        values.insert(u"unit"_qs, u"month"_qs);
    // Amount and term can only be absent for a new loan: addLoan supplies no default for them,
    // while changeLoan puts both in its map.
    if (!values.contains(u"amount"_qs))
        throw CommandRefused(QStringLiteral("请填写借出金额！"));
    if (!values.contains(u"term"_qs))
        throw CommandRefused(QStringLiteral("请填写借出期限！"));

    QStringList arguments;
    for (auto it = values.begin(); it != values.end(); ++it)
        arguments << u"--"_qs + it.key() << it.value();
    const CalcParseResult parsed = parseCalcArguments(arguments);
    if (!parsed.error.isEmpty())
        throw CommandRefused(parsed.error);
    LoanTerms terms = parsed.request.terms;

    // decimalField reads from a CommandInput, so the merged map is wrapped in one; passing input
    // itself would lose the defaults and stored values. The results replace the parser's amount,
    // rate, fee and reward, and the other terms stay as parsed.
    CommandInput typed;
    typed.values = values;
    const bool equal = terms.method == RepayMethod::EqualInstalments;
    terms.amount = decimalField(typed, u"amount"_qs, DecimalField::LoanAmount);
    terms.rate = decimalField(typed, u"rate"_qs, DecimalField::LoanRate, equal);
    terms.fee = decimalField(typed, u"fee"_qs, DecimalField::LoanFee);
    terms.reward = decimalField(typed, u"reward"_qs, DecimalField::LoanReward);
    // The platform is not among the parsed options, so it is set here, before entryProblem judges
    // the terms.
    terms.platform = platform;
    if (const auto problem = LoanStore::entryProblem(terms))
        throw CommandRefused(problem->message);
    return terms;
}

QList<qint64> rowsOfLoan(int loan)
{
    return storedKeys(QStringLiteral("select gjid from dsmx where jgid=? order by gjid"), {loan});
}

// The number of instalments is taken from the computed schedule, not from the term.
QString loanLine(const QString& action, int id, const LoanTerms& terms, const Schedule& schedule)
{
    return QStringLiteral("%1：借出 %2，平台 %3，%4 元，%5 期，利息合计 %6")
        .arg(action)
        .arg(id)
        .arg(terms.platform, NumberText::amount(terms.amount))
        .arg(schedule.rows.size())
        .arg(schedule.interestTotal);
}

CommandResult addLoan(const CommandInput& input)
{
    // Comes first because the defaults below are read from this record. The loan also takes the
    // record's name, not the text that was typed.
    const PlatformStore::Platform platform = platformNamed(text(input, u"platform"_qs));
    // The loan window's defaults: today, months, and the platform's method, rate and fee.
    const QMap<QString, QString> defaults = {
        {u"date"_qs, Clock::today().toString(Qt::ISODate)},
        {u"unit"_qs, u"month"_qs},
        {u"method"_qs, QString::number(platform.fields.method)},
        {u"rate"_qs, NumberText::plain(platform.fields.rate)},
        {u"fee"_qs, NumberText::plain(platform.fields.fee)},
        {u"reward"_qs, u"0"_qs},
    };
    const LoanTerms terms = termsFrom(input, defaults, platform.fields.name);
    const Schedule schedule = ComputeSchedule(terms);
    CommandResult result;
    // Leaves before SaveLoan, so a preview goes through the same checks and calculation as a real
    // add but stores nothing.
    if (input.isSet(u"preview"_qs)) {
        result.writes = false;
        result.shown = scheduleTable(schedule).chopped(scheduleTable(schedule).endsWith(u'\n') ? 1 : 0);
        result.shownJson = QJsonDocument::fromJson(scheduleJson(schedule).toUtf8()).object();
        return result;
    }
    // A new loan has no id yet, hence the 0; the id it was given comes back in saved.loanId.
    const LoanStore::SaveResult saved = LoanStore::SaveLoan(terms, schedule.rows, LoanStore::SaveMode::Add, 0);
    result.line = loanLine(QStringLiteral("新增借款"), saved.loanId, terms, schedule);
    return result;
}

CommandResult changeLoan(const CommandInput& input)
{
    const int id = key(input, u"loan"_qs);
    const std::optional<LoanStore::StoredLoan> stored = LoanStore::LoadLoan(id);
    if (!stored)
        throw CommandRefused(QStringLiteral("要修改的借款记录已不存在！"));
    const LoanTerms& was = stored->terms;
    QString platform = was.platform;
    if (input.has(u"platform"_qs))
        platform = platformNamed(text(input, u"platform"_qs)).fields.name;
    // Options left out keep what is stored.
    const QMap<QString, QString> kept = {
        {u"amount"_qs, NumberText::plain(was.amount)},
        {u"date"_qs, was.loanDate.toString(Qt::ISODate)},
        {u"term"_qs, QString::number(was.term)},
        {u"unit"_qs, was.unit == TermUnit::Days ? u"day"_qs : u"month"_qs},
        {u"method"_qs, QString::number(int(was.method.value_or(RepayMethod::MonthlyInterestByMonth)))},
        {u"rate"_qs, NumberText::plain(was.rate)},
        {u"fee"_qs, NumberText::plain(was.fee)},
        {u"day"_qs, QString::number(was.fixedDay)},
        {u"reward"_qs, NumberText::plain(was.reward)},
    };
    const LoanTerms terms = termsFrom(input, kept, platform);
    const Schedule schedule = ComputeSchedule(terms);
    // Read before SaveLoan, while the loan still has its old instalments; afterwards they could no
    // longer be reported as deleted.
    const QList<qint64> oldRows = rowsOfLoan(id);
    const LoanStore::SaveResult saved = LoanStore::SaveLoan(terms, schedule.rows, LoanStore::SaveMode::Modify, id);
    CommandResult result;
    // Saving terms that change nothing is not an error: the result carries only the message and
    // lists no changed or deleted rows. Every other outcome except Saved is refused below.
    if (saved.outcome == LoanStore::SaveOutcome::Unchanged) {
        result.line = LoanStore::outcomeMessage(saved.outcome);
        return result;
    }
    if (saved.outcome != LoanStore::SaveOutcome::Saved)
        throw CommandRefused(LoanStore::outcomeMessage(saved.outcome));
    result.line = loanLine(QStringLiteral("修改借款"), id, terms, schedule);
    result.change(u"jcxq"_qs, id);
    result.deleted[u"dsmx"_qs] = oldRows;
    return result;
}

CommandResult deleteLoan(const CommandInput& input)
{
    const int id = key(input, u"loan"_qs);
    if (input.isSet(u"refund"_qs) && input.isSet(u"no-refund"_qs))
        throw CommandRefused(QStringLiteral("--refund 和 --no-refund 只能选一个。"));
    if (!LoanStore::LoadLoan(id))
        throw CommandRefused(QStringLiteral("该借款记录已不存在，无须删除。"));
    const LoanStore::BalanceRefund refund = LoanStore::RefundOnDelete(id);
    // Decided before anything is deleted. If there is money to give back and neither option is
    // set, the command stops with the question; with nothing to give back, no option is needed.
    if (refund.amount > 0 && !input.isSet(u"refund"_qs) && !input.isSet(u"no-refund"_qs))
        throw CommandRefused(LoanStore::refundQuestion(refund.platform, refund.amount)
                             + QStringLiteral("请加 --refund（退回）或 --no-refund（不退回），未作任何更改。"));
    const QList<qint64> rows = rowsOfLoan(id);
    // The refund flag is true only when there is an amount and --refund is set, so --refund on a
    // loan with nothing to return is accepted and has no effect. A false return means the loan
    // went away after the check above.
    if (!LoanStore::DeleteLoan(id, refund.amount > 0 && input.isSet(u"refund"_qs)))
        throw CommandRefused(QStringLiteral("该借款记录已不存在，无须删除。"));
    CommandResult result;
    result.line = QStringLiteral("删除借款：借出 %1 及其 %2 条还款记录").arg(id).arg(rows.size());
    result.remove(u"jcxq"_qs, id);
    result.deleted[u"dsmx"_qs] = rows;
    return result;
}

} // namespace

QList<CommandSpec> loanCommands()
{
    // loan-add and loan-change accept the same options; they differ in that loan-change also takes
    // the loan's key as a positional argument and has no preview.
    const QStringList options = QStringList{u"platform"_qs} + TermOptions;
    return {
        {u"loan-add"_qs, {}, options, {u"preview"_qs},
         u"--platform NAME --amount AMOUNT --term N [--date YYYY-MM-DD] [--unit month|day] [--method 0-3]\n"
         "      [--rate PERCENT] [--fee PERCENT] [--day 1-31] [--reward AMOUNT] [--preview]\n"
         "      债权录入 保存: the options of corvalt-calc; date, unit, method, rate and fee default as the\n"
         "      loan window fills them in (today, months, the platform's). --preview prints the schedule\n"
         "      that would be stored, as corvalt-calc does, and stores nothing"_qs,
         addLoan},
        {u"loan-change"_qs, {u"loan"_qs}, options, {},
         u"LOAN [the options of loan-add]\n"
         "      债权录入 修改 of loan LOAN (its JLID): the options given replace the stored terms"_qs,
         changeLoan},
        {u"loan-delete"_qs, {u"loan"_qs}, {}, {u"refund"_qs, u"no-refund"_qs},
         u"LOAN [--refund|--no-refund]\n"
         "      债权录入 删除: --refund gives back what saving the loan took from its platform's\n"
         "      可用余额; one of them is needed when there is something to give back"_qs,
         deleteLoan},
    };
}
