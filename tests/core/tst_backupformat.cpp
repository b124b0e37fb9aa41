#include "backup/BackupCli.h"
#include "backup/BackupError.h"
#include "backup/BackupFile.h"
#include "backup/ClientPrograms.h"
#include "backup/Gzip.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace backup;

// The backup file without a server: its header and dump read back as written, the option file
// the client programs get, and corvalt-backup's options.
class TestBackupFormat : public QObject {
    Q_OBJECT
private slots:
    void fileReadsBackAsWritten()
    {
        // A dump large enough to take many pieces each way, of text that does not compress away.
        QByteArray sql;
        QRandomGenerator random(19);
        while (sql.size() < 3 * 1024 * 1024)
            sql += "INSERT INTO `dsmx` VALUES (" + QByteArray::number(random.generate()) + ",'人人贷');\n";
        gzip::Writer writer;
        for (qsizetype at = 0; at < sql.size(); at += 100000)
            writer.append(sql.mid(at, 100000));
        Header header;
        header.program = u"1.0.1"_qs;
        header.user = u"张三_2"_qs;
        header.created = QDateTime(QDate(2016, 11, 17), QTime(9, 30, 5));
        header.kind = Kind::Automatic;
        header.account = {u"张三_2"_qs, u"$argon2id$v=19$…\"引号\""_qs, u"111111"_qs};
        header.sqlBytes = writer.bytesIn();
        for (const QString& t : {u"dsmx"_qs, u"gsxx"_qs, u"jcxq"_qs, u"kyye"_qs, u"ptsz"_qs, u"srtj"_qs})
            header.tables.append({t, 123456789012, u"4294967295"_qs});
        const QByteArray payload = writer.finish();

        QTemporaryDir folder;
        const QString file = folder.filePath(u"b.cvbak"_qs);
        write(file, header, payload);
        const Contents back = read(file);
        QCOMPARE(back.header.user, header.user);
        QCOMPARE(back.header.created, header.created);
        QCOMPARE(back.header.kind, Kind::Automatic);
        QCOMPARE(back.header.account, header.account);
        QCOMPARE(back.header.tables, header.tables);
        QCOMPARE(back.header.program, u"1.0.1"_qs);
        QCOMPARE(back.header.createdText(), u"2016-11-17 09:30:05"_qs);
        QCOMPARE(back.payload, payload);

        gzip::Reader reader(back.payload);
        QByteArray unpacked;
        for (QByteArray piece = reader.next(); !piece.isEmpty(); piece = reader.next())
            unpacked += piece;
        QVERIFY(reader.complete());
        QCOMPARE(unpacked, sql);

        // What the ordinary tools make of it: the header line, then one gzip stream.
        QProcess shell;
        shell.start(u"sh"_qs, {u"-c"_qs, u"tail -n +2 \"$0\" | gunzip | sha256sum"_qs, file});
        QVERIFY(shell.waitForFinished());
        QCOMPARE(shell.readAllStandardOutput().left(64),
                 QCryptographicHash::hash(sql, QCryptographicHash::Sha256).toHex());

        // A newer program's backup is refused by name.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        bytes.replace("\"version\":1", "\"version\":2");
        QVERIFY(f.resize(0) && f.seek(0) && f.write(bytes) == bytes.size());
        f.close();
        try {
            read(file);
            QFAIL("a newer format was read");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(u"新版 Corvalt 写的备份（格式 2）"_qs), qPrintable(e.message()));
        }
    }

    void optionFileCarriesAnyPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addRow("plain") << u"qv4815062"_qs;
        QTest::addRow("quotes and backslashes") << u"a\"b'c\\d\\\"e"_qs;
        QTest::addRow("comment and separators") << u"x#y;z=w [client] "_qs.trimmed();
        QTest::addRow("blanks inside, Chinese") << u"密 码 pass"_qs;
    }

    void optionFileCarriesAnyPassword()
    {
        QFETCH(QString, password);
        DatabaseSettings settings;
        settings.uid = u"led\"ger"_qs;
        settings.pwd = password;
        settings.socket = u"/tmp/a folder/mysqld.sock"_qs;
        QString path;
        {
            const ClientOptionFile options(settings);
            path = options.path();
            QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
            // The client programs' own reading of it.
            QProcess reader;
            reader.start(findClientProgram(u"my_print_defaults"_qs), {u"--defaults-file="_qs + path, u"client"_qs});
            QVERIFY(reader.waitForFinished());
            const QStringList read = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QVERIFY2(read.contains(u"--password="_qs + password), qPrintable(read.join(u'\n')));
            QVERIFY(read.contains(u"--user=led\"ger"_qs));
            QVERIFY(read.contains(u"--socket=/tmp/a folder/mysqld.sock"_qs));
        }
        QVERIFY(!QFile::exists(path));
    }

    void commandLineAccepts()
    {
        const auto backUp = parseBackupArguments({u"--user"_qs, u"张三"_qs, u"--output"_qs, u"/tmp/a b.cvbak"_qs});
        QCOMPARE(backUp.error, QString());
        QCOMPARE(backUp.request.output.value_or(QString()), u"/tmp/a b.cvbak"_qs);
        QVERIFY(!backUp.request.restore);
        const auto restore = parseBackupArguments({u"--restore"_qs, u"f"_qs, u"--yes"_qs, u"--user"_qs, u"bob"_qs});
        QCOMPARE(restore.error, QString());
        QVERIFY(restore.request.yes && restore.request.restore == u"f"_qs);
        QVERIFY(parseBackupArguments({u"--help"_qs}).request.help);
    }

    void commandLineRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QStringList bob = {u"--user"_qs, u"bob"_qs};
        QTest::addRow("no user") << QStringList{u"--output"_qs, u"f"_qs} << u"--user is required"_qs;
        QTest::addRow("unsafe user") << QStringList{u"--user"_qs, u"a;b"_qs} << u"--user: "_qs;
        QTest::addRow("unknown option") << bob + QStringList{u"--fast"_qs} << u"unknown option \"--fast\""_qs;
        QTest::addRow("missing value") << bob + QStringList{u"--restore"_qs} << u"--restore needs a value"_qs;
        QTest::addRow("empty value") << bob + QStringList{u"--output"_qs, QString()} << u"--output needs a value"_qs;
        QTest::addRow("twice") << bob + QStringList{u"--user"_qs, u"x"_qs} << u"--user is given twice"_qs;
        QTest::addRow("output and restore") << bob + QStringList{u"--output"_qs, u"f"_qs, u"--restore"_qs, u"g"_qs}
                                            << u"--output writes a backup"_qs;
        QTest::addRow("yes without restore") << bob + QStringList{u"--yes"_qs} << u"--yes only applies to --restore"_qs;
    }

    void commandLineRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const QString got = parseBackupArguments(arguments).error;
        QVERIFY2(got.startsWith(error), qPrintable(got));
    }
};

QTEST_GUILESS_MAIN(TestBackupFormat)
#include "tst_backupformat.moc"
