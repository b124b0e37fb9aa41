/*
 * Runs one command-line report, from arguments to exit status. The parsed request selects the help
 * text, a calendar file, a workbook file, JSON or an aligned text table. Report text goes to
 * stdout while errors and notices go to stderr, so redirected output holds the report alone. The
 * exit status is 2 for unusable arguments, 1 for a failure during the work and 0 otherwise.
 */
#include "base/Clock.h"
#include "base/KeyringHelperStore.h"
#include "base/TextOutput.h"
#include "db/DbError.h"
#include "report/ReportCli.h"

#include <QCoreApplication>

#include <cstdio>

using TextOutput::write;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // On a shared server the account's password is the one remembered at its last login
    // (read by a helper program, which alone loads the keyring's libraries).
    KeyringHelperStore keyring;
    // The store is a local of main, so the registered pointer stays valid for all the work below.
    setSecretStore(&keyring);
    const ReportParseResult parsed = parseReportArguments(app.arguments().mid(1), Clock::today());
    if (!parsed.error.isEmpty()) {
        write(stderr, u"corvalt-report: "_qs + parsed.error + u" (see --help)\n"_qs);
        return 2;
    }
    if (parsed.request.help) {
        write(stdout, reportUsage());
        return 0;
    }
    try {
        // Tested before the other outputs, so no view is computed for a calendar.
        if (parsed.request.ics) {
            const QString error = writeReportCalendar(parsed.request);
            if (!error.isEmpty()) {
                write(stderr, u"corvalt-report: "_qs + error + u'\n');
                return 1;
            }
            return 0;
        }
        const ReportOutput output = produceReport(parsed.request);
        if (parsed.request.xlsx) {
            QString notice;
            // A notice alone is no failure: it is printed, and error decides the exit status.
            const QString error = writeReportWorkbook(output, *parsed.request.xlsx, &notice);
            if (!notice.isEmpty())
                write(stderr, u"corvalt-report: "_qs + notice + u'\n');
            if (!error.isEmpty()) {
                write(stderr, u"corvalt-report: "_qs + error + u'\n');
                return 1;
            }
            return 0;
        }
        if (parsed.request.json)
            writeReportJson(output, [](const QByteArray& part) { std::fwrite(part.constData(), 1, size_t(part.size()), stdout); });
        else
            write(stdout, reportTable(output));
    } catch (const DbError& e) {
        write(stderr, u"corvalt-report: "_qs + e.message() + u'\n');
        return 1;
    }
    // Buffered output may fail only at the flush, for example on a full disk, so the flush decides
    // the status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
