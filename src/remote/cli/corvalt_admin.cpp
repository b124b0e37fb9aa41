/*
 * Runs one account command against the database server from a terminal or a script. main parses
 * the arguments, answers help, and turns the request into server settings; run then opens a single
 * administrator connection and carries out the command on it. Passwords are read only after the
 * arguments have been accepted. A DbError thrown below run travels up to main, which prints it and
 * exits with 1; bad arguments or settings exit with 2, before a connection is tried.
 */
#include "base/TerminalPassword.h"
#include "base/TextOutput.h"
#include "db/Conn.h"
#include "db/DbError.h"
#include "remote/AdminCli.h"
#include "remote/LedgerAccounts.h"
#include "remote/TlsProbe.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

using TextOutput::write;
namespace admincli = remote::admincli;

namespace {

// One line of standard input; on a terminal the typing is not shown.
QString readPassword(const QString& prompt, bool fromStdin)
{
    const std::optional<QString> password = readTerminalPassword(prompt, fromStdin);
    // Only a missing value counts as no password; an empty one is returned like any other.
    if (!password)
        throw DbError(QStringLiteral("no password given"));
    return *password;
}

// The new account's password: twice on a terminal, so that a typing error is not stored.
QString newPassword(bool fromStdin)
{
    const QString first = readPassword(QStringLiteral("新账户的密码："), fromStdin);
    // The order of the conditions matters: the second read happens only at a terminal, so piped
    // input gives up one line here, not two.
    if (!fromStdin && canAskAtTerminal()
        && readPassword(QStringLiteral("再输一次："), fromStdin) != first)
        throw DbError(QStringLiteral("两次输入的密码不一致。"));
    return first;
}

// The administrator's connection: the private server's own account, or the shared server's
// hosts in turn as the given administrator.
void connectAdmin(conn::Connection& admin, DatabaseSettings settings, const admincli::Request& r)
{
    if (!settings.isRemote()) {
        admin.openWithText(conn::connectionTextFor(settings, conn::ConnectionKind::Server, 0, {settings.uid, settings.pwd}, {}),
                           conn::ConnectionKind::Server);
        return;
    }
    // Asked once, ahead of the loop, so that three hosts do not mean three prompts. With the
    // password on standard input this read comes before the one for the new account, which fixes
    // the order of the two lines.
    const QString password = readPassword(QStringLiteral("%1 的密码：").arg(r.admin), r.passwordStdin);
    QString failures;
    for (int i = 0; i < settings.hosts.size(); ++i) {
        const DatabaseSettings::Host& host = settings.hosts.at(i);
        // The driver pins SHA-1 only: the probe finds the certificate whose SHA-256 is the
        // pin and hands its SHA-1 on.
        if (settings.tls == DatabaseSettings::Tls::Pin) {
            const remote::ProbeResult seen = remote::probe(host, settings);
            if (!seen.ok()) {
                failures += seen.detail + u'\n';
                continue;
            }
            // Changes this function's own copy of the settings, and is set anew for each host,
            // since the servers of a cluster may hold different certificates.
            settings.pinSha1 = seen.sha1;
        }
        try {
            admin.openWithText(conn::connectionTextFor(settings, conn::ConnectionKind::Server, i, {r.admin, password}, {}),
                               conn::ConnectionKind::Server);
            return;
        } catch (const DbError& e) {
            // Only an unreachable server is a reason to try the next host. Another error, such as
            // a refused login, ends the loop at once.
            if (!e.serverUnreachable())
                throw;
            failures += e.message() + u'\n';
        }
    }
    // Reached when no host could be used: the text holds one entry for each failed host, and
    // trimming drops the last line end.
    throw DbError(failures.trimmed());
}

int run(const admincli::Request& r, const DatabaseSettings& settings)
{
    conn::Connection admin;
    connectAdmin(admin, settings, r);
    remote::accounts::NewAccount account;
    account.name = r.name;
    account.fromHost = r.fromHost;
    account.requireTls = r.requireTls;
    switch (r.command) {
    case admincli::Command::CreateOwner:
        account.password = newPassword(r.passwordStdin);
        remote::accounts::createOwner(admin, account);
        write(stdout, QStringLiteral("账户和账本“%1”已建立。\n").arg(r.name));
        break;
    case admincli::Command::CreateReader:
        account.password = newPassword(r.passwordStdin);
        remote::accounts::createReader(admin, account, r.ledger);
        write(stdout, QStringLiteral("只读账户“%1”已建立，可查看账本“%2”。\n").arg(r.name, r.ledger));
        break;
    case admincli::Command::DropAccount:
        remote::accounts::dropAccount(admin, r.name);
        write(stdout, QStringLiteral("账户“%1”已删除。\n").arg(r.name));
        break;
    case admincli::Command::List:
        for (const remote::accounts::Grant& g : remote::accounts::listGrants(admin))
            write(stdout, QStringLiteral("%1\t%2\t%3\n").arg(g.ledger, g.account, g.readOnly ? QStringLiteral("只读") : QStringLiteral("读写")));
        break;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const admincli::Parsed parsed = admincli::parse(app.arguments().mid(1));
    if (!parsed.error.isEmpty()) {
        write(stderr, QStringLiteral("corvalt-admin: %1 (see --help)\n").arg(parsed.error));
        return 2;
    }
    // Answered before the settings are worked out, so help needs no usable server options.
    if (parsed.request.help) {
        write(stdout, admincli::usage());
        return 0;
    }
    DatabaseSettings settings;
    const QString problem = admincli::serverSettings(parsed.request, &settings);
    if (!problem.isEmpty()) {
        write(stderr, QStringLiteral("corvalt-admin: %1 (see --help)\n").arg(problem));
        return 2;
    }
    try {
        return run(parsed.request, settings);
    } catch (const DbError& e) {
        write(stderr, QStringLiteral("corvalt-admin: %1\n").arg(e.message()));
        return 1;
    }
}
