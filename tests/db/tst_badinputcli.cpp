/*
 * Starts four command-line programs as child processes, once for each pairing of an option with a
 * bad text, and checks how they exit, what they print and what they leave in the database.
 * options() builds the command lines. The data function stores only indexes into that list and
 * into badinput::all(), and the test function builds both lists again to look the pair up, so both
 * must come out in the same order each time. One filled ledger serves all the rows, which works
 * because each row compares snapshots from before and after its run and must find no change.
 */
#include "support/BadInputs.h"
#include "support/LedgerKit.h"
#include "support/TableSnapshot.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Option {
    const char* program; // CALC, REPORT, BACKUP or LEDGER
    const char* name;    // the option fed the bad text
    // The options that go with it, all good ({user} stands for the ledger's user). {text} marks
    // where a positional argument takes the bad text; without it, --name comes last.
    QStringList others;
};

// The good arguments of an entry leave out the option under test, so the bad text is the only
// value the program gets for it. A new entry must keep to this, or the program may use the good
// value and the row proves nothing.
QList<Option> options()
{
    const QStringList loan{u"--amount"_qs, u"10000"_qs, u"--date"_qs, u"2016-01-10"_qs, u"--term"_qs, u"3"_qs,
                           u"--unit"_qs,   u"month"_qs, u"--method"_qs, u"1"_qs,        u"--rate"_qs, u"12"_qs};
    QList<Option> all;
    for (const char* name : {"amount", "date", "term", "unit", "method", "rate", "day", "platform", "fee", "reward"}) {
        QStringList others = loan;
        // For "term" the index is 4, and removing two items takes out "--term" and its "3". Names
        // that are not in the loan list, such as "day" or "fee", give -1 and leave the list whole.
        const qsizetype at = others.indexOf(u"--"_qs + QString::fromLatin1(name));
        if (at >= 0)
            others.remove(at, 2);
        all << Option{"CALC", name, others};
    }
    const QStringList user{u"--user"_qs, u"{user}"_qs};
    all << Option{"REPORT", "user", {u"--view"_qs, u"loans"_qs}};
    all << Option{"REPORT", "view", user};
    all << Option{"REPORT", "today", user + QStringList{u"--view"_qs, u"monthly"_qs}};
    all << Option{"REPORT", "platform", user + QStringList{u"--view"_qs, u"loans"_qs}};
    all << Option{"REPORT", "search", user + QStringList{u"--view"_qs, u"overview"_qs}};
    all << Option{"REPORT", "xlsx", user + QStringList{u"--view"_qs, u"stats"_qs}};
    all << Option{"BACKUP", "user", {}};
    all << Option{"BACKUP", "output", user};
    all << Option{"BACKUP", "restore", user + QStringList{u"--yes"_qs}};
    // corvalt-ledger on a trial run: whatever it accepts, the ledger stays as it was.
    const QStringList trial = user + QStringList{u"--dry-run"_qs};
    const QStringList newLoan{u"--platform"_qs, u"人人贷"_qs, u"--amount"_qs, u"100"_qs, u"--term"_qs, u"3"_qs};
    // Spelled out instead of built from trial, because trial already carries a good --user.
    all << Option{"LEDGER", "user", {u"--dry-run"_qs, u"balance"_qs, u"人人贷"_qs, u"5"_qs}};
    all << Option{"LEDGER", "batch", trial};
    // ROW, like AMOUNT and PLATFORM below, is only a label for the test row: with {text} among the
    // arguments, no "--ROW" is put on the command line.
    all << Option{"LEDGER", "ROW", trial + QStringList{u"receive"_qs, u"{text}"_qs}};
    all << Option{"LEDGER", "AMOUNT", trial + QStringList{u"interest"_qs, u"2"_qs, u"{text}"_qs}};
    all << Option{"LEDGER", "PLATFORM", trial + QStringList{u"balance"_qs, u"{text}"_qs, u"5"_qs}};
    all << Option{"LEDGER", "date", trial + QStringList{u"receive"_qs, u"2"_qs}};
    for (const char* name : {"platform", "amount", "date", "term", "rate", "reward"}) {
        QStringList others = trial + QStringList{u"loan-add"_qs} + newLoan;
        const qsizetype at = others.indexOf(u"--"_qs + QString::fromLatin1(name));
        if (at >= 0)
            others.remove(at, 2);
        all << Option{"LEDGER", name, others};
    }
    all << Option{"LEDGER", "name", trial + QStringList{u"platform-add"_qs, u"--rate"_qs, u"1"_qs, u"--address"_qs, u"x"_qs}};
    all << Option{"LEDGER", "note", trial + QStringList{u"income-add"_qs, u"--amount"_qs, u"5"_qs}};
    return all;
}

// Any name but the first three falls through to the backup program, so a further program needs its
// own branch here.
QString programPath(const QString& program)
{
    if (program == u"CALC")
        return QStringLiteral(CORVALT_CALC);
    if (program == u"REPORT")
        return QStringLiteral(CORVALT_REPORT);
    if (program == u"LEDGER")
        return QStringLiteral(CORVALT_LEDGER);
    return QStringLiteral(CORVALT_BACKUP);
}

} // namespace

// Every option of corvalt-calc, corvalt-report and corvalt-backup, and corvalt-ledger's on trial
// runs, fed the hostile texts: each
// program ends by itself with a status it documents, says why when it refuses, and leaves the
// ledger as it was; a file it reports written is there under the name given.
class TestBadInputCli : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        m_db = std::make_unique<TestDatabase>(u"badcli"_qs);
        ledgerkit::fillLedger(m_db->name());
        ledgerkit::addAccount(m_db->name(), u"x"_qs);
    }
    void cleanupTestCase()
    {
        // The account is removed by the database's name, which is read from m_db, so this has to
        // come before the reset.
        ledgerkit::removeAccount(m_db->name());
        m_db.reset();
    }

    void everyOptionRefusesOrDoesExactly_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("input");
        const QList<Option> all = options();
        const QList<badinput::Input> inputs = badinput::all();
        for (int o = 0; o < all.size(); ++o) {
            for (int i = 0; i < inputs.size(); ++i)
                QTest::addRow("%s --%s: %s", all[o].program, all[o].name, inputs[i].name) << o << i;
        }
    }
    void everyOptionRefusesOrDoesExactly()
    {
        QFETCH(int, option);
        QFETCH(int, input);
        const Option o = options().at(option);
        const QString text = badinput::all().at(input).text;
        const QString name = QString::fromLatin1(o.name);
        // Used as the child's working directory, so files written under relative names land here
        // and go away with this object at the end of the row.
        QTemporaryDir folder;
        QStringList arguments;
        // Placeholders are replaced only where they are a whole argument; a {user} inside a longer
        // text would be passed on as it stands.
        for (const QString& a : o.others)
            arguments << (a == u"{user}" ? m_db->name() : a == u"{text}" ? text : a);
        if (!o.others.contains(u"{text}"_qs))
            arguments << u"--"_qs + name << text;

        const tablesnapshot::Snapshot before = tablesnapshot::take(*m_db, {m_db->name()});
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.start(programPath(QString::fromLatin1(o.program)), arguments);
        // Gives the child end of file on its standard input, so a program that reads from there
        // cannot sit waiting until the time limit below.
        process.closeWriteChannel();
        QVERIFY2(process.waitForFinished(60000), "the program did not end");
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // The two outputs go into one arg() call, which fills both places in a single pass. In
        // separate calls, a "%3" within the printed text would itself be taken for a place to
        // fill.
        const QString shown = u"status %1\nstdout: %2\nstderr: %3"_qs.arg(process.exitCode()).arg(out.left(500), err.left(500));

        // Checked ahead of the exit code, which means nothing after a crash.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, qPrintable(u"crashed\n"_qs + shown));
        QVERIFY2(process.exitCode() >= 0 && process.exitCode() <= 2, qPrintable(shown));
        // The undefined behaviour sanitizer can report a runtime error and let the program go on
        // to a normal status, so the text is searched as well.
        QVERIFY2(!err.contains(u"runtime error"_qs) && !err.contains(u"Sanitizer"_qs), qPrintable(shown));
        // Stands before the early return below, so it covers refused runs as well as accepted
        // ones.
        QCOMPARE(tablesnapshot::changes(before, tablesnapshot::take(*m_db, {m_db->name()})), QStringList());
        const bool fileName = name == u"output" || name == u"xlsx" || name == u"restore" || name == u"batch";
        if (fileName && text.trimmed().isEmpty())
            QVERIFY2(process.exitCode() == 2, qPrintable(u"a file name of blanks alone is no file name\n"_qs + shown));
        // Status 2 must explain itself in a single line, while status 1 may take several. Either
        // way nothing was accepted, so the checks on the results are skipped.
        if (process.exitCode() != 0) {
            QVERIFY2(!err.trimmed().isEmpty(), qPrintable(u"refused without a word\n"_qs + shown));
            if (process.exitCode() == 2)
                QVERIFY2(!err.trimmed().contains(u'\n'), qPrintable(u"more than one line\n"_qs + shown));
            return;
        }
        QVERIFY2(!out.trimmed().isEmpty() || name == u"xlsx", qPrintable(shown));
        if (name == u"platform" && QString::fromLatin1(o.program) == u"CALC") {
            // The platform is printed as given (in the table's name line, blanks at its end aside).
            QVERIFY2(out.contains(text.trimmed()), qPrintable(shown));
        }
        if (name == u"output" || name == u"xlsx") {
            // Resolves a relative name against the folder the child ran in; an absolute name stays
            // as it is.
            const QString written = QDir(folder.path()).absoluteFilePath(text);
            QVERIFY2(QFileInfo(written).isFile() && QFileInfo(written).size() > 0,
                     qPrintable(u"reported written, but no file "_qs + written + u'\n' + shown));
        }
    }
};

QTEST_GUILESS_MAIN(TestBadInputCli)
#include "tst_badinputcli.moc"
