/*
 * Runs the ledger's command line, from reading the arguments to printing results and giving the
 * exit status. parseLedgerArguments and readBatchLine both produce a CommandInput checked against
 * the same CommandSpec, so a command behaves alike from either source. runLedger sets the day,
 * opens the ledger and then picks a transaction scheme: one per command, or one around the whole
 * batch for --atomic and --dry-run. Results and problems leave through LedgerOutput, and a problem
 * makes the status 1.
 */
#include "commands/LedgerCli.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "base/TextOutput.h"
#include "commands/CommandRunner.h"
#include "db/CommandLineLogin.h"
#include "db/Conn.h"
#include "db/DatabaseName.h"
#include "db/LedgerUpgrade.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>

using TextOutput::quotedValue;

namespace {

// The options of corvalt-ledger itself, taken before or after the command.
const QStringList GlobalValues = {u"user"_qs, u"today"_qs, u"batch"_qs};
// These names are taken before a command sees its arguments, so no command can have an option or
// flag called by one of them.
const QStringList GlobalFlags = {u"json"_qs, u"dry-run"_qs, u"atomic"_qs};

QString placeholder(const QString& positional)
{
    return positional.toUpper();
}

// Reads one argument of the command; error when it does not belong to it.
QString takeCommandArgument(const CommandSpec& definition, const QStringList& arguments, qsizetype& i, CommandInput& input)
{
    const QString& argument = arguments[i];
    // A single dash does not make an option here, so "-5" can be a positional value, and so can a
    // bare "--".
    if (!argument.startsWith(u"--") || argument.size() == 2) {
        // Positionals fill their slots in the declared order. They share the values map with the
        // options, so the two must not use the same name within a command.
        for (const QString& positional : definition.positionals) {
            if (!input.values.contains(positional)) {
                input.values.insert(positional, argument);
                return {};
            }
        }
        return definition.name + u": unexpected argument "_qs + quotedValue(argument);
    }
    const qsizetype equals = argument.indexOf(u'=');
    // For "--amount=12" the sign is at 8 and mid(2, 6) gives "amount"; without a sign the length
    // -1 takes the rest. Only the first sign splits, so "--pick=12=3456" keeps "12=3456" as its
    // value.
    const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
    if (definition.flags.contains(name)) {
        if (equals >= 0)
            return u"--"_qs + name + u" takes no value"_qs;
        input.flags.insert(name);
        return {};
    }
    if (!definition.options.contains(name))
        return definition.name + u": unknown option "_qs + quotedValue(u"--"_qs + name);
    if (input.values.contains(name))
        return u"--"_qs + name + u" is given more than once"_qs;
    if (equals >= 0) {
        input.values.insert(name, argument.mid(equals + 1));
    } else {
        if (i + 1 >= arguments.size())
            return u"--"_qs + name + u" needs a value"_qs;
        // The next argument is taken whatever it looks like, dashes included. Since i is a
        // reference, the increment also makes the caller's loop skip the value.
        input.values.insert(name, arguments[++i]);
    }
    return {};
}

QString missingPositional(const CommandSpec& definition, const CommandInput& input)
{
    // Shared by the command line and the batch reader; an empty answer means that nothing is
    // missing.
    for (const QString& positional : definition.positionals) {
        if (!input.values.contains(positional))
            return definition.name + u" needs "_qs + placeholder(positional);
    }
    return {};
}

} // namespace

// Walks the arguments once, global options first and the rest going to the command, and checks
// combinations only after the loop, so that the order of arguments does not matter. The first
// error ends the parsing.
LedgerParseResult parseLedgerArguments(const QStringList& arguments)
{
    LedgerParseResult result;
    LedgerRequest& r = result.request;
    const CommandSpec* definition = nullptr;
    auto fail = [&result](const QString& message) {
        result.error = message;
        return result;
    };
    QSet<QString> seen;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--help" || argument == u"-h") {
            // Help ends the parsing at once, before the checks below, so it works without --user
            // or a command.
            r.help = true;
            return result;
        }
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = argument.startsWith(u"--") ? argument.mid(2, equals < 0 ? -1 : equals - 2) : QString();
        if (GlobalFlags.contains(name)) {
            if (equals >= 0)
                return fail(u"--"_qs + name + u" takes no value"_qs);
            (name == u"json" ? r.json : name == u"dry-run" ? r.dryRun : r.atomic) = true;
            continue;
        }
        if (GlobalValues.contains(name)) {
            // Only options with a value are tracked; repeating a flag merely sets it to true
            // again.
            if (seen.contains(name))
                return fail(u"--"_qs + name + u" is given more than once"_qs);
            seen.insert(name);
            QString value;
            if (equals >= 0)
                value = argument.mid(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return fail(u"--"_qs + name + u" needs a value"_qs);
            if (name == u"user") {
                r.user = value;
            } else if (name == u"batch") {
                r.batch = value;
            } else {
                // What is left of GlobalValues is today. A date that does not exist, such as
                // 2023-02-30, gives an invalid QDate and is refused.
                r.today = QDate::fromString(value, u"yyyy-MM-dd"_qs);
                if (!r.today->isValid())
                    return fail(u"--today must be a real calendar date written yyyy-mm-dd (got "_qs + quotedValue(value) + u')');
            }
            continue;
        }
        // The first argument that is not global must be the command. An option of the command
        // placed before it is therefore unknown, since there is no definition yet to look it up
        // in.
        if (!definition) {
            if (argument.startsWith(u'-'))
                return fail(u"unknown option "_qs + quotedValue(argument));
            definition = findLedgerCommand(argument);
            if (!definition)
                return fail(u"unknown command "_qs + quotedValue(argument));
            r.command.command = definition->name;
            continue;
        }
        const QString error = takeCommandArgument(*definition, arguments, i, r.command);
        if (!error.isEmpty())
            return fail(error);
    }
    if (r.user.isEmpty())
        return fail(u"--user is required"_qs);
    // The name is checked before anything tries to open a database with it.
    if (const QString problem = DatabaseName::problem(r.user); !problem.isEmpty())
        return fail(u"--user: "_qs + problem);
    // batch is optional, so a blank name can be told from the option being absent and gets a
    // message of its own.
    if (r.batch && r.batch->trimmed().isEmpty())
        return fail(u"--batch needs a file name, or - for standard input"_qs);
    if (r.batch && definition)
        return fail(u"give either a command or --batch, not both"_qs);
    if (!r.batch && !definition)
        return fail(u"a command is needed (see --help for the list)"_qs);
    if (r.atomic && !r.batch)
        return fail(u"--atomic belongs to --batch"_qs);
    if (definition) {
        if (const QString missing = missingPositional(*definition, r.command); !missing.isEmpty())
            return fail(missing);
    }
    return result;
}

QString ledgerUsage()
{
    QString text = u"usage: corvalt-ledger --user NAME [--json] [--dry-run] COMMAND [arguments]\n"
                   "       corvalt-ledger --user NAME [--json] [--dry-run] --batch FILE|- [--atomic]\n"
                   "\n"
                   "Stores what a window of Corvalt stores, through the same functions and rules, each command\n"
                   "in one transaction, and prints one line saying what it stored.\n"
                   "  --user NAME   the ledger (the user's database) on the server database.ini names\n"
                   "  --json        one JSON object instead of the line: the keys of every row created,\n"
                   "                changed and deleted, and the balances moved\n"
                   "  --dry-run     run in a transaction that is rolled back; prints what would be stored\n"
                   "  --batch FILE  one JSON object a line, {\"command\": \"receive\", \"row\": \"12\", ...}: keys are\n"
                   "                the options without their dashes and the arguments by their names below\n"
                   "                (lower case); each line is its own transaction and prints its own line\n"
                   "  --atomic      the whole batch is one transaction: all lines are stored, or none\n"
                   "  --today D     the day taken as today (yyyy-mm-dd)\n"
                   "\n"
                   "Commands:\n"_qs;
    // The list comes from the same table that findLedgerCommand serves, each entry bringing its
    // own help text.
    for (const CommandSpec& definition : ledgerCommands())
        text += u"  "_qs + definition.name + u' ' + definition.help + u'\n';
    text += u"\nAmounts are plain numbers with at most two decimals; dates are yyyy-mm-dd.\n"
            "Exit status: 0 done, 1 something was not done (a refused value, a gone row, the server),\n"
            "2 bad options.\n"_qs;
    return text;
}

// Turns one JSON object into the CommandInput that the same command would get from the command
// line. On failure error is set while command may be partly filled, so callers must look at error
// first.
BatchLine readBatchLine(const QByteArray& line)
{
    BatchLine result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        result.error = QStringLiteral("不是一个 JSON 对象（%1）。").arg(parseError.errorString());
        return result;
    }
    const QJsonObject object = document.object();
    const CommandSpec* definition = findLedgerCommand(object.value(u"command"_qs).toString());
    if (!definition) {
        result.error = QStringLiteral("\"command\" 须是一个命令名，见 --help。");
        return result;
    }
    result.command.command = definition->name;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == u"command")
            continue;
        const QJsonValue value = it.value();
        if (definition->flags.contains(key)) {
            // A flag must be a real JSON boolean, and false counts the same as leaving it out.
            if (!value.isBool()) {
                result.error = QStringLiteral("\"%1\" 须是 true 或 false。").arg(key);
                return result;
            }
            if (value.toBool())
                result.command.flags.insert(key);
            continue;
        }
        // Options and positionals are both named by key here, since an object has no order to rely
        // on.
        if (!definition->options.contains(key) && !definition->positionals.contains(key)) {
            result.error = QStringLiteral("%1 没有 \"%2\" 这一项。").arg(definition->name, key);
            return result;
        }
        // Values end up as text, as on the command line, so the handlers read both alike. Null,
        // booleans, arrays and objects are refused.
        if (value.isString()) {
            result.command.values.insert(key, value.toString());
        } else if (value.isDouble()) {
            // The shortest text that reads back as the same number: 10000.1, not 10000.100000000000364.
            result.command.values.insert(key, QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
        } else {
            result.error = QStringLiteral("\"%1\" 须是文字或数字。").arg(key);
            return result;
        }
    }
    if (const QString missing = missingPositional(*definition, result.command); !missing.isEmpty())
        result.error = missing;
    return result;
}

namespace {

// Every problem is one line on standard error, however many lines the window's box had.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ').trimmed();
}
QString refusalText(const CommandRefused& e) { return oneLine(e.message()); }
QString refusalText(const DbError& e) { return oneLine(e.message()); }

void emitRecord(const LedgerRequest& request, const LedgerOutput& output, const CommandRunner::Record& record)
{
    output.result(request.json ? CommandRunner::json(record) : CommandRunner::line(record));
}

QString lineLabel(int line)
{
    return line > 0 ? QStringLiteral("第 %1 行：").arg(line) : QString();
}

// The user's ledger must exist, with the tables of this version, before its first command.
void openLedger(const QString& user)
{
    CommandLineLogin::openLedger(user);
    // Keeps a connection for the length of the function, while the tables are being added.
    conn::ScopedConnection connection;
    LedgerUpgrade::addMissingTables();
}

// One command in a transaction of its own, committed unless it is a trial run.
bool runAlone(const LedgerRequest& request, const LedgerOutput& output, const CommandInput& input, int line)
{
    try {
        conn::OuterTransaction transaction;
        // The lookup is dereferenced unchecked: the name must have been set by
        // parseLedgerArguments or readBatchLine, which both copy it from a definition they found.
        CommandRunner::Record record = CommandRunner::run(*findLedgerCommand(input.command), input);
        record.line = line;
        // A command that wrote nothing is rolled back as well, and its record keeps stored unset.
        if (request.dryRun || !record.result.writes) {
            transaction.rollback();
        } else {
            transaction.commit();
            // Set only once commit has returned. If the commit throws, the record is not printed
            // and the error is reported instead.
            record.stored = true;
        }
        emitRecord(request, output, record);
        return true;
    } catch (const CommandRefused& e) {
        output.problem(lineLabel(line) + refusalText(e));
    } catch (const DbError& e) {
        output.problem(lineLabel(line) + refusalText(e));
    }
    return false;
}

// The lines of a batch in one transaction: with --atomic all are stored or none; a trial run
// rolls everything back at the end, each failed line only its own changes on the way.
int runTogether(const LedgerRequest& request, const LedgerOutput& output,
                const std::function<std::optional<QByteArray>()>& nextLine)
{
    QList<CommandRunner::Record> done;
    int status = 0;
    try {
        conn::OuterTransaction transaction;
        int number = 0;
        while (const std::optional<QByteArray> text = nextLine()) {
            // Blank lines are counted before being skipped, so the number in a message is the
            // line's place in the file.
            ++number;
            if (text->trimmed().isEmpty())
                continue;
            const BatchLine line = readBatchLine(*text);
            try {
                // An unreadable line is thrown as a refusal so that it shares the reporting and
                // the stop for --atomic below.
                if (!line.error.isEmpty())
                    throw CommandRefused(line.error);
                // A step inside the outer transaction, committed on its own. When a command
                // throws, the step ends uncommitted, which confines the loss to that line.
                conn::Transaction step;
                CommandRunner::Record record = CommandRunner::run(*findLedgerCommand(line.command.command), line.command);
                step.commit();
                record.line = number;
                // With --atomic a later line can still undo this one, so its record waits for the
                // final commit. A trial run stores nothing either way and prints at once.
                if (request.atomic && !request.dryRun)
                    done.append(record);
                else
                    emitRecord(request, output, record);
                continue;
            } catch (const CommandRefused& e) {
                output.problem(lineLabel(number) + refusalText(e));
            } catch (const DbError& e) {
                output.problem(lineLabel(number) + refusalText(e));
            }
            status = 1;
            // The first failure ends an atomic batch: returning here leaves the outer transaction
            // uncommitted. A plain trial run carries on with the next line.
            if (request.atomic) {
                output.problem(QStringLiteral("整个文件未保存（--atomic）。"));
                return 1;
            }
        }
        if (request.dryRun) {
            transaction.rollback();
            return status;
        }
        // Reached only by an atomic batch whose lines all succeeded, as runLedger comes here just
        // for --atomic or --dry-run.
        transaction.commit();
    } catch (const DbError& e) {
        output.problem(refusalText(e) + (request.atomic ? QStringLiteral("整个文件未保存（--atomic）。") : QString()));
        return 1;
    }
    // Printed after the commit, so no line is announced as stored before it is.
    for (CommandRunner::Record& record : done) {
        record.stored = record.result.writes;
        emitRecord(request, output, record);
    }
    return status;
}

} // namespace

int runLedger(const LedgerRequest& request, const LedgerOutput& output,
              const std::function<std::optional<QByteArray>()>& nextBatchLine)
{
    // Must come before the ledger is opened and any command runs, so that they all see the same
    // day.
    if (request.today)
        Clock::setToday(*request.today);
    try {
        openLedger(request.user);
    } catch (const DbError& e) {
        output.problem(refusalText(e));
        return 1;
    }
    if (!request.batch)
        return runAlone(request, output, request.command, 0) ? 0 : 1;
    // Both modes need a transaction that spans the lines: --atomic to store all or none, --dry-run
    // so that later lines can build on earlier ones before everything is rolled back.
    if (request.atomic || request.dryRun)
        return runTogether(request, output, nextBatchLine);
    int status = 0;
    int number = 0;
    // In a plain batch each line stands alone: a failed one sets the status to 1, the following
    // ones still run, and those already committed stay.
    while (const std::optional<QByteArray> text = nextBatchLine()) {
        ++number;
        if (text->trimmed().isEmpty())
            continue;
        const BatchLine line = readBatchLine(*text);
        if (!line.error.isEmpty()) {
            output.problem(lineLabel(number) + line.error);
            status = 1;
            continue;
        }
        if (!runAlone(request, output, line.command, number))
            status = 1;
    }
    return status;
}
