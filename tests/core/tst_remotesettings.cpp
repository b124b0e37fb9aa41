#include "db/Conn.h"
#include "db/DatabaseSettings.h"
#include "remote/AdminCli.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// A shared server's settings as typed and as stored, and corvalt-admin's options.
class TestRemoteSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_previous;

private slots:
    void initTestCase()
    {
        m_previous = qgetenv("CORVALT_DB_CONFIG");
        qputenv("CORVALT_DB_CONFIG", m_dir.filePath(u"database.ini"_qs).toLocal8Bit());
    }
    void cleanupTestCase() { qputenv("CORVALT_DB_CONFIG", m_previous); }

    void hosts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // hostsText of the list, or "!" and the start of the refusal
        QTest::newRow("one") << u"db.example.lan"_qs << u"db.example.lan"_qs;
        QTest::newRow("cluster, blanks and commas") << u" db1:3307,db2  10.0.0.3:3306 "_qs << u"db1:3307, db2, 10.0.0.3"_qs;
        QTest::newRow("IPv6") << u"[fd00::1]:3310"_qs << u"[fd00::1]:3310"_qs;
        QTest::newRow("twice the same") << u"db1, db1:3306"_qs << u"db1"_qs;
        QTest::newRow("empty") << u"  "_qs << u"!请填写服务器地址"_qs;
        QTest::newRow("localhost") << u"localhost"_qs << u"!请用 127.0.0.1 代替 localhost"_qs;
        QTest::newRow("port 0") << u"db:0"_qs << u"!服务器地址“db:0”的端口不正确"_qs;
        QTest::newRow("port too high") << u"db:70000"_qs << u"!服务器地址“db:70000”的端口不正确"_qs;
        // Nothing that could end or change the connection text the name goes into.
        QTest::newRow("connection text") << u"db;SSLVERIFY=0"_qs << u"!服务器地址“db;SSLVERIFY=0”不正确"_qs;
        QTest::newRow("braces") << u"db}"_qs << u"!服务器地址“db}”不正确"_qs;
    }
    void hosts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QList<DatabaseSettings::Host> list;
        const QString problem = DatabaseSettings::parseHosts(typed, &list);
        if (stored.startsWith(u'!'))
            QVERIFY2(problem.startsWith(stored.mid(1)), qPrintable(problem));
        else
            QCOMPARE(DatabaseSettings::hostsText(list), stored);
    }

    void fingerprints()
    {
        const QString hex = u"49E425BE16B51D1992B68D55F6259380EF6EBB2C48EC8A180412718096F393C1"_qs;
        QCOMPARE(DatabaseSettings::normalizedFingerprint(hex.toLower()), hex);
        QCOMPARE(DatabaseSettings::normalizedFingerprint(u"49:E4:25:BE:16:B5:1D:19:92:B6:8D:55:F6:25:93:80:EF:6E:BB:2C:48:EC:8A:18:04:12:71:80:96:F3:93:C1"_qs), hex);
        QCOMPARE(DatabaseSettings::normalizedFingerprint(hex.left(40)), QString()); // SHA-1 is not taken
        QCOMPARE(DatabaseSettings::normalizedFingerprint(hex.left(63) + u'G'), QString());
    }

    // Stored and read back; the private server's script rewrites its own group and keeps this one.
    void storedBesideThePrivateServer()
    {
        DatabaseSettings s = DatabaseSettings::load();
        QVERIFY(!s.isRemote());
        s.location = DatabaseSettings::Location::Remote;
        DatabaseSettings::parseHosts(u"db1, db2:3307"_qs, &s.hosts);
        s.tls = DatabaseSettings::Tls::Pin;
        s.pinSha256 = QString(64, u'A');
        s.pinSha1 = QString(40, u'B');
        s.saveRemote();
        // The script keeps every group but [database] as it is.
        QProcess awk;
        awk.start(u"awk"_qs, {u"/^\\[/ { keep = ($0 != \"[database]\") } keep"_qs, DatabaseSettings::filePath()});
        QVERIFY(awk.waitForFinished());
        QVERIFY(awk.readAllStandardOutput().startsWith("[remote]"));

        const DatabaseSettings back = DatabaseSettings::load();
        QVERIFY(back.isRemote());
        QCOMPARE(back.hosts, s.hosts);
        QCOMPARE(back.tls, DatabaseSettings::Tls::Pin);
        QCOMPARE(back.pinSha1, s.pinSha1);

        // The connection text: the host's address and port, the driver told to insist on TLS and
        // to pin the certificate; the account is the one given, never one from the file.
        const QString text = conn::connectionTextFor(back, conn::ConnectionKind::User, 1, {u"lihua"_qs, u"p;w}"_qs}, u"lihua"_qs);
        QVERIFY2(text.contains(u"server=db2;port=3307;FORCETLS=1;TLSPEERFP="_qs + s.pinSha1), qPrintable(text));
        QVERIFY2(text.contains(u"uid=lihua;pwd={p;w}}}"), qPrintable(text));

        // A hand-edited file never weakens the check by accident: an unknown mode verifies, a pin
        // that is no SHA-256 fingerprint verifies, a broken host list is no shared server.
        QSettings file(DatabaseSettings::filePath(), QSettings::IniFormat);
        file.setValue(u"remote/tls"_qs, u"none"_qs);
        file.sync();
        QCOMPARE(DatabaseSettings::load().tls, DatabaseSettings::Tls::Verify);
        file.setValue(u"remote/tls"_qs, u"pin"_qs);
        file.setValue(u"remote/tlspin"_qs, u"1234"_qs);
        file.sync();
        QCOMPARE(DatabaseSettings::load().tls, DatabaseSettings::Tls::Verify);
        file.setValue(u"remote/hosts"_qs, u"db;x=1"_qs);
        file.sync();
        QVERIFY(!DatabaseSettings::load().isRemote());
        file.remove(u"remote"_qs);
    }

    void adminOptions_data()
    {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("owner") << u"create-owner lihua"_qs << QString();
        QTest::newRow("reader") << u"create-reader lihua_view --ledger lihua --from 192.168.1.%"_qs << QString();
        QTest::newRow("list") << u"--host db1,db2 --tls pin --pin 49E425BE16B51D1992B68D55F6259380EF6EBB2C48EC8A180412718096F393C1 list"_qs
                              << QString();
        QTest::newRow("no command") << QString() << u"no command given"_qs;
        QTest::newRow("unknown command") << u"grant lihua"_qs << u"unknown command grant"_qs;
        QTest::newRow("no name") << u"create-owner"_qs << u"create-owner needs one account name"_qs;
        QTest::newRow("quote in the name") << u"create-owner li'hua"_qs << u"the account name cannot be used"_qs;
        QTest::newRow("reader without ledger") << u"create-reader v"_qs << u"create-reader needs --ledger"_qs;
        QTest::newRow("ledger elsewhere") << u"create-owner a --ledger b"_qs << u"--ledger belongs to create-reader"_qs;
        QTest::newRow("from with a quote") << u"create-owner a --from x'y"_qs << u"--from: not a host name"_qs;
        QTest::newRow("tls mode") << u"--tls maybe list"_qs << u"--tls must be verify, pin or off"_qs;
        QTest::newRow("short pin") << u"--pin ABCD list"_qs << u"--pin must be a SHA-256 fingerprint"_qs;
    }
    void adminOptions()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, error);
        const auto parsed = remote::admincli::parse(arguments.split(u' ', Qt::SkipEmptyParts));
        if (error.isEmpty())
            QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        else
            QVERIFY2(parsed.error.startsWith(error), qPrintable(parsed.error));
    }
};

QTEST_GUILESS_MAIN(TestRemoteSettings)
#include "tst_remotesettings.moc"
