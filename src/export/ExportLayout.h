#pragma once

#include <QString>
#include <QVector>

#include <optional>

// Where a list goes in its spreadsheet template: the template's base name, the sheet row of
// the list's first row, and for sheet columns 1, 2, ... the list column written there
// (list columns count from 0, the hidden key column included).
namespace toExcel {

struct ExportLayout {
    QString templateName; // "jcda", "jcmx", "mztj", "syfx", "yqzl", "hsjd"
    int firstRow = 1;
    QVector<int> columns;
};

ExportLayout overviewExport();   // frmGK
ExportLayout loanListExport();   // frmJCDA
ExportLayout statisticsExport(); // frmJC
ExportLayout returnsExport();    // frmSYFX
ExportLayout overdueExport();    // frmYQZL
ExportLayout recoveryExport();   // frmHSJD

// The layout of the list view with that objectName; none for a view that is not exported.
std::optional<ExportLayout> layoutOfView(const QString& viewObjectName);

} // namespace toExcel
