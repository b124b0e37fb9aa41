#pragma once

#include "views/LoanList.h"
#include "views/Monthly.h"
#include "views/Overdue.h"
#include "views/Overview.h"
#include "views/RecoveryProgress.h"
#include "views/Returns.h"
#include "views/Statistics.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// The views' reads from the logged-in user's database. Each read is one user action on its
// own connection; filter values travel as bound parameters. Failures throw DbError.
namespace views {

// What the overview list shows (its CurrentQuery).
struct OverviewFilter {
    enum class Kind { All, Platform, Search };
    Kind kind = Kind::All;
    QString platform; // Kind::Platform: the platform's exact name
    QString search;   // Kind::Search: the amount search's pattern (overview::searchText)

    static OverviewFilter all() { return {}; }
    static OverviewFilter forPlatform(const QString& name) { return {Kind::Platform, name, {}}; }
    static OverviewFilter forSearch(const QString& text) { return {Kind::Search, {}, text}; }
};

// The platform names, in the order the platforms were added.
QStringList readPlatformNames();

// Everything the overview shows for filter on today.
overview::Input readOverview(const OverviewFilter& filter, bool thisMonthMode, const QDate& today);

// The loans of one platform, or of all when platform is empty.
TextGrid readLoans(const std::optional<QString>& platform);
// 借出明细 made as its rows are read: loanlist::compute(readLoans(platform)) without the list of
// read texts in between.
loanlist::Result readLoanList(const std::optional<QString>& platform);

// The balance journal's rows (of one platform name, or all), oldest first, as journal::compute
// takes them.
TextGrid readJournal(const std::optional<QString>& platform);

// The loans and balances behind the statistics of platforms (the list's platform rows).
statistics::Input readStatistics(const QStringList& platforms);

// The loans, their dsmx rows that bring money or are due, the recoveries' shares and each
// platform's expected recovery rate, for the returns.
returns::Input readReturns(const QDate& today);

// The open instalments due before today, summed per platform name and due date.
overdue::Input readOverdue(const QDate& today);
// Each platform name's written-off principal and recoveries, and the platforms' statuses, for
// 回收进度.
recovery::Input readRecovery();

// What readMonthly does when the year has no kyye row.
enum class MissingYearRow {
    Create, // the window: adds it with zeros
    Leave,  // a report, which never writes: shows the zeros the window would create
};

// The year's income, lending income and balances. previousStartBalance is the window's start
// balance from its last fill.
monthly::Input readMonthly(int year, qint64 previousStartBalance, MissingYearRow missing);
// Adds year's balance row (every balance 0) when it has none, as 每月一览 does when it shows the
// year; true when it added it.
bool ensureYearRow(int year);

} // namespace views
