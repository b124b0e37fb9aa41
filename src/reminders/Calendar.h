#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

// The repayment calendar: an iCalendar file (RFC 5545) with one all-day event per instalment
// on its due date. A calendar that imports a newer file updates its events instead of adding
// copies, as each event's UID stays the same from file to file; an instalment that is no longer
// open (received, sold, written off, repaid early) comes back cancelled with a higher SEQUENCE,
// which calendars take as "remove it".
namespace reminders::calendar {

struct Event {
    int instalment = 0; // dsmx.gjid: the key the UID is made of
    QString platform;
    QString period;     // 期号
    qint64 dueCents = 0, principalCents = 0, interestCents = 0;
    QDate due;
    bool open = true;   // false: cancelled
};

struct Input {
    QVector<Event> events;
    // Where the events come from, for their UIDs: the ledger's user and database.
    QString user, database;
    int leadDays = 1;   // the alarm goes off this many days before the due day
    QDateTime stamp;    // DTSTAMP, the time of the export (UTC)
};

// The event's UID: the same instalment of the same ledger always gets the same one.
QString uid(const Input& input, int instalment);
// The summary: "平台名 待收 X 元 (期号)".
QString summary(const Event& event);

// Text escaped for a TEXT value: backslash, semicolon, comma and line breaks.
QString escaped(const QString& text);
// One content line folded at 75 octets (never inside a UTF-8 character), ending with CRLF.
QByteArray folded(const QString& line);

// The whole file, UTF-8 with CRLF line ends.
QByteArray write(const Input& input);

// How long a closed instalment still comes back cancelled: a calendar that imported it while
// it was open drops it with the next file.
inline constexpr int CancelledForDays = 366;

// Writes the calendar of the logged-in ledger (loginState's user) into file: every open
// instalment, and those closed and due within CancelledForDays before today. Empty when done;
// else what went wrong, for the user.
QString exportFile(const QString& file, const QDate& today, int leadDays);

} // namespace reminders::calendar
