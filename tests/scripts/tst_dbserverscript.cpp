#include "db/Conn.h"
#include "db/DatabaseSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <pwd.h>
#include <unistd.h>

// scripts/dbserver.sh as a new user meets it: not root, without /usr/sbin on PATH, in a fresh
// folder, with a pid file left behind, with an account of their own and a password full of
// quoting characters. The servers run in scratch folders of their own, never the suite's.
// Run as root (CI), the script runs as "nobody".
class TestDbServerScript : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    QString m_base; // scratch folder owned by the script's user
    std::optional<QTemporaryDir> m_temporary;
    bool m_switchUser = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    QStringList m_homes; // folders whose servers cleanupTestCase stops
    QProcess m_decoy;

    QString home(const QString& name) const { return m_base + u'/' + name; }
    static QString pidFile(const QString& home) { return home + u"/run/mysqld.pid"_qs; }

    static QString readPid(const QString& home)
    {
        QFile file(pidFile(home));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }

    static QString processName(const QString& pid)
    {
        QFile file(u"/proc/"_qs + pid + u"/comm"_qs);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
    }

    // program + arguments run as the script's user with an environment of only env: no
    // /usr/sbin on PATH, no locale.
    QStringList asScriptUser(const QStringList& env, const QStringList& command) const
    {
        QStringList args;
        if (m_switchUser)
            args << u"setpriv"_qs << u"--reuid=%1"_qs.arg(m_uid) << u"--regid=%1"_qs.arg(m_gid)
                 << u"--clear-groups"_qs;
        args << u"env"_qs << u"-i"_qs << u"HOME="_qs + m_base << u"PATH=/usr/local/bin:/usr/bin:/bin"_qs << env
             << command;
        return args;
    }

    static Run run(const QStringList& command, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(command.first(), command.mid(1));
        Run result;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            result.err = u"did not finish: "_qs + command.join(u' ');
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    Run script(const QString& home, const QString& command, const QStringList& env = {})
    {
        if (!m_homes.contains(home))
            m_homes << home;
        return run(asScriptUser(QStringList{u"CORVALT_HOME="_qs + home} << env,
                                {u"bash"_qs, m_base + u"/tree/scripts/dbserver.sh"_qs, command}));
    }

    static QString describe(const Run& r) { return u"exit %1\n%2%3"_qs.arg(r.exitCode).arg(r.out, r.err); }

    // The account the folder's settings file names, as the program reads it.
    static DatabaseSettings settingsOf(const QString& home)
    {
        const QByteArray saved = qgetenv("CORVALT_DB_CONFIG");
        qputenv("CORVALT_DB_CONFIG", (home + u"/database.ini"_qs).toLocal8Bit());
        const DatabaseSettings settings = DatabaseSettings::load();
        qputenv("CORVALT_DB_CONFIG", saved);
        return settings;
    }

    // An SQL text run on the folder's server by the account of its settings file.
    Run sql(const QString& home, const QString& statements) const
    {
        const DatabaseSettings settings = settingsOf(home);
        QProcessEnvironment withPassword = QProcessEnvironment::systemEnvironment();
        withPassword.insert(u"MYSQL_PWD"_qs, settings.pwd);
        return run({u"mariadb"_qs, u"--no-defaults"_qs, u"--socket="_qs + home + u"/run/mysqld.sock"_qs,
                    u"-u"_qs + settings.uid, u"-N"_qs, u"-e"_qs, statements},
                   withPassword);
    }

    // The settings file read back by the program's own reader, and a connection made with it.
    static void checkProgramConnects(const QString& home, const QString& user, const QString& password)
    {
        const QByteArray saved = qgetenv("CORVALT_DB_CONFIG");
        qputenv("CORVALT_DB_CONFIG", (home + u"/database.ini"_qs).toLocal8Bit());
        const DatabaseSettings settings = DatabaseSettings::load();
        QString problem;
        try {
            conn::Connection template_;
            template_.open(conn::ConnectionKind::Template);
            if (template_.execute(u"select count(*) from xtyh"_qs).rows.size() != 1)
                problem = u"no answer from the template database"_qs;
            // The program creates a database per ledger user.
            conn::Connection server;
            server.open(conn::ConnectionKind::Server);
            server.execute(u"create database corvalt_probe"_qs);
            server.execute(u"drop database corvalt_probe"_qs);
        } catch (const DbError& e) {
            problem = e.message();
        }
        qputenv("CORVALT_DB_CONFIG", saved);
        QCOMPARE(settings.uid, user);
        QCOMPARE(settings.pwd, password);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

private slots:
    void initTestCase()
    {
        m_switchUser = geteuid() == 0;
        if (m_switchUser) {
            const passwd* nobody = getpwnam("nobody");
            QVERIFY2(nobody, "the test runs the script as the user nobody, which is missing");
            m_uid = nobody->pw_uid;
            m_gid = nobody->pw_gid;
        }
        // Under the build folder when the script's user can reach it and the socket path stays
        // well within the kernel's 107 bytes; else in /tmp.
        m_base = QCoreApplication::applicationDirPath() + u"/dbserverscript"_qs;
        // Servers an interrupted run left behind go before their folders do.
        for (const QString& old : QDir(m_base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"CORVALT_HOME"_qs, m_base + u'/' + old);
            run({u"bash"_qs, u"" CORVALT_SOURCE_DIR "/scripts/dbserver.sh"_qs, u"stop"_qs}, env);
        }
        QDir(m_base).removeRecursively();
        QVERIFY(QDir().mkpath(m_base));
        if (m_switchUser)
            QCOMPARE(run({u"chown"_qs, u"%1:%2"_qs.arg(m_uid).arg(m_gid), m_base}).exitCode, 0);
        const bool reachable = run(asScriptUser({}, {u"test"_qs, u"-w"_qs, m_base})).exitCode == 0;
        if (!reachable || m_base.size() > 60) {
            QDir(m_base).removeRecursively();
            m_temporary.emplace(QDir::tempPath() + u"/corvalt-dbserver-XXXXXX"_qs);
            QVERIFY(m_temporary->isValid());
            m_base = m_temporary->path();
        }
        // A copy of the script and the schema: the source tree may be closed to that user.
        QVERIFY(QDir().mkpath(m_base + u"/tree"_qs));
        for (const char* folder : {"scripts", "db"})
            QCOMPARE(run({u"cp"_qs, u"-r"_qs, u"" CORVALT_SOURCE_DIR "/"_qs + QLatin1String(folder),
                          m_base + u"/tree"_qs})
                         .exitCode,
                     0);
        if (m_switchUser)
            QCOMPARE(run({u"chown"_qs, u"-R"_qs, u"%1:%2"_qs.arg(m_uid).arg(m_gid), m_base}).exitCode, 0);
    }

    void cleanupTestCase()
    {
        for (const QString& h : std::as_const(m_homes))
            script(h, u"stop"_qs);
        if (m_decoy.state() != QProcess::NotRunning) {
            m_decoy.kill();
            m_decoy.waitForFinished();
        }
        if (!m_temporary)
            QDir(m_base).removeRecursively();
    }

    void startsAndStopsOnAFreshFolder()
    {
        const QString h = home(u"plain"_qs);
        const Run started = script(h, u"start"_qs);
        QVERIFY2(started.exitCode == 0, qPrintable(describe(started)));
        checkProgramConnects(h, u"root"_qs, settingsOf(h).pwd);
        if (QTest::currentTestFailed())
            return;

        // A second start reuses the running server.
        const QString pid = readPid(h);
        const Run again = script(h, u"start"_qs);
        QVERIFY2(again.exitCode == 0, qPrintable(describe(again)));
        QCOMPARE(readPid(h), pid);

        const Run stopped = script(h, u"stop"_qs);
        QVERIFY2(stopped.exitCode == 0, qPrintable(describe(stopped)));
        QCOMPARE(processName(pid), QString());
        QVERIFY(!QFile::exists(pidFile(h)));
    }

    // The installed program, ending after it started the server, stops it only when nobody
    // else is connected.
    void stopIfIdleWaitsForTheLastClient()
    {
        const QString h = home(u"idle"_qs);
        const Run started = script(h, u"start"_qs);
        QVERIFY2(started.exitCode == 0, qPrintable(describe(started)));
        const QString pid = readPid(h);
        {
            const QByteArray saved = qgetenv("CORVALT_DB_CONFIG");
            qputenv("CORVALT_DB_CONFIG", (h + u"/database.ini"_qs).toLocal8Bit());
            const auto restore = qScopeGuard([&] { qputenv("CORVALT_DB_CONFIG", saved); });
            conn::Connection client;
            client.open(conn::ConnectionKind::Template);
            const Run busy = script(h, u"stop-if-idle"_qs);
            QVERIFY2(busy.exitCode == 0, qPrintable(describe(busy)));
            QCOMPARE(processName(pid), u"mariadbd"_qs);
        }
        const Run idle = script(h, u"stop-if-idle"_qs);
        QVERIFY2(idle.exitCode == 0, qPrintable(describe(idle)));
        QCOMPARE(processName(pid), QString());
        // Nothing to stop is no failure.
        const Run again = script(h, u"stop-if-idle"_qs);
        QVERIFY2(again.exitCode == 0, qPrintable(describe(again)));
    }

    void stalePidFileNamesSomeoneElse()
    {
        // The pid file names a live process of the same user that is not our server.
        const QString h = home(u"plain"_qs);
        const QStringList decoy = asScriptUser({}, {u"sleep"_qs, u"600"_qs});
        m_decoy.start(decoy.first(), decoy.mid(1));
        QVERIFY(m_decoy.waitForStarted());
        const QString pid = QString::number(m_decoy.processId());
        QTRY_COMPARE(processName(pid), u"sleep"_qs);
        const auto writePidFile = [&] {
            QFile file(pidFile(h));
            return file.open(QIODevice::WriteOnly) && file.write(pid.toLatin1() + '\n') > 0;
        };

        QVERIFY(writePidFile());
        const Run stopped = script(h, u"stop"_qs);
        QVERIFY2(stopped.exitCode == 0, qPrintable(describe(stopped)));
        QCOMPARE(processName(pid), u"sleep"_qs);
        QVERIFY(!QFile::exists(pidFile(h)));

        QVERIFY(writePidFile());
        const Run started = script(h, u"start"_qs);
        QVERIFY2(started.exitCode == 0, qPrintable(describe(started)));
        QCOMPARE(processName(readPid(h)), u"mariadbd"_qs);
        QVERIFY(script(h, u"stop"_qs).exitCode == 0);
        QCOMPARE(processName(pid), u"sleep"_qs);
    }

    void ownAccountWithQuotingCharactersInThePassword()
    {
        const QString h = home(u"account"_qs);
        const QString password = u"@ a,b \"c\" \\d 'e'; {x}}=\\"_qs;
        const QStringList env{u"CORVALT_DB_USER=corvalt_app"_qs, u"CORVALT_DB_PASSWORD="_qs + password};
        const Run started = script(h, u"start"_qs, env);
        QVERIFY2(started.exitCode == 0, qPrintable(describe(started)));
        const Run again = script(h, u"start"_qs, env);
        QVERIFY2(again.exitCode == 0, qPrintable(describe(again)));

        QProcessEnvironment withPassword = QProcessEnvironment::systemEnvironment();
        withPassword.insert(u"MYSQL_PWD"_qs, password);
        const Run login = run({u"mariadb"_qs, u"--no-defaults"_qs, u"--socket="_qs + h + u"/run/mysqld.sock"_qs,
                               u"-ucorvalt_app"_qs, u"-N"_qs, u"-e"_qs,
                               u"select current_user(), (select count(*) from mysql.user where user='root' "
                               "and authentication_string='' and plugin in ('', 'mysql_native_password') "
                               "and host='localhost')"_qs},
                              withPassword);
        QVERIFY2(login.exitCode == 0, qPrintable(describe(login)));
        // Signed in as that account, and root no longer opens without a password.
        QCOMPARE(login.out.trimmed(), u"corvalt_app@localhost\t0"_qs);
        checkProgramConnects(h, u"corvalt_app"_qs, password);

        QVERIFY(script(h, u"stop"_qs).exitCode == 0);
    }

    void accountsOfANewAndAnEarlierFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("firstPassword"); // CORVALT_DB_PASSWORD at the first start
        QTest::addColumn<bool>("earlierAccounts");  // root at other hosts, as earlier starts left them
        QTest::addColumn<bool>("settingsLost");     // database.ini gone before the second start
        QTest::addColumn<bool>("keepsPassword");    // the second start keeps the first's password
        QTest::addRow("new folder") << u"new"_qs << QString() << false << false << true;
        // An earlier version wrote its one built-in password into every folder's settings.
        QTest::addRow("earlier folder keeps its password") << u"earlier"_qs << u"qv4815062"_qs << false << false
                                                           << true;
        QTest::addRow("earlier folder loses root at other hosts") << u"hosts"_qs << u"qv4815062"_qs << true << false
                                                                  << true;
        QTest::addRow("earlier folder without its settings") << u"lost"_qs << u"qv4815062"_qs << false << true
                                                             << false;
    }
    // A new folder gets a password of its own, an existing one keeps what its settings hold, and
    // whatever the folder, only accounts at localhost are left (the set-up also makes root at
    // 127.0.0.1, ::1 and the machine's name, without a password). Both starts run without
    // CORVALT_DB_PASSWORD but the first start of a row that names one.
    void accountsOfANewAndAnEarlierFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, firstPassword);
        QFETCH(bool, earlierAccounts);
        QFETCH(bool, settingsLost);
        QFETCH(bool, keepsPassword);
        const QString h = home(u"accounts-"_qs + folder);
        const auto stop = qScopeGuard([&] { script(h, u"stop"_qs); });
        const QStringList env =
            firstPassword.isEmpty() ? QStringList() : QStringList{u"CORVALT_DB_PASSWORD="_qs + firstPassword};
        const Run first = script(h, u"start"_qs, env);
        QVERIFY2(first.exitCode == 0, qPrintable(describe(first)));
        const QString password = settingsOf(h).pwd;
        if (firstPassword.isEmpty()) {
            // Random, 24 characters the settings file and the ODBC texts carry as they are.
            QVERIFY2(QRegularExpression(u"^[A-Za-z0-9_-]{24}$"_qs).match(password).hasMatch(),
                     qPrintable(password));
            QVERIFY(password != u"qv4815062"_qs);
        } else {
            QCOMPARE(password, firstPassword);
        }
        if (earlierAccounts) {
            const Run made = sql(h, u"create user if not exists 'root'@'127.0.0.1'; "
                                    "create user if not exists 'root'@'::1'; "
                                    "create user if not exists 'root'@'"_qs
                                     + QSysInfo::machineHostName() + u"'"_qs);
            QVERIFY2(made.exitCode == 0, qPrintable(describe(made)));
        }
        if (settingsLost)
            QVERIFY(QFile::remove(h + u"/database.ini"_qs));

        const Run second = script(h, u"start"_qs);
        QVERIFY2(second.exitCode == 0, qPrintable(describe(second)));
        const QString now = settingsOf(h).pwd;
        if (keepsPassword)
            QCOMPARE(now, password);
        else
            QVERIFY2(now != password && now.size() == 24, qPrintable(now));
        // Readable by its owner only, as the settings always were.
        const QFileDevice::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFile(h + u"/database.ini"_qs).permissions() & others, QFileDevice::Permissions());
        const Run accounts = sql(h, u"select group_concat(concat(user, '@', host) order by user, host) "
                                    "from mysql.user where is_role = 'N'"_qs);
        QVERIFY2(accounts.exitCode == 0, qPrintable(describe(accounts)));
        QCOMPARE(accounts.out.trimmed(), u"mariadb.sys@localhost,root@localhost"_qs);
        checkProgramConnects(h, u"root"_qs, now);
    }

    void refusesAccountsTheProgramCouldNotUse_data()
    {
        QTest::addColumn<QString>("variable");
        // The ODBC driver trims blanks around a value, braces or not.
        QTest::addRow("leading blank") << u"CORVALT_DB_PASSWORD= secret"_qs;
        QTest::addRow("trailing blank") << u"CORVALT_DB_PASSWORD=secret "_qs;
        QTest::addRow("line break") << u"CORVALT_DB_PASSWORD=sec\nret"_qs;
        QTest::addRow("quote in the name") << u"CORVALT_DB_USER=o'brien"_qs;
    }

    void refusesAccountsTheProgramCouldNotUse()
    {
        QFETCH(QString, variable);
        const QString h = home(u"refused"_qs);
        const Run started = script(h, u"start"_qs, {variable});
        QVERIFY(started.exitCode != 0);
        QVERIFY2(started.err.contains(u"CORVALT_DB_"_qs), qPrintable(started.err));
        QVERIFY(!QFile::exists(h));
    }

    void startFailureShowsTheServersError()
    {
        // A data folder that looks set up but holds no system tables: the server gives up.
        const QString h = home(u"broken"_qs);
        QVERIFY(QDir().mkpath(h + u"/mysql/mysql"_qs));
        if (m_switchUser)
            QCOMPARE(run({u"chown"_qs, u"-R"_qs, u"%1:%2"_qs.arg(m_uid).arg(m_gid), h}).exitCode, 0);
        const Run started = script(h, u"start"_qs);
        QVERIFY(started.exitCode != 0);
        QVERIFY2(started.err.contains(u"stopped while starting"_qs) && started.err.contains(u"[ERROR]"_qs),
                 qPrintable(started.err));
    }
};

QTEST_GUILESS_MAIN(TestDbServerScript)
#include "tst_dbserverscript.moc"
