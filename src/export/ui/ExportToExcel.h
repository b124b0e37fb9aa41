#pragma once

#include "export/ExportLayout.h"
#include "views/ViewTable.h"

#include <QString>

#include <functional>

class QWidget;

// toExcel, the windows' side: toolbar button 6 of the list views.
namespace toExcel {

// Hands the exported workbook to the user: opens it in the desktop's spreadsheet application,
// or says where it was saved when none takes it.
void ShowWorkbook(QWidget* parent, const QString& file, const std::function<void()>& beforeTelling = {});

// The list into a new workbook in the exports folder, made from its template, then
// ShowWorkbook. Every failure ends in a message; nothing is thrown.
// beforeTelling runs once the work is done, before the first message or the workbook is shown.
void exportList(QWidget* view, const views::ViewTable& table, const toExcel::ExportLayout& layout,
                const std::function<void()>& beforeTelling = {}) noexcept;

// exportList with the layout of the view's objectName; nothing for a view that is not exported.
void exportView(QWidget* view, const views::ViewTable& table, const std::function<void()>& beforeTelling) noexcept;

// Makes exportView the list views' exporter and writes the templates missing from "xlt/".
void installListExport();

} // namespace toExcel
