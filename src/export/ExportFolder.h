#pragma once

#include <QDateTime>
#include <QString>

// Where exported workbooks go: a folder of the user's own, one new file per export, so that
// saving in the spreadsheet application never touches a template or an earlier export.
namespace toExcel {

// "<per-user data folder>/corvalt/exports", beside the private database's folder.
QString exportsFolder();
// Whether file is directly in the exports folder.
bool isInExportsFolder(const QString& file);
// Tests point the exports elsewhere; an empty folder restores the default.
void setExportsFolder(const QString& folder);

// The name a view's export goes by: "总体概况", "借出明细", "每站统计", "收益分析", "逾期账龄"; the
// template name for any other.
QString exportTitle(const QString& templateName);
// A path in the exports folder that no file has yet: "<title>-yyyyMMdd-HHmmss.xlsx", with
// "-2", "-3" ... when another export took that second. Creates the folder (and by default the
// data folder it sits in) readable by the user alone; empty when it cannot be created.
QString newExportFile(const QString& templateName, const QDateTime& now);

} // namespace toExcel
