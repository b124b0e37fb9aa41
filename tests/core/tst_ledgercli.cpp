/*
 * Feeds argument lists to parseLedgerArguments and single JSON lines to readBatchLine, then checks
 * the fields or the error text that come back. Both report failure through an error string that is
 * empty on success, so a case either looks for a fragment of that text or goes on to the parsed
 * command. Two of the tests are table-driven: Qt Test calls the function ending in _data first,
 * then the test of the same name once per row, and QFETCH picks the columns by name and type.
 */
#include "commands/LedgerCli.h"

#include <QTest>

// corvalt-ledger's arguments and batch lines, read without a server.
class TestLedgerCli : public QObject {
    Q_OBJECT

private slots:
    // A row's fragment must not be empty: contains() accepts an empty text, so such a row would
    // pass even with no error at all.
    void badArgumentsAreNamed_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // Put in front of the rows that test something else, so that a missing user cannot be the
        // error they get.
        const QStringList user{u"--user"_qs, u"zhang"_qs};
        QTest::newRow("no user") << QStringList{u"receive"_qs, u"1"_qs} << u"--user is required"_qs;
        QTest::newRow("bad user") << QStringList{u"--user"_qs, u"a;b"_qs, u"receive"_qs, u"1"_qs} << u"--user: "_qs;
        QTest::newRow("no command") << user << u"a command is needed"_qs;
        QTest::newRow("unknown command") << user + QStringList{u"pay"_qs} << u"unknown command \"pay\""_qs;
        QTest::newRow("missing argument") << user + QStringList{u"interest"_qs, u"3"_qs} << u"interest needs AMOUNT"_qs;
        QTest::newRow("extra argument") << user + QStringList{u"receive"_qs, u"1"_qs, u"2"_qs} << u"unexpected argument \"2\""_qs;
        // Options are checked against the command they follow: the next row gives --amount to
        // income-add, where the complaint is the repeat and not the name.
        QTest::newRow("other command's option") << user + QStringList{u"receive"_qs, u"1"_qs, u"--amount"_qs, u"5"_qs}
                                                << u"receive: unknown option \"--amount\""_qs;
        // The spellings --amount=1 and --amount 2 count as one option, and the second is refused
        // rather than overriding the first.
        QTest::newRow("option twice") << user + QStringList{u"income-add"_qs, u"--amount=1"_qs, u"--amount"_qs, u"2"_qs}
                                      << u"--amount is given more than once"_qs;
        QTest::newRow("flag with value") << user + QStringList{u"loan-delete"_qs, u"1"_qs, u"--refund=yes"_qs}
                                         << u"--refund takes no value"_qs;
        QTest::newRow("value missing") << user + QStringList{u"receive"_qs, u"1"_qs, u"--date"_qs} << u"--date needs a value"_qs;
        QTest::newRow("batch and command") << user + QStringList{u"--batch"_qs, u"-"_qs, u"receive"_qs, u"1"_qs}
                                           << u"not both"_qs;
        QTest::newRow("atomic alone") << user + QStringList{u"--atomic"_qs, u"receive"_qs, u"1"_qs} << u"--atomic belongs to --batch"_qs;
        // The text has the shape of a date but names month 13, so checking the pattern alone would
        // not catch it.
        QTest::newRow("bad today") << user + QStringList{u"--today"_qs, u"2026-13-01"_qs, u"receive"_qs, u"1"_qs}
                                   << u"--today must be"_qs;
    }
    void badArgumentsAreNamed()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const LedgerParseResult parsed = parseLedgerArguments(arguments);
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    }

    // --json stands between the command and its row number, and --user follows both in its = form.
    // The bare 12 must still land under "row", while user, json and dry-run fill fields of the
    // request and stay out of the command's values.
    void optionsGoWhereverTheyStand()
    {
        const LedgerParseResult parsed = parseLedgerArguments(
            {u"receive"_qs, u"--json"_qs, u"12"_qs, u"--user=zhang"_qs, u"--date"_qs, u"2026-05-01"_qs, u"--dry-run"_qs});
        QCOMPARE(parsed.error, QString());
        const LedgerRequest& r = parsed.request;
        QVERIFY(r.json && r.dryRun && !r.batch);
        QCOMPARE(r.user, u"zhang"_qs);
        QCOMPARE(r.command.command, u"receive"_qs);
        QCOMPARE(r.command.values, (QMap<QString, QString>{{u"row"_qs, u"12"_qs}, {u"date"_qs, u"2026-05-01"_qs}}));
    }

    // A row with an empty error expects success; a row with an error leaves values empty, because
    // the test returns before comparing them.
    void batchLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("values"); // key=value, sorted, joined by ';' (flags as key)
        QTest::addColumn<QString>("error");
        QTest::newRow("strings") << QByteArray(R"({"command": "receive", "row": "12", "date": "2026-05-01"})")
                                 << u"date=2026-05-01;row=12"_qs << QString();
        // JSON numbers have to become the same text a quoted value would give: "12" without a
        // decimal point and "10000.1" without binary noise.
        QTest::newRow("numbers read back as written") << QByteArray(R"({"command": "interest", "row": 12, "amount": 10000.1})")
                                                      << u"amount=10000.1;row=12"_qs << QString();
        // A flag set to false is accepted but leaves nothing behind, so "no-refund" is absent from
        // the expected text.
        QTest::newRow("flags") << QByteArray(R"({"command": "loan-delete", "loan": "3", "refund": true, "no-refund": false})")
                               << u"loan=3;refund"_qs << QString();
        QTest::newRow("not an object") << QByteArray(R"(["receive", 12])") << QString() << u"JSON 对象"_qs;
        QTest::newRow("not JSON") << QByteArray("receive 12") << QString() << u"JSON 对象"_qs;
        QTest::newRow("unknown command") << QByteArray(R"({"command": "pay"})") << QString() << u"\"command\""_qs;
        QTest::newRow("unknown key") << QByteArray(R"({"command": "receive", "row": "1", "user": "x"})") << QString()
                                     << u"没有 \"user\""_qs;
        QTest::newRow("flag not boolean") << QByteArray(R"({"command": "loan-delete", "loan": 1, "refund": "yes"})")
                                          << QString() << u"true 或 false"_qs;
        QTest::newRow("value an object") << QByteArray(R"({"command": "receive", "row": {"id": 1}})") << QString()
                                         << u"文字或数字"_qs;
        QTest::newRow("missing argument") << QByteArray(R"({"command": "balance", "amount": "5"})") << QString()
                                          << u"balance needs PLATFORM"_qs;
    }
    void batchLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, values);
        QFETCH(QString, error);
        const BatchLine read = readBatchLine(line);
        if (!error.isEmpty()) {
            QVERIFY2(read.error.contains(error), qPrintable(read.error));
            return;
        }
        QCOMPARE(read.error, QString());
        QStringList parts;
        // Values and flags are flattened into one list and sorted, so the comparison does not
        // depend on the order in which flags are stored. For the loan-delete row that gives
        // "loan=3;refund".
        for (auto it = read.command.values.begin(); it != read.command.values.end(); ++it)
            parts << it.key() + u'=' + it.value();
        for (const QString& flag : read.command.flags)
            parts << flag;
        parts.sort();
        QCOMPARE(parts.join(u';'), values);
    }
};

QTEST_GUILESS_MAIN(TestLedgerCli)
#include "tst_ledgercli.moc"
