/*
 * Checks the reminder figures, the desktop notifications and the calendar file against one ledger
 * whose instalments lie around a fixed day. main first restarts the program on a private session
 * bus, where initTestCase registers a fake notification service that records each call. The ledger
 * and the service's record are shared by all tests, so the tests compare counts with an earlier
 * value, and the one that changes the ledger comes last.
 */
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "base/NumberText.h"
#include "lending/RowActions.h"
#include "reminders/Calendar.h"
#include "reminders/DueList.h"
#include "reminders/ui/ReminderCenter.h"
#include "views/Overview.h"
#include "views/ViewSources.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMainWindow>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// A notification service of the test's own on the test's private session bus: it keeps what it
// is asked to show, and can say that a notification was clicked.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString title, body;
        QStringList actions;
    };
    // Grows over the whole run and is not cleared between tests.
    QVector<Shown> shown;

public slots:
    // The parameter types form the D-Bus signature that callers of the standard notification
    // interface use. The unused parameters must therefore stay, with their types and order.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& title, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(app);
        Q_UNUSED(replaces);
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        shown.append({title, body, actions});
        // The id is the position counted from 1, so the newest notification always has the id
        // shown.size(); the click test relies on this.
        return uint(shown.size());
    }
    // Tells a client that asks that clicks are supported.
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    void CloseNotification(uint id) { Q_UNUSED(id); }

signals:
    // Exported with the object, so emitting it in the test sends it over the bus like a real
    // service's signal.
    void ActionInvoked(uint id, const QString& action);
};

// The reminders against a ledger with instalments due on and around today: the figures are the
// overview's, the program and corvalt-remind show them as desktop notifications (a click opens
// the overview; without a service the status bar says it), and the calendar file is what an
// independent reader expects.
class TestReminders : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
    FakeNotifications m_service;
    const QDate m_today = QDate(2026, 3, 10);
    // The gjid of that row, set by initTestCase.
    int m_receivable = 0; // an open instalment that the calendar test receives

    // Adds an instalment due the given number of days from the fixed day, negative for late ones,
    // and returns its gjid. The principal is the amount less the 1.00 of interest: 101.00 is 10100
    // cents, less 100 gives 100.00.
    int instalment(const QString& platform, int dueInDays, const QString& amount, const QString& state = u"否"_qs)
    {
        m_db->exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                   "values (1, ?, '2/6', ?, ?, '1.00', ?, '按月等额本息', ?)"_qs,
                   {platform, amount, Money::amount(Money::cents(amount) - 100), m_today.addDays(dueInDays), state});
        // The highest gjid is the new row's as long as ids rise and nobody else writes to this
        // database.
        return m_db->scalar(u"select max(gjid) from dsmx"_qs).toInt();
    }

    // The overview's own figures for the same day: its rows due before today, and those due
    // from today to today + days.
    std::pair<QString, QString> overviewCounts(int days)
    {
        const views::overview::Result r = views::overview::compute(views::readOverview({}, false, m_today));
        qint64 late = 0, lateCents = 0, soon = 0, soonCents = 0;
        for (qsizetype row = 0; row < r.table.rows.size(); ++row) {
            const QDate due = NumberText::parseDate(r.table.rows.view(row, views::overview::Due));
            const qint64 cents = Money::cents(r.table.rows.view(row, views::overview::Amount));
            // Today itself counts as soon, not late. With days = 1, the 303.00 due on 11 March is
            // still counted, while the 404.00 due on 12 March falls in neither group.
            if (due < m_today) {
                ++late;
                lateCents += cents;
            } else if (due <= m_today.addDays(days)) {
                ++soon;
                soonCents += cents;
            }
        }
        return {QStringLiteral("%1 %2").arg(soon).arg(Money::amount(soonCents)),
                QStringLiteral("%1 %2").arg(late).arg(Money::amount(lateCents))};
    }

    // Writes the calendar for the fixed day into the temporary directory and returns its path. An
    // empty text from exportFile means success; an error ends the test program.
    QString calendar(const QString& name)
    {
        const QString file = m_dir.filePath(name);
        const QString error = reminders::calendar::exportFile(file, m_today, 1);
        if (!error.isEmpty())
            qFatal("%s", qPrintable(error));
        return file;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "the test database server is not configured");
        QVERIFY(m_dir.isValid());
        Clock::setToday(m_today);
        // Keeps configuration in the temporary directory instead of the user's own. Processes
        // started later inherit the variable.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(u"config"_qs).toLocal8Bit());
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus: run under dbus-run-session");
        // The object is registered before the name is claimed, so a caller that finds the name
        // also finds something to answer it.
        QVERIFY(bus.registerObject(u"/org/freedesktop/Notifications"_qs, &m_service,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(bus.registerService(u"org.freedesktop.Notifications"_qs));

        m_db = std::make_unique<TestDatabase>(u"rm"_qs);
        // The second name holds a comma and a semicolon, both of which have to be escaped in
        // iCalendar text.
        m_db->exec(u"insert into ptsz (平台名称, 可用余额) values ('甲', 0), ('乙,丙;丁', 0)"_qs);
        m_db->exec(u"insert into jcxq (JLID, 平台名称, 借出日期, 借出金额, 到期日期) values "
                   "(1, '甲', '2026-01-10', '6000.00', '2026-07-10')"_qs);
        // With one lead day the rows below give 101.00 + 202.50 + 303.00 = 606.50 due and 55.55 +
        // 66.66 = 122.21 late, the sums written into the expected texts.
        instalment(u"甲"_qs, 0, u"101.00"_qs);
        m_receivable = instalment(u"乙,丙;丁"_qs, 0, u"202.50"_qs); // due today, its name a list of three
        instalment(u"甲"_qs, 1, u"303.00"_qs);                       // within the lead day
        instalment(u"甲"_qs, 2, u"404.00"_qs);                       // beyond it
        instalment(u"甲"_qs, -3, u"55.55"_qs);                       // late
        instalment(u"甲"_qs, -40, u"66.66"_qs);                      // late
        instalment(u"甲"_qs, -5, u"999.00"_qs, u"是"_qs);            // received: neither
        instalment(u"甲"_qs, 5, u"888.00"_qs, u"转"_qs);             // sold: neither
    }
    void cleanupTestCase()
    {
        m_db.reset();
        Clock::setToday({});
    }

    void figuresAreTheOverviews()
    {
        const reminders::Summary s = reminders::summarize(reminders::readInstalments(), m_today, 1);
        QCOMPARE(reminders::notificationText(s), u"今日到期 3 笔，共 606.50 元；逾期 2 笔，共 122.21 元"_qs);
        // The overview's figures are worked out from the same ledger by other code, so an error in
        // the reminder's own selection would show here.
        const auto [soon, late] = overviewCounts(1);
        QCOMPARE(QStringLiteral("%1 %2").arg(s.due.size()).arg(Money::amount(s.dueCents)), soon);
        QCOMPARE(QStringLiteral("%1 %2").arg(s.overdue.size()).arg(Money::amount(s.overdueCents)), late);
        // No lead days: what is due today alone.
        QCOMPARE(reminders::summarize(reminders::readInstalments(), m_today, 0).due.size(), 2);
    }

    void programNotifiesAfterLogin()
    {
        QMainWindow window;
        bool opened = false;
        // The first callback is what a click runs; the second is left empty.
        reminders::ReminderCenter center(&window, {[&opened] { opened = true; }, {}});
        const qsizetype before = m_service.shown.size();
        const QString text = center.remindNow();
        QCOMPARE(text, u"今日到期 3 笔，共 606.50 元；逾期 2 笔，共 122.21 元"_qs);
        // The service lives in this process and may receive the call only when the event loop
        // runs. QTRY_COMPARE runs it while waiting; a plain QCOMPARE could look too early.
        QTRY_COMPARE(m_service.shown.size(), before + 1);
        QCOMPARE(m_service.shown.last().title, u"Corvalt 回款提醒"_qs);
        QCOMPARE(m_service.shown.last().body, text);
        // By the notification convention, "default" is the action invoked by clicking the
        // notification itself.
        QVERIFY(m_service.shown.last().actions.contains(u"default"_qs));
        // A click on the notification opens the overview.
        emit m_service.ActionInvoked(uint(m_service.shown.size()), u"default"_qs);
        QTRY_VERIFY(opened);
    }

    void withoutAServiceTheStatusBarSaysIt()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Only the name is given up; the object stays registered, so claiming the name again is
        // enough to restore the service.
        QVERIFY(bus.unregisterService(u"org.freedesktop.Notifications"_qs));
        QMainWindow window;
        reminders::ReminderCenter center(&window, {});
        const QString text = center.remindNow();
        // Claimed again before the comparison, because a failed QCOMPARE returns and would leave
        // the following tests without a service.
        QVERIFY(bus.registerService(u"org.freedesktop.Notifications"_qs));
        // Compared without waiting: the message must be there by the time remindNow returns.
        QCOMPARE(window.statusBar()->currentMessage(), text);
    }

    void remindCommandNotifies()
    {
        const qsizetype before = m_service.shown.size();
        QProcess remind;
        // The command is a separate process that does not see Clock::setToday, so the day is
        // passed as an argument.
        remind.start(QStringLiteral(CORVALT_REMIND),
                     {u"--user"_qs, m_db->name(), u"--days"_qs, u"1"_qs, u"--today"_qs, u"2026-03-10"_qs, u"--notify"_qs});
        // The service answers from this process's event loop while the command waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(remind.state() == QProcess::NotRunning, 30000);
        QCOMPARE(remind.exitCode(), 0);
        const QString out = QString::fromUtf8(remind.readAllStandardOutput());
        QVERIFY2(out.startsWith(u"今日到期 3 笔，共 606.50 元；逾期 2 笔，共 122.21 元\n"_qs), qPrintable(out));
        // The columns end with the due date and the days late: 40 days before 2026-03-10 is
        // 2026-01-29.
        QVERIFY2(out.contains(u"甲\t2/6\t66.66\t2026-01-29\t40"_qs), qPrintable(out));
        QCOMPARE(m_service.shown.size(), before + 1);
        QCOMPARE(m_service.shown.last().body, u"今日到期 3 笔，共 606.50 元；逾期 2 笔，共 122.21 元"_qs);
        QVERIFY(m_service.shown.last().actions.isEmpty()); // nobody is left to answer a click

        // A user that does not exist: exit 1, nothing shown.
        remind.start(QStringLiteral(CORVALT_REMIND), {u"--user"_qs, u"nobody_here"_qs, u"--notify"_qs});
        QTRY_VERIFY_WITH_TIMEOUT(remind.state() == QProcess::NotRunning, 30000);
        QCOMPARE(remind.exitCode(), 1);
        // The one added notification is still that of the first run.
        QCOMPARE(m_service.shown.size(), before + 1);
    }

    void calendarIsReadByAnIndependentReader()
    {
        const QString first = calendar(u"first.ics"_qs);
        const QString second = calendar(u"second.ics"_qs);
        // Must stand between the second and third export: the first two files describe the same
        // ledger, the third the ledger after the receipt. It also lowers the due figures from 3
        // and 606.50 to 2 and 404.00, so tests expecting the old ones have to run earlier.
        QCOMPARE(RowActions::confirmReceipt(m_receivable, m_today), RowActions::Outcome::Done);
        const QString after = calendar(u"after.ics"_qs);
        const QString uid = reminders::calendar::uid({{}, m_db->name(), m_db->name(), 1, {}}, m_receivable);
        QProcess check;
        // Puts the script's error output into the text shown when the check fails.
        check.setProcessChannelMode(QProcess::MergedChannels);
        // The 6 equals the number of open instalments before the receipt: two late, two due today
        // and two later. The received and the sold one are left out.
        check.start(u"/usr/bin/python3"_qs, {QStringLiteral(CORVALT_SOURCE_DIR "/tests/scripts/check_calendar.py"),
                                            first, second, after, u"6"_qs, uid, u"乙,丙;丁 待收 202.50 元 (2/6)"_qs});
        QVERIFY(check.waitForFinished(60000));
        const QString said = QString::fromUtf8(check.readAll());
        // The exit status is tested first, as an exit code means nothing after a crash.
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, qPrintable(said));
    }
};

// The test runs on a session bus of its own: a desktop's real notification service is neither
// needed nor bothered.
int main(int argc, char* argv[])
{
    // On the first start the variable is not set, so the program runs itself again under
    // dbus-run-session with it set to 1. The second start sees the 1 and goes on to the tests;
    // without the mark it would restart itself without end.
    if (qEnvironmentVariable("CORVALT_PRIVATE_BUS") != u"1") {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"CORVALT_PRIVATE_BUS"_qs, u"1"_qs);
        run.setProcessEnvironment(env);
        // The "--" ends the options of dbus-run-session, so arguments meant for Qt Test pass
        // through untouched.
        QStringList arguments{u"--"_qs, QString::fromLocal8Bit(argv[0])};
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        run.start(u"dbus-run-session"_qs, arguments);
        if (!run.waitForStarted()) {
            std::fputs("tst_reminders: dbus-run-session is missing (package dbus-daemon)\n", stderr);
            return 1;
        }
        // No time limit here, as the tests have their own. QProcess can wait like this without an
        // application object.
        run.waitForFinished(-1);
        // Hands on the inner run's result; a crash becomes 1 so that it counts as a failure.
        return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : 1;
    }
    // Created only in the inner run, so the application and the session bus connection it leads to
    // belong to the private bus.
    QApplication app(argc, argv);
    TestReminders test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reminders.moc"
