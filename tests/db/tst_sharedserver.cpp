#include "accounts/PasswordChange.h"
#include "backup/BackupError.h"
#include "backup/LedgerBackup.h"
#include "base/SecretStore.h"
#include "db/CommandLineLogin.h"
#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/DatabaseSettings.h"
#include "remote/ConnectionTest.h"
#include "remote/LedgerAccounts.h"
#include "remote/Sessions.h"
#include "lending/PlatformStore.h"
#include "accounts/SharedLogin.h"
#include "remote/TlsProbe.h"

#include <QFile>
#include <QCryptographicHash>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

// A shared server over the network: a MariaDB server of the test's own on the loopback address,
// with certificates the test's script makes, reached as a second computer would reach it.
namespace {

using Outcome = remote::ProbeResult::Outcome;
const QString kScript = QStringLiteral(CORVALT_SOURCE_DIR "/tests/scripts/tls_server.sh");

// The script's output, or nothing when it failed.
std::optional<QString> runScript(const QStringList& arguments)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral("bash"), QStringList{kScript} + arguments);
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
}

} // namespace

class TestSharedServer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_server; // the TLS server's folder
    int m_port = 0;
    QByteArray m_suiteConfig;
    QString m_config; // this test's database.ini

    QString certificate(const QString& file) const { return m_server + u"/certs/"_qs + file; }

    DatabaseSettings remoteSettings(DatabaseSettings::Tls tls, const QString& caFile = {}) const
    {
        DatabaseSettings s = DatabaseSettings::load();
        s.location = DatabaseSettings::Location::Remote;
        s.hosts = {{QStringLiteral("127.0.0.1"), m_port}};
        s.tls = tls;
        s.caFile = caFile;
        return s;
    }

    // The server's own root account over its socket: the administrator's connection.
    void openAdmin(conn::Connection& admin) const
    {
        DatabaseSettings s = DatabaseSettings::load();
        s.location = DatabaseSettings::Location::Private;
        admin.openWithText(conn::connectionTextFor(s, conn::ConnectionKind::Server, 0, {s.uid, s.pwd}, {}),
                           conn::ConnectionKind::Server);
    }

    void serve(const QString& set) { QVERIFY(runScript({u"use"_qs, m_server, set})); }

    // The program's own connection to the shared server, with settings s, as account.
    static void connectAs(const DatabaseSettings& s, const QString& account, const QString& password)
    {
        conn::Connection c;
        c.openWithText(conn::connectionTextFor(s, conn::ConnectionKind::Server, 0, {account, password}, {}),
                       conn::ConnectionKind::Server);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_server = m_dir.filePath(u"server"_qs);
        const std::optional<QString> port = runScript({u"start"_qs, m_server});
        QVERIFY2(port && port->toInt() > 0, "the test's TLS server did not start");
        m_port = port->toInt();
        // This process's settings: the suite's driver registration, the TLS server's socket
        // for the administrator, and the TLS server as the shared server.
        m_suiteConfig = qgetenv("CORVALT_DB_CONFIG");
        const QSettings suite(DatabaseSettings::filePath(), QSettings::IniFormat);
        m_config = m_dir.filePath(u"database.ini"_qs);
        {
            QSettings config(m_config, QSettings::IniFormat);
            config.setValue(u"database/socket"_qs, m_server + u"/run/mysqld.sock"_qs);
            config.setValue(u"database/uid"_qs, u"root"_qs);
            config.setValue(u"database/pwd"_qs, QString());
            config.setValue(u"database/odbcsysini"_qs, suite.value(u"database/odbcsysini"_qs));
        }
        qputenv("CORVALT_DB_CONFIG", m_config.toLocal8Bit());

        conn::Connection admin;
        openAdmin(admin);
        remote::accounts::createOwner(admin, {u"alice"_qs, u"alice pw"_qs});
        remote::accounts::createOwner(admin, {u"bob"_qs, u"bob pw"_qs});
        remote::accounts::createReader(admin, {u"alice_ro"_qs, u"reader pw"_qs}, u"alice"_qs);
        admin.execute(u"insert into alice.gsxx (公司名称) values ('爱丽丝投资')"_qs);
    }

    void cleanupTestCase()
    {
        runScript({u"stop"_qs, m_server});
        qputenv("CORVALT_DB_CONFIG", m_suiteConfig);
    }

    void init() { serve(u"good"_qs); }

    // What the probe says of each certificate and authority, and that the driver's own
    // connection, with the same settings, gets in exactly when the probe says it may.
    void certificates_data()
    {
        QTest::addColumn<QString>("served");
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("authority");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("words");
        const int verify = int(DatabaseSettings::Tls::Verify), pin = int(DatabaseSettings::Tls::Pin);
        QTest::newRow("verified") << u"good"_qs << verify << u"ca.pem"_qs << int(Outcome::Reached) << QString();
        QTest::newRow("another authority") << u"good"_qs << verify << u"other-ca.pem"_qs << int(Outcome::Untrusted)
                                           << u"不受信任"_qs;
        QTest::newRow("no authority given: the system's") << u"good"_qs << verify << QString() << int(Outcome::Untrusted)
                                                          << u"不受信任"_qs;
        QTest::newRow("another name") << u"wrongname"_qs << verify << u"ca.pem"_qs << int(Outcome::NameMismatch)
                                      << u"db.corvalt.test"_qs;
        QTest::newRow("expired") << u"expired"_qs << verify << u"ca.pem"_qs << int(Outcome::Expired) << u"已过期"_qs;
        QTest::newRow("pinned") << u"wrongname"_qs << pin << u"wrongname.pem"_qs << int(Outcome::Reached) << QString();
        QTest::newRow("pinned, other certificate") << u"good"_qs << pin << u"wrongname.pem"_qs << int(Outcome::PinMismatch)
                                                   << u"指纹"_qs;
    }
    void certificates()
    {
        QFETCH(QString, served);
        QFETCH(int, tls);
        QFETCH(QString, authority);
        QFETCH(int, outcome);
        QFETCH(QString, words);
        serve(served);
        DatabaseSettings s = remoteSettings(DatabaseSettings::Tls(tls));
        if (s.tls == DatabaseSettings::Tls::Pin) {
            // The pin is the SHA-256 of the named certificate file, as its owner reads it out.
            QFile pem(certificate(authority));
            QVERIFY(pem.open(QIODevice::ReadOnly));
            const QSslCertificate pinned(&pem, QSsl::Pem);
            s.pinSha256 = QString::fromLatin1(pinned.digest(QCryptographicHash::Sha256).toHex()).toUpper();
        } else if (!authority.isEmpty()) {
            s.caFile = certificate(authority);
        }
        const remote::ProbeResult seen = remote::probe(s.hosts.front(), s);
        QCOMPARE(int(seen.outcome), outcome);
        QVERIFY2(seen.detail.contains(words), qPrintable(seen.detail));

        // The driver: the SHA-1 of what the probe saw stands for the pin, as the program does;
        // a certificate the probe turned down must not get the driver in either.
        s.pinSha1 = seen.sha1;
        if (seen.ok()) {
            connectAs(s, u"alice"_qs, u"alice pw"_qs);
            QVERIFY(seen.tlsVersion.startsWith(u"TLSv1."));
            QVERIFY(seen.subject.contains(u"O=Corvalt Test"));
        } else {
            if (s.tls == DatabaseSettings::Tls::Pin) // a pinned fingerprint the server does not match
                s.pinSha1 = QStringLiteral("00112233445566778899AABBCCDDEEFF00112233");
            QVERIFY_THROWS_EXCEPTION(DbError, connectAs(s, u"alice"_qs, u"alice pw"_qs));
        }
    }

    // 测试连接: what it reached, and where it failed, per address.
    void connectionTest()
    {
        DatabaseSettings s = remoteSettings(DatabaseSettings::Tls::Verify, certificate(u"ca.pem"_qs));
        s.hosts.prepend({QStringLiteral("127.0.0.1"), 1});
        remote::TestReport report = remote::testConnection(s, u"alice_ro"_qs, u"reader pw"_qs);
        QVERIFY2(report.ok, qPrintable(report.text));
        QVERIFY2(report.text.contains(u"127.0.0.1:1：服务器 127.0.0.1 拒绝了端口 1 上的连接"), qPrintable(report.text));
        QVERIFY2(report.text.contains(u"加密 TLSv1."), qPrintable(report.text));
        QVERIFY2(report.text.contains(u"账户“alice_ro”只能查看账本“alice”"), qPrintable(report.text));

        report = remote::testConnection(s, u"alice"_qs, u"wrong"_qs);
        QVERIFY(!report.ok);
        QVERIFY2(report.text.contains(u"服务器拒绝了账户“alice”"), qPrintable(report.text));

        s.hosts = {{QStringLiteral("no-such-host.invalid"), 3306}};
        report = remote::testConnection(s, u"alice"_qs, u"alice pw"_qs);
        QVERIFY(!report.ok);
        QVERIFY2(report.text.contains(u"找不到名为“no-such-host.invalid”的服务器"), qPrintable(report.text));
    }

    // The accounts corvalt-admin makes, as the server itself enforces them.
    void accounts()
    {
        const DatabaseSettings s = remoteSettings(DatabaseSettings::Tls::Verify, certificate(u"ca.pem"_qs));
        s.saveRemote();
        QVERIFY(DatabaseSettings::load().isRemote());

        SharedLogin::logIn(u"alice"_qs, u"alice pw"_qs);
        QCOMPARE(loginState().CurrentUser, u"alice"_qs);
        QVERIFY(!loginState().ReadOnly);
        QCOMPARE(loginState().CompanyName, u"爱丽丝投资"_qs);
        QCOMPARE(conn::connectedHost(), u"127.0.0.1:%1"_qs.arg(m_port));
        {
            conn::ScopedConnection c;
            conn::SharedConnection().execute(u"insert into ptsz (平台名称) values ('甲平台')"_qs);
            // Another ledger is out of reach, and so is the template's user table.
            QVERIFY_THROWS_EXCEPTION(DbError, conn::SharedConnection().execute(u"select * from bob.ptsz"_qs));
            QVERIFY_THROWS_EXCEPTION(DbError, conn::SharedConnection().execute(u"select * from asjk.xtyh"_qs));
        }

        SharedLogin::logIn(u"alice_ro"_qs, u"reader pw"_qs);
        QCOMPARE(loginState().CurrentUser, u"alice"_qs);
        QVERIFY(loginState().ReadOnly);
        {
            conn::ScopedConnection c;
            QCOMPARE(conn::SharedConnection().executeTexts(u"select 平台名称 from ptsz"_qs).rows.text(0, 0), u"甲平台"_qs);
            try {
                conn::SharedConnection().execute(u"update ptsz set 可用余额=1"_qs);
                QFAIL("a read-only account changed the ledger");
            } catch (const DbError& e) {
                QCOMPARE(e.code(), 1142); // refused by the server: command denied
            }
        }

        // A refused login leaves the state of the one before.
        try {
            SharedLogin::logIn(u"bob"_qs, u"wrong"_qs);
            QFAIL("a wrong password was taken");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(u"账户名或密码不对"), qPrintable(e.message()));
        }
        QCOMPARE(loginState().ServerAccount, u"alice_ro"_qs);

        // The accounts require encryption: without it the server turns them away.
        DatabaseSettings plain = s;
        plain.tls = DatabaseSettings::Tls::Off;
        QVERIFY_THROWS_EXCEPTION(DbError, connectAs(plain, u"alice"_qs, u"alice pw"_qs));
    }

    // Who else has the ledger open, and what they stored.
    void sessionsAndChanges()
    {
        namespace sessions = remote::sessions;
        remoteSettings(DatabaseSettings::Tls::Verify, certificate(u"ca.pem"_qs)).saveRemote();
        SharedLogin::logIn(u"alice"_qs, u"alice pw"_qs);
        conn::Connection first, second;
        for (conn::Connection* c : {&first, &second}) {
            c->open(conn::ConnectionKind::User);
            c->setCountsChanges(false);
        }
        QList<sessions::Other> others;
        const qint64 desk = sessions::open(first, u"desk"_qs, u"alice"_qs, true, &others);
        QVERIFY(others.isEmpty());
        const qint64 laptop = sessions::open(second, u"laptop"_qs, u"alice"_qs, true, &others);
        QCOMPARE(sessions::othersText(others), u"该账本也在 desk 上打开（账户“alice”）。"_qs);

        // The laptop stores something: the desk's look at the others' rows sees it, and only then.
        const sessions::Mark before = sessions::mark(first, desk);
        sessions::beat(second, laptop);
        QCOMPARE(sessions::mark(first, desk), before);
        conn::setSessionRow(laptop);
        PlatformStore::AddPlatform({u"乙平台"_qs, 0, 12, 0, {}});
        conn::setSessionRow(0);
        QVERIFY(!(sessions::mark(first, desk) == before));

        // A program gone without a word for more than 2 minutes is not named.
        conn::Connection admin;
        openAdmin(admin);
        admin.execute(u"update alice.zbhh set 心跳时间=now() - interval 3 minute where hhid=?"_qs, {desk});
        SharedLogin::logIn(u"alice_ro"_qs, u"reader pw"_qs);
        conn::Connection reader;
        reader.open(conn::ConnectionKind::User);
        reader.setCountsChanges(false);
        const qint64 viewer = sessions::open(reader, u"tablet"_qs, u"alice_ro"_qs, false, &others);
        QCOMPARE(sessions::othersText(others), u"该账本也在 laptop 上打开（账户“alice”）。"_qs);
        // A reader keeps its own row, and still stores nothing else: the program refuses first.
        sessions::beat(reader, viewer);
        sessions::close(reader, viewer);
        try {
            PlatformStore::AddPlatform({u"丙平台"_qs, 0, 12, 0, {}});
            QFAIL("a read-only login stored a platform");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(u"只读账户"), qPrintable(e.message()));
        }
        sessions::close(first, desk);
        sessions::close(second, laptop);
    }

    // A grant on a whole database reads "_" as any one character: an owner named a_b must not
    // reach the ledger axb, and must still find its own ledger writable.
    void namesWithUnderscoreGrantNothingMore()
    {
        conn::Connection admin;
        openAdmin(admin);
        remote::accounts::createOwner(admin, {u"ca_t"_qs, u"cat pw"_qs});
        remote::accounts::createOwner(admin, {u"caxt"_qs, u"caxt pw"_qs});
        remote::accounts::createReader(admin, {u"ca_t_ro"_qs, u"reader pw"_qs}, u"ca_t"_qs);
        remoteSettings(DatabaseSettings::Tls::Verify, certificate(u"ca.pem"_qs)).saveRemote();
        SharedLogin::logIn(u"ca_t"_qs, u"cat pw"_qs);
        QCOMPARE(loginState().CurrentUser, u"ca_t"_qs);
        QVERIFY(!loginState().ReadOnly);
        {
            conn::ScopedConnection c;
            conn::SharedConnection().execute(u"insert into ptsz (平台名称) values ('甲平台')"_qs);
            QVERIFY_THROWS_EXCEPTION(DbError, conn::SharedConnection().execute(u"select * from caxt.ptsz"_qs));
        }
        SharedLogin::logIn(u"ca_t_ro"_qs, u"reader pw"_qs);
        QVERIFY(loginState().ReadOnly);
        conn::ScopedConnection c;
        QVERIFY_THROWS_EXCEPTION(DbError, conn::SharedConnection().execute(u"select * from caxt.ptsz"_qs));
        const QList<remote::accounts::Grant> grants = remote::accounts::listGrants(admin);
        QVERIFY(std::any_of(grants.cbegin(), grants.cend(), [](const remote::accounts::Grant& g) {
            return g.ledger == u"ca_t" && g.readOnly;
        }));
    }

    // A backup over the program's own connection (a pinned certificate, which the client
    // programs cannot check), a restore of it in place, and both kinds of backup restoring on
    // the other kind of server: the text of each is the same dump.
    void backupAndRestore()
    {
        conn::Connection admin;
        openAdmin(admin);
        // Values that a careless load would change: quotes, backslashes, a line break, and what
        // the driver might take for a parameter or an escape.
        const QString awkward = u"'\\?\n{fn 1}"_qs;
        admin.execute(u"insert into alice.ptsz (平台名称, 可用余额) values (?, 12.34)"_qs, {awkward});

        DatabaseSettings s = remoteSettings(DatabaseSettings::Tls::Pin);
        QFile pem(certificate(u"good.pem"_qs));
        QVERIFY(pem.open(QIODevice::ReadOnly));
        const QSslCertificate pinned(&pem, QSsl::Pem);
        s.pinSha256 = QString::fromLatin1(pinned.digest(QCryptographicHash::Sha256).toHex()).toUpper();
        s.pinSha1 = QString::fromLatin1(pinned.digest(QCryptographicHash::Sha1).toHex()).toUpper();
        s.saveRemote();
        const auto platforms = [&] {
            return admin.executeTexts(u"select group_concat(平台名称, '=', 可用余额 order by ryid separator '|') "
                                      "from alice.ptsz"_qs)
                .rows.text(0, 0);
        };
        const QString before = platforms();

        // A reader may take a backup, but not restore one.
        SharedLogin::logIn(u"alice_ro"_qs, u"reader pw"_qs);
        const QString file = m_dir.filePath(u"alice.cvbak"_qs);
        backup::makeBackup({u"alice"_qs, backup::Kind::Manual, file, {}});
        try {
            backup::restore(backup::prepareRestore(file, u"alice"_qs));
            QFAIL("a read-only account restored the ledger");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(u"只读账户"), qPrintable(e.message()));
        }

        SharedLogin::logIn(u"alice"_qs, u"alice pw"_qs);
        admin.execute(u"delete from alice.ptsz where 平台名称=?"_qs, {awkward});
        admin.execute(u"insert into alice.ptsz (平台名称) values ('备份后加的')"_qs);
        const backup::RestoreOutcome done = backup::restore(backup::prepareRestore(file, u"alice"_qs));
        QCOMPARE(platforms(), before);
        QVERIFY(platforms().contains(awkward));
        QVERIFY(QFile::exists(done.safetyBackup));
        // Nothing of the restore is left: its mark, its scratch and trash databases.
        QCOMPARE(admin.executeTexts(u"select count(*) from alice.zbhh where hhid<0"_qs).rows.text(0, 0), u"0"_qs);
        QCOMPARE(admin.executeTexts(u"select count(*) from information_schema.schemata where schema_name like "
                                    "'corvalt-%'"_qs)
                     .rows.text(0, 0),
                 u"0"_qs);

        // The same file on a private server (the mariadb client loads it); a ledger without a
        // login there must be registered first, since a shared backup brings no password.
        DatabaseSettings local = DatabaseSettings::load();
        local.location = DatabaseSettings::Location::Private;
        local.saveRemote();
        loginState() = LoginState();
        try {
            backup::prepareRestore(file, u"alice"_qs);
            QFAIL("a backup without a login was restored where the user has none");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(u"请先注册"), qPrintable(e.message()));
        }
        admin.execute(u"insert into asjk.xtyh (czy, pass, czyqx) values ('alice', 'x', '111111')"_qs);
        admin.execute(u"delete from alice.ptsz where 平台名称=?"_qs, {awkward});
        backup::restore(backup::prepareRestore(file, u"alice"_qs));
        QCOMPARE(platforms(), before);
        // And a private server's backup (written by mariadb-dump) restored on the shared one.
        const QString privateFile = m_dir.filePath(u"alice-private.cvbak"_qs);
        backup::makeBackup({u"alice"_qs, backup::Kind::Manual, privateFile, {}});
        admin.execute(u"delete from asjk.xtyh where czy='alice'"_qs);
        s.saveRemote();
        SharedLogin::logIn(u"alice"_qs, u"alice pw"_qs);
        admin.execute(u"delete from alice.ptsz"_qs);
        backup::restore(backup::prepareRestore(privateFile, u"alice"_qs));
        QCOMPARE(platforms(), before);

        // One restore at a time, whichever computer runs it: a live mark turns the second away
        // before it changes anything; a mark whose heartbeat stopped 2 minutes ago is a killed
        // restore's, and is taken over.
        admin.execute(u"insert into alice.zbhh (hhid, 主机, 账户, 开始时间, 心跳时间) values (-1, 'laptop', 'alice', now(), now())"_qs);
        admin.execute(u"delete from alice.ptsz"_qs);
        try {
            backup::restore(backup::prepareRestore(file, u"alice"_qs));
            QFAIL("a second restore ran beside the first");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(u"正在由另一个程序恢复"), qPrintable(e.message()));
        }
        QCOMPARE(platforms(), QString());
        admin.execute(u"update alice.zbhh set 心跳时间=now() - interval 3 minute where hhid=-1"_qs);
        backup::restore(backup::prepareRestore(file, u"alice"_qs));
        QCOMPARE(platforms(), before);
        QCOMPARE(admin.executeTexts(u"select count(*) from alice.zbhh where hhid<0"_qs).rows.text(0, 0), u"0"_qs);
    }

    // The command-line programs log in as the account last logged in with in the window, with
    // the password the keyring remembered; another account needs a terminal to type it at.
    void commandLineLogin()
    {
        // Nobody is at a terminal here, whoever runs the suite.
        QVERIFY(std::freopen("/dev/null", "r", stdin));
        MemorySecretStore keyring;
        SecretStore* const previous = setSecretStore(&keyring);
        remoteSettings(DatabaseSettings::Tls::Verify, certificate(u"ca.pem"_qs)).saveRemote();
        SharedLogin::logIn(u"alice_ro"_qs, u"reader pw"_qs);
        loginState() = LoginState();
        QCOMPARE(CommandLineLogin::openLedger(u"alice_ro"_qs), u"alice"_qs);
        QCOMPARE(loginState().ServerAccount, u"alice_ro"_qs);
        QVERIFY(loginState().ReadOnly);
        try {
            CommandLineLogin::openLedger(u"bob"_qs);
            QFAIL("an account without a remembered password logged in");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(u"需要密码"), qPrintable(e.message()));
        }
        QCOMPARE(loginState().ServerAccount, u"alice_ro"_qs);
        setSecretStore(previous);
    }

    // A cluster's list: a node that is down hands over to the next, and the program says which.
    void nextHostWhenOneIsDown()
    {
        DatabaseSettings s = remoteSettings(DatabaseSettings::Tls::Verify, certificate(u"ca.pem"_qs));
        s.hosts.prepend({QStringLiteral("127.0.0.1"), 1});
        s.saveRemote();
        QStringList noticed;
        conn::setHostNotice([&](const QString& host) { noticed << host; });
        SharedLogin::logIn(u"bob"_qs, u"bob pw"_qs);
        conn::setHostNotice({});
        QCOMPARE(loginState().CurrentUser, u"bob"_qs);
        QCOMPARE(conn::connectedHost(), u"127.0.0.1:%1"_qs.arg(m_port));
        QVERIFY(noticed.isEmpty() || noticed.last() == conn::connectedHost());

        // 密码修改 changes the server account's own password.
        const QString stored = PasswordChange::readStoredPassword(u"bob"_qs);
        QCOMPARE(PasswordChange::change(u"bob"_qs, stored, u"bob pw"_qs, u"new pw"_qs, u"new pw"_qs),
                 PasswordChange::Outcome::Changed);
        QVERIFY_THROWS_EXCEPTION(DbError, SharedLogin::logIn(u"bob"_qs, u"bob pw"_qs));
        SharedLogin::logIn(u"bob"_qs, u"new pw"_qs);
    }
};

QTEST_GUILESS_MAIN(TestSharedServer)
#include "tst_sharedserver.moc"
