#pragma once

#include "import/StatementMapping.h"
#include "import/StatementTable.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// statement: a table's rows read through a mapping into dated, signed cash movements.
namespace statement {

struct Line {
    int lineNumber = 0;
    QDate date;
    qint64 amountCents = 0; // signed as the statement has it; with Credit/Debit columns credit − debit
    std::optional<qint64> principalCents, interestCents;
    QString description; // the Type column's text
    QString loanRef, platform;
    Kind kind = Kind::Ignore;
    QString problem; // why the line cannot be used (unreadable date or amount); empty when fine
};

struct Lines {
    QList<Line> lines;
    bool needsDayOrder = false; // some dates read only once the user has chosen the day order
};

// Amount: the Amount column; else credit − debit (a debit written negative counts the same);
// else principal + interest. Without a day order in mapping, the date column's own is used.
Lines readLines(const Table& table, const Mapping& mapping);

} // namespace statement
