/*
 * Parses the command line, computes the schedule and prints it as a table or JSON, exiting with 2
 * when the arguments are refused.
 */
#include "lending/ScheduleCli.h"

#include "base/TextOutput.h"

#include <QCoreApplication>

#include <cstdio>

using TextOutput::write;

int main(int argc, char* argv[])
{
    // Only for arguments(), which decodes the command line correctly on every platform.
    QCoreApplication app(argc, argv);
    const CalcParseResult parsed = parseCalcArguments(app.arguments().mid(1));
    if (!parsed.error.isEmpty()) {
        write(stderr, u"corvalt-calc: "_qs + parsed.error + u" (see --help)\n"_qs);
        return 2;
    }
    if (parsed.request.help) {
        write(stdout, calcUsage());
        return 0;
    }
    const Schedule schedule = ComputeSchedule(parsed.request.terms);
    write(stdout, parsed.request.json ? scheduleJson(schedule) + u'\n' : scheduleTable(schedule));
    // Standard output may be buffered, so a failed write can show only at this flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
