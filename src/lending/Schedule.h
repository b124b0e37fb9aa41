#pragma once

#include "lending/RepayMethod.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

enum class TermUnit { Months, Days };

// "月" or "天", the character that follows the term number in stored loans ("3月", "90天").
QChar termUnitChar(TermUnit unit);
QString termText(int term, TermUnit unit);

// The terms of one loan as the loan window (or the calculator) hands them over. No input
// rule is applied here: the engine computes whatever it is given.
struct LoanTerms {
    QString platform;
    double amount = 0.0; // may be negative
    QDate loanDate;
    int term = 0;
    TermUnit unit = TermUnit::Months;
    std::optional<RepayMethod> method; // none while no platform exists: dates only
    double rate = 0.0;                 // percent a year
    double fee = 0.0;                  // percent of the interest
    int fixedDay = 0;                  // day of the month instalments fall on (methods 0 to 2)
    double reward = 0.0;               // stored with the loan, not part of the schedule
};

struct DueDates {
    QDate endDate;
    QList<QDate> dates; // ascending, the end date always last
};

// The loan date plus the term; a day missing in the target month becomes that month's last day.
QDate LoanEndDate(const QDate& loanDate, int term, TermUnit unit);

// The due dates of methods 0 to 2: one in every month, on the fixed day or on the month's last
// day when the month has no such day; the first is the first such date after the loan date,
// the rest fall in the following months while they are before the end date, and the end date
// comes last. A fixed day outside 1 to 31 gives the end date alone.
DueDates BuildDueDates(const QDate& loanDate, int term, TermUnit unit, int fixedDay);

// Drops every digit after the second decimal of x's 15-significant-digit form: never rounds
// up, and cuts negative values toward zero.
double CutToCents(double x);

// The exact-day interest of 按日每月付息: amount (yuan) at rate percent a year for days days,
// 365 days a year, less the management fee, cut to cents. "0.00" form.
QString DailyInterest(double amount, double rate, double fee, int days);

// One instalment. The amounts are the texts that are shown and stored ("0.00" form); later
// steps of the computation use these texts' values, never the unrounded numbers.
struct ScheduleRow {
    int number = 0;
    QString period;    // 期号, "k/N"
    QString amount;    // 待收 = 本金 + 利息
    QString principal; // 本金
    QString interest;  // 利息, after the management fee
    QString due;       // 到期日期, "yyyy-mm-dd"
    int days = 0;      // 计息天数, from the previous due date (the loan date for the first row)
    QString method;    // method name
    QString platform;

    friend bool operator==(const ScheduleRow&, const ScheduleRow&) = default;
};

struct Schedule {
    QDate endDate;
    QList<ScheduleRow> rows;
    QString interestTotal; // sum of the rows' 利息, exact to the cent, "0.00" form
};

// The whole schedule of a loan. With no method the rows carry only number, 期号, due date and
// interest days. An invalid loan date or a term below 1 gives no rows.
Schedule ComputeSchedule(const LoanTerms& terms);
