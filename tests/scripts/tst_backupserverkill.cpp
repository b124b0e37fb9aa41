/*
 * Restores a backup through the command-line tool, kills the database server at several moments on
 * the way, and checks that the ledger found after a restart is either the old one or the restored
 * one. environment() points the server script and the tool at the same private server, while the
 * test's own calls reach it through CORVALT_DB_CONFIG, set in initTestCase. The ledger's states
 * are compared by fingerprint. Each round needs the old ledger in place before the kill and a
 * running server before the result is read.
 */
#include "support/LedgerKit.h"

#include "backup/BackupFolder.h"
#include "backup/LedgerBackup.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <optional>

// A restore whose database server is killed half-way, on a server of its own (the suite's is
// shared with the tests running beside this one). Started with scripts/dbserver.sh as a person
// runs it, durable (not the suite's fast mode), and killed with SIGKILL as a crash would.
class TestBackupServerKill : public QObject {
    Q_OBJECT

    QString m_home;
    QTemporaryDir m_files;
    const QString m_user = u"bk_server"_qs;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The suite's setting would otherwise be inherited by the script.
        env.remove(u"CORVALT_DB_FAST"_qs);
        env.insert(u"CORVALT_HOME"_qs, m_home);
        env.insert(u"CORVALT_DB_CONFIG"_qs, m_home + u"/database.ini"_qs);
        env.insert(u"XDG_DATA_HOME"_qs, m_files.filePath(u"data"_qs));
        return env;
    }

    bool server(const QString& command) const
    {
        QProcess script;
        script.setProcessEnvironment(environment());
        // The adjoining literals join into one before _qs applies, so CORVALT_SOURCE_DIR has to be
        // a plain string literal.
        script.start(u"bash"_qs, {u"" CORVALT_SOURCE_DIR "/scripts/dbserver.sh"_qs, command});
        if (!script.waitForFinished(300000) || script.exitCode() != 0) {
            qWarning("dbserver.sh %s: %s", qPrintable(command), script.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    // A failing QVERIFY here returns from this function only, so callers go on and must ask QTest
    // whether the test has failed. The wait for the process to go is limited to 6000 steps of 10
    // ms, about a minute.
    void killServer() const
    {
        QFile pidFile(m_home + u"/run/mysqld.pid"_qs);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        // Unreadable text converts to 0, and kill() with pid 0 would signal the test's own process
        // group; hence the check that follows.
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        ::kill(pid, SIGKILL);
        // Gone for good before the next start: a server still releasing its files would make
        // the new one wait for their locks. On a loaded machine that takes a while.
        for (int i = 0; i < 6000 && ::kill(pid, 0) == 0 && !isZombie(pid); ++i)
            QThread::msleep(10);
    }

    // A killed process that its parent has not yet reaped still answers kill(pid, 0), so without
    // this the wait would run to its limit. A missing stat file means the process is gone, which
    // serves the caller equally well.
    static bool isZombie(pid_t pid)
    {
        QFile stat(u"/proc/%1/stat"_qs.arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        // The line looks like "812 (mysqld) Z 1". The name may itself hold spaces or brackets, so
        // the last ")" is sought, here at index 11, and the state letter stands two further on, at
        // 13.
        const qsizetype end = text.lastIndexOf(')');
        return end > 0 && text.mid(end + 2, 1) == "Z";
    }

    QString file(const QString& name) const { return m_files.filePath(name); }

    // The restore's exit status; what it said on stderr goes into the test's log when it
    // failed without its server having been killed.
    int restoreWithTheCommandLine(const QString& backupFile, const std::optional<ledgerkit::Moment>& killServer = {},
                                  qint64 whole = 0)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(u"" CORVALT_BACKUP ""_qs, {u"--user"_qs, m_user, u"--restore"_qs, backupFile, u"--yes"_qs});
        if (!process.waitForStarted())
            return -1;
        // The parameter hides the method of the same name, hence this-> in the call below.
        if (killServer) {
            ledgerkit::waitFor(*killServer, whole, [&] { return process.state() == QProcess::Running; });
            this->killServer();
        }
        process.waitForFinished(300000);
        // A crash of the tool becomes -1, apart from the 0 and 1 that the test accepts.
        const int exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        const QByteArray said = process.readAllStandardError().trimmed();
        // Logged with or without a kill; the text in brackets tells which it was.
        if (exitCode != 0 && !said.isEmpty())
            qWarning("corvalt-backup --restore (%s) exited %d: %s",
                     killServer ? qPrintable(u"server killed "_qs + killServer->text()) : "server left running",
                     exitCode, said.constData());
        return exitCode;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        // A fixed place rather than a temporary one, so that the next run can find and stop a
        // server left behind. The stop has to precede the removal of the files that server uses.
        m_home = QCoreApplication::applicationDirPath() + u"/backupserver"_qs;
        server(u"stop"_qs); // one that an interrupted run left behind
        QDir(m_home).removeRecursively();
        QVERIFY(server(u"start"_qs));
        qputenv("CORVALT_DB_CONFIG", (m_home + u"/database.ini"_qs).toLocal8Bit());
        backup::setBackupsFolder(file(u"backups"_qs));
    }

    void cleanupTestCase()
    {
        server(u"stop"_qs);
        QDir(m_home).removeRecursively();
    }

    void killedServerLeavesTheOldLedgerOrTheRestoredOne()
    {
        ledgerkit::query(u"create database "_qs + m_user);
        for (const QString& t : Schema::userTables())
            ledgerkit::query(u"create table %1.%2 like asjk.%2"_qs.arg(m_user, t));
        ledgerkit::addAccount(m_user, u"hash"_qs);
        ledgerkit::fillLedger(m_user);
        ledgerkit::addBulk(m_user, 8000);
        // This backup is taken first, then the tables are changed and the second backup is made.
        // The two fingerprints must differ, or the outcome of a killed restore could not be told.
        const QString restored = backup::makeBackup({m_user, backup::Kind::Manual, file(u"restored.cvbak"_qs), {}});
        const QStringList newLedger = ledgerkit::fingerprint(m_user);
        ledgerkit::touchEveryTable(m_user);
        const QString old = backup::makeBackup({m_user, backup::Kind::Manual, file(u"old.cvbak"_qs), {}});
        const QStringList oldLedger = ledgerkit::fingerprint(m_user);

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(restoreWithTheCommandLine(restored), 0);
        // The duration of a restore left alone, in milliseconds, handed to waitFor along with each
        // moment.
        const qint64 whole = clock.elapsed();
        QCOMPARE(ledgerkit::fingerprint(m_user), newLedger);

        const QList<ledgerkit::Moment> moments = {{backup::scratchDatabase(m_user)}, {{}, 0.5}, {{}, 0.8},
                                                  {backup::trashDatabase(m_user)}};
        QStringList seen;
        for (const ledgerkit::Moment& moment : moments) {
            // True in the first round, as the timed restore has just replaced the old ledger, and
            // after any round that ended with the restored one.
            if (ledgerkit::fingerprint(m_user) != oldLedger)
                backup::restore(backup::prepareRestore(old, m_user));
            // 1: the server went away under it; 0 only when it finished first.
            const int exitCode = restoreWithTheCommandLine(restored, moment, whole);
            QVERIFY2(exitCode == 1 || exitCode == 0, qPrintable(QString::number(exitCode)));
            // Catches a failed QVERIFY inside killServer, which did not stop this function.
            if (QTest::currentTestFailed())
                return;
            QVERIFY(server(u"start"_qs));
            const QStringList now = ledgerkit::fingerprint(m_user);
            // A mixture of both ledgers, or a partly filled one, matches neither fingerprint and
            // fails here.
            QVERIFY2(now == oldLedger || now == newLedger,
                     qPrintable(u"server killed %1 (whole: %2 ms): %3"_qs.arg(moment.text()).arg(whole).arg(
                         now.join(u", "_qs))));
            seen << (now == oldLedger ? u"old"_qs : u"restored"_qs);
        }
        qInfo("restores of %lld ms whose server was killed left: %s", whole, qPrintable(seen.join(u", "_qs)));
        // The kill at the first moment has to leave the old ledger, so the test cannot pass when
        // that restore finished before its kill.
        QCOMPARE(seen.first(), u"old"_qs);

        // One more restore, without a kill, has to succeed despite what the killed ones left, and
        // afterwards no database or account with the corvalt- prefix may remain.
        QCOMPARE(restoreWithTheCommandLine(restored), 0);
        QCOMPARE(ledgerkit::fingerprint(m_user), newLedger);
        QCOMPARE(ledgerkit::databasesLike(u"corvalt-"_qs), QStringList());
        QCOMPARE(ledgerkit::accountsLike(u"corvalt-"_qs), QStringList());
    }
};

// Supplies a main() with a QCoreApplication, which applicationDirPath() needs. The .moc is
// included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBackupServerKill)
#include "tst_backupserverkill.moc"
