#pragma once

#include "views/ExportLayout.h"
#include "views/ViewTable.h"

#include <QString>

class QWidget;

// toExcel, the windows' side: toolbar button 6 of the list views.
namespace toExcel {

// Hands the exported workbook to the user: opens it in the desktop's spreadsheet application,
// or says where it was saved when none takes it.
void ShowWorkbook(QWidget* parent, const QString& file);

// The list into a new workbook in the exports folder, made from its template, then
// ShowWorkbook. Every failure ends in a message; nothing is thrown.
void exportList(QWidget* view, const views::ViewTable& table, const views::ExportLayout& layout) noexcept;

// Makes exportList the list views' exporter and writes the templates missing from "xlt/".
void installListExport();

} // namespace toExcel
