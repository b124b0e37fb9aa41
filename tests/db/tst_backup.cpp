/*
 * Exercises ledger backup and restore against a database server, both through the library calls
 * and by running the command-line program as a child process. The usual path is to snapshot the
 * ledger as a list of strings, back it up, change it, restore it and compare it with the snapshot.
 * Refusal tests take the same path but expect the ledger to be untouched. init() gives a test its
 * own filled ledger, account and temporary folder, and cleanup() removes them, so the helpers rely
 * on those two members being set. Many tests end by asking leftovers() whether a scratch or trash
 * database, or a scratch account, is still on the server.
 */
#include "support/LedgerKit.h"
#include "support/TestDatabase.h"

#include "backup/AutoBackup.h"
#include "backup/BackupError.h"
#include "backup/BackupFolder.h"
#include "backup/ClientPrograms.h"
#include "backup/Gzip.h"
#include "backup/LedgerBackup.h"
#include "backup/ScratchAccount.h"
#include "base/LoginState.h"
#include "db/Schema.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <csignal>

#include <sys/stat.h>

using namespace backup;

namespace {

// The tests compare this as plain text, to see that an account's password is carried over or left
// alone; no login is made with it.
const QString Hash = u"$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaGhhc2hoYXNoaGFzaA"_qs;

struct Run {
    // Stays -1 when the program did not start, ran out of time or crashed, so a comparison with 0,
    // 1 or 2 fails.
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

// Backups and restores of a ledger on the test server: the core calls and corvalt-backup.
class TestBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Holds the backup files, the backups folder and the child program's data folder, so that
    // deleting it removes them together.
    std::unique_ptr<QTemporaryDir> m_folder;

    // The database name doubles as the user name: a user's ledger is the database called after the
    // user.
    QString user() const { return m_db->name(); }
    QString path(const QString& name) const { return m_folder->filePath(name); }

    QProcessEnvironment cliEnvironment() const
    {
        // The child keeps the rest of the environment the tests run in; the data folder alone is
        // redirected.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The backups made before a restore go with this test's files.
        env.insert(u"XDG_DATA_HOME"_qs, m_folder->filePath(u"data"_qs));
        return env;
    }

    // Runs the program to its end and collects what it printed. It blocks, so the test that kills
    // a restore midway starts its own process instead.
    Run cli(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(cliEnvironment());
        // With no input to read, a question to the user cannot be answered; the case that restores
        // without --yes depends on this.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(u"" CORVALT_BACKUP ""_qs, arguments);
        // False after two minutes or when the program could not start. The empty Run then carries
        // -1, and the QProcess kills a child still running as it goes out of scope.
        if (!process.waitForFinished(120000))
            return {};
        // QProcess gives a meaningful exit code for a normal exit alone, so a crash is turned into
        // -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    // Writes beside the backups folder and not into it, so tests that count the safety backups do
    // not meet this file. Returns the path that was written.
    QString backUp(const QString& name) { return makeBackup({user(), Kind::Manual, path(name), {}}); }

    // A BackupError from either step passes through to the caller, which is how the refusal test
    // gets its message.
    void restoreFile(const QString& file) { restore(prepareRestore(file, user())); }

    // What the work reports: it only goes forward, and ends at 100.
    struct Reports {
        // Every percentage is kept, in the order reported, repeats included. The step texts below
        // are kept once each, in the order first seen.
        QList<int> percents;
        QStringList steps;
        Progress progress()
        {
            // The callback writes into this object through its pointer, so the object has to stay
            // in place until the work is done.
            return [this](int percent, const QString& step) {
                percents << percent;
                if (!steps.contains(step))
                    steps << step;
            };
        }
        bool forwardToTheEnd() const
        {
            // Equal neighbours count as sorted: 0, 40, 40, 100 passes and 0, 50, 40, 100 fails. No
            // report at all fails too.
            return !percents.isEmpty() && std::is_sorted(percents.begin(), percents.end()) && percents.last() == 100;
        }
    };

    QStringList leftovers() const
    {
        // The scratch account is looked up under the scratch database's name, which it shares. An
        // empty result means that a restore cleared up after itself.
        return ledgerkit::databasesLike(scratchDatabase(user())) + ledgerkit::databasesLike(trashDatabase(user()))
            + ledgerkit::accountsLike(scratchDatabase(user()));
    }

    // Gives the permission bits with setuid, setgid and sticky included, or -1 when the file
    // cannot be read about, which equals no expected mode.
    static int unixMode(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // The dump of file with sql added at its end, written as file's owner would: the header's
    // sizes and hash made to fit.
    static void addToDump(const QString& file, const QByteArray& sql)
    {
        // The dump is unpacked, lengthened and packed again, so that the file passes the checks on
        // size and hash and the check of the SQL itself is what has to refuse it.
        Contents contents = read(file);
        gzip::Reader reader(contents.payload);
        QByteArray dump;
        // An empty piece marks the end of the compressed stream.
        for (QByteArray piece = reader.next(); !piece.isEmpty(); piece = reader.next())
            dump += piece;
        dump += sql;
        gzip::Writer writer;
        writer.append(dump);
        // The count of uncompressed bytes has to match the longer dump, so it is taken after the
        // append and before the header is written.
        contents.header.sqlBytes = writer.bytesIn();
        write(file, contents.header, writer.finish());
    }

    QString balance(const QString& database, const QString& platform) const
    {
        // The database name is put into the text because an identifier cannot be bound, while the
        // platform is bound. With no matching row the result is an empty string, which fails the
        // caller's comparison.
        return ledgerkit::query(u"select 可用余额 from `%1`.ptsz where 平台名称=?"_qs.arg(database), {platform}).value(0);
    }

    // The ledger's changes that the views make: a new loan, a received instalment, a platform
    // deleted with its open instalments.
    void changeLedgerThroughTheProgram()
    {
        // The checks in this helper return from the helper alone when they fail. The calling test
        // runs on, with the failure already recorded.
        LoanTerms terms;
        terms.platform = u"人人贷"_qs;
        terms.amount = 2500;
        terms.loanDate = QDate(2016, 5, 1);
        terms.term = 2;
        terms.unit = TermUnit::Months;
        terms.method = RepayMethod::MonthlyInterestByMonth;
        terms.rate = 10;
        terms.fixedDay = 1;
        QVERIFY(LoanStore::SaveLoan(terms, ComputeSchedule(terms).rows, LoanStore::SaveMode::Add, 0).loanId > 0);
        // Ordering by gjid before taking one row makes the choice the same on every run. The
        // columns come joined by '|', so the split below puts gjid first.
        const QStringList open = m_db->rows(u"select gjid, jgid, 平台名称 from dsmx where 是否还款='否' and jgid=2 "
                                            "order by gjid limit 1"_qs);
        QCOMPARE(open.size(), 1);
        const QStringList instalment = open.first().split(u'|');
        QCOMPARE(RowActions::confirmReceipt(instalment[0].toInt(), QDate(2016, 5, 17)), RowActions::Outcome::Done);
        // Relies on fillLedger() having made this platform, since value() needs a found one.
        QVERIFY(PlatformStore::DeletePlatform(PlatformStore::FindPlatform(u"陆金所"_qs).value()));
    }

private slots:
    // A failure here makes Qt Test skip the other tests, so a missing server gives one clear
    // message instead of many.
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    // Runs before every test and every data row. The database comes first because its name is the
    // user that the account and the ledger are made for.
    void init()
    {
        m_db = std::make_unique<TestDatabase>(u"bk"_qs);
        ledgerkit::addAccount(user(), Hash);
        ledgerkit::fillLedger(user());
        m_folder = std::make_unique<QTemporaryDir>();
        // Keeps the backups that this process makes by default inside the temporary folder, away
        // from the real ones.
        setBackupsFolder(m_folder->filePath(u"backups"_qs));
    }

    // Runs after a failed test as well, when a restore may have left databases behind. It needs
    // user() for its searches, so m_db is released after them.
    void cleanup()
    {
        for (const QString& left : leftovers())
            execOnServer(u"drop database `"_qs + left + u'`');
        ledgerkit::removeAccount(user());
        setBackupsFolder({});
        m_db.reset();
        m_folder.reset();
    }

    // Two round trips: the first restore must bring back the ledger as backed up, and the second,
    // from the safety backup, the changed ledger that the first one replaced.
    void restoreBringsBackEveryTableAsBackedUp()
    {
        const QStringList atBackup = ledgerkit::contents(user());
        Reports backingUp;
        const QString file = makeBackup({user(), Kind::Manual, path(u"账本.cvbak"_qs), {}}, backingUp.progress());
        QVERIFY(backingUp.forwardToTheEnd());
        // The whole list is compared, so a missing, extra or reordered step fails. The restore
        // below is checked just for containing its main steps.
        QCOMPARE(backingUp.steps, QStringList({u"正在连接数据库服务器……"_qs, u"正在读取各表的校验值……"_qs, u"正在导出数据……"_qs,
                                               u"正在写入备份文件……"_qs, u"备份完成。"_qs}));
        const Contents written = read(file);
        QCOMPARE(written.header.user, user());
        QCOMPARE(written.header.account, (Account{user(), Hash, u"111111"_qs}));
        // Puts the header's table states into the table|rows|checksum form of fingerprint(), so
        // the comparison covers the order of the tables too.
        QStringList counted;
        for (const TableState& t : written.header.tables)
            counted << t.table + u'|' + QString::number(t.rows) + u'|' + t.checksum;
        QCOMPARE(counted, ledgerkit::fingerprint(user()));

        changeLedgerThroughTheProgram();
        // A password changed since the backup stays as it is now.
        ledgerkit::query(u"update asjk.xtyh set pass='changed' where czy=?"_qs, {user()});
        const QStringList changed = ledgerkit::contents(user());
        // Without a real difference, the comparison after the restore would pass even if nothing
        // had been restored.
        QVERIFY(changed != atBackup);

        const RestorePlan plan = prepareRestore(file, user());
        QVERIFY(plan.ledgerExists && plan.accountExists);
        Reports restoring;
        const RestoreOutcome outcome = restore(plan, restoring.progress());
        QVERIFY(restoring.forwardToTheEnd());
        for (const QString& step : {u"正在导出数据……"_qs, u"正在载入备份……"_qs, u"正在核对载入的数据……"_qs, u"正在替换数据……"_qs})
            QVERIFY2(restoring.steps.contains(step), qPrintable(restoring.steps.join(u", "_qs)));
        QCOMPARE(ledgerkit::contents(user()), atBackup);
        // The account exists, so the restore leaves its password alone. On a machine without the
        // account, the backup's own is used; commandLineRestoresOnANewMachine() covers that.
        QCOMPARE(ledgerkit::query(u"select pass from asjk.xtyh where czy=?"_qs, {user()}), QStringList(u"changed"_qs));
        QCOMPARE(leftovers(), QStringList());

        // The ledger the restore replaced was backed up, and comes back from that file.
        QVERIFY2(QFileInfo(outcome.safetyBackup).fileName().endsWith(u"-恢复前.cvbak"_qs),
                 qPrintable(outcome.safetyBackup));
        QCOMPARE(read(outcome.safetyBackup).header.kind, Kind::BeforeRestore);
        restoreFile(outcome.safetyBackup);
        QCOMPARE(ledgerkit::contents(user()), changed);
    }

    // The first column picks the damage done to the file, and the second is a part of the message
    // that the refusal must contain.
    void unsoundFilesAreRefusedAndTouchNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // The message gives the exact shortfall: the test cuts 100 bytes off the end, and 100 are
        // reported missing.
        QTest::addRow("cut short in the dump") << u"truncate"_qs << u"不完整（缺少 100 字节）"_qs;
        QTest::addRow("cut short in the header") << u"truncate-header"_qs << u"不是 Corvalt 的备份文件"_qs;
        QTest::addRow("a byte changed in the dump") << u"flip"_qs << u"已损坏（内容与校验值不符）"_qs;
        QTest::addRow("a byte changed in the header") << u"flip-header"_qs << u"已损坏（内容与校验值不符）"_qs;
        // The expected text runs from the quote closing one user name to the quote opening the
        // next, because the names themselves differ from run to run.
        QTest::addRow("another user's backup") << u"other-user"_qs << u"”的备份，不能用来恢复用户“"_qs;
        QTest::addRow("an empty file") << u"empty"_qs << u"是空文件，不是 Corvalt 的备份文件"_qs;
    }

    void unsoundFilesAreRefusedAndTouchNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QString file = backUp(u"备份.cvbak"_qs);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // The header is one line, so the first newline separates it from the compressed dump.
        const qsizetype headerEnd = bytes.indexOf('\n');
        if (damage == u"truncate") {
            bytes.chop(100);
        } else if (damage == u"truncate-header") {
            // Half of the header line is left, without its newline, so the file is no longer
            // recognised as a backup at all.
            bytes.truncate(headerEnd / 2);
        } else if (damage == u"flip") {
            // Flips one bit in the middle of the dump. With the newline at 400 and a size of 2400,
            // the byte at 1400 changes. The length stays right, so the hash has to catch it.
            bytes[headerEnd + (bytes.size() - headerEnd) / 2] ^= 0x01;
        } else if (damage == u"flip-header") {
            const qsizetype rights = bytes.indexOf("\"czyqx\":\"111111\"");
            QVERIFY(rights > 0 && rights < headerEnd);
            // Offset 14 is the last of the six digits, so 111111 becomes 111110. The header still
            // parses, which shows that the hash covers the header and not just the dump.
            bytes[rights + 14] = '0';
        } else if (damage == u"empty") {
            bytes.clear();
        } else if (damage == u"other-user") {
            TestDatabase other(u"bo"_qs);
            ledgerkit::addAccount(other.name(), Hash);
            // A sound file of another user, written to the temporary folder, so it outlives the
            // other database, which goes at the end of this branch.
            file = makeBackup({other.name(), Kind::Manual, path(u"other.cvbak"_qs), {}});
            ledgerkit::removeAccount(other.name());
            // Sets the login back to this test's user after the second database was made.
            loginState().CurrentUser = user();
        }
        if (damage != u"other-user") {
            // The file is emptied first; writing shorter content over the old would leave the old
            // tail in place.
            QVERIFY(f.resize(0) && f.seek(0));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        // Closing flushes the damaged bytes to disk before the restore reads them.
        f.close();

        // Makes the ledger differ from the backup, so a restore that went ahead by mistake would
        // show as a change.
        ledgerkit::touchEveryTable(user());
        const QStringList before = ledgerkit::contents(user());
        QString refused;
        try {
            restoreFile(file);
        } catch (const BackupError& e) {
            // If nothing is thrown, the text stays empty and the check for the message fails.
            refused = e.message();
        }
        QVERIFY2(refused.contains(message), qPrintable(refused));
        QCOMPARE(ledgerkit::contents(user()), before);
        QCOMPARE(leftovers(), QStringList());
        // The refusal has to come before the safety backup is made, so the backups folder is
        // either absent or empty.
        QVERIFY(!QFileInfo::exists(backupsFolder()) || QDir(backupsFolder()).isEmpty());
    }

    void changedSqlIsRefusedWhole_data()
    {
        QTest::addColumn<QString>("added"); // %1: the other user
        QTest::addColumn<QString>("refusal");
        QTest::addRow("another ledger changed") << u"UPDATE %1.ptsz SET 可用余额=0;\n"_qs << u"涉及其他数据库"_qs;
        QTest::addRow("another ledger's table dropped") << u"DROP TABLE %1.jcxq;\n"_qs << u"涉及其他数据库"_qs;
        QTest::addRow("another user's password")
            << u"UPDATE asjk.xtyh SET pass='x' WHERE czy='%1';\n"_qs << u"涉及其他数据库"_qs;
        QTest::addRow("an account made") << u"CREATE USER '%1x'@'%' IDENTIFIED BY 'x';\n"_qs
                                         << u"会改动数据库账户或权限"_qs;
        // This one touches the user's own ledger alone, and is still refused because a dump does
        // not contain such a statement.
        QTest::addRow("a statement of no dump") << u"DELETE FROM `ptsz`;\n"_qs << u"不是备份应有的语句"_qs;
    }

    // A backup file whose SQL was added to (and its hash made to fit) is refused whole before
    // any of it runs: another user's ledger and password, and this user's, stay as they are.
    void changedSqlIsRefusedWhole()
    {
        QFETCH(QString, added);
        QFETCH(QString, refusal);
        // A second user with a filled ledger of its own, so that damage outside the restored
        // ledger could be seen.
        TestDatabase victim(u"vc"_qs);
        ledgerkit::addAccount(victim.name(), Hash);
        ledgerkit::fillLedger(victim.name());
        loginState().CurrentUser = user();
        const QStringList victimLedger = ledgerkit::contents(victim.name());
        const QString file = backUp(u"changed.cvbak"_qs);
        // The placeholder is filled here because the other user's name is known only once its
        // database exists.
        addToDump(file, QString(added).replace(u"%1"_qs, victim.name()).toUtf8());
        ledgerkit::touchEveryTable(user());
        const QStringList before = ledgerkit::contents(user());

        // Goes through the program, so the exit code and the text on the error stream are checked
        // along with the refusal.
        const Run run = cli({u"--user"_qs, user(), u"--restore"_qs, file, u"--yes"_qs});
        // The other user's state is collected and its account removed before the first check. A
        // failed check returns at once, and cleanup() removes just this test's own account.
        const QStringList victimAccount =
            ledgerkit::query(u"select pass from asjk.xtyh where czy=?"_qs, {victim.name()});
        const QStringList madeAccounts = ledgerkit::accountsLike(victim.name());
        ledgerkit::removeAccount(victim.name());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(refusal) && run.err.contains(u"整个文件不能用来恢复"_qs), qPrintable(run.err));
        QCOMPARE(ledgerkit::contents(victim.name()), victimLedger);
        QCOMPARE(victimAccount, QStringList(Hash));
        QCOMPARE(madeAccounts, QStringList());
        QCOMPARE(ledgerkit::contents(user()), before);
        QCOMPARE(leftovers(), QStringList());
    }

    // Here the SQL goes straight to the server under the scratch account, so it is the account's
    // rights that must stop it and not the check of the file.
    void scratchAccountReachesNothingElse_data()
    {
        QTest::addColumn<QString>("sql"); // %1: another user's database, %2: the scratch database
        QTest::addColumn<bool>("allowed");
        QTest::addRow("a table of its own") << u"CREATE TABLE t (a int); INSERT INTO t VALUES (1); DROP TABLE t;"_qs
                                            << true;
        QTest::addRow("another ledger changed") << u"UPDATE %1.ptsz SET 可用余额=0;"_qs << false;
        QTest::addRow("another ledger read") << u"CREATE TABLE t SELECT * FROM %1.ptsz;"_qs << false;
        QTest::addRow("another ledger's table dropped") << u"DROP TABLE %1.jcxq;"_qs << false;
        QTest::addRow("a password changed") << u"UPDATE asjk.xtyh SET pass='x' WHERE czy='%1';"_qs << false;
        QTest::addRow("an account made") << u"CREATE USER '%1x'@'%' IDENTIFIED BY 'x';"_qs << false;
        QTest::addRow("its rights widened") << u"GRANT ALL ON *.* TO CURRENT_USER;"_qs << false;
        // The new name is the other user's with an x added, which is what the search for made
        // databases looks for below.
        QTest::addRow("a database made") << u"CREATE DATABASE %1x;"_qs << false;
        // Allowed, because the account's rights cover the whole of its own database.
        QTest::addRow("its own database dropped") << u"DROP DATABASE `%2`;"_qs << true;
    }

    // Whatever a dump's SQL would do, the account it runs under reaches only the scratch
    // database, and goes when the load is done.
    void scratchAccountReachesNothingElse()
    {
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        TestDatabase victim(u"vc"_qs);
        ledgerkit::addAccount(victim.name(), Hash);
        ledgerkit::fillLedger(victim.name());
        const QStringList victimLedger = ledgerkit::contents(victim.name());
        const QString scratch = scratchDatabase(user());
        // Nothing has prepared a restore here, so the scratch database is made by hand. cleanup()
        // drops it if the SQL did not.
        execOnServer(u"create database `"_qs + scratch + u'`');
        QString failure;
        {
            // The account lives as long as this block. It must be there inside, and the last check
            // of the test finds it gone.
            const ScratchAccount account(scratch);
            QCOMPARE(ledgerkit::accountsLike(scratch).size(), 1);
            const QByteArray text =
                QString(sql).replace(u"%1"_qs, victim.name()).replace(u"%2"_qs, scratch).toUtf8();
            bool given = false;
            try {
                // The callback is asked for SQL piece by piece: the first call hands over the
                // whole text, and the next an empty piece, which ends the input.
                runSql(account.settings(), scratch, [&] {
                    const QByteArray piece = given ? QByteArray() : text;
                    given = true;
                    return piece;
                });
            } catch (const BackupError& e) {
                failure = e.message();
            }
        }
        const QStringList victimAccount =
            ledgerkit::query(u"select pass from asjk.xtyh where czy=?"_qs, {victim.name()});
        const QStringList madeAccounts = ledgerkit::accountsLike(victim.name());
        const QStringList madeDatabases = ledgerkit::databasesLike(victim.name() + u'x');
        ledgerkit::removeAccount(victim.name());
        // A permitted statement must give no error at all. The others must fail with the server's
        // own word for missing rights, so a failure for some other reason does not pass.
        if (allowed)
            QCOMPARE(failure, QString());
        else
            QVERIFY2(failure.contains(u"denied"_qs), qPrintable(failure));
        QCOMPARE(ledgerkit::contents(victim.name()), victimLedger);
        QCOMPARE(victimAccount, QStringList(Hash));
        QCOMPARE(madeAccounts, QStringList());
        QCOMPARE(madeDatabases, QStringList());
        QCOMPARE(ledgerkit::accountsLike(scratch), QStringList());
    }

    // The rows name the restore step at whose first report the outside write is made.
    void writeDuringRestoreIsInTheSafetyBackup_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addRow("while the backup loads") << u"正在载入备份……"_qs;
        QTest::addRow("before the swap") << u"正在核对载入的数据……"_qs;
    }

    // A receipt confirmed by another copy of the program while the restore runs, up to its
    // swap, is in the backup of the ledger the restore replaced.
    void writeDuringRestoreIsInTheSafetyBackup()
    {
        QFETCH(QString, step);
        const QString file = backUp(u"restored.cvbak"_qs);
        const QStringList restored = ledgerkit::contents(user());
        // Fixes the starting balance, so that 10000.00 at the end can come just from the 5000
        // added during the restore.
        QCOMPARE(balance(user(), u"人人贷"_qs), u"5000.00"_qs);
        bool written = false;
        // The write is made inside the progress callback, at a known point of the restore. A step
        // can be reported more than once, and the flag keeps the balance from being raised twice,
        // to 15000.
        const RestoreOutcome outcome = restore(prepareRestore(file, user()), [&](int, const QString& at) {
            if (at != step || written)
                return;
            written = true;
            ledgerkit::query(u"update `%1`.ptsz set 可用余额=可用余额+5000 where 平台名称='人人贷'"_qs.arg(user()));
        });
        // Fails if the step's text was never reported, in which case the rest of the test would
        // prove nothing.
        QVERIFY(written);
        // The late write belongs to the replaced ledger, so it must not show in the restored one.
        QCOMPARE(ledgerkit::contents(user()), restored);
        restoreFile(outcome.safetyBackup);
        QCOMPARE(balance(user(), u"人人贷"_qs), u"10000.00"_qs);
        QCOMPARE(leftovers(), QStringList());
    }

    void ledgerLeftInTheTrashIsBackedUpFirst_data()
    {
        // The tables of the first version are moved first, so a count is enough to say which
        // tables are in the trash.
        QTest::addColumn<int>("left"); // how many of the ledger's tables are in the trash
        QTest::addRow("after the swap") << int(Schema::userTables().size());
        QTest::addRow("after the swap, an older ledger") << int(Schema::userTables().size() - Schema::tablesAddedLater().size());
        QTest::addRow("while the backed-up trash was dropped") << 3;
    }

    // A restore killed right after its swap leaves the ledger it replaced in the trash database,
    // not yet backed up: the next restore backs it up before it clears it away. One killed while
    // it dropped the trash, after backing it up, leaves part of it: that is only cleared away.
    void ledgerLeftInTheTrashIsBackedUpFirst()
    {
        QFETCH(int, left);
        // The trash counts as a whole ledger once it holds at least the tables of the first
        // version. With six of those, 6 tables are a ledger to be backed up, and 3 are the rest of
        // one already saved.
        const bool whole = left >= Schema::userTables().size() - Schema::tablesAddedLater().size();
        const QString file = backUp(u"restored.cvbak"_qs);
        const QStringList restored = ledgerkit::contents(user());
        ledgerkit::touchEveryTable(user());
        const QStringList replaced = ledgerkit::contents(user());
        const QStringList replacedPrint = ledgerkit::fingerprint(user());
        const QString trash = trashDatabase(user());
        // Builds by hand the state that a killed restore leaves, which avoids depending on the
        // moment of a kill.
        execOnServer(u"create database `"_qs + trash + u'`');
        // The tables of the first version first: an older ledger has those alone.
        QStringList tables;
        for (const QString& t : Schema::userTables()) {
            if (!Schema::tablesAddedLater().contains(t))
                tables << t;
        }
        tables << Schema::tablesAddedLater();
        const QStringList inTrash = tables.mid(0, left);
        // Renaming into another database moves the table with its rows, as the swap does. The
        // user's ledger then lacks these tables.
        for (const QString& t : inTrash)
            execOnServer(u"rename table `%1`.%3 to `%2`.%3"_qs.arg(user(), trash, t));
        // Puts empty tables, copied from the definitions in asjk, where the moved ones were.
        // Tables that were not moved are kept as they are.
        for (const QString& t : Schema::userTables())
            execOnServer(u"create table if not exists `%1`.%2 like asjk.%2"_qs.arg(user(), t));

        restoreFile(file);
        QCOMPARE(ledgerkit::contents(user()), restored);
        QCOMPARE(leftovers(), QStringList());
        // The trash's backup, beside that of the emptied ledger the restore replaced.
        const QStringList safety = QDir(backupsFolder()).entryList({u"*-恢复前.cvbak"_qs}, QDir::Files);
        // A whole ledger in the trash gives two safety backups, its own and that of the current
        // ledger. A partial one gives the second alone.
        QCOMPARE(safety.size(), whole ? 2 : 1);
        if (!whole)
            return;
        QString ofTheTrash;
        // The file names do not tell the two backups apart, so each header is compared with the
        // fingerprint taken before the tables were moved. The backup of the emptied ledger has
        // other row counts and does not match.
        for (const QString& name : safety) {
            QStringList print, names;
            for (const TableState& t : read(backupsFolder() + u'/' + name).header.tables) {
                print << t.table + u'|' + QString::number(t.rows) + u'|' + t.checksum;
                names << t.table;
            }
            // An older ledger's backup lacks the later tables.
            QStringList expected;
            for (const QString& line : replacedPrint) {
                // The table name is the part before the first '|', so a line such as ptsz|3|… is
                // kept if the file lists ptsz.
                if (names.contains(line.section(u'|', 0, 0)))
                    expected << line;
            }
            if (print == expected)
                ofTheTrash = backupsFolder() + u'/' + name;
        }
        QVERIFY2(!ofTheTrash.isEmpty(), qPrintable(safety.join(u", "_qs)));
        // Proves that the saved trash is usable: restoring it brings back the ledger that the
        // killed restore had replaced.
        restoreFile(ofTheTrash);
        QCOMPARE(ledgerkit::contents(user()), replaced);
    }

    void backupsOfEitherTimeRestore_data()
    {
        QTest::addColumn<bool>("madeBeforeTheJournal");
        QTest::addRow("made before the journal (six tables)") << true;
        QTest::addRow("made with the journal") << false;
    }

    // A backup made before the balance journal was added (its header lists the six older
    // tables) restores with an empty journal; one made since brings its journal back.
    void backupsOfEitherTimeRestore()
    {
        QFETCH(bool, madeBeforeTheJournal);
        const QStringList later = Schema::tablesAddedLater();
        // Adds one journal row per call. The number of calls before and after the backup is what
        // tells a restored journal from a kept one.
        const auto addJournalRow = [&] {
            ledgerkit::query(u"insert into `%1`.yels (平台名称, 金额, 变动前, 变动后, 时间, 原因) values "
                             "('人人贷', 1, 5000, 5001, '2016-05-01 10:00:00', '修改余额')"_qs.arg(user()));
        };
        if (madeBeforeTheJournal) {
            for (const QString& t : later)
                m_db->exec(u"drop table "_qs + t);
            // Takes the loan table back to its older form, without the two columns added since.
            // The restore has to supply them again.
            m_db->exec(u"alter table jcxq drop column 坏账本金"_qs);
            m_db->exec(u"alter table jcxq drop column 提前还款日"_qs);
            // A loan repaid early in part, stored before the loans marked it.
            m_db->exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 是否还款) select min(JLID), "
                       "'人人贷', '提前还款', 100, 100, 0, '2016-05-02', '是' from jcxq"_qs);
        } else {
            addJournalRow();
        }
        const QString file = backUp(u"either.cvbak"_qs);
        QStringList inHeader = read(file).header.tableNames();
        QStringList expected = Schema::userTables();
        if (madeBeforeTheJournal) {
            for (const QString& t : later)
                expected.removeAll(t);
        }
        // The header must list the tables in the order of the schema, with the later ones missing
        // from an older backup.
        QCOMPARE(inHeader, expected);
        // The ledger has a journal now, with rows the backup does not have.
        for (const QString& t : later)
            m_db->exec(u"create table if not exists %1 like asjk.%1"_qs.arg(t));
        // Brings an older ledger up to today's form before the restore. For the ledger with a
        // journal the columns exist, and these two statements change nothing.
        m_db->exec(u"alter table jcxq add column if not exists 坏账本金 decimal(16,2) not null default 0 after 最近收款日"_qs);
        m_db->exec(u"alter table jcxq add column if not exists 提前还款日 date null after 坏账本金"_qs);
        ledgerkit::touchEveryTable(user());
        // Two rows that the backup lacks: a journal kept by mistake would hold at least two, while
        // the restore must leave 0 or 1.
        addJournalRow();
        addJournalRow();

        restoreFile(file);
        const QString journalRows = ledgerkit::query(u"select count(*) from `%1`.yels"_qs.arg(user())).value(0);
        QCOMPARE(journalRows, madeBeforeTheJournal ? u"0"_qs : u"1"_qs);
        // The loans have the columns of today's, whatever the backup's time.
        QCOMPARE(ledgerkit::query(u"select count(*) from information_schema.columns where table_schema='%1' "
                                  "and table_name='jcxq' and column_name in ('坏账本金', '提前还款日')"_qs.arg(user())),
                 QStringList(u"2"_qs));
        // The date is worked out from the instalment marked 提前还款 and due on 2016-05-02, so one
        // loan carries that date. The ledger with a journal has no such instalment, and so no
        // date.
        QCOMPARE(ledgerkit::query(u"select count(*), max(提前还款日) from `%1`.jcxq where 提前还款日 is not null"_qs.arg(user())),
                 QStringList(madeBeforeTheJournal ? u"1|2016-05-02"_qs : u"0|NULL"_qs));
        // The journal's definition is the current one (its next number apart).
        const auto definition = [](const QString& database) {
            // The next number depends on the rows inserted so far, so a part such as
            // AUTO_INCREMENT=12 is cut out before the two definitions are compared.
            static const QRegularExpression next(u" AUTO_INCREMENT=\\d+"_qs);
            return ledgerkit::query(u"show create table `%1`.yels"_qs.arg(database)).value(0).section(u'|', 1).remove(next);
        };
        QCOMPARE(definition(user()), definition(u"asjk"_qs));
        QCOMPARE(leftovers(), QStringList());
    }

    void backupsAreTheUsersAlone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("into the backups folder") << u"default"_qs;
        QTest::addRow("to a file named in an open folder") << u"named"_qs;
        QTest::addRow("over an open file") << u"over"_qs;
        QTest::addRow("before a restore") << u"safety"_qs;
    }

    // Backups hold the password hash and the whole ledger: 0600 wherever they are written, and
    // the program's own folders for them 0700.
    void backupsAreTheUsersAlone()
    {
        QFETCH(QString, how);
        // The child program is given this as its data folder. Its default backups go under here
        // and not to the folder set in init(), which holds for this process alone.
        const QString data = m_folder->filePath(u"data"_qs);
        const QString open = path(u"open"_qs);
        QVERIFY(QDir().mkpath(open));
        // Qt writes permissions in hexadecimal, with a digit each for owner, current user, group
        // and others, so 0x7755 is 0755 on disk.
        QVERIFY(QFile::setPermissions(open, QFileDevice::Permissions(0x7755)));
        const QString named = open + u"/账本.cvbak"_qs;
        // The file is there already and readable by others, so writing over it must tighten its
        // mode and not keep the old 0644.
        if (how == u"over") {
            QFile f(named);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QVERIFY(QFile::setPermissions(named, QFileDevice::Permissions(0x6644)));
        }
        QString file;
        if (how == u"safety") {
            const Run run = cli({u"--user"_qs, user(), u"--restore"_qs, backUp(u"b.cvbak"_qs), u"--yes"_qs});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            // The path of the safety backup is whatever follows this phrase in the output. If the
            // phrase is missing, the path is empty and the check that it is a file fails.
            file = run.out.section(u"恢复前的数据已备份到 "_qs, 1).trimmed();
        } else {
            QStringList arguments{u"--user"_qs, user()};
            if (how != u"default")
                arguments << u"--output"_qs << named;
            const Run run = cli(arguments);
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            // A plain backup prints nothing but the path, so trimming the newline is enough.
            file = run.out.trimmed();
        }
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        QCOMPARE(unixMode(file), 0600);
        if (how == u"default" || how == u"safety") {
            QCOMPARE(QFileInfo(file).path(), data + u"/corvalt/backups"_qs);
            QCOMPARE(unixMode(data + u"/corvalt/backups"_qs), 0700);
            QCOMPARE(unixMode(data + u"/corvalt"_qs), 0700);
        } else {
            QCOMPARE(unixMode(open), 0755); // the user's own folder is left as it is
        }
    }

    void automaticBackupsKeepTheLastTen()
    {
        // Sets the state that later changes are measured against. With nothing changed, no backup
        // is due and the name returned is empty.
        sessionStarted(user());
        QCOMPARE(automaticBackupDue(), QString());
        m_db->exec(u"update ptsz set 网址='x' where 平台名称='人人贷'"_qs);
        QCOMPARE(automaticBackupDue(), user());

        // A manual backup of the same user, which the clearing of old automatic ones must leave
        // alone.
        const QString byHand = makeBackup({user(), Kind::Manual, {}, {}});
        QVERIFY(QDir().mkpath(backupsFolder()));
        // Other users' automatic backups, one of a name that begins with this user's.
        const QStringList others = {backupsFolder() + u"/bo_1-20160101-000000-自动.cvbak"_qs,
                                    backupsFolder() + u'/' + user() + u"x-20160101-000000-自动.cvbak"_qs};
        // Empty files will do, since just their survival is checked. The one named after this user
        // with an x added would be taken for this user's, and for an old one, if names were
        // matched without the hyphen.
        for (const QString& o : others) {
            QFile f(o);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList made;
        // Two more than are kept: the files at 0 and 1 must go and those at 2 to 11 stay, listed
        // oldest first. They are made in quick succession, so their names must differ and sort
        // even within one second.
        for (int i = 0; i < 12; ++i)
            made << makeAutomaticBackup(user());
        QCOMPARE(automaticBackups(user()), made.mid(2));
        QVERIFY(!QFileInfo::exists(made[0]) && !QFileInfo::exists(made[1]));
        QVERIFY(QFileInfo::exists(byHand));
        for (const QString& o : others)
            QVERIFY2(QFileInfo::exists(o), qPrintable(o));
        QCOMPARE(read(made.last()).header.kind, Kind::Automatic);
    }

    void commandLineRestoresOnANewMachine()
    {
        const QString file = path(u"迁移.cvbak"_qs);
        const Run made = cli({u"--user"_qs, user(), u"--output"_qs, file});
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        // Exactly the path and a newline, so that a script can use the output as it is.
        QCOMPARE(made.out, file + u'\n');
        const QStringList ledger = ledgerkit::contents(user());
        // The whole account row is kept for comparison, because on a new machine the restore has
        // to make the account again.
        const QStringList account = ledgerkit::query(u"select * from asjk.xtyh where czy=?"_qs, {user()});

        // Bad options, and failures of the server, the user or the file.
        QCOMPARE(cli({u"--user"_qs, user(), u"--fast"_qs}).exitCode, 2);
        QCOMPARE(cli({u"--user"_qs, user(), u"--restore"_qs, file}).exitCode, 2); // nobody to ask
        // The file belongs to another user, so it is refused even though this user has no ledger
        // that could be overwritten.
        const Run stranger = cli({u"--user"_qs, u"bo_none"_qs, u"--restore"_qs, file, u"--yes"_qs});
        QCOMPARE(stranger.exitCode, 1);
        QVERIFY2(stranger.err.contains(u"的备份，不能用来恢复用户“bo_none”的数据"_qs), qPrintable(stranger.err));
        QCOMPARE(cli({u"--user"_qs, u"bo_none"_qs}).exitCode, 1);
        // A missing target folder is a failure with exit code 1, while wrong options give 2.
        QCOMPARE(cli({u"--user"_qs, user(), u"--output"_qs, path(u"no/such/folder/x.cvbak"_qs)}).exitCode, 1);

        // A new machine: neither the user nor the ledger is there.
        execOnServer(u"drop database "_qs + user());
        ledgerkit::removeAccount(user());
        const Run restored = cli({u"--user"_qs, user(), u"--restore"_qs, file, u"--yes"_qs});
        QVERIFY2(restored.exitCode == 0, qPrintable(restored.err));
        // There was no ledger to replace, so no safety backup is made and the output must not
        // speak of one.
        QVERIFY2(restored.out.startsWith(u"已恢复用户“"_qs) && !restored.out.contains(u"恢复前"_qs),
                 qPrintable(restored.out));
        QCOMPARE(ledgerkit::contents(user()), ledger);
        QCOMPARE(ledgerkit::query(u"select * from asjk.xtyh where czy=?"_qs, {user()}), account);
        QCOMPARE(leftovers(), QStringList());
    }

    // The rename of the tables must be all or nothing: wherever the process dies, the ledger is
    // the old one or the restored one, and not a mixture.
    void killedRestoreLeavesTheOldLedgerOrTheRestoredOne()
    {
        // The extra rows make the restore last long enough for the kills to fall at different
        // stages of it.
        ledgerkit::addBulk(user(), 8000);
        // The backup to be restored is made first, then the ledger is changed and backed up again.
        // The second file puts the old state back between kills.
        const QString restored = backUp(u"restored.cvbak"_qs);
        const QStringList newLedger = ledgerkit::fingerprint(user());
        ledgerkit::touchEveryTable(user());
        const QString old = backUp(u"old.cvbak"_qs);
        const QStringList oldLedger = ledgerkit::fingerprint(user());

        // How long a whole restore takes here, to kill the next ones at moments spread over it.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(cli({u"--user"_qs, user(), u"--restore"_qs, restored, u"--yes"_qs}).exitCode, 0);
        // Covers the whole run of the program, start-up included, because the later kills are
        // timed over the same span.
        const qint64 whole = clock.elapsed();
        QCOMPARE(ledgerkit::fingerprint(user()), newLedger);

        // While the backup loads (the scratch database is there), at moments spread over the
        // run, and as soon as the database that takes the old tables in the rename appears.
        const QList<ledgerkit::Moment> moments = {{scratchDatabase(user())}, {{}, 0.3}, {{}, 0.5}, {{}, 0.7},
                                                  {{}, 0.85}, {{}, 0.95}, {trashDatabase(user())}};
        QStringList seen;
        QStringList killed;
        for (const ledgerkit::Moment& moment : moments) {
            // Needed after the timed run and after a kill that came too late to stop the swap.
            // Otherwise the old ledger is still in place.
            if (ledgerkit::fingerprint(user()) != oldLedger)
                restoreFile(old);
            QProcess process;
            process.setProcessEnvironment(cliEnvironment());
            process.start(u"" CORVALT_BACKUP ""_qs, {u"--user"_qs, user(), u"--restore"_qs, restored, u"--yes"_qs});
            QVERIFY(process.waitForStarted());
            // The process is watched during the wait, so a restore that ends early does not leave
            // the test waiting for a database that will not appear.
            ledgerkit::waitFor(moment, whole, [&] { return process.state() == QProcess::Running; });
            // Noted before the kill, because QProcess gives 0 once the process has ended.
            killed << QString::number(process.processId());
            ::kill(pid_t(process.processId()), SIGKILL);
            process.waitForFinished();
            const QStringList now = ledgerkit::fingerprint(user());
            // Each fingerprint covers every table of the ledger, so a single table from the other
            // state makes both comparisons fail.
            QVERIFY2(now == oldLedger || now == newLedger,
                     qPrintable(u"killed %1 (whole: %2 ms): %3"_qs.arg(moment.text()).arg(whole).arg(now.join(u", "_qs))));
            seen << (now == oldLedger ? u"old"_qs : u"restored"_qs);
        }
        qInfo("killed restores of %lld ms left: %s", whole, qPrintable(seen.join(u", "_qs)));
        // The first kill comes when the scratch database appears, before the swap, so the old
        // ledger must still be there. The outcome of the later ones depends on timing and is just
        // logged.
        QCOMPARE(seen.first(), u"old"_qs);

        // The next restore clears what the killed ones left and completes; no file with the
        // account's password is left behind by a killed one.
        QCOMPARE(cli({u"--user"_qs, user(), u"--restore"_qs, restored, u"--yes"_qs}).exitCode, 0);
        QCOMPARE(ledgerkit::fingerprint(user()), newLedger);
        QCOMPARE(leftovers(), QStringList());
        for (const QString& pid : std::as_const(killed)) {
            // The client's temporary files carry the process number in their names, so files of
            // other running programs do not disturb the check.
            const QString mask = u"corvalt-client-"_qs + pid + u"-*"_qs;
            QCOMPARE(QDir(QDir::tempPath()).entryList({mask}, QDir::Files), QStringList());
        }
    }
};

// Runs the tests under a core application, so no display is needed. The include below brings in
// the meta-object code, which a Q_OBJECT class declared in a source file requires.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
