#pragma once

#include "import/StatementLines.h"
#include "import/StatementMapping.h"
#include "import/StatementTable.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A statement file made ready for matching: read, its columns mapped (the profile given, the
// one saved for its header, or the usual words) and its lines read. Shared by the import
// window and corvalt-ledger import, so both read a file the same way.
namespace statement {

struct SourceRequest {
    QString path;
    QString platform;                   // of the whole file, unless it has a platform column
    std::optional<QByteArray> profile;  // a profile's JSON (a --mapping file, or the user's edits)
    QString profileLabel;               // where that profile comes from, in the user's words
    bool useSavedProfile = true;        // otherwise the usual words only, without a saved profile
    QString profileOf;                  // whose saved profile comes first (default: platform's)
    // Overrides of what the profile says or detection finds.
    Encoding encoding = Encoding::Auto;
    QChar delimiter;
    int sheet = -1;
    int headerRow = -1;
    DayOrder dayOrder = DayOrder::Unknown;
};

struct Source {
    QString problem;        // why the file cannot be imported as asked; empty when it can
    QString sha256;         // of the file's bytes
    Table table;
    Mapping mapping;
    QString mappingFrom;    // where the mapping came from, in the user's words
    QList<Line> lines;
    bool needsDayOrder = false; // problem says so: the day order must be chosen
};

// Reads the file; looks up saved profiles on the user's database (DbError when it cannot).
Source load(const SourceRequest& request);

// Whether the mapping names the columns an import needs (a date, and an amount in some form);
// the problem in the user's words when it does not.
QString mappingProblem(const Mapping& mapping);

} // namespace statement
