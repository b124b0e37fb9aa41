#pragma once

#include <QDate>
#include <QString>
#include <QVector>

// What is due soon and what is overdue: the open instalments (是否还款 "否") as the overview
// lists them, for the reminders and the calendar.
namespace reminders {

struct Instalment {
    int id = 0;   // gjid
    int loan = 0; // jgid
    QString platform;
    QString period; // 期号
    qint64 dueCents = 0, principalCents = 0, interestCents = 0;
    QDate due;
    bool open = true;
};

// Every open instalment, by due date; with closedSince valid, also the closed ones (received,
// sold, written off, repaid early) due on or after it. Opens its own connection.
QVector<Instalment> readInstalments(const QDate& closedSince = {});

struct Summary {
    QVector<Instalment> due;     // due from today to today + days, by due date
    QVector<Instalment> overdue; // due before today, oldest first
    qint64 dueCents = 0, overdueCents = 0;
    bool isEmpty() const { return due.isEmpty() && overdue.isEmpty(); }
};

// The open instalments due within days of today, and those overdue.
Summary summarize(const QVector<Instalment>& rows, const QDate& today, int days);

// "今日到期 N 笔，共 X 元；逾期 M 笔，共 Y 元".
QString notificationText(const Summary& summary);

// The days late of an instalment due on due, seen on today (0 when not late).
int daysLate(const QDate& due, const QDate& today);

} // namespace reminders
