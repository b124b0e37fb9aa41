/*
 * Checks the exact text that calendar escaping, folding and event writing produce, the errors of
 * the reminder's command line, and what switching the daily timer on and off writes and runs.
 * Dates are passed in and systemctl is replaced by a callback that records its calls, so results
 * depend neither on the day nor on a running systemd. The timer's files go into a temporary
 * folder.
 */
#include "reminders/Calendar.h"
#include "reminders/DailyReminder.h"
#include "reminders/RemindCli.h"
#include "db/DatabaseName.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace reminders;

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// The texts the reminders write for other programs: calendar lines as RFC 5545 has them, and
// the daily timer's files and systemctl calls.
class TestReminderFiles : public QObject {
    Q_OBJECT
private slots:
    // Backslashes have to be escaped before commas and semicolons: a\,b becomes a\\,b and then
    // a\\\,b. The other way round, the backslash just added for the comma would be doubled as
    // well. A CRLF counts as one break and gives a single \n.
    void textValuesAreEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << u"平台0001 待收 1.00 元"_qs << u"平台0001 待收 1.00 元"_qs;
        QTest::newRow("comma semicolon") << u"乙,丙;丁"_qs << u"乙\\,丙\\;丁"_qs;
        QTest::newRow("backslash first") << u"a\\,b"_qs << u"a\\\\\\,b"_qs;
        QTest::newRow("line breaks") << u"一\n二\r\n三"_qs << u"一\\n二\\n三"_qs;
    }
    void textValuesAreEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(calendar::escaped(text), escaped);
    }

    // The limit is 75 bytes, not characters, and the Chinese ones here take three bytes each. In
    // the mixed row 13 ASCII bytes and 20 characters reach byte 73; the next character would end
    // at 76, so the break has to come before it.
    void longLinesFoldBetweenCharacters_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("ascii") << QString(200, u'x');
        QTest::newRow("chinese") << u"SUMMARY:"_qs + QString(60, u'贷');
        QTest::newRow("mixed") << u"DESCRIPTION:a"_qs + QString(40, u'额') + QString(9, u'b') + QString(30, u'元');
        QTest::newRow("exactly 75") << QString(75, u'y');
    }
    void longLinesFoldBetweenCharacters()
    {
        QFETCH(QString, line);
        const QByteArray folded = calendar::folded(line);
        QVERIFY(folded.endsWith("\r\n"));
        // With the final CRLF dropped, splitting at the line feed leaves a carriage return on
        // every piece but the last. It is taken off below, as the limit does not count the line
        // break.
        const QList<QByteArray> lines = folded.chopped(2).split('\n');
        for (QByteArray physical : lines) {
            if (physical.endsWith('\r'))
                physical.chop(1);
            QVERIFY2(physical.size() <= 75, physical.constData());
            // Each physical line is whole UTF-8: no character was cut in two.
            QCOMPARE(QString::fromUtf8(physical).toUtf8(), physical);
        }
        // Unfolding (a CRLF and one space removed) gives the line back.
        QCOMPARE(QString::fromUtf8(folded.chopped(2).replace("\r\n ", "")), line);
        QCOMPARE(lines.size(), line.toUtf8().size() <= 75 ? 1 : lines.size());
    }

    void eventsKeepTheirUidAndAlarm()
    {
        calendar::Input in;
        in.user = in.database = u"alice"_qs;
        in.leadDays = 3;
        in.stamp = QDateTime(QDate(2026, 3, 10), QTime(8, 0), Qt::UTC);
        in.events = {{7, u"甲"_qs, u"1/3"_qs, 10150, 10000, 150, QDate(2026, 4, 1), true},
                     {8, u"甲"_qs, u"2/3"_qs, 10150, 10000, 150, QDate(2026, 5, 1), false}};
        // Unfolded first, since a fold could fall inside one of the texts searched for.
        const QString text = QString::fromUtf8(calendar::write(in)).remove(u"\r\n "_qs);
        QVERIFY(text.contains(u"UID:"_qs + calendar::uid(in, 7) + u"\r\n"_qs));
        // DTEND is exclusive, so an event that lasts all of 1 April ends on 2 April.
        QVERIFY(text.contains(u"DTSTART;VALUE=DATE:20260401\r\nDTEND;VALUE=DATE:20260402\r\n"_qs));
        QVERIFY(text.contains(u"SUMMARY:甲 待收 101.50 元 (1/3)\r\n"_qs));
        // The trigger counts back from midnight at the start of the due day: three days less nine
        // hours are 63 hours, written as 2 days and 15 hours.
        QVERIFY(text.contains(u"TRIGGER:-P2DT15H\r\n"_qs)); // 9 o'clock, three days before
        QCOMPARE(text.count(u"BEGIN:VALARM"_qs), 1);       // none for the cancelled one
        QVERIFY(text.contains(u"SEQUENCE:1\r\nSTATUS:CANCELLED\r\n"_qs));
        // Another ledger's instalment 7 is another event; the user's name is not in the UID.
        calendar::Input other = in;
        other.user = other.database = u"bob"_qs;
        QVERIFY(calendar::uid(other, 7) != calendar::uid(in, 7));
        QVERIFY(!calendar::uid(in, 7).contains(u"alice"_qs));
    }

    void remindOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << QStringList{u"--user"_qs, u"alice"_qs} << QString();
        QTest::newRow("all") << QStringList{u"--user"_qs, u"alice"_qs, u"--days"_qs, u"30"_qs, u"--notify"_qs, u"--json"_qs}
                             << QString();
        QTest::newRow("no user") << QStringList{u"--days"_qs, u"1"_qs} << u"--user is required"_qs;
        QTest::newRow("user without name") << QStringList{u"--user"_qs} << u"--user needs a value"_qs;
        QTest::newRow("days too many") << QStringList{u"--user"_qs, u"a"_qs, u"--days"_qs, u"31"_qs}
                                       << u"--days must be a whole number from 0 to 30"_qs;
        QTest::newRow("days negative") << QStringList{u"--user"_qs, u"a"_qs, u"--days"_qs, u"-1"_qs}
                                       << u"--days must be a whole number from 0 to 30"_qs;
        QTest::newRow("days a word") << QStringList{u"--user"_qs, u"a"_qs, u"--days"_qs, u"two"_qs}
                                     << u"--days must be a whole number from 0 to 30"_qs;
        QTest::newRow("bad today") << QStringList{u"--user"_qs, u"a"_qs, u"--today"_qs, u"2026-02-30"_qs}
                                   << u"--today must be a date (yyyy-mm-dd)"_qs;
        QTest::newRow("unknown") << QStringList{u"--user"_qs, u"a"_qs, u"--all"_qs} << u"unknown option --all"_qs;
        QTest::newRow("empty user") << QStringList{u"--user"_qs, QString()} << u"--user is required"_qs;
        // The expected text is built from DatabaseName::problem() itself, so the check below makes
        // sure that each of these names really is refused.
        for (const QString& name : {u"a'b"_qs, QString(300, u'x'), u"用户€"_qs, u"a b"_qs}) {
            QTest::addRow("user %s", qPrintable(name.left(12)))
                << QStringList{u"--user"_qs, name} << u"--user: "_qs + DatabaseName::problem(name);
            QVERIFY(!DatabaseName::problem(name).isEmpty());
        }
    }
    void remindOptions()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        // The date passed here stands in for today when --today is absent. Accepted rows all use
        // alice and leave --today out, which the fixed values below rely on.
        const cli::Parsed p = cli::parse(arguments, QDate(2026, 3, 10));
        QCOMPARE(p.error, error);
        if (error.isEmpty()) {
            QCOMPARE(p.request.user, u"alice"_qs);
            QCOMPARE(p.request.today, QDate(2026, 3, 10));
        }
    }

    void dailyTimerIsSetWithSystemctl()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const daily::Paths paths{dir.filePath(u"config"_qs), dir.filePath(u"no-units"_qs), u"/opt/corvalt/corvalt-remind"_qs};
        QStringList calls;
        int code = 0;
        // The exit code is captured by reference, so later steps change what systemctl seems to
        // return. The output is filled in even for code 0, where turnOn() must still report
        // success: the code decides, not the text.
        const daily::Run run = [&](const QString& program, const QStringList& arguments, QString* output) {
            calls << program + u' ' + arguments.join(u' ');
            if (output)
                *output = u"Failed to connect to bus"_qs;
            return code;
        };
        QCOMPARE(daily::turnOn(u"alice"_qs, QTime(7, 30), paths, run), QString());
        // The reload comes first so that systemd knows the new unit files before the timer is
        // enabled.
        QCOMPARE(calls, (QStringList{u"systemctl --user daemon-reload"_qs,
                                     u"systemctl --user enable --now corvalt-remind.timer"_qs}));
        QCOMPARE(readAll(paths.configFolder + u"/corvalt/remind.env"_qs), u"CORVALT_REMIND_USER=alice\n"_qs);
        const QString units = paths.configFolder + u"/systemd/user/"_qs;
        QVERIFY(readAll(units + u"corvalt-remind.service"_qs)
                    .contains(u"ExecStart=/opt/corvalt/corvalt-remind --user ${CORVALT_REMIND_USER} --notify\n"_qs));
        QVERIFY(readAll(units + u"corvalt-remind.timer"_qs).contains(u"Persistent=true"_qs));
        // The empty OnCalendar= clears the times set in the timer unit; without it 07:30 would be
        // added to them instead of replacing them.
        QCOMPARE(readAll(units + u"corvalt-remind.timer.d/corvalt-time.conf"_qs),
                 u"[Timer]\nOnCalendar=\nOnCalendar=*-*-* 07:30:00\n"_qs);

        calls.clear();
        QCOMPARE(daily::turnOff(paths, run), QString());
        QCOMPARE(calls, QStringList{u"systemctl --user disable --now corvalt-remind.timer"_qs});

        // systemctl that fails, or is not there, is said; a name that is no ledger's is refused
        // before anything is written.
        code = 1;
        QVERIFY(daily::turnOn(u"alice"_qs, QTime(7, 30), paths, run).contains(u"Failed to connect to bus"_qs));
        code = -1;
        QVERIFY(daily::turnOff(paths, run).contains(u"systemd"_qs));
        calls.clear();
        // Written out, this name would put a second CORVALT_REMIND_USER line into remind.env. The
        // calls were cleared just before, so an empty list shows that systemctl was not reached.
        QVERIFY(!daily::turnOn(u"a\nCORVALT_REMIND_USER=x"_qs, QTime(7, 30), paths, run).isEmpty());
        QVERIFY(calls.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReminderFiles)
#include "tst_reminderfiles.moc"
