/*
 * Checks the command line front end of the schedule calculation in both directions. Argument lists
 * go through parseCalcArguments, which must yield either the expected loan terms or a one-line
 * error naming the culprit. Finished schedules go through the JSON and table writers, whose text
 * is compared exactly where order or layout matters. Most argument cases start from one valid list
 * and change a single option, so a failure points at that option.
 */
#include "lending/ScheduleCli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Method 1 accepts any fixed day and either unit, so a case can vary those without breaking
// another rule. The date on the 31st makes a day taken over from the date easy to tell from a
// fixed default.
QStringList base()
{
    return {u"--amount"_qs, u"10000"_qs, u"--date"_qs, u"2016-01-31"_qs, u"--term"_qs, u"3"_qs,
            u"--unit"_qs, u"month"_qs, u"--method"_qs, u"1"_qs, u"--rate"_qs, u"12"_qs};
}

// The base options with one option set to another value, or left out when value is null.
QStringList with(const QString& option, const QString& value = QString())
{
    // Changed options move to the end of the list, which also exercises a different order.
    QStringList arguments = base();
    const qsizetype at = arguments.indexOf(option);
    // An option missing from the base, such as --fee, has nothing to remove and is simply added.
    // Removing two entries takes the option together with its value.
    if (at >= 0)
        arguments.remove(at, 2);
    // Null means "leave it out", while an empty but non-null text would still be passed as a
    // value.
    if (!value.isNull())
        arguments << option << value;
    return arguments;
}

} // namespace

class TestScheduleCli : public QObject {
    Q_OBJECT
private slots:
    void accepted_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("term");
        QTest::addColumn<TermUnit>("unit");
        QTest::addColumn<double>("fee");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("platform");
        QTest::addRow("defaults: day from the date") << base() << 10000.0 << 3 << TermUnit::Months << 0.0 << 31
                                                     << QString();
        // The value begins with a dash and must still be read as the amount, not as another
        // option.
        QTest::addRow("negative amount as next argument") << with(u"--amount"_qs, u"-5000.5"_qs) << -5000.5 << 3
                                                          << TermUnit::Months << 0.0 << 31 << QString();
        // The split is at the first equals sign, so the platform keeps its own: "a b=c". The
        // amount may omit the digit before the point.
        QTest::addRow("equals form, chinese unit")
            << QStringList {u"--amount=.5"_qs, u"--date=2016-01-31"_qs, u"--term=1825"_qs, u"--unit=天"_qs,
                            u"--method=3"_qs, u"--rate=0"_qs, u"--fee=100"_qs, u"--day=1"_qs,
                            u"--platform=a b=c"_qs}
            << 0.5 << 1825 << TermUnit::Days << 100.0 << 1 << u"a b=c"_qs;
        // Method 2 allows --day as long as it repeats the loan date's day, here 31.
        QTest::addRow("method 2 with the date's day") << (with(u"--method"_qs, u"2"_qs) << u"--day"_qs << u"31"_qs)
                                                      << 10000.0 << 3 << TermUnit::Months << 0.0 << 31 << QString();
        QTest::addRow("method 1 with another day") << (base() << u"--day"_qs << u"20"_qs) << 10000.0 << 3
                                                   << TermUnit::Months << 0.0 << 20 << QString();
        QTest::addRow("json first, trailing point")
            << (QStringList {u"--json"_qs} + base() << u"--fee"_qs << u"7."_qs) << 10000.0 << 3 << TermUnit::Months << 7.0 << 31 << QString();
    }
    void accepted()
    {
        QFETCH(QStringList, arguments);
        const CalcParseResult parsed = parseCalcArguments(arguments);
        QVERIFY2(parsed.error.isEmpty(), qPrintable(parsed.error));
        const LoanTerms& t = parsed.request.terms;
        // QTEST compares with the named column of the current case, so no separate QFETCH is
        // needed.
        QTEST(t.amount, "amount");
        QTEST(t.term, "term");
        QTEST(t.unit, "unit");
        QTEST(t.fee, "fee");
        QTEST(t.fixedDay, "day");
        QTEST(t.platform, "platform");
        QCOMPARE(t.loanDate, QDate(2016, 1, 31));
        QVERIFY(t.method.has_value());
        QCOMPARE(parsed.request.json, arguments.contains(u"--json"_qs));
    }

    void rejected_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("mentions");
        QTest::addRow("amount exponent") << with(u"--amount"_qs, u"1e3"_qs) << u"--amount"_qs;
        // The digits are well formed, so it is the size that must be refused.
        QTest::addRow("amount too big") << with(u"--amount"_qs, u"1000000000000"_qs) << u"--amount"_qs;
        QTest::addRow("29 February 2015") << with(u"--date"_qs, u"2015-02-29"_qs) << u"--date"_qs;
        QTest::addRow("date without zeros") << with(u"--date"_qs, u"2016-1-5"_qs) << u"--date"_qs;
        // The date itself is valid, but three months later falls in the year 10000. The error
        // therefore names the year limit.
        QTest::addRow("ends after 9999") << with(u"--date"_qs, u"9999-11-01"_qs) << u"9999"_qs;
        QTest::addRow("61 months") << with(u"--term"_qs, u"61"_qs) << u"1 to 60"_qs;
        QTest::addRow("term with decimals") << with(u"--term"_qs, u"3.5"_qs) << u"--term"_qs;
        QTest::addRow("method 1.0") << with(u"--method"_qs, u"1.0"_qs) << u"--method"_qs;
        QTest::addRow("rate -0.5") << with(u"--rate"_qs, u"-0.5"_qs) << u"--rate"_qs;
        QTest::addRow("fee 100.5") << with(u"--fee"_qs, u"100.5"_qs) << u"--fee"_qs;
        QTest::addRow("reward three decimals") << with(u"--reward"_qs, u"0.001"_qs) << u"--reward"_qs;
        QTest::addRow("day 31.5") << with(u"--day"_qs, u"31.5"_qs) << u"--day"_qs;
        // Methods 0 and 2 pay on the loan date's day, as the loan window fixes it.
        QTest::addRow("method 0, another day") << (with(u"--method"_qs, u"0"_qs) << u"--day"_qs << u"20"_qs)
                                               << u"--day must be the loan date's day (31)"_qs;
        QTest::addRow("method 2, another day") << (with(u"--method"_qs, u"2"_qs) << u"--day=30"_qs)
                                               << u"--day must be the loan date's day (31)"_qs;
        // Replaces the unit's value in place. The base list contains --unit and with() removes
        // only --method, so the index is valid.
        const auto inDays = [](const QString& method, const QString& unit) {
            QStringList arguments = with(u"--method"_qs, method);
            arguments[arguments.indexOf(u"--unit"_qs) + 1] = unit;
            return arguments;
        };
        QTest::addRow("method 0, term in days") << inDays(u"0"_qs, u"day"_qs) << u"--unit must be month"_qs;
        QTest::addRow("method 2, term in 天") << inDays(u"2"_qs, u"天"_qs) << u"--unit must be month"_qs;
        QTest::addRow("missing rate") << with(u"--rate"_qs) << u"--rate"_qs;
        QTest::addRow("json with value") << (base() << u"--json=yes"_qs) << u"--json"_qs;
        QTest::addRow("single dash") << (base() << u"-j"_qs) << u"-j"_qs;
    }
    void rejected()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, mentions);
        const QString error = parseCalcArguments(arguments).error;
        // An accepted list leaves the error empty, so this check also fails when bad input gets
        // through.
        QVERIFY2(error.contains(mentions), qPrintable(error));
        QVERIFY(!error.contains(u'\n'));
    }

    void jsonKeepsKeyOrderAndEscapes()
    {
        Schedule schedule;
        schedule.endDate = QDate(2016, 4, 15);
        schedule.interestTotal = u"1.00"_qs;
        // Contains a quote, a backslash, a newline and a control character, which JSON does not
        // allow unescaped inside a string.
        const QString platform = u"贷\"x\\y\n\u0001"_qs;
        // The values follow the field order of ScheduleRow: number, period, amount, principal,
        // interest, due date, days, method, platform.
        schedule.rows.append({1, u"1/1"_qs, u"2.00"_qs, u"1.00"_qs, u"1.00"_qs, u"2016-04-15"_qs, 91,
                              u"到期还本付息"_qs, platform});
        const QString json = scheduleJson(schedule);
        // Key order has to be checked on the text, because QJsonObject sorts its keys once parsed.
        // The comparison stops before the platform, whose escapes may validly be written in more
        // than one way.
        QCOMPARE(json.left(json.indexOf(u"\"platform\""_qs)),
                 u"{\"end_date\":\"2016-04-15\",\"interest_total\":\"1.00\",\"rows\":[{\"no\":1,\"period\":\"1/1\","
                 "\"amount\":\"2.00\",\"principal\":\"1.00\",\"interest\":\"1.00\",\"due\":\"2016-04-15\","
                 "\"days\":91,\"method\":\"到期还本付息\","_qs);
        QJsonParseError error;
        // Parsing the text back shows that the escapes restore the original characters, whichever
        // form they take.
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(document.object().value(u"rows"_qs).toArray().at(0).toObject().value(u"platform"_qs).toString(),
                 platform);
    }

    void tableLinesUp()
    {
        LoanTerms terms;
        terms.amount = 10000;
        terms.loanDate = QDate(2016, 1, 15);
        terms.term = 12;
        terms.method = RepayMethod::EqualInstalments;
        terms.rate = 12;
        terms.fixedDay = 15;
        terms.platform = u"人人贷"_qs;
        // The expected pieces are a heading, 12 rows, a blank line, 4 summary lines and the empty
        // piece that split() leaves after the final newline.
        const QStringList lines = scheduleTable(ComputeSchedule(terms)).split(u'\n');
        // Heading and 12 rows end on the same terminal column: the last column is right-aligned
        // and the headings are double-width characters.
        QCOMPARE(lines.size(), 1 + 12 + 1 + 4 + 1);
        for (int k = 1; k <= 12; ++k)
            QCOMPARE(displayWidth(lines[k]), displayWidth(lines[0]));
        QCOMPARE(lines[13], QString());
        QCOMPARE(lines.mid(14, 4),
                 QStringList({u"还款方式  按月等额本息"_qs, u"平台名称  人人贷"_qs, u"结束日期  2017-01-15"_qs,
                              u"待收利息  661.87"_qs}));
    }

    void displayWidths_data()
    {
        QTest::addColumn<QString>("text");
        // Width counts terminal columns, not characters: "1/3期" is three narrow characters and one
        // wide one, so 5.
        QTest::addColumn<int>("width");
        QTest::addRow("ascii") << u"2016-01-15"_qs << 10;
        QTest::addRow("han") << u"期号"_qs << 4;
        QTest::addRow("mixed") << u"1/3期"_qs << 5;
        QTest::addRow("full-width digit") << u"１"_qs << 2;
        // This character takes two UTF-16 units in a QString but is a single wide character.
        // Counting each unit as wide would give 4.
        QTest::addRow("outside the basic plane") << u"\U00020000"_qs << 2;
    }
    void displayWidths()
    {
        QFETCH(QString, text);
        QTEST(displayWidth(text), "width");
    }
};

QTEST_GUILESS_MAIN(TestScheduleCli)
#include "tst_schedulecli.moc"
