#include "reminders/Calendar.h"

#include "base/LoginState.h"
#include "base/Money.h"
#include "reminders/DueList.h"

#include <QCryptographicHash>
#include <QSaveFile>

namespace reminders::calendar {

namespace {

QString dateValue(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// The instalment's money in words a calendar shows as they are.
QString description(const Event& e)
{
    return QStringLiteral("平台：%1\n期号：%2\n待收：%3 元\n本金：%4 元\n利息：%5 元")
        .arg(e.platform, e.period, Money::amount(e.dueCents), Money::amount(e.principalCents),
             Money::amount(e.interestCents));
}

// An all-day event starts at midnight: its alarm goes off at 9 in the morning of the day that
// is leadDays before the due day ("-PT15H" the day before, "PT9H" on the day itself).
QString alarmOffset(int leadDays)
{
    if (leadDays <= 0)
        return QStringLiteral("PT9H");
    return leadDays == 1 ? QStringLiteral("-PT15H") : QStringLiteral("-P%1DT15H").arg(leadDays - 1);
}

} // namespace

QString uid(const Input& input, int instalment)
{
    // The ledger's names go in as a digest: a UID is seen by calendar servers and other people
    // the file is shared with, who need not learn the user's name.
    const QByteArray ledger = QCryptographicHash::hash(
        (input.database + u'\n' + input.user).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("instalment-%1-%2@corvalt").arg(instalment).arg(QString::fromLatin1(ledger.toHex().left(20)));
}

QString summary(const Event& e)
{
    return QStringLiteral("%1 待收 %2 元 (%3)").arg(e.platform, Money::amount(e.dueCents), e.period);
}

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' || c == u';' || c == u',') {
            out += u'\\';
            out += c;
        } else if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\\n");
        } else if (c == u'\n') {
            out += QStringLiteral("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray folded(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 70 * 3 + 2);
    qsizetype lineOctets = 0;
    qsizetype limit = 75; // a continuation line's leading space counts among its 75
    for (qsizetype i = 0; i < bytes.size();) {
        // The whole UTF-8 character: its lead byte says how long it is.
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (lineOctets + length > limit) {
            out += "\r\n ";
            lineOctets = 1;
        }
        out += bytes.mid(i, length);
        lineOctets += length;
        i += length;
    }
    out += "\r\n";
    return out;
}

QByteArray write(const Input& input)
{
    const QString stamp = input.stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QByteArray out;
    auto line = [&out](const QString& text) { out += folded(text); };
    line(QStringLiteral("BEGIN:VCALENDAR"));
    line(QStringLiteral("VERSION:2.0"));
    line(QStringLiteral("PRODID:-//Corvalt//Corvalt 回款日历//ZH"));
    line(QStringLiteral("CALSCALE:GREGORIAN"));
    line(QStringLiteral("METHOD:PUBLISH"));
    line(QStringLiteral("X-WR-CALNAME:") + escaped(QStringLiteral("Corvalt 回款日历")));
    for (const Event& e : input.events) {
        if (!e.due.isValid())
            continue;
        line(QStringLiteral("BEGIN:VEVENT"));
        line(QStringLiteral("UID:") + uid(input, e.instalment));
        line(QStringLiteral("DTSTAMP:") + stamp);
        line(QStringLiteral("DTSTART;VALUE=DATE:") + dateValue(e.due));
        line(QStringLiteral("DTEND;VALUE=DATE:") + dateValue(e.due.addDays(1)));
        line(QStringLiteral("SUMMARY:") + escaped(summary(e)));
        line(QStringLiteral("DESCRIPTION:") + escaped(description(e)));
        line(QStringLiteral("TRANSP:TRANSPARENT"));
        if (e.open) {
            line(QStringLiteral("SEQUENCE:0"));
            line(QStringLiteral("STATUS:CONFIRMED"));
            line(QStringLiteral("BEGIN:VALARM"));
            line(QStringLiteral("ACTION:DISPLAY"));
            line(QStringLiteral("DESCRIPTION:") + escaped(summary(e)));
            line(QStringLiteral("TRIGGER:") + alarmOffset(input.leadDays));
            line(QStringLiteral("END:VALARM"));
        } else {
            line(QStringLiteral("SEQUENCE:1"));
            line(QStringLiteral("STATUS:CANCELLED"));
        }
        line(QStringLiteral("END:VEVENT"));
    }
    line(QStringLiteral("END:VCALENDAR"));
    return out;
}

QString exportFile(const QString& file, const QDate& today, int leadDays)
{
    Input input;
    input.user = loginState().CurrentUser;
    input.database = input.user; // each user's ledger is the database of the user's name
    input.leadDays = leadDays;
    input.stamp = QDateTime::currentDateTimeUtc();
    for (const Instalment& row : readInstalments(today.addDays(-CancelledForDays)))
        input.events.append({row.id, row.platform, row.period, row.dueCents, row.principalCents, row.interestCents,
                             row.due, row.open});
    // Whole or not at all: a calendar never imports half a file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(write(input)) < 0 || !out.commit())
        return QStringLiteral("无法写入日历文件 %1：%2").arg(file, out.errorString());
    return {};
}

} // namespace reminders::calendar
