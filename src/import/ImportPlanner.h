#pragma once

#include "import/ImportPlan.h"

#include <QDate>
#include <QList>
#include <QString>

// Works out an import's plan from the ledger as it is now: reads the platforms, their open and
// received instalments, their loans and the lines imported before; writes nothing. Throws
// DbError when the server cannot be read.
namespace statement {

struct PlanSettings {
    QString platform;    // the platform of lines that name none (no platform column)
    int windowDays = 3;  // how far a repayment's date may lie from its instalment's due date
    QDate today;
};

Plan prepare(const QList<Line>& lines, const PlanSettings& settings);

} // namespace statement
