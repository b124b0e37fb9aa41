#pragma once

#include "reminders/DueList.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// corvalt-remind: the instalments due within some days and the overdue ones, printed or sent
// as a desktop notification, for a ledger whose program is closed.
namespace reminders::cli {

struct Request {
    QString user;
    std::optional<int> days; // else the user's 提前提醒天数
    bool notify = false;
    bool json = false;
    bool help = false;
    QDate today;
};

struct Parsed {
    Request request;
    QString error; // bad options: exit 2
};
Parsed parse(const QStringList& arguments, const QDate& today);
QString usage();

// The list as a table, or as JSON: the figures, then one entry per instalment.
QString table(const Summary& summary, const QDate& today);
QByteArray json(const Summary& summary, const QDate& today, int days);

} // namespace reminders::cli
