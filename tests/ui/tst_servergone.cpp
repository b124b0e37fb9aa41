#include "support/LedgerKit.h"
#include "support/ScriptedPrompts.h"
#include "support/ThrowawayServer.h"

#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/PrivateServer.h"
#include "db/Schema.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "shell/MainWindow.h"
#include "shell/ServerRestartNotice.h"
#include "views/ui/ListViewWindow.h"
#include "views/ui/RegisterViews.h"
#include "views/ui/ViewTableModel.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

// The database server stopped, or up but not answering (stopped with SIGSTOP, as a server
// swapped out or hung looks to its clients), on a server of the test's own: the report and
// the windows say so within seconds, keep running, and work again once it is back.
class TestServerGone : public QObject {
    Q_OBJECT

    std::unique_ptr<ThrowawayServer> m_server;
    const QString m_user = u"gone_user"_qs;
    // The connection timeout is 5 s; the rest is a loaded machine's slack.
    static constexpr qint64 kBoundMs = 9000;

    // Makes the server gone the way the row names, and back when the returned guard ends.
    void makeGone(bool frozen)
    {
        if (frozen)
            m_server->freeze();
        else
            QVERIFY(m_server->stop());
    }
    void bringBack(bool frozen)
    {
        if (frozen)
            m_server->thaw();
        else
            QVERIFY(m_server->start());
    }

    struct Report {
        bool finished = false;
        int exitCode = -1;
        QString error;
        qint64 ms = 0;
    };
    Report report() const
    {
        QElapsedTimer clock;
        clock.start();
        QProcess process;
        process.start(u"" CORVALT_REPORT ""_qs, {u"--user"_qs, m_user, u"--view"_qs, u"loans"_qs});
        Report r;
        r.finished = process.waitForFinished(60000);
        r.ms = clock.elapsed();
        if (!r.finished)
            process.kill(), process.waitForFinished();
        r.exitCode = process.exitCode();
        r.error = QString::fromUtf8(process.readAllStandardError());
        return r;
    }

    // The main window as the user has it, 借出明细 open.
    static void showWithLoanList(MainWindow& main)
    {
        main.resize(1280, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.openView(u"frmJCDA"_qs));
    }

    static ListViewWindow* openedView(MainWindow& main)
    {
        const QList<QMdiSubWindow*> children = main.mdiArea()->subWindowList();
        return children.isEmpty() ? nullptr : qobject_cast<ListViewWindow*>(children.first()->widget());
    }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<ThrowawayServer>(QCoreApplication::applicationDirPath() + u"/servergone-home"_qs);
        QVERIFY(m_server->start());
        ledgerkit::query(u"drop database if exists "_qs + m_user);
        ledgerkit::query(u"delete from asjk.xtyh where czy=?"_qs, {m_user});
        ledgerkit::query(u"create database "_qs + m_user);
        for (const QString& table : Schema::userTables())
            ledgerkit::query(u"create table %1.%2 like asjk.%2"_qs.arg(m_user, table));
        ledgerkit::addAccount(m_user, u"hash"_qs);
        loginState().CurrentUser = m_user;
        PlatformStore::AddPlatform({u"人人贷"_qs, 0, 12, 0, {}});
        LoanTerms t;
        t.platform = u"人人贷"_qs;
        t.amount = 1000;
        t.loanDate = QDate::currentDate();
        t.term = 3;
        t.method = RepayMethod::MonthlyInterestByMonth;
        t.rate = 12;
        t.fixedDay = 1;
        LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0);
        registerViews();
    }

    // The installed program's own server, killed while the program runs: the next action starts
    // it again through the installed helper and goes on, saying so in the status bar. A helper
    // that cannot start it brings one message with the helper's reason and nothing about files
    // of a source tree.
    void installedProgramStartsItsServerAgain()
    {
        QTemporaryDir dir;
        const QString helper = dir.filePath(u"corvalt-dbserver"_qs);
        const auto writeHelper = [&](const QByteArray& body) {
            QFile file(helper);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("#!/bin/sh\n" + body);
            file.close();
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        };
        // The same start-up the package installs, durable like the harness's own starts.
        writeHelper("unset CORVALT_DB_FAST\nexec bash '" CORVALT_SOURCE_DIR "/scripts/dbserver.sh' \"$@\"\n");
        PrivateServer::setHelperPath(helper);
        ServerRestartNotice::enable();
        const auto restore = qScopeGuard([] {
            PrivateServer::disableRestart();
            PrivateServer::setHelperPath({});
        });

        ScriptedPrompts prompts;
        MainWindow main;
        showWithLoanList(main);
        if (QTest::currentTestFailed())
            return;

        const qint64 before = m_server->pid();
        m_server->kill();
        main.findChild<QAction*>(u"myyl"_qs)->trigger();
        QCOMPARE(prompts.summary(), QStringList());
        QVERIFY(openedView(main) && openedView(main)->objectName() == u"frm1GZGL"_qs);
        QCOMPARE(main.statusBar()->currentMessage(), u"数据库服务器已经重新启动。"_qs);
        QVERIFY(m_server->pid() > 0 && m_server->pid() != before);
        QVERIFY(PrivateServer::restartedHere());

        writeHelper("echo 'The private database server stopped while starting.' >&2\nexit 1\n");
        m_server->kill();
        main.findChild<QAction*>(u"munGZGL"_qs)->trigger();
        QCOMPARE(prompts.count(), 1);
        QVERIFY2(prompts.last().text.contains(u"无法启动它的数据库服务器"_qs), qPrintable(prompts.last().text));
        QVERIFY(prompts.last().text.contains(u"stopped while starting"_qs));
        QVERIFY(!prompts.last().text.contains(u"scripts/"_qs));
        QVERIFY(main.statusBar()->currentMessage().isEmpty());
        QVERIFY(m_server->start());
    }

    void cleanupTestCase()
    {
        m_server->thaw();
        m_server->stop();
    }

    void reportSaysSoAndWorksAgain_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addRow("stopped") << false;
        QTest::addRow("not answering") << true;
    }
    void reportSaysSoAndWorksAgain()
    {
        QFETCH(bool, frozen);
        QCOMPARE(report().exitCode, 0);
        makeGone(frozen);
        const Report gone = report();
        bringBack(frozen);
        QVERIFY2(gone.finished && gone.ms < kBoundMs, qPrintable(u"%1 ms"_qs.arg(gone.ms)));
        QCOMPARE(gone.exitCode, 1);
        QVERIFY2(gone.error.contains(u"无法连接数据库服务器"_qs), qPrintable(gone.error));
        const Report back = report();
        QCOMPARE(back.exitCode, 0);
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
    }

    // Every view of the menu, and the open view's own next action, bring one message each; the
    // open view keeps its rows (not an empty list) and everything works once the server is back.
    void windowsSayItOnTheirNextActionAndWorkAgain_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QStringList>("menuItems");
        QTest::addRow("stopped") << false
                                 << QStringList{u"mungk"_qs, u"munGZGL"_qs, u"munGsxx"_qs, u"myyl"_qs, u"munSYFX"_qs,
                                                u"munYQZL"_qs, u"munHSJD"_qs};
        // Each attempt waits for the connection timeout: two are enough to show it.
        QTest::addRow("not answering") << true << QStringList{u"munGZGL"_qs, u"myyl"_qs};
    }
    void windowsSayItOnTheirNextActionAndWorkAgain()
    {
        QFETCH(bool, frozen);
        QFETCH(QStringList, menuItems);
        ScriptedPrompts prompts;
        MainWindow main;
        showWithLoanList(main);
        if (QTest::currentTestFailed())
            return;
        ListViewWindow* open = openedView(main);
        QVERIFY(open && open->model()->rowCount() > 0);
        const auto rows = open->model()->table().rows;
        QCOMPARE(prompts.count(), 0);

        makeGone(frozen);
        const auto act = [&](const std::function<void()>& action, const QString& what) {
            prompts.clear();
            QElapsedTimer clock;
            clock.start();
            action();
            const qint64 ms = clock.elapsed();
            QVERIFY2(ms < kBoundMs, qPrintable(u"%1: %2 ms"_qs.arg(what).arg(ms)));
            QVERIFY2(prompts.count() == 1, qPrintable(what + u": "_qs + prompts.summary().join(u"; "_qs)));
            QCOMPARE(prompts.last().title, u"错误提示"_qs);
            QVERIFY2(prompts.last().text.contains(u"无法连接数据库服务器"_qs), qPrintable(prompts.last().text));
            QCOMPARE(openedView(main), open);
            QCOMPARE(open->model()->table().rows, rows);
        };
        for (const QString& item : menuItems) {
            act([&] { main.findChild<QAction*>(item)->trigger(); }, item);
            if (QTest::currentTestFailed())
                break;
        }
        if (!QTest::currentTestFailed())
            act([&] { open->refill(); }, u"refill"_qs);
        bringBack(frozen);
        if (QTest::currentTestFailed())
            return;

        prompts.clear();
        open->refill();
        QCOMPARE(open->model()->table().rows, rows);
        for (const QString& item : menuItems) {
            main.findChild<QAction*>(item)->trigger();
            QVERIFY(openedView(main) && openedView(main) != open);
        }
        QCOMPARE(prompts.summary(), QStringList());
    }
};

QTEST_MAIN(TestServerGone)
#include "tst_servergone.moc"
