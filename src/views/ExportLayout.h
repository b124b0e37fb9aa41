#pragma once

#include <QString>
#include <QVector>

// Where a list goes in its spreadsheet template: the template's base name, the sheet row of
// the list's first row, and for sheet columns 1, 2, ... the list column written there
// (list columns count from 0, the hidden key column included).
namespace views {

struct ExportLayout {
    QString templateName; // "jcda", "jcmx", "mztj"
    int firstRow = 1;
    QVector<int> columns;
};

ExportLayout overviewExport();   // frmGK
ExportLayout loanListExport();   // frmJCDA
ExportLayout statisticsExport(); // frmJC

} // namespace views
