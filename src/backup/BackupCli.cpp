/*
 * Parses the backup tool's arguments into a request and carries it out as a backup or a restore.
 * parseBackupArguments() checks the options without touching the database; runBackupCli() does the
 * work and returns an exit status, the text to print and an error message. It asks through the
 * confirm callback, so it does no console input itself.
 */
#include "backup/BackupCli.h"

#include "backup/BackupError.h"
#include "backup/LedgerBackup.h"
#include "base/TextOutput.h"
#include "db/CommandLineLogin.h"
#include "db/DatabaseSettings.h"
#include "db/DbError.h"
#include "db/DatabaseName.h"

BackupCliParse parseBackupArguments(const QStringList& arguments)
{
    BackupCliParse parsed;
    BackupCliRequest& r = parsed.request;
    QStringList given;
    // Returns a copy of parsed with the error set; the request in it then holds only the options
    // read so far.
    auto fail = [&](const QString& message) {
        parsed.error = message;
        return parsed;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        static const QStringList withValue = {u"--user"_qs, u"--output"_qs, u"--restore"_qs};
        static const QStringList flags = {u"--yes"_qs, u"--help"_qs};
        // Options must match exactly, so a bare word or --user=NAME is refused as unknown too.
        if (!withValue.contains(arg) && !flags.contains(arg))
            return fail(u"unknown option "_qs + TextOutput::quotedValue(arg));
        if (given.contains(arg))
            return fail(arg + u" is given twice"_qs);
        given << arg;
        QString value;
        if (withValue.contains(arg)) {
            // Blanks alone name no user and no file (an unset variable in a script, say).
            if (i + 1 >= arguments.size() || arguments[i + 1].trimmed().isEmpty())
                return fail(arg + u" needs a value"_qs);
            // Steps over the value, so it is not examined as an option: --output --yes takes --yes
            // as the file name.
            value = arguments[++i];
        }
        if (arg == u"--user")
            r.user = value;
        else if (arg == u"--output")
            r.output = value;
        else if (arg == u"--restore")
            r.restore = value;
        else if (arg == u"--yes")
            r.yes = true;
        else
            r.help = true;
    }
    // Help skips the checks below, so it needs no --user, but an error found in the loop still
    // comes first.
    if (r.help)
        return parsed;
    if (!given.contains(u"--user"_qs))
        return fail(u"--user is required"_qs);
    const QString problem = DatabaseName::problem(r.user);
    if (!problem.isEmpty())
        return fail(u"--user: "_qs + problem);
    if (r.output && r.restore)
        return fail(u"--output writes a backup and cannot be combined with --restore"_qs);
    if (r.yes && !r.restore)
        return fail(u"--yes only applies to --restore"_qs);
    return parsed;
}

QString backupUsage()
{
    return u"usage: corvalt-backup --user NAME [--output FILE]\n"
           "       corvalt-backup --user NAME --restore FILE [--yes]\n"
           "  --user NAME       the ledger's user\n"
           "  --output FILE     write the backup to FILE (default: a new file in\n"
           "                    ${XDG_DATA_HOME:-~/.local/share}/corvalt/backups/); prints its path\n"
           "  --restore FILE    replace the user's ledger with the backup in FILE; the ledger it\n"
           "                    replaces is backed up, and a user missing on this server comes back\n"
           "  --yes             restore without asking\n"
           "Exit status: 0 done, 1 the server, the user or the file failed, or the restore was\n"
           "declined, 2 bad options.\n"_qs;
}

BackupCliResult runBackupCli(const BackupCliRequest& request, const std::function<bool(const QString&)>& confirm)
{
    try {
        QString user = request.user;
        // On a shared server --user names the server account, which logs in first.
        if (DatabaseSettings::load().isRemote()) {
            try {
                // From here on user is the name returned by the login, which may differ from the
                // one typed.
                user = CommandLineLogin::openLedger(user);
            } catch (const DbError& e) {
                return {1, {}, e.message()};
            }
        }
        if (!request.restore) {
            // A missing --output is passed on as an empty path.
            const QString file =
                backup::makeBackup({user, backup::Kind::Manual, request.output.value_or(QString()), {}});
            return {0, file + u'\n', {}};
        }
        // Prepared before the question, so an error thrown here is reported without asking, and
        // the question can name the backup's time and user.
        const backup::RestorePlan plan = backup::prepareRestore(*request.restore, user);
        const QString when = plan.contents.header.createdText();
        // With --yes the callback is not called at all. The two-argument arg() fills both places
        // in one pass, so a %1 inside a value is not replaced again.
        if (!request.yes
            && !confirm(u"用 %1 的备份替换用户“%2”现在的数据？"_qs.arg(when, plan.user)))
            return {1, {}, u"未恢复：没有确认。"_qs};
        const backup::RestoreOutcome outcome = backup::restore(plan);
        QString out = u"已恢复用户“%1”%2 的数据。\n"_qs.arg(plan.user, when);
        // The second line appears only when the restore reports a backup of the replaced data.
        if (!outcome.safetyBackup.isEmpty())
            out += u"恢复前的数据已备份到 %1\n"_qs.arg(outcome.safetyBackup);
        return {0, out, {}};
    } catch (const BackupError& e) {
        return {1, {}, e.message()};
    }
}
