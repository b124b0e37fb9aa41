/*
 * Reads the command line for managing ledger accounts and works out which server it is meant for.
 * parse checks what can be judged from the arguments alone: the command, the names and the form of
 * the option values. serverSettings then lays those options over the stored database settings and
 * refuses combinations that contradict each other. It relies on the values having passed parse.
 * Both report a problem as text for the user, and an empty text means success.
 */
#include "remote/AdminCli.h"

#include "db/DatabaseName.h"
#include "remote/LedgerAccounts.h"

namespace remote::admincli {

QString usage()
{
    return QStringLiteral(
        "Usage: corvalt-admin [OPTIONS] COMMAND\n"
        "Makes the accounts that people keep their Corvalt ledgers with on a shared MariaDB server.\n"
        "\n"
        "Commands:\n"
        "  create-owner NAME            a new ledger NAME and the account NAME with every right on it\n"
        "                               and none elsewhere\n"
        "  create-reader NAME --ledger LEDGER\n"
        "                               an account that may read LEDGER and change nothing\n"
        "  drop-account NAME            remove the account (its ledger stays)\n"
        "  list                         the accounts with rights on a ledger\n"
        "\n"
        "Options:\n"
        "  --from HOST         where the new account may log in from (default %, anywhere)\n"
        "  --no-require-tls    let the new account log in without encryption\n"
        "  --host LIST         the server, host[:port] (several, comma-separated, for a cluster);\n"
        "                      default: the shared server of database.ini, else the private server\n"
        "  --socket FILE       the server's socket instead, on the server's own computer (its\n"
        "                      administrator logs in through it, as the server allows: no password)\n"
        "  --admin NAME        the administrator's account on a shared server (default root)\n"
        "  --tls MODE          verify (default), pin or off\n"
        "  --ca FILE           the certificate authority that signed the server's certificate\n"
        "  --pin SHA256        the server certificate's SHA-256 fingerprint (with --tls pin)\n"
        "  --password-stdin    read the passwords from standard input, one per line: the\n"
        "                      administrator's (shared server only), then the new account's\n"
        "  -h, --help          this text\n"
        "\n"
        "Exit status: 0 done, 1 the server refused or could not be reached, 2 bad options.\n");
}

// Options and names may be mixed in any order: "--admin root create-owner anna" and "create-owner
// anna --admin root" give the same request. Names are collected first and judged after the loop,
// when the command is known. As soon as error is set the request may be incomplete.
Parsed parse(const QStringList& arguments)
{
    Parsed parsed;
    Request& r = parsed.request;
    QStringList positional;
    // i is taken by reference so that the loop skips the value just read. The error text is built
    // before i moves, so it names the option and not its value.
    const auto valueOf = [&](qsizetype& i, QString* into) {
        if (i + 1 >= arguments.size()) {
            parsed.error = QStringLiteral("%1 needs a value").arg(arguments.at(i));
            return false;
        }
        *into = arguments.at(++i);
        return true;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        // Stays true for switches without a value. An option whose value is missing turns it
        // false, and an unknown option sets the error directly; the check at the end of the loop
        // body covers both.
        bool fine = true;
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            r.help = true;
        else if (a == QLatin1String("--from"))
            fine = valueOf(i, &r.fromHost);
        else if (a == QLatin1String("--no-require-tls"))
            r.requireTls = false;
        else if (a == QLatin1String("--host"))
            fine = valueOf(i, &r.hosts);
        else if (a == QLatin1String("--socket"))
            fine = valueOf(i, &r.socket);
        else if (a == QLatin1String("--admin"))
            fine = valueOf(i, &r.admin);
        else if (a == QLatin1String("--tls"))
            fine = valueOf(i, &r.tls);
        else if (a == QLatin1String("--ca"))
            fine = valueOf(i, &r.caFile);
        else if (a == QLatin1String("--pin"))
            fine = valueOf(i, &r.pin);
        else if (a == QLatin1String("--ledger"))
            fine = valueOf(i, &r.ledger);
        else if (a == QLatin1String("--password-stdin"))
            r.passwordStdin = true;
        else if (a.startsWith(u'-'))
            parsed.error = QStringLiteral("unknown option %1").arg(a);
        else
            positional.append(a);
        if (!fine || !parsed.error.isEmpty())
            return parsed;
    }
    // Help needs no command, but the whole line has been read by now, so an unknown option beside
    // --help is still an error.
    if (r.help)
        return parsed;
    if (positional.isEmpty()) {
        parsed.error = QStringLiteral("no command given");
        return parsed;
    }
    // Taking the command out leaves only the account names in positional, which the count below
    // depends on.
    const QString command = positional.takeFirst();
    // The number of names the command must have. An unknown command also gets 1 here, but is
    // turned away before the number is used.
    const int names = command == QLatin1String("list") ? 0 : 1;
    if (command == QLatin1String("create-owner"))
        r.command = Command::CreateOwner;
    else if (command == QLatin1String("create-reader"))
        r.command = Command::CreateReader;
    else if (command == QLatin1String("drop-account"))
        r.command = Command::DropAccount;
    else if (command == QLatin1String("list"))
        r.command = Command::List;
    else {
        parsed.error = QStringLiteral("unknown command %1").arg(command);
        return parsed;
    }
    // Must match exactly: "create-owner anna ben" leaves two names where one is needed, and "list
    // anna" leaves one where none is allowed.
    if (positional.size() != names) {
        parsed.error = names ? QStringLiteral("%1 needs one account name").arg(command)
                             : QStringLiteral("%1 takes no name").arg(command);
        return parsed;
    }
    if (names) {
        r.name = positional.front();
        // An account's name follows the rules for database names, since create-owner gives the
        // ledger and its account the same name.
        const QString problem = DatabaseName::problem(r.name);
        if (!problem.isEmpty()) {
            parsed.error = QStringLiteral("the account name cannot be used: %1").arg(problem);
            return parsed;
        }
    }
    // A reader is the one account that needs a ledger other than its own name. The other commands
    // refuse --ledger instead of ignoring it, so a mistaken command does not run with part of its
    // meaning lost.
    if (r.command == Command::CreateReader) {
        if (r.ledger.isEmpty() || !DatabaseName::isValid(r.ledger)) {
            parsed.error = QStringLiteral("create-reader needs --ledger with a ledger's name");
            return parsed;
        }
    } else if (!r.ledger.isEmpty()) {
        parsed.error = QStringLiteral("--ledger belongs to create-reader");
        return parsed;
    }
    // Checked for every command and also when --from was not given, so the default held by the
    // request has to pass this test too.
    if (!accounts::hostProblem(r.fromHost).isEmpty()) {
        parsed.error = QStringLiteral("--from: not a host name, address or pattern: %1").arg(r.fromHost);
        return parsed;
    }
    // An empty text means that the option was not given, and the choice is left to serverSettings.
    // The chain reports only the first problem it meets. root is accepted as administrator
    // whatever the rule for database names says of it.
    if (!r.tls.isEmpty() && r.tls != QLatin1String("verify") && r.tls != QLatin1String("pin") && r.tls != QLatin1String("off"))
        parsed.error = QStringLiteral("--tls must be verify, pin or off");
    else if (!r.pin.isEmpty() && DatabaseSettings::normalizedFingerprint(r.pin).isEmpty())
        parsed.error = QStringLiteral("--pin must be a SHA-256 fingerprint (64 hex digits, colons allowed)");
    else if (!DatabaseName::isValid(r.admin) && r.admin != QLatin1String("root"))
        parsed.error = QStringLiteral("--admin: not an account name");
    return parsed;
}

// Starts from the stored settings, so what the options do not mention keeps its stored value. The
// caller should use the result only when the returned text is empty, because some fields may have
// changed before a problem is found.
QString serverSettings(const Request& r, DatabaseSettings* settings)
{
    *settings = DatabaseSettings::load();
    // A socket stands for a server on this computer, so options that describe a network server
    // contradict it. The stored password is cleared because it belongs to the stored account,
    // while uid now names the administrator. Returning here keeps the steps for a shared server
    // from applying.
    if (!r.socket.isEmpty()) {
        if (!r.hosts.isEmpty() || !r.tls.isEmpty() || !r.caFile.isEmpty() || !r.pin.isEmpty())
            return QStringLiteral("--socket goes without --host, --tls, --ca and --pin");
        settings->location = DatabaseSettings::Location::Private;
        settings->server = QStringLiteral("localhost");
        settings->port = 0;
        settings->socket = r.socket;
        settings->uid = r.admin;
        settings->pwd.clear();
        return {};
    }
    if (!r.hosts.isEmpty()) {
        const QString problem = DatabaseSettings::parseHosts(r.hosts, &settings->hosts);
        if (!problem.isEmpty())
            return problem;
        // A server named on the command line does not inherit the trust settings of the stored
        // one. It starts with full verification and no authority file or fingerprints, and the
        // options below may then change that.
        settings->location = DatabaseSettings::Location::Remote;
        settings->tls = DatabaseSettings::Tls::Verify;
        settings->caFile.clear();
        settings->pinSha256.clear();
        settings->pinSha1.clear();
    }
    // These options also work without --host when the stored settings already point to a shared
    // server; for a private one they have no meaning and are refused.
    if (!r.tls.isEmpty() || !r.caFile.isEmpty() || !r.pin.isEmpty()) {
        if (!settings->isRemote())
            return QStringLiteral("--tls, --ca and --pin need a shared server (--host)");
        // --pin alone selects pinning, so "--pin" with a fingerprint needs no "--tls pin". --ca
        // alone matches no branch and leaves the mode as it was: verify after --host, else the
        // stored one.
        if (r.tls == QLatin1String("off"))
            settings->tls = DatabaseSettings::Tls::Off;
        else if (r.tls == QLatin1String("pin") || (!r.pin.isEmpty() && r.tls.isEmpty()))
            settings->tls = DatabaseSettings::Tls::Pin;
        else if (r.tls == QLatin1String("verify"))
            settings->tls = DatabaseSettings::Tls::Verify;
        if (!r.caFile.isEmpty())
            settings->caFile = r.caFile;
        if (!r.pin.isEmpty())
            settings->pinSha256 = DatabaseSettings::normalizedFingerprint(r.pin);
        // Tests the resulting settings and not the option, so "--tls pin" without --pin is
        // accepted if the stored settings hold a fingerprint. After --host that one has been
        // cleared, and a new one must be given.
        if (settings->tls == DatabaseSettings::Tls::Pin && settings->pinSha256.isEmpty())
            return QStringLiteral("--tls pin needs --pin");
    }
    return {};
}

} // namespace remote::admincli
