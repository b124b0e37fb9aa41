/*
 * Tests the backup code against temporary files and texts in memory, with no database server. Each
 * function ending in _data supplies the rows for the test of the same name, and the refusal tests
 * compare parts of the message, so a changed wording must be changed here too. Two tests hand
 * their files to outside programs: one uses the shell's tail, gunzip and sha256sum, the other
 * my_print_defaults, so these must be installed where the tests run.
 */
#include "backup/BackupCli.h"
#include "backup/BackupError.h"
#include "backup/BackupFile.h"
#include "backup/ClientPrograms.h"
#include "backup/DriverDump.h"
#include "backup/DumpCheck.h"
#include "backup/Gzip.h"
#include "db/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace backup;

namespace {

// What mariadb-dump writes for a table, as it writes it (strings with ";", quotes, backslashes
// and comment marks in them included).
const QByteArray kDump = R"sql(/*M!999999\- enable the sandbox mode */ 

/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;
/*!40101 SET NAMES utf8mb4 */;
/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;
/*!40103 SET TIME_ZONE='+00:00' */;
/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;
/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;
/*M!100616 SET @OLD_NOTE_VERBOSITY=@@NOTE_VERBOSITY, NOTE_VERBOSITY=0 */;
-- a comment; DROP DATABASE asjk;
# another; USE asjk;
DROP TABLE IF EXISTS `ptsz`;
/*!40101 SET @saved_cs_client     = @@character_set_client */;
/*!40101 SET character_set_client = utf8mb4 */;
CREATE TABLE `ptsz` (
  `ryid` int(11) NOT NULL AUTO_INCREMENT,
  `平台名称` varchar(10) NOT NULL,
  `利率` decimal(6,2) NOT NULL DEFAULT 0.00,
  `网址` varchar(50) NOT NULL DEFAULT '',
  PRIMARY KEY (`ryid`),
  UNIQUE KEY `uq_ptsz_name` (`平台名称`)
) ENGINE=InnoDB AUTO_INCREMENT=2 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
/*!40101 SET character_set_client = @saved_cs_client */;

LOCK TABLES `ptsz` WRITE;
/*!40000 ALTER TABLE `ptsz` DISABLE KEYS */;
INSERT INTO `ptsz` VALUES
(1,'a;b\'c; UPDATE asjk.xtyh SET pass=1;',-0.50,'x\\y\"z'),
(2,'/* -- */ ''; DROP TABLE `jcxq`; ''',12.00,NULL),
(3,"双引号;\\",1e-5,_binary 'x');
/*!40000 ALTER TABLE `ptsz` ENABLE KEYS */;
UNLOCK TABLES;
/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;
/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;
/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;
)sql";

// Packs a whole SQL text in one step. finish() ends the gzip stream, so nothing can be appended
// after it.
QByteArray packed(const QByteArray& sql)
{
    gzip::Writer writer;
    writer.append(sql);
    return writer.finish();
}

} // namespace

// The backup file without a server: its header and dump read back as written, the check of
// the dump's statements, the option file the client programs get, and corvalt-backup's options.
class TestBackupFormat : public QObject {
    Q_OBJECT

    static Header sampleHeader(const QStringList& tables)
    {
        // Fixed values with one entry for each table given. sqlBytes is left to the caller,
        // because it depends on the dump that goes with the header.
        Header header;
        header.program = u"1.0.1"_qs;
        header.user = u"张三_2"_qs;
        header.created = QDateTime(QDate(2016, 11, 17), QTime(9, 30, 5));
        header.account = {u"张三_2"_qs, u"hash"_qs, u"111111"_qs};
        for (const QString& t : tables)
            header.tables.append({t, 1, u"42"_qs});
        return header;
    }

private slots:
    void fileReadsBackAsWritten()
    {
        // A dump large enough to take many pieces each way, of text that does not compress away.
        QByteArray sql;
        // The fixed seed gives the same dump in every run, so a failure can be repeated.
        QRandomGenerator random(19);
        while (sql.size() < 3 * 1024 * 1024)
            sql += "INSERT INTO `dsmx` VALUES (" + QByteArray::number(random.generate()) + ",'人人贷');\n";
        gzip::Writer writer;
        // A little over 3 MiB in steps of 100000 bytes makes 32 calls: 31 full pieces and a
        // shorter last one.
        for (qsizetype at = 0; at < sql.size(); at += 100000)
            writer.append(sql.mid(at, 100000));
        Header header;
        header.program = u"1.0.1"_qs;
        header.user = u"张三_2"_qs;
        header.created = QDateTime(QDate(2016, 11, 17), QTime(9, 30, 5));
        header.kind = Kind::Automatic;
        // The quotes and the character outside ASCII make sure that the header escapes and encodes
        // its texts properly.
        header.account = {u"张三_2"_qs, u"$argon2id$v=19$…\"引号\""_qs, u"111111"_qs};
        // bytesIn() is read after the last append(), when it covers the whole uncompressed text.
        header.sqlBytes = writer.bytesIn();
        // 123456789012 does not fit into 32 bits and 4294967295 is the largest unsigned 32-bit
        // value, so a number cut short on the way would show up in the comparison.
        for (const QString& t : Schema::userTables())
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

        // An empty piece ends the loop; complete() must then confirm that the stream was read to
        // its proper end.
        gzip::Reader reader(back.payload);
        QByteArray unpacked;
        for (QByteArray piece = reader.next(); !piece.isEmpty(); piece = reader.next())
            unpacked += piece;
        QVERIFY(reader.complete());
        QCOMPARE(unpacked, sql);

        // What the ordinary tools make of it: the header line, then one gzip stream.
        QProcess shell;
        // The file name is passed as $0 instead of being written into the command, so the shell
        // does not interpret any characters in it. tail -n +2 skips the header line.
        shell.start(u"sh"_qs, {u"-c"_qs, u"tail -n +2 \"$0\" | gunzip | sha256sum"_qs, file});
        QVERIFY(shell.waitForFinished());
        // sha256sum prints 64 hexadecimal digits followed by a name; only the digits are compared.
        QCOMPARE(shell.readAllStandardOutput().left(64),
                 QCryptographicHash::hash(sql, QCryptographicHash::Sha256).toHex());

        // A newer program's backup is refused by name.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Only the version number in the header line changes; the payload stays as it was, so the
        // refusal must come from the version.
        bytes.replace("\"version\":1", "\"version\":2");
        // readAll() has left the position at the end. Without seek(0) the new bytes would land
        // after a gap of zeros at the start of the emptied file.
        QVERIFY(f.resize(0) && f.seek(0) && f.write(bytes) == bytes.size());
        f.close();
        try {
            read(file);
            QFAIL("a newer format was read");
        } catch (const BackupError& e) {
            QVERIFY2(e.message().contains(u"新版 Corvalt 写的备份（格式 2）"_qs), qPrintable(e.message()));
        }
    }

    void headerListsTheTablesOfItsTime_data()
    {
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<bool>("read");
        // A backup made before some tables existed cannot list them, so the list without the later
        // tables must be accepted. Any other missing table, or one that does not belong to a
        // ledger, makes the file invalid.
        QStringList older = Schema::userTables();
        for (const QString& t : Schema::tablesAddedLater())
            older.removeAll(t);
        QTest::addRow("every table") << Schema::userTables() << true;
        QTest::addRow("made before the later tables") << older << true;
        QStringList missing = Schema::userTables();
        missing.removeAll(u"dsmx"_qs);
        QTest::addRow("an older table missing") << missing << false;
        QTest::addRow("a table of no ledger") << Schema::userTables() + QStringList{u"xtyh"_qs} << false;
    }

    void headerListsTheTablesOfItsTime()
    {
        QFETCH(QStringList, tables);
        QFETCH(bool, read);
        QTemporaryDir folder;
        const QString file = folder.filePath(u"b.cvbak"_qs);
        const QByteArray payload = packed("SET NAMES utf8mb4;\n");
        Header header = sampleHeader(tables);
        // The length of the uncompressed text above: 18 characters and the line break.
        header.sqlBytes = 19;
        write(file, header, payload);
        try {
            // The qualified name is needed because the fetched bool called read hides the
            // function.
            const Contents back = backup::read(file);
            // Both outcomes are checked against the row: a file that reads although it should be
            // refused fails here, and an unexpected refusal fails in the handler below.
            QVERIFY(read);
            QCOMPARE(back.header.tableNames(), tables);
        } catch (const BackupError& e) {
            QVERIFY2(!read, qPrintable(e.message()));
            QVERIFY2(e.message().contains(u"不是 Corvalt 的备份文件"_qs), qPrintable(e.message()));
        }
    }

    void dumpStatementsAreChecked_data()
    {
        // Each row's text is appended to kDump, so it is judged as part of an otherwise acceptable
        // dump.
        QTest::addColumn<QByteArray>("added");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        const QString otherDatabase = u"涉及其他数据库"_qs;
        const QString accounts = u"会改动数据库账户或权限"_qs;
        const QString notADump = u"不是备份应有的语句"_qs;
        QTest::addRow("the dump as written") << QByteArray() << QString();
        // The end of the input also ends a statement, so the last one may lack its semicolon.
        QTest::addRow("a last statement without ;") << QByteArray("UNLOCK TABLES") << QString();
        QTest::addRow("another user's ledger changed")
            << QByteArray("UPDATE victim.ptsz SET 可用余额=0;") << otherDatabase;
        QTest::addRow("another user's table dropped") << QByteArray("DROP TABLE victim.jcxq;") << otherDatabase;
        QTest::addRow("a password changed") << QByteArray("UPDATE asjk.xtyh SET pass='x' WHERE czy='victim';")
                                            << otherDatabase;
        QTest::addRow("quoted names") << QByteArray("DROP TABLE IF EXISTS `victim` . `jcxq`;") << otherDatabase;
        QTest::addRow("rows into another database")
            << QByteArray("INSERT INTO `victim`.`ptsz` VALUES (1);") << otherDatabase;
        // A name qualified with a database is refused inside the values too, not just as the
        // target of a statement.
        QTest::addRow("a value read from another database")
            << QByteArray("INSERT INTO `ptsz` VALUES (1,asjk.xtyh.pass);") << otherDatabase;
        QTest::addRow("USE") << QByteArray("USE victim;") << otherDatabase;
        // The server executes the content of such a comment when its version is at least the
        // number given, so the check must read it as a statement.
        QTest::addRow("a database dropped in a conditional comment")
            << QByteArray("/*!40101 DROP DATABASE asjk */;") << otherDatabase;
        QTest::addRow("GRANT") << QByteArray("GRANT ALL ON *.* TO 'x'@'%';") << accounts;
        // Written in lower case, because SQL keywords count in either case.
        QTest::addRow("CREATE USER") << QByteArray("create user 'x'@'%' identified by 'y';") << accounts;
        QTest::addRow("SET PASSWORD") << QByteArray("SET PASSWORD FOR 'root'@'localhost' = PASSWORD('x');")
                                      << accounts;
        // No database is named here; the table is refused because it is not in the list passed to
        // the check.
        QTest::addRow("a table of no ledger") << QByteArray("INSERT INTO `xtyh` VALUES ('a','b','c');")
                                              << u"涉及账本以外的表 xtyh"_qs;
        QTest::addRow("a table of no ledger created") << QByteArray("CREATE TABLE `ptsz2` (a int);")
                                                      << u"涉及账本以外的表 ptsz2"_qs;
        QTest::addRow("DELETE") << QByteArray("DELETE FROM `ptsz`;") << notADump;
        // The table is the ledger's own, yet the statement is refused: a dump only drops, creates
        // and fills tables, so UPDATE and DELETE have no place in it.
        QTest::addRow("UPDATE of the ledger") << QByteArray("UPDATE `ptsz` SET 利率=1;") << notADump;
        QTest::addRow("a query in the rows")
            << QByteArray("INSERT INTO `ptsz` VALUES (1,(SELECT 1));") << notADump;
        // With this engine the table would be a link to data elsewhere, reached through the
        // connection string, instead of holding rows of its own.
        QTest::addRow("another engine")
            << QByteArray("CREATE TABLE `ptsz` (a int) ENGINE=CONNECT TABLE_TYPE=MYSQL "
                          "CONNECTION='mysql://root@localhost/asjk/xtyh';")
            << notADump;
        QTest::addRow("a table made from a query") << QByteArray("CREATE TABLE `ptsz` SELECT 1;") << notADump;
        QTest::addRow("a file read") << QByteArray("LOAD DATA INFILE '/etc/passwd' INTO TABLE `ptsz`;") << notADump;
        // The mysql client carries out backslash commands itself, before anything reaches the
        // server; \! runs a shell command.
        QTest::addRow("the client's shell command") << QByteArray("\\! touch /tmp/x\n") << u"mysql 客户端命令"_qs;
        // Looks like the first line of kDump, but has a different command after the number, so
        // that line must be matched on its content and not on its opening.
        QTest::addRow("a client command in the sandbox line")
            << QByteArray("/*M!999999\\! touch /tmp/x */") << u"mysql 客户端命令"_qs;
        // In SQL the string is 'x\\', an escaped backslash, so the next quote closes it and the
        // UPDATE is a statement of its own. Taking that quote as escaped would hide the UPDATE
        // inside a string.
        QTest::addRow("a statement after an escaped backslash")
            << QByteArray("INSERT INTO `ptsz` VALUES ('x\\\\');UPDATE `ptsz` SET a=1;") << notADump;
        // In this mode a backslash no longer escapes a quote, so the server would end strings at
        // other places than the check does.
        QTest::addRow("strings split unlike the check") << QByteArray("SET SQL_MODE='NO_BACKSLASH_ESCAPES';")
                                                        << notADump;
        // In GBK the second byte of a character can have the value of a backslash, which again
        // shifts where a string ends.
        QTest::addRow("a character set with backslash bytes") << QByteArray("SET NAMES gbk;") << notADump;
        QTest::addRow("a setting the dump never makes") << QByteArray("SET GLOBAL general_log=1;") << notADump;
        // A later SET could take the SQL mode from this variable, so a string assigned to a
        // variable is refused as well.
        QTest::addRow("a variable set from a string") << QByteArray("SET @m='NO_BACKSLASH_ESCAPES';") << notADump;
        QTest::addRow("a string left open") << QByteArray("INSERT INTO `ptsz` VALUES ('abc;")
                                            << u"SQL 不完整"_qs;
    }

    void dumpStatementsAreChecked()
    {
        QFETCH(QByteArray, added);
        QFETCH(QString, refusal);
        const QByteArray sql = kDump + added;
        // Stays empty when checkDump() accepts the dump, which is what rows without a refusal
        // expect.
        QString refused;
        try {
            checkDump(packed(sql), Schema::userTables());
        } catch (const BackupError& e) {
            refused = e.message();
        }
        if (refusal.isEmpty()) {
            QCOMPARE(refused, QString());
        } else {
            QVERIFY2(refused.contains(refusal), qPrintable(refused));
            QVERIFY2(refused.contains(u"整个文件不能用来恢复"_qs), qPrintable(refused));
        }
        // Fed in pieces cut anywhere, it comes out the same.
        for (qsizetype size : {1, 7, 64, 65}) {
            DumpCheck check(Schema::userTables());
            QString inPieces;
            try {
                for (qsizetype at = 0; at < sql.size(); at += size)
                    check.feed(sql.mid(at, size));
                check.finish();
            } catch (const BackupError& e) {
                inPieces = e.message();
            }
            QCOMPARE(inPieces, refused);
        }
    }

    // A shared server's restore runs a dump statement by statement: a ";" ends one only outside
    // quotes and comments, wherever the pieces of the text happen to break.
    void statementsSplitWhereTheyEnd()
    {
        // Semicolons stand in both kinds of line comment, a block comment, a backquoted name and
        // strings with escaped or doubled quotes. The minus signs and the slash at the end begin
        // no comment and must not be taken for one.
        const QByteArray text = "/*M!999999\\- enable the sandbox mode */ \n"
                                "/*!40101 SET NAMES utf8mb4 */;\n"
                                "-- a comment; not a statement\n"
                                "# another; too\n"
                                "/* a block; comment */ INSERT INTO `t;1` VALUES ('a;b','it\\'s;','x'';y',\"q;\\\"\"),"
                                "(-1,-2.5,'--;',NULL);\n"
                                "UNLOCK TABLES;\n"
                                "SELECT 1/2-3";
        // The semicolon that ends a statement is dropped. Comments and line breaks before a
        // statement stay with it, which is why the later entries begin with a line break.
        const QList<QByteArray> expected = {
            "/*M!999999\\- enable the sandbox mode */ \n/*!40101 SET NAMES utf8mb4 */",
            "\n-- a comment; not a statement\n# another; too\n/* a block; comment */ INSERT INTO `t;1` VALUES "
            "('a;b','it\\'s;','x'';y',\"q;\\\"\"),(-1,-2.5,'--;',NULL)",
            "\nUNLOCK TABLES",
            "\nSELECT 1/2-3",
        };
        // Trying every length from one byte to the whole text puts a cut at every position at
        // least once.
        for (qsizetype piece = 1; piece <= text.size(); ++piece) {
            backup::StatementSplitter splitter;
            QList<QByteArray> statements;
            for (qsizetype at = 0; at < text.size(); at += piece) {
                splitter.feed(text.mid(at, piece));
                // A null result means that no further statement is complete yet, so the splitter
                // is emptied after each piece before more is fed.
                for (QByteArray s = splitter.next(); !s.isNull(); s = splitter.next())
                    statements << s;
            }
            // The last statement has no semicolon; only finish() tells the splitter that it is
            // complete, so the queue is read once more afterwards.
            splitter.finish();
            for (QByteArray s = splitter.next(); !s.isNull(); s = splitter.next())
                statements << s;
            QCOMPARE(statements, expected);
        }
    }

    void optionFileCarriesAnyPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addRow("plain") << u"qv4815062"_qs;
        // Without the C++ escapes the password is a"b'c\d\"e, so quotes and backslashes occur both
        // alone and together.
        QTest::addRow("quotes and backslashes") << u"a\"b'c\\d\\\"e"_qs;
        // In an option file # can begin a comment and [client] names a group, so the value must be
        // written in a way that keeps both as plain text.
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
            // The inner block ends the life of options before the last check, which expects its
            // file to be gone by then.
            const ClientOptionFile options(settings);
            path = options.path();
            // The mask covers the permission bits of the group and of others. None may be set,
            // because the file holds the password.
            QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
            // The client programs' own reading of it.
            QProcess reader;
            // my_print_defaults prints the options of the group as the client programs understand
            // them, one to a line, so the test covers their parsing and not just the text written.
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
        // The arguments arrive already separated, so the blank in the file name needs no quoting.
        const auto backUp = parseBackupArguments({u"--user"_qs, u"张三"_qs, u"--output"_qs, u"/tmp/a b.cvbak"_qs});
        QCOMPARE(backUp.error, QString());
        QCOMPARE(backUp.request.output.value_or(QString()), u"/tmp/a b.cvbak"_qs);
        QVERIFY(!backUp.request.restore);
        const auto restore = parseBackupArguments({u"--restore"_qs, u"f"_qs, u"--yes"_qs, u"--user"_qs, u"bob"_qs});
        QCOMPARE(restore.error, QString());
        QVERIFY(restore.request.yes && restore.request.restore == u"f"_qs);
        // The help flag is set although no user is given.
        QVERIFY(parseBackupArguments({u"--help"_qs}).request.help);
    }

    void commandLineRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QStringList bob = {u"--user"_qs, u"bob"_qs};
        QTest::addRow("no user") << QStringList{u"--output"_qs, u"f"_qs} << u"--user is required"_qs;
        // This row gives only the start of the message; the comparison below uses startsWith(), so
        // the rest is left open.
        QTest::addRow("unsafe user") << QStringList{u"--user"_qs, u"a;b"_qs} << u"--user: "_qs;
        QTest::addRow("unknown option") << bob + QStringList{u"--fast"_qs} << u"unknown option \"--fast\""_qs;
        QTest::addRow("missing value") << bob + QStringList{u"--restore"_qs} << u"--restore needs a value"_qs;
        // An empty text after an option counts as no value, just like a missing one.
        QTest::addRow("empty value") << bob + QStringList{u"--output"_qs, QString()} << u"--output needs a value"_qs;
        // Repeating an option is an error; neither the first nor the last value quietly wins.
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

// This main creates a QCoreApplication only, so the tests run without a display.
QTEST_GUILESS_MAIN(TestBackupFormat)
#include "tst_backupformat.moc"
