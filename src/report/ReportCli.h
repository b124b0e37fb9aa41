#pragma once

#include "views/BarChart.h"
#include "views/ViewTable.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// corvalt-report: prints what a view shows, from the same computations as the windows.
// Options are described by a table so that each view names the options it takes.

struct ReportRequest {
    QString user;
    QString view; // "overview", "loans", "stats", "monthly", "returns", "flows", "journal", "overdue"
    QDate today;
    bool all = false;
    bool scheduled = false; // flows: the flows of 预期年化 instead of 保守年化
    bool realized = false;  // flows: the flows of 已实现年化 instead of 保守年化
    std::optional<QString> platform;
    std::optional<QString> search;
    bool json = false;
    std::optional<QString> xlsx; // write the list into this workbook file instead of printing
    std::optional<QString> ics;  // overview: write the repayment calendar into this file instead
    bool help = false;
};

struct ReportParseResult {
    ReportRequest request;
    QString error; // one line, empty when the arguments are usable
};

// What one view shows: its list, its labels and, for views that have one, its chart.
struct ReportOutput {
    QString view;
    views::ViewTable table;
    QVector<QPair<QString, QString>> labels;
    std::optional<views::BarChart> chart;
};

// Parses the arguments after the program name; today stands in when --today is missing.
ReportParseResult parseReportArguments(const QStringList& arguments, const QDate& today);
QString reportUsage();

// Reads the user's ledger and computes the view. Throws DbError when the server cannot be
// reached or the user has no ledger there.
ReportOutput produceReport(const ReportRequest& request);
// --ics: the ledger's repayment calendar into the request's file; empty when written, else why
// not. Throws DbError when the server or the user cannot be reached.
QString writeReportCalendar(const ReportRequest& request);

// Writes the view's list into a new workbook made from its spreadsheet template, as the
// window's 导出Excel does. Returns the error message, empty on success; notice, when given,
// receives what the window would tell beside the workbook (an unreadable template set aside).
QString writeReportWorkbook(const ReportOutput& output, const QString& file, QString* notice = nullptr);

// The visible columns as an aligned table, then the labels and the chart's texts.
QString reportTable(const ReportOutput& output);
// One JSON object: view, every column's header and every cell (hidden ones too), labels, chart.
// writeReportJson hands the same text, with a line end, to write in parts of UTF-8.
QString reportJson(const ReportOutput& output);
void writeReportJson(const ReportOutput& output, const std::function<void(const QByteArray&)>& write);
