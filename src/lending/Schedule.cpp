#include "lending/Schedule.h"

#include "base/NumberText.h"

#include <algorithm>
#include <cmath>

using NumberText::amount;

QChar termUnitChar(TermUnit unit)
{
    return unit == TermUnit::Months ? QChar(u'月') : QChar(u'天');
}

QString termText(int term, TermUnit unit)
{
    return QString::number(term) + termUnitChar(unit);
}

QDate LoanEndDate(const QDate& loanDate, int term, TermUnit unit)
{
    // QDate::addMonths already clamps a missing day to the month's last day.
    return unit == TermUnit::Months ? loanDate.addMonths(term) : loanDate.addDays(term);
}

namespace {

// The due date of the month that `month` lies in: day `day`, or the month's last day when the
// month is shorter. Every month gets one, so a day 31 loan is not skipped over February.
QDate dueDateInMonth(const QDate& month, int day)
{
    return QDate(month.year(), month.month(), std::min(day, month.daysInMonth()));
}

// Sums and differences of amount texts are taken in whole cents: exact, and equal to the
// two-decimal form of the sum of their values for every amount a loan can have.
qint64 centsOf(const QString& amountText)
{
    qint64 cents = 0;
    bool negative = false;
    for (const QChar c : amountText) {
        if (c == u'-')
            negative = true;
        else if (c != u'.')
            cents = cents * 10 + (c.unicode() - u'0');
    }
    return negative ? -cents : cents;
}

QString centsText(qint64 cents)
{
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString out = QString::number(magnitude / 100);
    const int fraction = int(magnitude % 100);
    out += u'.';
    out += QChar(u'0' + fraction / 10);
    out += QChar(u'0' + fraction % 10);
    return cents < 0 ? u'-' + out : out;
}

// CutToCents written straight in the "0.00" form, without reading the number back.
QString cutToCentsText(double x)
{
    QString text = NumberText::significant15(x);
    const qsizetype point = text.indexOf(u'.');
    if (point < 0) {
        text += u".00"_qs;
    } else {
        text.truncate(point + 3);
        while (text.size() < point + 3)
            text += u'0';
    }
    return text == u"-0.00" ? u"0.00"_qs : text;
}

// Methods 0 and 1 repay the whole principal with the last instalment.
void repayPrincipalLast(QList<ScheduleRow>& rows, double principal)
{
    const QString principalText = amount(principal);
    for (qsizetype k = 0; k < rows.size(); ++k) {
        ScheduleRow& row = rows[k];
        row.principal = k + 1 == rows.size() ? principalText : u"0.00"_qs;
        row.amount = centsText(centsOf(row.principal) + centsOf(row.interest));
    }
}

void fillMonthlyInterest(QList<ScheduleRow>& rows, const LoanTerms& t)
{
    // A month's interest whatever the period's length in days.
    const QString interest = cutToCentsText(t.amount * t.rate / 100 * (1 - t.fee / 100) / 12);
    for (ScheduleRow& row : rows)
        row.interest = interest;
    repayPrincipalLast(rows, t.amount);
}

void fillDailyInterest(QList<ScheduleRow>& rows, const LoanTerms& t)
{
    // 365 days a year, leap years included.
    for (ScheduleRow& row : rows)
        row.interest = DailyInterest(t.amount, t.rate, t.fee, row.days);
    repayPrincipalLast(rows, t.amount);
}

void fillEqualInstalments(QList<ScheduleRow>& rows, const LoanTerms& t)
{
    const double i = t.rate / 1200;
    const double growth = std::pow(1 + i, t.term);
    const double denominator = growth - 1;
    if (denominator == 0.0) {
        // A rate of 0 leaves the annuity formula dividing by zero (its limit is P/n per row).
        // The user can reach this by choosing the method while the rate reads 0, so show
        // something that still makes sense: equal principal over the rows actually scheduled,
        // no interest, and the last row taking the leftover cents so the principal adds up to
        // exactly the amount lent.
        const qsizetype count = rows.size();
        const QString share = amount(t.amount / double(count));
        const QString last = centsText(centsOf(amount(t.amount)) - centsOf(share) * (count - 1));
        for (qsizetype k = 0; k < count; ++k) {
            ScheduleRow& row = rows[k];
            row.principal = k + 1 < count ? share : last;
            row.interest = u"0.00"_qs;
            row.amount = row.principal;
        }
        return;
    }
    // Each step works on the texts of the step before; rounding differences are deliberately
    // not carried, so the principals need not add up to the amount lent.
    const qint64 payment = centsOf(amount(t.amount * t.rate / 1200 * growth / denominator));
    const double afterFee = 1 - t.fee / 100;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        ScheduleRow& row = rows[k];
        row.principal = amount(t.amount * t.rate / 1200 * std::pow(1 + i, double(k)) / denominator);
        const qint64 principal = centsOf(row.principal);
        const qint64 gross = payment - principal;
        // Without a fee the interest is the gross interest as it stands.
        row.interest = t.fee == 0.0 ? centsText(gross) : amount(double(gross) / 100 * afterFee);
        row.amount = centsText(principal + centsOf(row.interest));
    }
}

} // namespace

DueDates BuildDueDates(const QDate& loanDate, int term, TermUnit unit, int fixedDay)
{
    DueDates result;
    result.endDate = LoanEndDate(loanDate, term, unit);
    const QDate end = result.endDate;

    if (loanDate.isValid() && fixedDay >= 1 && fixedDay <= 31) {
        // Walk month by month from the first of the month, so a day clamped to February's 28th
        // goes back to the 31st in March.
        QDate month(loanDate.year(), loanDate.month(), 1);
        QDate due = dueDateInMonth(month, fixedDay);
        if (due <= loanDate) {
            month = month.addMonths(1);
            due = dueDateInMonth(month, fixedDay);
        }
        while (due.isValid() && due < end) {
            result.dates.append(due);
            month = month.addMonths(1);
            due = dueDateInMonth(month, fixedDay);
        }
    }
    result.dates.append(end);
    return result;
}

QString DailyInterest(double amount, double rate, double fee, int days)
{
    return cutToCentsText(amount * rate / 36500 * days * (1 - fee / 100));
}

double CutToCents(double x)
{
    return cutToCentsText(x).toDouble();
}

Schedule ComputeSchedule(const LoanTerms& t)
{
    Schedule schedule;
    schedule.endDate = t.loanDate.isValid() ? LoanEndDate(t.loanDate, t.term, t.unit) : QDate();
    if (!t.loanDate.isValid() || t.term < 1) {
        schedule.interestTotal = u"0.00"_qs;
        return schedule;
    }

    QList<QDate> dates;
    if (t.method == RepayMethod::PayAtMaturity)
        dates.append(schedule.endDate);
    else
        dates = BuildDueDates(t.loanDate, t.term, t.unit, t.fixedDay).dates;

    const QString count = QString::number(dates.size());
    const QString methodName = t.method ? repayMethodName(*t.method) : QString();
    const QString platform = t.method ? t.platform : QString();
    schedule.rows.reserve(dates.size());
    QDate previous = t.loanDate;
    for (qsizetype k = 0; k < dates.size(); ++k) {
        ScheduleRow row;
        row.number = int(k + 1);
        row.period = QString::number(k + 1) + u'/' + count;
        row.due = NumberText::dateText(dates[k]);
        row.days = int(previous.daysTo(dates[k]));
        row.method = methodName;
        row.platform = platform;
        previous = dates[k];
        schedule.rows.append(row);
    }

    if (t.method) {
        switch (*t.method) {
        case RepayMethod::MonthlyInterestByMonth:
            fillMonthlyInterest(schedule.rows, t);
            break;
        case RepayMethod::MonthlyInterestByDay:
            fillDailyInterest(schedule.rows, t);
            break;
        case RepayMethod::EqualInstalments:
            fillEqualInstalments(schedule.rows, t);
            break;
        case RepayMethod::PayAtMaturity: {
            ScheduleRow& row = schedule.rows.first();
            const double yearParts = t.unit == TermUnit::Months ? 12 : 365;
            row.principal = amount(t.amount);
            row.interest = amount(t.rate * (t.amount * t.term / yearParts * (1 - t.fee / 100)) / 100);
            row.amount = centsText(centsOf(row.principal) + centsOf(row.interest));
            break;
        }
        }
    }

    qint64 total = 0;
    for (const ScheduleRow& row : std::as_const(schedule.rows))
        total += centsOf(row.interest);
    schedule.interestTotal = centsText(total);
    return schedule;
}
