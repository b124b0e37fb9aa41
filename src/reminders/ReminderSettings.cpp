/*
 * Keeps reminder settings in one INI file with a group for each ledger user. Loading and saving
 * each open the file anew, so nothing is cached between calls, and both use the same keys and the
 * same limit for the lead days.
 */
#include "reminders/ReminderSettings.h"

#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace reminders {

namespace {

// A ledger user's name is a database name (letters, digits, underscore): a safe group name.
QString group(const QString& user) { return QStringLiteral("user_") + user; }

} // namespace

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/corvalt/reminders.ini");
}

Settings loadSettings(const QString& user)
{
    QSettings ini(settingsFile(), QSettings::IniFormat);
    ini.beginGroup(group(user));
    Settings s;
    // A missing key gives the default of 1, and a number edited by hand is pulled into range: 45
    // becomes 30, -2 becomes 0.
    s.leadDays = std::clamp(ini.value(QStringLiteral("leadDays"), s.leadDays).toInt(), 0, MaxLeadDays);
    s.daily = ini.value(QStringLiteral("daily"), s.daily).toBool();
    // A missing or unreadable time is invalid and leaves the default of 09:00 in place.
    const QTime at = QTime::fromString(ini.value(QStringLiteral("dailyAt")).toString(), QStringLiteral("HH:mm"));
    if (at.isValid())
        s.dailyAt = at;
    s.stayInTray = ini.value(QStringLiteral("stayInTray"), s.stayInTray).toBool();
    return s;
}

bool saveSettings(const QString& user, const Settings& settings)
{
    QSettings ini(settingsFile(), QSettings::IniFormat);
    ini.beginGroup(group(user));
    ini.setValue(QStringLiteral("leadDays"), std::clamp(settings.leadDays, 0, MaxLeadDays));
    ini.setValue(QStringLiteral("daily"), settings.daily);
    ini.setValue(QStringLiteral("dailyAt"), settings.dailyAt.toString(QStringLiteral("HH:mm")));
    ini.setValue(QStringLiteral("stayInTray"), settings.stayInTray);
    ini.endGroup();
    // QSettings holds writes back; without this the status below would not yet tell whether the
    // file was written.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace reminders
