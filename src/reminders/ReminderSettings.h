#pragma once

#include <QString>
#include <QTime>

// A person's reminder settings on this computer, in <config folder>/corvalt/reminders.ini, one
// section per ledger user: they belong to the computer (its timer, its tray), not to the ledger.
namespace reminders {

struct Settings {
    int leadDays = 1;                 // 提前提醒天数: instalments due within this many days
    bool daily = false;               // 每日提醒: the daily reminder while the program is closed
    QTime dailyAt = QTime(9, 0);      // when the daily reminder runs
    bool stayInTray = false;          // closing the main window leaves the program in the tray
};

inline constexpr int MaxLeadDays = 30;

QString settingsFile();
Settings loadSettings(const QString& user);
// False when the file cannot be written.
bool saveSettings(const QString& user, const Settings& settings);

} // namespace reminders
