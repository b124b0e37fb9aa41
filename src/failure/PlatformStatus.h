#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// A platform's status through time: 正常 while it pays, 逾期 when it stops paying on time,
// 清退中 during an orderly wind-down, 已清退 when that has ended, 失联 when it has vanished.
// Every change is a ptzt row with the day it took effect and a note; the history is kept.
namespace PlatformStatus {

QStringList names();                               // the five, 正常 first
inline QString normal() { return QStringLiteral("正常"); }

struct Change {
    int id = 0;
    QString status;
    QDate date;
    QString note;
};

// The status now (the latest change by date), 正常 for a platform without changes.
struct Current {
    QString status = normal();
    QDate since; // invalid for 正常 without a change
};

// Every platform's status now, by the name it has (正常 for one without changes). Runs on the
// user's database.
QMap<QString, Current> currentStatuses();

// What the lists say of a platform's status (their tooltip): "平台状态：清退中（自 2026-03-01 起）".
QString describe(const Current& current);
// The colour (0xRRGGBB) that marks a platform of status in the lists: dark enough on white for a
// mark beside the name to stand out at least 3:1; -1 for 正常, which is not marked.
int markColour(const QString& status);

// One platform's changes, oldest first.
QList<Change> history(const QString& platform);

enum class Outcome { Done, Missing, BadStatus, DateOutOfRange };

// Records a change of the platform's status on date (not after today) with a note of at most
// 50 characters. One row; throws DbError when the server refuses.
Outcome change(const QString& platform, const QString& status, const QDate& date, const QString& note,
               const QDate& today);

// The share of a platform's written-off principal the user expects back (percent, 0 to 100),
// which the expected return counts; false when no platform has the name.
bool setExpectedRecovery(const QString& platform, double percent);
// The stored share ("12.50"), or nothing when no platform has the name.
std::optional<QString> expectedRecovery(const QString& platform);

// The words of a refusal.
QString refusal(Outcome outcome);

} // namespace PlatformStatus
