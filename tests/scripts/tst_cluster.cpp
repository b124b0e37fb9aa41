#include "support/CopySteps.h"
#include "support/LedgerInvariants.h"

#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/DatabaseSettings.h"
#include "remote/LedgerAccounts.h"
#include "accounts/SharedLogin.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>

// One ledger on a Galera cluster of three nodes (scripts/cluster.sh, on this computer): two
// copies of the program, each through another node, doing conflicting row actions on the same
// platforms; then one node killed under them.
class TestCluster : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_cluster;
    int m_basePort = 0;
    QByteArray m_suiteConfig;
    QString m_odbcSysIni;
    const QString m_ledger = u"copies"_qs;
    const QString m_password = u"copies pw"_qs;
    QMap<QString, qint64> m_balances;

    bool cluster(const QString& command)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(u"bash"_qs, {u"" CORVALT_SOURCE_DIR "/scripts/cluster.sh"_qs, command, u"--dir"_qs, m_cluster,
                                  u"--base-port"_qs, QString::number(m_basePort)});
        return script.waitForFinished(300000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }

    QString node(int n) const { return u"127.0.0.1:%1"_qs.arg(m_basePort + n - 1); }

    // A settings file naming the cluster's nodes in the given order, with its authority.
    QString settingsFile(const QString& name, const QStringList& nodes) const
    {
        const QString path = m_dir.filePath(name);
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(u"database/socket"_qs, m_cluster + u"/node1/run/mysqld.sock"_qs);
        ini.setValue(u"database/uid"_qs, u"root"_qs);
        ini.setValue(u"database/pwd"_qs, QString());
        ini.setValue(u"database/odbcsysini"_qs, m_odbcSysIni);
        ini.setValue(u"remote/location"_qs, u"remote"_qs);
        ini.setValue(u"remote/hosts"_qs, nodes.join(u", "_qs));
        ini.setValue(u"remote/tls"_qs, u"verify"_qs);
        ini.setValue(u"remote/sslca"_qs, m_cluster + u"/certs/ca.pem"_qs);
        return path;
    }

    QProcess* startCopy(const QString& settings, int seed, int seconds)
    {
        auto* copy = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"CORVALT_DB_CONFIG"_qs, settings);
        env.insert(u"CORVALT_SHARED_ACCOUNT"_qs, m_ledger);
        env.insert(u"CORVALT_SHARED_PASSWORD"_qs, m_password);
        copy->setProcessEnvironment(env);
        copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy->start(u"" CORVALT_FAULTS ""_qs, {u"--copy"_qs, m_ledger, u"--seconds"_qs, QString::number(seconds),
                                              u"--seed"_qs, QString::number(seed)});
        return copy;
    }

    static qint64 now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_cluster = m_dir.filePath(u"cluster"_qs);
        // Three client ports and their group and catch-up ports (base + 1000, + 1100), below the
        // range the system hands out for outgoing connections and other tests' servers (32768 on).
        m_basePort = 20000 + 10 * QRandomGenerator::global()->bounded(800);
        m_suiteConfig = qgetenv("CORVALT_DB_CONFIG");
        m_odbcSysIni = QSettings(DatabaseSettings::filePath(), QSettings::IniFormat).value(u"database/odbcsysini"_qs).toString();
        QVERIFY2(cluster(u"start"_qs), "the cluster did not start");

        // The ledger and its owner, made on node 1 through its socket as its administrator.
        qputenv("CORVALT_DB_CONFIG", settingsFile(u"admin.ini"_qs, {node(1)}).toLocal8Bit());
        {
            DatabaseSettings admin = DatabaseSettings::load();
            admin.location = DatabaseSettings::Location::Private;
            conn::Connection c;
            c.openWithText(conn::connectionTextFor(admin, conn::ConnectionKind::Server, 0, {admin.uid, admin.pwd}, {}),
                           conn::ConnectionKind::Server);
            remote::accounts::createOwner(c, {m_ledger, m_password});
        }
        qputenv("CORVALT_DB_CONFIG", settingsFile(u"check.ini"_qs, {node(3), node(2), node(1)}).toLocal8Bit());
        SharedLogin::logIn(m_ledger, m_password);
        m_balances = seedCopiesLedger();
        QCOMPARE(platformBalances(m_ledger), m_balances);
    }

    void cleanupTestCase()
    {
        cluster(u"stop"_qs);
        qputenv("CORVALT_DB_CONFIG", m_suiteConfig);
    }

    // Conflicting actions through two nodes: what the certification turned down was tried again
    // or reported, and every balance is its start plus exactly what the copies reported as done.
    void conflictingCopiesOnTwoNodes()
    {
        QList<QProcess*> copies{startCopy(settingsFile(u"a.ini"_qs, {node(1), node(2), node(3)}), 21, 30),
                                startCopy(settingsFile(u"b.ini"_qs, {node(2), node(3), node(1)}), 22, 30)};
        CopySteps steps;
        for (QProcess* copy : copies) {
            QVERIFY(copy->waitForFinished(180000));
            QCOMPARE(copy->exitCode(), 0);
            steps.read(copy->readAllStandardOutput());
        }
        const QMap<QString, qint64> stored = platformBalances(m_ledger);
        const QMap<QString, qint64> expected = steps.expectedBalances(m_balances, stored);
        qInfo("%lld actions done, %lld given up after %d attempts", qlonglong(steps.steps.size()),
              qlonglong(steps.failures.size()), conn::kConflictAttempts);
        for (const QString& f : steps.failures.mid(0, 3))
            qInfo("%s", qPrintable(f));
        QVERIFY(steps.steps.size() > 50);
        QCOMPARE(ledgerInvariantBreaks(m_ledger, {expected, {}}), QStringList());
        // Only conflicts that outlasted every attempt may be refused, and they say so.
        for (const QString& f : steps.failures)
            QVERIFY2(f.contains(u"已重试"), qPrintable(f));
        m_balances = stored;
    }

    // Node 1 killed under the copies: each action is stored whole or not at all, and the copy
    // that worked through node 1 carries on through the next node of its list.
    void nodeKilledDuringTheRun()
    {
        QList<QProcess*> copies{startCopy(settingsFile(u"a.ini"_qs, {node(1), node(2), node(3)}), 31, 24),
                                startCopy(settingsFile(u"b.ini"_qs, {node(2), node(3), node(1)}), 32, 24)};
        QTest::qWait(8000);
        QFile pidFile(m_cluster + u"/node1/run/mysqld.pid"_qs);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        const qint64 killedAt = now();
        QCOMPARE(::kill(pid, SIGKILL), 0);

        QList<CopySteps> each;
        for (QProcess* copy : copies) {
            QVERIFY(copy->waitForFinished(180000));
            QCOMPARE(copy->exitCode(), 0);
            CopySteps s;
            s.read(copy->readAllStandardOutput());
            each << s;
        }
        // Both copies went on after the kill (2 s for the node's loss to be seen).
        for (const CopySteps& s : std::as_const(each)) {
            const qint64 after = std::count_if(s.steps.cbegin(), s.steps.cend(),
                                               [&](const CopySteps::Step& step) { return step.at > killedAt + 2'000'000'000; });
            QVERIFY2(after > 10, qPrintable(u"%1 actions after the kill"_qs.arg(after)));
        }
        // An action cut off by the kill may or may not have reached the other nodes, so the
        // balances are not compared; everything else holds, whole actions only.
        QCOMPARE(ledgerInvariantBreaks(m_ledger), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCluster)
#include "tst_cluster.moc"
