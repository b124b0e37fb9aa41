/*
 * Checks how parseReportArguments turns a command line into a request or an error text, and that
 * two ways of writing JSON strings agree. accepted() reads the request fields of valid command
 * lines, while refused() takes one faulty command line per row of refused_data() and compares the
 * start of its message. The current date is passed in as a constant, so no result depends on the
 * day the test runs.
 */
#include "base/TextOutput.h"
#include "report/ReportCli.h"

#include <QTest>

namespace {
const QDate Today(2016, 11, 17);
}

class TestReportCli : public QObject {
    Q_OBJECT
private slots:
    void accepted()
    {
        const auto parsed = parseReportArguments({u"--user"_qs, u"张三"_qs, u"--view"_qs, u"overview"_qs,
                                                  u"--platform"_qs, u"老王's贷"_qs, u"--all"_qs, u"--json"_qs},
                                                 Today);
        // An empty error is how the parser reports success, so it is checked before the request is
        // read.
        QCOMPARE(parsed.error, QString());
        QCOMPARE(parsed.request.user, u"张三"_qs);
        QCOMPARE(parsed.request.today, Today);
        QVERIFY(parsed.request.all && parsed.request.json);
        // value_or turns an absent platform into an empty string, so the comparison fails instead
        // of reading an empty optional. The apostrophe in the name comes through unchanged.
        QCOMPARE(parsed.request.platform.value_or(QString()), u"老王's贷"_qs);

        const auto dated = parseReportArguments(
            {u"--view"_qs, u"loans"_qs, u"--user"_qs, u"bob"_qs, u"--today"_qs, u"2017-01-31"_qs}, Today);
        QCOMPARE(dated.error, QString());
        QCOMPARE(dated.request.today, QDate(2017, 1, 31));
        // help is set although --user and --view are absent; the error is not looked at here.
        QVERIFY(parseReportArguments({u"--help"_qs}, Today).request.help);
        const auto flows = parseReportArguments({u"--user"_qs, u"bob"_qs, u"--view"_qs, u"flows"_qs, u"--platform"_qs,
                                                 u"人人贷"_qs, u"--scheduled"_qs},
                                                Today);
        QCOMPARE(flows.error, QString());
        QVERIFY(flows.request.scheduled && !flows.request.realized);
        const auto realized = parseReportArguments(
            {u"--user"_qs, u"bob"_qs, u"--view"_qs, u"flows"_qs, u"--realized"_qs}, Today);
        QCOMPARE(realized.error, QString());
        QVERIFY(realized.request.realized && !realized.request.scheduled);
        // These views take --xlsx; monthly and flows refuse it in refused_data().
        for (const QString& view : {u"overview"_qs, u"loans"_qs, u"stats"_qs, u"returns"_qs, u"recovery"_qs}) {
            const auto workbook = parseReportArguments(
                {u"--user"_qs, u"bob"_qs, u"--view"_qs, view, u"--xlsx"_qs, u"/tmp/列表.xlsx"_qs}, Today);
            QCOMPARE(workbook.error, QString());
            QCOMPARE(workbook.request.xlsx.value_or(QString()), u"/tmp/列表.xlsx"_qs);
        }
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        // Holds both required options, so the error in a row built on it comes from what is
        // appended.
        const QStringList base = {u"--user"_qs, u"bob"_qs, u"--view"_qs, u"overview"_qs};
        QTest::addRow("no user") << QStringList{u"--view"_qs, u"loans"_qs} << u"--user is required"_qs;
        QTest::addRow("no view") << QStringList{u"--user"_qs, u"bob"_qs} << u"--view is required"_qs;
        // Only the start of the list of views is given, so the names after these two can change
        // without breaking the row.
        QTest::addRow("unknown view") << QStringList{u"--user"_qs, u"bob"_qs, u"--view"_qs, u"x"_qs}
                                      << u"--view must be one of overview, loans"_qs;
        QTest::addRow("user with a semicolon") << QStringList{u"--user"_qs, u"a;b"_qs, u"--view"_qs, u"loans"_qs}
                                               << u"--user: "_qs;
        QTest::addRow("unknown option") << base + QStringList{u"--fast"_qs} << u"unknown option \"--fast\""_qs;
        QTest::addRow("missing value") << base + QStringList{u"--platform"_qs} << u"--platform needs a value"_qs;
        QTest::addRow("twice") << base + QStringList{u"--all"_qs, u"--all"_qs} << u"--all is given twice"_qs;
        // February 2016 has 29 days: the form is right, but the day does not exist.
        QTest::addRow("bad date") << base + QStringList{u"--today"_qs, u"2016-02-30"_qs}
                                  << u"--today must be a date yyyy-mm-dd"_qs;
        QTest::addRow("search letters") << base + QStringList{u"--search"_qs, u"12a"_qs} << u"--search must be"_qs;
        // An empty value still counts as given, so the message is about what --search accepts,
        // unlike the "missing value" row, where the arguments end at the option name.
        QTest::addRow("search empty") << base + QStringList{u"--search"_qs, QString()} << u"--search must be"_qs;
        QTest::addRow("search with platform")
            << base + QStringList{u"--search"_qs, u"100.5"_qs, u"--platform"_qs, u"x"_qs}
            << u"--search looks through every platform"_qs;
        QTest::addRow("xlsx on monthly") << QStringList{u"--user"_qs, u"bob"_qs, u"--view"_qs, u"monthly"_qs,
                                                        u"--xlsx"_qs, u"m.xlsx"_qs}
                                         << u"--xlsx does not apply to --view monthly"_qs;
        QTest::addRow("xlsx with json") << base + QStringList{u"--xlsx"_qs, u"o.xlsx"_qs, u"--json"_qs}
                                        << u"--xlsx writes a workbook and cannot be combined with --json"_qs;
        QTest::addRow("xlsx without a name") << base + QStringList{u"--xlsx"_qs, QString()} << u"--xlsx needs a file name"_qs;
        QTest::addRow("scheduled on returns")
            << QStringList{u"--user"_qs, u"bob"_qs, u"--view"_qs, u"returns"_qs, u"--scheduled"_qs}
            << u"--scheduled does not apply to --view returns"_qs;
        QTest::addRow("realized and scheduled")
            << QStringList{u"--user"_qs, u"bob"_qs, u"--view"_qs, u"flows"_qs, u"--realized"_qs, u"--scheduled"_qs}
            << u"--scheduled and --realized name two different rates' flows"_qs;
        QTest::addRow("realized on recovery")
            << QStringList{u"--user"_qs, u"bob"_qs, u"--view"_qs, u"recovery"_qs, u"--realized"_qs}
            << u"--realized does not apply to --view recovery"_qs;
        QTest::addRow("platform on returns")
            << QStringList{u"--user"_qs, u"bob"_qs, u"--view"_qs, u"returns"_qs, u"--platform"_qs, u"x"_qs}
            << u"--platform does not apply to --view returns"_qs;
        QTest::addRow("xlsx on flows") << QStringList{u"--user"_qs, u"bob"_qs, u"--view"_qs, u"flows"_qs,
                                                      u"--xlsx"_qs, u"f.xlsx"_qs}
                                       << u"--xlsx does not apply to --view flows"_qs;
        // overview takes --all, as accepted() shows, so the refusal depends on the view.
        QTest::addRow("all on loans") << QStringList{u"--user"_qs, u"bob"_qs, u"--view"_qs, u"loans"_qs, u"--all"_qs}
                                      << u"--all does not apply to --view loans"_qs;
    }
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        const QString got = parseReportArguments(arguments, Today).error;
        // Comparing beginnings lets a row leave out the rest of a message, such as what follows
        // "--user: ". The expected text must not be empty: every string starts with the empty one,
        // so the row would pass even without an error.
        QVERIFY2(got.startsWith(error), qPrintable(got));
    }

    // Long outputs write their strings straight to UTF-8; they must be the very literals the
    // one-value writer gives, escapes included.
    void jsonLiteralsAgree()
    {
        // The samples cover a null string, quotes and backslashes, control characters on both
        // sides of ASCII with 0xa0 just past them, the two Unicode line separators, characters of
        // three and four UTF-8 bytes, and half a surrogate pair, which has no valid UTF-8 form.
        // For each, only agreement is tested, not a fixed spelling.
        const QString texts[] = {
            QString(),
            u"平台 \"甲\" \\ 乙"_qs,
            u"tab\tline\nreturn\r"_qs,
            QString(QChar(0x01)) + QChar(0x7f) + QChar(0x85) + QChar(0x9f) + QChar(0xa0),
            QString(QChar(0x2028)) + u"x"_qs + QChar(0x2029),
            u"€ 頭 \U0001F600"_qs,
            QString(QChar(0xD800)) + u"lone"_qs,
        };
        for (const QString& text : texts) {
            QByteArray streamed("[");
            // The bracket already in the buffer shows that the literal is appended and does not
            // replace what is there.
            TextOutput::appendJsonString(streamed, text);
            QCOMPARE(streamed, "[" + TextOutput::jsonString(text).toUtf8());
        }
    }
};

QTEST_GUILESS_MAIN(TestReportCli)
#include "tst_reportcli.moc"
