/*
 * Turns command-line arguments into checked loan terms, and a computed schedule into table or JSON
 * text. The parser first gathers the raw option texts by name and only then checks them, because
 * some limits depend on other options: the unit sets the term's range, and the date and method
 * restrict the repayment day. The first failed check puts its message in the result and ends the
 * parse. The output functions read nothing but the schedule and return strings, so the caller does
 * the printing.
 */
#include "lending/ScheduleCli.h"

#include "base/TextOutput.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

// Largest amount whose cents survive the 15-significant-digit texts the engine works on.
constexpr double AmountLimit = 1e12;

// Names that must come with a value; --json and --help are handled before this list is consulted.
// An option read further down but absent here would be refused as unknown.
const QStringList& valueOptions()
{
    static const QStringList names = {
        u"amount"_qs, u"date"_qs, u"term"_qs, u"unit"_qs, u"method"_qs,
        u"rate"_qs, u"fee"_qs, u"day"_qs, u"reward"_qs, u"platform"_qs,
    };
    return names;
}

bool isDecimal(const QString& text)
{
    static const QRegularExpression pattern(u"^[+-]?(\\d+(\\.\\d{0,2})?|\\.\\d{1,2})$"_qs);
    return pattern.match(text).hasMatch();
}

bool isWholeNumber(const QString& text)
{
    // Nine digits at most keep the value within an int (999999999), so the callers' toInt() cannot
    // overflow. Signs and an empty text do not match.
    static const QRegularExpression pattern(u"^\\d{1,9}$"_qs);
    return pattern.match(text).hasMatch();
}

QString got(const QString& value)
{
    return u" (got "_qs + TextOutput::quotedValue(value) + u')';
}

// Returns an empty string on success, otherwise the message. `out` is untouched when the text is
// not a decimal, but already holds the value when only the range check fails.
QString checkPercent(const QString& name, const QString& value, double& out)
{
    if (!isDecimal(value))
        return u"--"_qs + name + u" must be a number with at most two decimals"_qs + got(value);
    out = value.toDouble();
    if (out < 0 || out > 100)
        return u"--"_qs + name + u" must be from 0 to 100"_qs + got(value);
    return {};
}

// Limits the size and leaves the sign free: 999999999999.99 and -5 pass, 1000000000000 and its
// negative do not.
QString checkAmount(const QString& name, const QString& value, double& out)
{
    if (!isDecimal(value))
        return u"--"_qs + name + u" must be a number with at most two decimals"_qs + got(value);
    out = value.toDouble();
    if (std::abs(out) >= AmountLimit)
        return u"--"_qs + name + u" must be less than 1000000000000 in size"_qs + got(value);
    return {};
}

} // namespace


CalcParseResult parseCalcArguments(const QStringList& arguments)
{
    CalcParseResult result;
    QHash<QString, QString> values;
    // Returns a copy of the result with whatever was filled in before the failure, so a caller
    // must look at `error` before using the request.
    auto fail = [&result](const QString& message) {
        result.error = message;
        return result;
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Help ends the parse at once, so later arguments and missing options no longer matter; an
        // error found earlier still wins. In "--term --help" the second word is taken as the
        // term's value and never gets here.
        if (argument == u"--help" || argument == u"-h") {
            result.request.help = true;
            return result;
        }
        if (!argument.startsWith(u"--"))
            return fail(u"unexpected argument "_qs + TextOutput::quotedValue(argument));
        const qsizetype equals = argument.indexOf(u'=');
        // A length of -1 takes the rest of the text. For "--rate=5" the equals sign is at 6, so
        // four characters from position 2 give "rate".
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        if (name == u"json") {
            if (equals >= 0)
                return fail(u"--json takes no value"_qs);
            result.request.json = true;
            continue;
        }
        if (!valueOptions().contains(name))
            return fail(u"unknown option "_qs + TextOutput::quotedValue(u"--"_qs + name));
        if (values.contains(name))
            return fail(u"--"_qs + name + u" is given more than once"_qs);
        if (equals >= 0) {
            // Only the first equals sign separates, so "--platform=a=b" stores "a=b". An empty
            // value is stored too and counts as given.
            values.insert(name, argument.mid(equals + 1));
        } else {
            if (i + 1 >= arguments.size())
                return fail(u"--"_qs + name + u" needs a value"_qs);
            // The next argument is the value whatever it looks like, which lets "--reward -5"
            // work. The price is that "--rate --json" stores "--json" as the rate, to be refused
            // by the number check below.
            values.insert(name, arguments[++i]);
        }
    }

    // The order of this list decides which missing option is named first. The other four have
    // defaults where they are read.
    for (const QString& required : {u"amount"_qs, u"date"_qs, u"term"_qs, u"unit"_qs, u"method"_qs, u"rate"_qs}) {
        if (!values.contains(required))
            return fail(u"missing required option --"_qs + required);
    }

    LoanTerms& terms = result.request.terms;
    QString error = checkAmount(u"amount"_qs, values.value(u"amount"_qs), terms.amount);
    if (!error.isEmpty())
        return fail(error);

    const QString dateValue = values.value(u"date"_qs);
    // Both tests are needed: the pattern fixes the written shape, while isValid() refuses days
    // that do not exist, such as 2023-02-30.
    static const QRegularExpression datePattern(u"^\\d{4}-\\d{2}-\\d{2}$"_qs);
    terms.loanDate = QDate::fromString(dateValue, u"yyyy-MM-dd"_qs);
    if (!datePattern.match(dateValue).hasMatch() || !terms.loanDate.isValid())
        return fail(u"--date must be a real calendar date written yyyy-mm-dd"_qs + got(dateValue));

    // The unit has to be settled before the term, whose upper limit depends on it.
    const QString unitValue = values.value(u"unit"_qs);
    if (unitValue == u"month" || unitValue == u"月")
        terms.unit = TermUnit::Months;
    else if (unitValue == u"day" || unitValue == u"天")
        terms.unit = TermUnit::Days;
    else
        return fail(u"--unit must be month, day, 月 or 天"_qs + got(unitValue));

    const QString termValue = values.value(u"term"_qs);
    const int termLimit = terms.unit == TermUnit::Months ? 60 : 1825;
    // A text that is not a whole number becomes 0, which lies below the range, so one check and
    // one message cover both cases. A term of 61 passes in days but fails in months.
    terms.term = isWholeNumber(termValue) ? termValue.toInt() : 0;
    if (terms.term < 1 || terms.term > termLimit) {
        return fail(u"--term must be a whole number from 1 to "_qs + QString::number(termLimit)
                    + (terms.unit == TermUnit::Months ? u" for months"_qs : u" for days"_qs) + got(termValue));
    }

    // Dates are four-digit years everywhere they are written.
    if (LoanEndDate(terms.loanDate, terms.term, terms.unit).year() > 9999)
        return fail(u"--date and --term end the loan after the year 9999"_qs);

    const QString methodValue = values.value(u"method"_qs);
    terms.method = isWholeNumber(methodValue) ? repayMethodFromNumber(methodValue.toInt()) : std::nullopt;
    if (!terms.method)
        return fail(u"--method must be 0, 1, 2 or 3"_qs + got(methodValue));

    // Each further check runs only while no error is set, so the first problem in the order rate,
    // fee, reward is reported. The "0" defaults pass through the same checks as typed values.
    error = checkPercent(u"rate"_qs, values.value(u"rate"_qs), terms.rate);
    if (error.isEmpty())
        error = checkPercent(u"fee"_qs, values.value(u"fee"_qs, u"0"_qs), terms.fee);
    if (error.isEmpty())
        error = checkAmount(u"reward"_qs, values.value(u"reward"_qs, u"0"_qs), terms.reward);
    if (!error.isEmpty())
        return fail(error);

    // The default is written as text so that it takes the same path as a typed day. The date is
    // known to be valid here, which keeps its day within 1 to 31.
    const QString dayValue = values.value(u"day"_qs, QString::number(terms.loanDate.day()));
    terms.fixedDay = isWholeNumber(dayValue) ? dayValue.toInt() : 0;
    if (terms.fixedDay < 1 || terms.fixedDay > 31)
        return fail(u"--day must be a whole number from 1 to 31"_qs + got(dayValue));
    // These methods run whole months and pay on the loan date's day, as the loan window fixes
    // them: the schedule engine takes the periods from the day it is given, and another day or
    // a term in days would split the principal over uneven periods.
    const bool dayFromDate = terms.method == RepayMethod::MonthlyInterestByMonth
        || terms.method == RepayMethod::EqualInstalments;
    if (dayFromDate && terms.unit != TermUnit::Months)
        return fail(u"--unit must be month for --method 0 and 2"_qs + got(unitValue));
    // For a loan dated 2024-03-15 with one of these methods, --day 15 or no --day passes and --day
    // 20 is refused.
    if (dayFromDate && terms.fixedDay != terms.loanDate.day()) {
        return fail(u"--day must be the loan date's day ("_qs + QString::number(terms.loanDate.day())
                    + u") for --method 0 and 2"_qs + got(dayValue));
    }

    terms.platform = values.value(u"platform"_qs);
    return result;
}

// The ranges and defaults in this text are written by hand, so a changed limit in
// parseCalcArguments() has to be changed here as well.
QString calcUsage()
{
    return u"Usage: corvalt-calc --amount AMOUNT --date YYYY-MM-DD --term N --unit month|day --method 0-3\n"
           "                    --rate PERCENT [--fee PERCENT] [--day 1-31] [--reward AMOUNT] [--platform NAME]\n"
           "                    [--json]\n"
           "\n"
           "Computes the repayment schedule of one loan.\n"
           "  --unit    month (月) or day (天); terms run 1-60 months or 1-1825 days (methods 0\n"
           "            and 2: months only)\n"
           "  --method  0 按月每月付息, 1 按日每月付息, 2 按月等额本息, 3 到期还本付息\n"
           "  --rate    annual interest rate in percent, 0-100\n"
           "  --fee     management fee in percent of the interest, 0-100 (default 0)\n"
           "  --day     fixed repayment day of the month (default: the loan date's day, which\n"
           "            methods 0 and 2 always use)\n"
           "  --reward  extra reward; stored with a loan, not part of the schedule (default 0)\n"
           "  --json    print one JSON object instead of a table\n"
           "Invalid options exit with status 2.\n"_qs;
}

QString scheduleTable(const Schedule& schedule)
{
    constexpr int Columns = 6;
    const std::array<QString, Columns> headings = {
        u"期号"_qs, u"待收"_qs, u"本金"_qs, u"利息"_qs, u"到期日期"_qs, u"计息天数"_qs,
    };
    // The instalment number reads best left-aligned, amounts and days line up on the right.
    const std::array<bool, Columns> right = {false, true, true, true, false, true};

    QList<std::array<QString, Columns>> cells;
    cells.reserve(schedule.rows.size());
    for (const ScheduleRow& row : schedule.rows)
        cells.append({row.period, row.amount, row.principal, row.interest, row.due, QString::number(row.days)});

    // Widths count terminal cells rather than characters, since a Chinese character takes two.
    // Starting from the heading keeps the heading line aligned even when there are no rows.
    std::array<int, Columns> widths {};
    for (int c = 0; c < Columns; ++c) {
        widths[c] = displayWidth(headings[c]);
        for (const auto& line : std::as_const(cells))
            widths[c] = qMax(widths[c], displayWidth(line[c]));
    }

    auto formatLine = [&](const std::array<QString, Columns>& line) {
        QString out;
        for (int c = 0; c < Columns; ++c) {
            if (c > 0)
                out += u"  "_qs;
            out += TextOutput::padded(line[c], widths[c], right[c]);
        }
        while (out.endsWith(u' '))
            out.chop(1);
        return out + u'\n';
    };

    QString out = formatLine(headings);
    for (const auto& line : std::as_const(cells))
        out += formatLine(line);
    out += u'\n';
    // Method and platform are printed once, from the first row, which stands for the whole
    // schedule. Without rows, or with an empty text, the line is left out.
    if (!schedule.rows.isEmpty() && !schedule.rows.first().method.isEmpty())
        out += u"还款方式  "_qs + schedule.rows.first().method + u'\n';
    if (!schedule.rows.isEmpty() && !schedule.rows.first().platform.isEmpty())
        out += u"平台名称  "_qs + schedule.rows.first().platform + u'\n';
    out += u"结束日期  "_qs + schedule.endDate.toString(u"yyyy-MM-dd"_qs) + u'\n';
    out += u"待收利息  "_qs + schedule.interestTotal + u'\n';
    return out;
}

// Amounts stay strings, so their digits appear exactly as in the schedule; only the row number and
// the days are JSON numbers. The text has no final newline.
QString scheduleJson(const Schedule& schedule)
{
    // Written by hand: QJsonObject sorts its keys, and the row keys follow the table's order.
    QString out = u"{\"end_date\":"_qs + TextOutput::jsonString(schedule.endDate.toString(u"yyyy-MM-dd"_qs))
        + u",\"interest_total\":"_qs + TextOutput::jsonString(schedule.interestTotal) + u",\"rows\":["_qs;
    for (qsizetype k = 0; k < schedule.rows.size(); ++k) {
        const ScheduleRow& row = schedule.rows[k];
        // The comma goes before each row except the first, so an empty schedule gives a valid
        // "rows":[].
        if (k > 0)
            out += u',';
        out += u"{\"no\":"_qs + QString::number(row.number)
            + u",\"period\":"_qs + TextOutput::jsonString(row.period)
            + u",\"amount\":"_qs + TextOutput::jsonString(row.amount)
            + u",\"principal\":"_qs + TextOutput::jsonString(row.principal)
            + u",\"interest\":"_qs + TextOutput::jsonString(row.interest)
            + u",\"due\":"_qs + TextOutput::jsonString(row.due)
            + u",\"days\":"_qs + QString::number(row.days)
            + u",\"method\":"_qs + TextOutput::jsonString(row.method)
            + u",\"platform\":"_qs + TextOutput::jsonString(row.platform) + u'}';
    }
    out += u"]}"_qs;
    return out;
}
