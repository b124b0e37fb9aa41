/*
 * Turns the command line into a Request and a Summary into the text that is printed. parse needs
 * no ledger and stops at the first bad option, so the caller can end before any server is touched.
 * table and json are two renderings of the same Summary; both take their headline from
 * notificationText and their lateness from daysLate, which keeps the figures alike. Both expect
 * the day the Summary was made for, since lateness is counted again from it.
 */
#include "reminders/RemindCli.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "db/DatabaseName.h"
#include "reminders/ReminderSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace reminders::cli {

// The today passed in is only the default for the request; --today replaces it. When an option is
// given twice, the later value wins. A caller must look at error first, because request is then
// only partly filled.
Parsed parse(const QStringList& arguments, const QDate& today)
{
    Parsed p;
    p.request.today = today;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it as
        // an option of its own. For "--days 7" at i = 0, out gets "7" and i becomes 1. The next
        // argument is taken whatever it looks like.
        auto value = [&](QString* out) {
            if (i + 1 >= arguments.size()) {
                p.error = a + QStringLiteral(" needs a value");
                return false;
            }
            *out = arguments[++i];
            return true;
        };
        QString v;
        if (a == u"--user") {
            if (!value(&p.request.user))
                return p;
        } else if (a == u"--days") {
            if (!value(&v))
                return p;
            bool ok = false;
            const int days = v.toInt(&ok);
            // A number out of range is refused here, unlike a stored setting, which loadSettings
            // clamps: "--days 31" is an error. 0 is allowed and leaves the instalments due today
            // besides the overdue ones.
            if (!ok || days < 0 || days > MaxLeadDays) {
                p.error = QStringLiteral("--days must be a whole number from 0 to %1").arg(MaxLeadDays);
                return p;
            }
            // Setting the optional makes an explicit 0 differ from an option not given, which
            // falls back to the user's stored lead days.
            p.request.days = days;
        } else if (a == u"--today") {
            if (!value(&v))
                return p;
            // A day that does not exist, such as 2023-02-30, gives an invalid date and ends in the
            // error below.
            p.request.today = QDate::fromString(v, Qt::ISODate);
            if (!p.request.today.isValid()) {
                p.error = QStringLiteral("--today must be a date (yyyy-mm-dd)");
                return p;
            }
        } else if (a == u"--notify") {
            p.request.notify = true;
        } else if (a == u"--json") {
            p.request.json = true;
        } else if (a == u"-h" || a == u"--help") {
            // Help ends the parsing at once, so it works without --user and whatever follows it is
            // not examined. An error in an earlier argument still comes first.
            p.request.help = true;
            return p;
        } else {
            p.error = QStringLiteral("unknown option ") + a;
            return p;
        }
    }
    // Catches both a missing --user and one given as an empty string.
    if (p.request.user.isEmpty()) {
        p.error = QStringLiteral("--user is required");
        return p;
    }
    // A ledger's user is the name of its database: a name that cannot be one is no user's.
    if (const QString problem = DatabaseName::problem(p.request.user); !problem.isEmpty())
        p.error = QStringLiteral("--user: ") + problem;
    return p;
}

QString usage()
{
    return QStringLiteral(
        "usage: corvalt-remind --user NAME [--days N] [--notify] [--json]\n"
        "  Lists the open instalments due from today to N days ahead and the overdue ones.\n"
        "  --user NAME   the ledger's user\n"
        "  --days N      how many days ahead (0 to 30; default: the user's 提前提醒天数, else 1)\n"
        "  --notify      also send the figures as a desktop notification\n"
        "  --json        print JSON instead of a table\n"
        "  --today DATE  count from this day instead of today (yyyy-mm-dd)\n"
        "Exit status: 0 done, 1 server or user unreachable, 2 bad options.\n");
}

namespace {

QString line(const Instalment& row, const QDate& today)
{
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
        .arg(row.platform, row.period, Money::amount(row.dueCents), NumberText::dateText(row.due))
        .arg(daysLate(row.due, today));
}

QJsonArray entries(const QVector<Instalment>& rows, const QDate& today)
{
    // Builds the array for both lists. Amounts and dates are formatted text, while days_late and
    // the two ids are numbers.
    QJsonArray out;
    for (const Instalment& row : rows)
        out.append(QJsonObject{{QStringLiteral("platform"), row.platform},
                               {QStringLiteral("period"), row.period},
                               {QStringLiteral("amount"), Money::amount(row.dueCents)},
                               {QStringLiteral("due"), NumberText::dateText(row.due)},
                               {QStringLiteral("days_late"), daysLate(row.due, today)},
                               {QStringLiteral("instalment"), row.id},
                               {QStringLiteral("loan"), row.loan}});
    return out;
}

} // namespace

QString table(const Summary& summary, const QDate& today)
{
    // The summary sentence comes first and stands alone when nothing is due or late, without a
    // heading row.
    QString out = notificationText(summary) + u'\n';
    if (summary.isEmpty())
        return out;
    // The five headings must stay in the order in which line() fills its columns. Overdue rows
    // come before those still to fall due.
    out += QStringLiteral("平台名称\t期号\t待收\t到期日期\t逾期天数\n");
    for (const Instalment& row : summary.overdue)
        out += line(row, today);
    for (const Instalment& row : summary.due)
        out += line(row, today);
    return out;
}

QByteArray json(const Summary& summary, const QDate& today, int days)
{
    // QJsonObject keeps its keys sorted, so the order written here is not the order printed. days
    // is the number really used, including one taken from the settings.
    const QJsonObject root{{QStringLiteral("today"), NumberText::dateText(today)},
                           {QStringLiteral("days"), days},
                           {QStringLiteral("text"), notificationText(summary)},
                           {QStringLiteral("due_count"), summary.due.size()},
                           {QStringLiteral("due_amount"), Money::amount(summary.dueCents)},
                           {QStringLiteral("overdue_count"), summary.overdue.size()},
                           {QStringLiteral("overdue_amount"), Money::amount(summary.overdueCents)},
                           {QStringLiteral("due"), entries(summary.due, today)},
                           {QStringLiteral("overdue"), entries(summary.overdue, today)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace reminders::cli
