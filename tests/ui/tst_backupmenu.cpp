#include "AccountsTestKit.h"

#include "support/LedgerKit.h"

#include "backup/AutoBackup.h"
#include "backup/BackupFolder.h"
#include "backup/LedgerBackup.h"
#include "backup/ui/BackupActions.h"
#include "backup/ui/BusyPanel.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

// 备份数据 and 恢复数据 of the main window's 用户管理 menu, answered through the scripted prompts.
class TestBackupMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<kit::Fixture> m_fixture;
    std::unique_ptr<TestDatabase> m_db;
    QPointer<MainWindow> m_main;

    ScriptedPrompts& prompts() { return *m_fixture->prompts; }
    QString user() const { return m_db->name(); }
    void trigger(const QString& name) { m_main->findChild<QAction*>(name)->trigger(); }

private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    void init()
    {
        m_fixture = std::make_unique<kit::Fixture>();
        m_db = std::make_unique<TestDatabase>(u"bm"_qs);
        ledgerkit::addAccount(user(), u"hash"_qs);
        ledgerkit::fillLedger(user());
        backup::setBackupsFolder(m_fixture->folder.filePath(u"backups"_qs));
        backup::setAutomaticBackupStateFile(m_fixture->folder.filePath(u"autobackup-state.json"_qs));
        loginState().CurrentUser = user();
        loginState().CompanyName = u"测试公司"_qs;
        m_main = new MainWindow;
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
    }

    void cleanup()
    {
        kit::deleteAllWindows();
        for (const QString& prefix : {backup::scratchDatabase(user()), backup::trashDatabase(user())}) {
            for (const QString& left : ledgerkit::databasesLike(prefix))
                execOnServer(u"drop database `"_qs + left + u'`');
        }
        ledgerkit::removeAccount(user());
        backup::setBackupsFolder({});
        backup::setAutomaticBackupStateFile({});
        m_db.reset();
        m_fixture.reset();
    }

    void backUpAndRestoreFromTheMenu()
    {
        QStringList items;
        const QList<QAction*> actions = m_main->findChild<QMenu*>(u"munYhgl"_qs)->actions();
        for (QAction* a : actions)
            items << a->objectName() + u' ' + a->text();
        QCOMPARE(items, QStringList({u"munMMXG 密码修改"_qs, u"munBFSJ 备份数据"_qs, u"munHFSJ 恢复数据"_qs}));

        // While the work runs, the event loop goes on (this timer fires) and the busy panel shows.
        QStringList panel;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QWidget* busy = kit::window(u"frmBusy"_qs)) {
                const QString step = busy->findChild<QLabel*>(u"lblStep"_qs)->text();
                if (panel.isEmpty() || panel.last() != step)
                    panel << step;
            }
        });
        watch.start(1);

        // Cancelling the file dialog backs nothing up.
        prompts().answerFiles({std::nullopt});
        trigger(u"munBFSJ"_qs);
        QCOMPARE(prompts().summary(), QStringList(u"file|save|备份数据|none"_qs));
        const QString offered = prompts().last().initial;
        QVERIFY2(offered.startsWith(backup::backupsFolder() + u'/' + user() + u'-') && offered.endsWith(u".cvbak"_qs),
                 qPrintable(offered));
        QVERIFY(panel.isEmpty());

        // The name offered and the time the backup carries are one time, whenever the user answers.
        prompts().clear();
        prompts().setOnShown([this](const ScriptedPrompts::Shown& shown) {
            if (shown.kind == ScriptedPrompts::Kind::File)
                prompts().answerFiles({shown.initial});
        });
        trigger(u"munBFSJ"_qs);
        prompts().setOnShown({});
        const QString named = prompts().shown().first().initial;
        const QString stamp = QFileInfo(named).completeBaseName().section(u'-', -2);
        QCOMPARE(QDateTime::fromString(stamp, u"yyyyMMdd-HHmmss"_qs).toString(u"yyyy-MM-dd HH:mm:ss"_qs),
                 backup::read(named).header.createdText());

        const QString file = m_fixture->folder.filePath(u"我的备份.cvbak"_qs);
        prompts().clear();
        prompts().answerFiles({file});
        trigger(u"munBFSJ"_qs);
        QCOMPARE(prompts().summary(),
                 QStringList({u"file|save|备份数据|none"_qs, u"message|数据已备份到：\n"_qs + file + u"|备份数据|information"_qs}));
        QVERIFY(!panel.isEmpty());
        const QStringList atBackup = ledgerkit::contents(user());
        const QString when = backup::read(file).header.createdText();

        ledgerkit::touchEveryTable(user());
        ledgerkit::query(u"update `%1`.gsxx set 公司名称='改名公司'"_qs.arg(user()));
        loginState().CompanyName = u"改名公司"_qs;
        m_main->openView(u"frmGK"_qs);

        // A file that is no backup is refused before anything is asked.
        const QString empty = m_fixture->folder.filePath(u"空.cvbak"_qs);
        QFile(empty).open(QIODevice::WriteOnly);
        prompts().clear();
        prompts().answerFiles({empty});
        trigger(u"munHFSJ"_qs);
        QCOMPARE(prompts().summary(), QStringList({u"file|open|恢复数据|none"_qs,
                                                   u"message|“空.cvbak”是空文件，不是 Corvalt 的备份文件。|恢复数据|stop"_qs}));

        prompts().clear();
        panel.clear();
        prompts().answerFiles({file});
        prompts().answerQuestions({true});
        trigger(u"munHFSJ"_qs);
        QCOMPARE(prompts().count(), 3);
        QCOMPARE(prompts().shown()[0].initial, backup::backupsFolder());
        QCOMPARE(prompts().summary()[1], u"question|确定要用 %1 的备份替换用户“%2”现在的数据吗？\n\n现在的数据在被替换时另存为备份。"
                                         "|恢复数据|question"_qs.arg(when, user()));
        QVERIFY2(prompts().summary()[2].startsWith(u"message|数据已恢复为 %1 的备份。\n恢复前的数据已备份到：\n%2/%3-"_qs.arg(
                     when, backup::backupsFolder(), user())),
                 qPrintable(prompts().summary()[2]));
        QVERIFY(!panel.isEmpty());
        QCOMPARE(ledgerkit::contents(user()), atBackup);
        // The status bar and the open view show the restored ledger.
        QCOMPARE(m_main->findChild<QLabel*>(u"Panel1"_qs)->text(), u"测试公司"_qs);
        QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);
    }

    // Quick work shows no panel; work that goes on shows it, with a bar that only says so.
    void busyPanelWaitsBeforeShowing()
    {
        bool seen = false;
        QString error = runBusy(nullptr, u"Corvalt"_qs, [](const backup::Progress&) {}, 60000);
        QVERIFY(error.isEmpty());
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QWidget* busy = kit::window(u"frmBusy"_qs); busy && busy->isVisible()) {
                auto* bar = busy->findChild<QProgressBar*>(u"ProgressBar1"_qs);
                seen = bar->minimum() == 0 && bar->maximum() == 0
                       && busy->findChild<QLabel*>(u"lblStep"_qs)->text() == u"正在启动数据库……"_qs;
            }
        });
        watch.start(5);
        error = runBusy(nullptr, u"Corvalt"_qs, [&](const backup::Progress& progress) {
            progress(-1, u"正在启动数据库……"_qs);
            // Until the test has seen the panel (or long past any delay).
            QElapsedTimer clock;
            clock.start();
            while (!seen && clock.elapsed() < 30000)
                QThread::msleep(5);
        }, 50);
        QVERIFY(error.isEmpty());
        QVERIFY(seen);
    }

    void automaticBackupAtTheProgramsEnd()
    {
        backup::sessionStarted(user());
        BackupActions::backUpAtProgramEnd();
        QCOMPARE(backup::automaticBackups(user()), QStringList()); // nothing written, nothing kept

        m_db->exec(u"update ptsz set 利率=9 where 平台名称='人人贷'"_qs);
        BackupActions::backUpAtProgramEnd();
        QCOMPARE(backup::automaticBackups(user()).size(), 1);
        QVERIFY(!m_main->isVisible());

        // A server that is gone by then costs the backup, not the program.
        const QByteArray settings = qgetenv("CORVALT_DB_CONFIG");
        qputenv("CORVALT_DB_CONFIG", m_fixture->folder.filePath(u"missing.ini"_qs).toLocal8Bit());
        BackupActions::backUpAtProgramEnd();
        qputenv("CORVALT_DB_CONFIG", settings);
        QCOMPARE(backup::automaticBackups(user()).size(), 1);
    }

    void failedAutomaticBackupIsToldAtTheNextLogin_data()
    {
        QTest::addColumn<QString>("fault");       // at the end: server (gone) or folder (cannot be made)
        QTest::addColumn<bool>("mended");         // the fault is gone by the next start
        QTest::addColumn<int>("madeAtLogin");     // automatic backups after the next login
        QTest::addColumn<QStringList>("said");    // in the login's one message; {folder}: the failed folder
        QTest::addColumn<bool>("panel");          // the status bar shows the failure
        QTest::addColumn<int>("madeAtNextEnd");   // automatic backups after the next session's end
        QTest::addRow("server gone at the end")
            << u"server"_qs << true << 1
            << QStringList{u"|自动备份|information"_qs, u"数据库服务器已经断开"_qs, u"无法连接数据库服务器"_qs,
                           u"现在已经补做"_qs}
            << false << 1;
        QTest::addRow("backups folder cannot be made, still")
            << u"folder"_qs << false << 0
            << QStringList{u"|自动备份|warning"_qs, u"的自动备份没有完成"_qs, u"备份文件夹：{folder}"_qs} << true << 0;
        QTest::addRow("backups folder mended before the next start")
            << u"folder"_qs << true << 0
            << QStringList{u"|自动备份|warning"_qs, u"的自动备份没有完成"_qs, u"备份文件夹：{folder}"_qs} << true << 1;
    }
    // Started from the desktop, nobody reads what the end writes to stderr: the next login
    // says it once and the status bar as long as it lasts; a backup the gone server cost is
    // made at that login, before the session writes anything.
    void failedAutomaticBackupIsToldAtTheNextLogin()
    {
        QFETCH(QString, fault);
        QFETCH(bool, mended);
        QFETCH(int, madeAtLogin);
        QFETCH(QStringList, said);
        QFETCH(bool, panel);
        QFETCH(int, madeAtNextEnd);
        const QString folder = backup::backupsFolder();
        QFile blocker(m_fixture->folder.filePath(u"not-a-folder"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString failedFolder = fault == u"folder" ? blocker.fileName() + u"/backups"_qs : folder;

        // A session that wrote ends with the fault.
        backup::sessionStarted(user());
        m_db->exec(u"update ptsz set 利率=9 where 平台名称='人人贷'"_qs);
        const QByteArray settings = qgetenv("CORVALT_DB_CONFIG");
        if (fault == u"server")
            qputenv("CORVALT_DB_CONFIG", m_fixture->folder.filePath(u"missing.ini"_qs).toLocal8Bit());
        else
            backup::setBackupsFolder(failedFolder);
        BackupActions::backUpAtProgramEnd();
        qputenv("CORVALT_DB_CONFIG", settings);
        QCOMPARE(prompts().count(), 0);
        const QFile state(backup::automaticBackupStateFile());
        QCOMPARE(state.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFileDevice::Permissions());
        if (mended)
            backup::setBackupsFolder(folder);
        kit::deleteAllWindows();

        // The next login, before the main window opens.
        BackupActions::afterLogin(user());
        QCOMPARE(backup::automaticBackups(user()).size(), madeAtLogin);
        QCOMPARE(prompts().count(), 1);
        for (const QString& part : std::as_const(said)) {
            const QString expected = QString(part).replace(u"{folder}"_qs, failedFolder);
            QVERIFY2(prompts().summary()[0].contains(expected), qPrintable(prompts().summary()[0]));
        }
        auto* main = new MainWindow;
        const auto* notice = main->findChild<QLabel*>(u"PanelBackup"_qs);
        QCOMPARE(notice != nullptr, panel);
        if (notice) {
            QCOMPARE(notice->text(), u"自动备份未完成"_qs);
            QVERIFY2(notice->toolTip().contains(failedFolder), qPrintable(notice->toolTip()));
        }
        delete main;

        // Once: a second login says nothing more.
        prompts().clear();
        BackupActions::afterLogin(user());
        QCOMPARE(prompts().count(), 0);

        // A session that writes nothing still ends with the backup that is missing, and when
        // that is made the notice goes.
        backup::sessionStarted(user());
        BackupActions::backUpAtProgramEnd();
        QCOMPARE(backup::automaticBackups(user()).size(), madeAtNextEnd);
        QCOMPARE(backup::automaticBackupFailure(user()).has_value(), madeAtNextEnd == 0);
        // The same failure again is not said again.
        BackupActions::afterLogin(user());
        QCOMPARE(prompts().count(), 0);
    }
};

QTEST_MAIN(TestBackupMenu)
#include "tst_backupmenu.moc"
