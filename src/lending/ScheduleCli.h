#pragma once

#include "base/TextOutput.h"
#include "lending/Schedule.h"

#include <QString>
#include <QStringList>

// Option parsing and output of corvalt-calc, kept out of main() so they can be tested.

struct CalcRequest {
    LoanTerms terms;
    bool json = false;
    bool help = false;
};

struct CalcParseResult {
    CalcRequest request;
    QString error; // one line, empty when the arguments are usable
};

// Parses the arguments after the program name. Every value is checked against the ranges a
// loan may have; the first problem found is reported in `error`.
CalcParseResult parseCalcArguments(const QStringList& arguments);

QString calcUsage();

// Aligned table for a terminal, then method, platform, end date and interest total.
QString scheduleTable(const Schedule& schedule);

// One compact JSON object with keys in a fixed, documented order (scripts compare it as text).
QString scheduleJson(const Schedule& schedule);

using TextOutput::displayWidth;
