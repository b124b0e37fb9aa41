/*
 * Connects the process to the ledger commands: it installs the password store, parses the
 * arguments, opens the batch input if there is one and passes runLedger its output and
 * line-reading callbacks. Unusable arguments or an unreadable batch end with status 2, help with
 * 0, and otherwise runLedger's status is returned.
 */
#include "base/KeyringHelperStore.h"
#include "base/TextOutput.h"
#include "commands/LedgerCli.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using TextOutput::write;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // On a shared server the account's password is the one remembered at its last login
    // (read by a helper program, which alone loads the keyring's libraries).
    KeyringHelperStore keyring;
    // Set before runLedger, since a login to a shared server reads its password through
    // secretStore().
    setSecretStore(&keyring);
    const LedgerParseResult parsed = parseLedgerArguments(app.arguments().mid(1));
    if (!parsed.error.isEmpty()) {
        write(stderr, u"corvalt-ledger: "_qs + parsed.error + u" (see --help)\n"_qs);
        return 2;
    }
    const LedgerRequest& request = parsed.request;
    if (request.help) {
        write(stdout, ledgerUsage());
        return 0;
    }
    QFile batch;
    if (request.batch) {
        // "-" reads standard input; for a file, the comma expression sets the name first and
        // yields the result of open.
        const bool opened = *request.batch == u"-" ? batch.open(stdin, QIODevice::ReadOnly)
                                                   : (batch.setFileName(*request.batch), batch.open(QIODevice::ReadOnly));
        if (!opened) {
            write(stderr, u"corvalt-ledger: cannot read "_qs + TextOutput::quotedValue(*request.batch) + u": "_qs
                              + batch.errorString() + u'\n');
            return 2;
        }
    }
    const LedgerOutput output{
        [](const QString& line) {
            write(stdout, line + u'\n');
            std::fflush(stdout); // a batch's lines show as they are stored
        },
        [](const QString& message) { write(stderr, u"corvalt-ledger: "_qs + message + u'\n'); },
    };
    const int status = runLedger(request, output, [&batch]() -> std::optional<QByteArray> {
        // No batch or the end of input gives nullopt, whereas a blank line gives an empty array,
        // so blank lines do not end the batch.
        if (!batch.isOpen() || batch.atEnd())
            return std::nullopt;
        QByteArray line = batch.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        return line;
    });
    // Output that cannot be flushed, for example to a full disk, makes the status 1 even if every
    // command was done.
    return std::fflush(stdout) == 0 ? status : 1;
}
