#include "backup/BackupCli.h"
#include "base/KeyringHelperStore.h"
#include "base/TextOutput.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

using TextOutput::write;

namespace {

// A y/N question on the terminal; anything but y or yes is No.
bool askTerminal(const QString& question)
{
    write(stderr, question + u" [y/N] "_qs);
    std::fflush(stderr);
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == u"y" || answer == u"yes";
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // On a shared server the account's password is the one remembered at its last login
    // (read by a helper program, which alone loads the keyring's libraries).
    KeyringHelperStore keyring;
    setSecretStore(&keyring);
    const BackupCliParse parsed = parseBackupArguments(app.arguments().mid(1));
    QString error = parsed.error;
    // A scheduled job has nobody to ask.
    if (error.isEmpty() && parsed.request.restore && !parsed.request.yes && !isatty(STDIN_FILENO))
        error = u"--restore needs --yes when there is no terminal to ask"_qs;
    if (!error.isEmpty()) {
        write(stderr, u"corvalt-backup: "_qs + error + u" (see --help)\n"_qs);
        return 2;
    }
    if (parsed.request.help) {
        write(stdout, backupUsage());
        return 0;
    }
    const BackupCliResult result = runBackupCli(parsed.request, askTerminal);
    write(stdout, result.out);
    if (!result.err.isEmpty())
        write(stderr, u"corvalt-backup: "_qs + result.err.simplified() + u'\n');
    if (std::fflush(stdout) != 0)
        return 1;
    return result.exitCode;
}
