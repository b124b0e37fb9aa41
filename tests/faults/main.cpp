/*
 * Reads the command line and hands over to one of two jobs: a copy working on a shared database,
 * or the kill harness. The copy is chosen first, so --home and --runs are checked for the harness
 * alone. Its exit status is 0 without breaks, 1 with breaks and 2 for unusable options.
 */
#include "CopyWorker.h"
#include "KillHarness.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>

// corvalt-faults: the server-kill harness (the default), or one copy of the two-copies test.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.addOptions({
        {QStringLiteral("runs"), QStringLiteral("kills per action"), QStringLiteral("N"), QStringLiteral("20")},
        {QStringLiteral("json"), QStringLiteral("also write the table as JSON"), QStringLiteral("FILE")},
        {QStringLiteral("home"), QStringLiteral("folder of the throw-away server"), QStringLiteral("DIR")},
        {QStringLiteral("copy"), QStringLiteral("work as one of two copies on DATABASE"), QStringLiteral("DATABASE")},
        {QStringLiteral("seconds"), QStringLiteral("how long a copy works"), QStringLiteral("S"), QStringLiteral("10")},
        {QStringLiteral("seed"), QStringLiteral("a copy's random seed"), QStringLiteral("N"), QStringLiteral("1")},
        {QStringLiteral("only"), QStringLiteral("only the actions whose names match"), QStringLiteral("REGEX")},
    });
    options.addHelpOption();
    // Ends the process itself on --help or an unknown option, so the code below sees parsed
    // options only.
    options.process(app);
    if (options.isSet(QStringLiteral("copy")))
        return runCopyWorker(options.value(QStringLiteral("copy")), options.value(QStringLiteral("seconds")).toInt(),
                             options.value(QStringLiteral("seed")).toUInt());
    bool valid = false;
    // Text such as "abc" clears valid. A count below 1 is refused too, as the harness divides by
    // runs.
    const int runs = options.value(QStringLiteral("runs")).toInt(&valid);
    if (!valid || runs < 1 || !options.isSet(QStringLiteral("home"))) {
        std::fprintf(stderr, "corvalt-faults: --home DIR and --runs N (N >= 1) are needed\n");
        return 2;
    }
    if (!QRegularExpression(options.value(QStringLiteral("only"))).isValid()) {
        std::fprintf(stderr, "corvalt-faults: --only takes a regular expression\n");
        return 2;
    }
    const int breaks = runKillHarness(options.value(QStringLiteral("home")), runs, options.value(QStringLiteral("json")),
                                      options.value(QStringLiteral("only")));
    // The count is not returned as it is: an exit status keeps only its low 8 bits on Unix, so 256
    // breaks would read as 0.
    return breaks == 0 ? 0 : 1;
}
