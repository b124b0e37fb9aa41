#pragma once

#include "import/StatementLines.h"

#include <QList>
#include <QString>
#include <QStringList>

// A statement line's fingerprint tells it apart from every other line of its platform, and
// finds it again when an overlapping statement brings it a second time: the platform, the
// day, the amount, the description, and how many identical lines (same day, amount and
// description) came before it in the file. Three identical lines on one day are three lines,
// and a later statement that repeats that day gives the same three fingerprints.
namespace statement {

// One fingerprint (40 hex digits) per line, in line order; platforms[i] is line i's platform.
QStringList fingerprints(const QList<Line>& lines, const QStringList& platforms);

} // namespace statement
