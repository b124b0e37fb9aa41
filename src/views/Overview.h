#pragma once

#include "views/BarChart.h"
#include "views/ViewTable.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The overview (frmGK): the open instalments, oldest due date first, with five statistic
// lines and a chart of the next five months. Overdue rows are red, and their 剩余天数 cell
// carries the row's overdue age bucket as its mark (CellStyle::overdueMark).
namespace views::overview {

// Columns of the list, in order; the hidden ones carry the instalment's and the loan's ids.
enum ListColumn { Id, Number, Platform, Due, DaysLeft, Amount, Principal, Interest, Period, Method, LoanId };

// One open instalment as read: the texts of gjid, 平台名称, 到期时间 (yyyy-mm-dd), 待收,
// 本金, 利息, 期号, 还款方式 and jgid, in this order.
enum SourceField { SGjid, SPlatform, SDue, SAmount, SPrincipal, SInterest, SPeriod, SMethod, SJgid };
using SourceRow = QStringList;

// Instalment rows of one state and one due month, summed (exactly, in cents).
struct MonthGroup {
    QString state;    // 是否还款: "否", "是", "奖", "转"
    int year = 0;     // of 到期时间; 0 when the row has no due date
    int month = 0;
    qint64 count = 0;
    qint64 principalCents = 0; // 本金
    qint64 interestCents = 0;  // 利息
    qint64 amountCents = 0;    // 待收
};

struct Input {
    TextGrid rows;               // the list's query, in the order returned
    QVector<MonthGroup> groups;  // every instalment row of the ledger, grouped
    qint64 balanceCents = 0;     // the sum of every platform's 可用余额
    bool thisMonthMode = true;   // Check1: this month's and overdue instalments only
    QDate today;
};

struct Result {
    ViewTable table;
    QVector<QPair<QString, QString>> labels; // objectName -> text, in panel order
    BarChart chart;
};

QVector<Column> columns();
// True when an instalment due on due belongs to the this-month list: due this calendar
// month, or overdue.
bool inThisMonthList(const QDate& due, const QDate& today);
// The amount search's pattern: the typed number in plain form ("100.50" -> "100.5").
QString searchText(const QString& typed);

Result compute(const Input& input);

} // namespace views::overview
