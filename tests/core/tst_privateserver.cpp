#include "db/DbError.h"
#include "db/PrivateServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// When the installed program starts its own database server: only for the private server of
// the settings file's folder, through the helper, in that folder; and what the user is told
// when the helper fails. The helper is a stand-in script that records how it was run.
class TestPrivateServer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_home;   // the folder database.ini is in
    QString m_record; // what the stand-in helper was asked, and with which CORVALT_HOME

    void writeHelper(int exitCode, const QByteArray& says)
    {
        const QString path = m_dir.filePath(u"corvalt-dbserver"_qs);
        QFile helper(path);
        QVERIFY(helper.open(QIODevice::WriteOnly | QIODevice::Truncate));
        helper.write("#!/bin/sh\necho \"$1 $CORVALT_HOME\" >> '" + m_record.toLocal8Bit() + "'\necho '" + says
                     + "' >&2\nexit " + QByteArray::number(exitCode) + "\n");
        helper.close();
        helper.setPermissions(helper.permissions() | QFile::ExeOwner);
        PrivateServer::setHelperPath(path);
    }

    void writeSettings(const QByteArray& text)
    {
        QFile settings(m_home + u"/database.ini"_qs);
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(text);
    }

    QStringList helperRuns() const
    {
        QFile record(m_record);
        if (!record.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(record.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        m_home = m_dir.filePath(u"data/corvalt"_qs);
        QVERIFY(QDir().mkpath(m_home));
        m_record = m_dir.filePath(u"runs"_qs);
        // Nothing answers on this socket: the probe connection always fails.
        qputenv("CORVALT_DB_CONFIG", (m_home + u"/database.ini"_qs).toLocal8Bit());
    }

    void init()
    {
        QFile::remove(m_record);
        QFile::remove(m_home + u"/database.ini"_qs);
    }

    void cleanupTestCase() { PrivateServer::setHelperPath({}); }

    void whoseServerIsStarted_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("started");
        QTest::addRow("no settings yet") << QByteArray() << true;
        QTest::addRow("the folder's own socket")
            << QByteArray("[database]\nsocket=\"" + m_home.toUtf8() + "/run/mysqld.sock\"\n") << true;
        QTest::addRow("another folder's socket")
            << QByteArray("[database]\nsocket=\"/var/run/mysqld/mysqld.sock\"\n") << false;
        QTest::addRow("a server elsewhere") << QByteArray("[database]\nserver=db.example\nport=3306\n") << false;
    }

    void whoseServerIsStarted()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, started);
        if (!settings.isEmpty())
            writeSettings(settings);
        writeHelper(0, "Private database running");
        const PrivateServer::Start start = PrivateServer::ensureRunning();
        QVERIFY(start.ok);
        QCOMPARE(start.startedHere, started);
        QCOMPARE(helperRuns(), started ? QStringList(u"start "_qs + m_home) : QStringList());

        // Its end stops only a server it started, in the same folder.
        if (start.startedHere)
            PrivateServer::stopIfIdle();
        QCOMPARE(helperRuns(),
                 started ? QStringList({u"start "_qs + m_home, u"stop-if-idle "_qs + m_home}) : QStringList());
    }

    // A server that runs but does not let the program in (a driver registration gone): the
    // helper mends it, and the program leaves the server running at its end.
    void aRunningServerIsLeftRunning()
    {
        // A process that the system calls mariadbd, named by the folder's pid file.
        const QString fake = m_dir.filePath(u"mariadbd"_qs);
        QFile::remove(fake);
        QVERIFY(QFile::copy(u"/bin/sleep"_qs, fake));
        QProcess server;
        server.start(fake, {u"60"_qs});
        QVERIFY(server.waitForStarted());
        const auto stop = qScopeGuard([&] {
            server.kill();
            server.waitForFinished();
            QFile::remove(m_home + u"/run/mysqld.pid"_qs);
        });
        QVERIFY(QDir().mkpath(m_home + u"/run"_qs));
        QFile pidFile(m_home + u"/run/mysqld.pid"_qs);
        QVERIFY(pidFile.open(QIODevice::WriteOnly));
        pidFile.write(QByteArray::number(server.processId()) + '\n');
        pidFile.close();

        writeHelper(0, "Private database running");
        const PrivateServer::Start start = PrivateServer::ensureRunning();
        QVERIFY(start.ok);
        QVERIFY(!start.startedHere);
        QCOMPARE(helperRuns(), QStringList(u"start "_qs + m_home));
    }

    // What a user whose server does not answer is told to do: never about files that only a
    // source tree has, unless the program runs from one.
    void whatAnUnreachableServerAdvises_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("restarts");
        QTest::addColumn<QString>("says");
        const QByteArray own = "[database]\nsocket=\"" + m_home.toUtf8() + "/run/mysqld.sock\"\n";
        QTest::addRow("a server elsewhere")
            << QByteArray("[database]\nserver=db.example\nport=3306\n") << true << true << u"database.ini"_qs;
        QTest::addRow("own server, source tree") << own << false << false << u"scripts/dbserver.sh start"_qs;
        QTest::addRow("own server, installed, a command") << own << true << false << u"corvalt-dbserver start"_qs;
        QTest::addRow("own server, installed, the desktop program") << own << true << true << u"请再试一次"_qs;
    }

    void whatAnUnreachableServerAdvises()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, installed);
        QFETCH(bool, restarts);
        QFETCH(QString, says);
        writeSettings(settings);
        writeHelper(0, "");
        if (!installed)
            PrivateServer::setHelperPath({}); // a test program has no helper beside it
        if (restarts)
            PrivateServer::enableRestart({});
        const auto restore = qScopeGuard([] { PrivateServer::disableRestart(); });
        const QString text = DbError::unreachable(u"Can't connect"_qs).message();
        QVERIFY2(text.contains(says), qPrintable(text));
        QCOMPARE(text.contains(u"scripts/"_qs), !installed);
        QVERIFY(text.endsWith(u"Can't connect"_qs));
    }

    void whatTheUserIsTold_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("says");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("no server")
            << 3 << QByteArray("mariadbd is not installed (Debian package mariadb-server-core)")
            << QStringList({u"没有安装软件包 mariadb-server-core"_qs, u"sudo apt install mariadb-server-core"_qs});
        QTest::addRow("no driver")
            << 3 << QByteArray("MariaDB Connector/ODBC is not installed (Debian package odbc-mariadb)")
            << QStringList({u"没有安装软件包 odbc-mariadb"_qs, u"sudo apt install odbc-mariadb"_qs});
        QTest::addRow("the server gives up")
            << 1 << QByteArray("The private database server stopped while starting. It said:")
            << QStringList({u"无法启动它的数据库服务器"_qs, u"stopped while starting"_qs});
    }

    void whatTheUserIsTold()
    {
        QFETCH(int, exitCode);
        QFETCH(QByteArray, says);
        QFETCH(QStringList, expected);
        writeHelper(exitCode, says);
        const PrivateServer::Start start = PrivateServer::ensureRunning();
        QVERIFY(!start.ok);
        QVERIFY(!start.startedHere);
        for (const QString& part : expected)
            QVERIFY2(start.message.contains(part), qPrintable(start.message));
    }

    // A helper that says a lot: its last lines, and where the server's own log is.
    void aLongReasonEndsWithTheLog()
    {
        QFile log(m_home + u"/mysqld.err"_qs);
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.close();
        const auto remove = qScopeGuard([&] { QFile::remove(log.fileName()); });
        QByteArray says;
        for (int i = 1; i <= 10; ++i)
            says += "step " + QByteArray::number(i) + (i < 10 ? "\n" : "");
        writeHelper(1, says);
        const QString message = PrivateServer::ensureRunning().message;
        QVERIFY2(message.contains(u"step 10"_qs) && message.contains(u"step 5"_qs) && !message.contains(u"step 4"_qs),
                 qPrintable(message));
        QVERIFY2(message.endsWith(u"数据库服务器的记录："_qs + log.fileName()), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestPrivateServer)
#include "tst_privateserver.moc"
