/*
 * Checks how the text of a statement cell is read as a date or as an amount in cents, and how a
 * list of dates settles whether the day or the month comes first. Each test is a pair: the _data
 * function fills a table of named rows, and Qt Test runs its partner once per row. A text that
 * must be refused is a row as well, marked by a null date or by readable being false.
 */
#include "import/StatementValues.h"

#include <QTest>

using statement::DayOrder;

// Makes the enum usable as a test column, since addColumn and QFETCH pass values through Qt's
// meta-type system. The macro has to stand at global scope.
Q_DECLARE_METATYPE(statement::DayOrder)

class TestStatementValues : public QObject {
    Q_OBJECT
private slots:
    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DayOrder>("order");
        QTest::addColumn<QDate>("expected"); // null: no date
        const QDate march5(2026, 3, 5);
        const DayOrder unknown = DayOrder::Unknown;
        QTest::addRow("iso") << u"2026-03-05"_qs << unknown << march5;
        QTest::addRow("iso with time") << u"2026-03-05 14:22:01"_qs << unknown << march5;
        QTest::addRow("iso T time zone") << u"2026-03-05T14:22:01+08:00"_qs << unknown << march5;
        QTest::addRow("slashes short") << u"2026/3/5"_qs << unknown << march5;
        QTest::addRow("slashes with short time") << u"2026/3/5 9:05"_qs << unknown << march5;
        QTest::addRow("dots") << u"2026.3.5"_qs << unknown << march5;
        QTest::addRow("chinese") << u"2026年3月5日"_qs << unknown << march5;
        QTest::addRow("chinese with time") << u"2026年3月5日 09:05:00"_qs << unknown << march5;
        QTest::addRow("chinese 号") << u"2026年03月05号"_qs << unknown << march5;
        QTest::addRow("compact") << u"20260305"_qs << unknown << march5;
        QTest::addRow("compact with time") << u"20260305 14:22:01"_qs << unknown << march5;
        QTest::addRow("compact run together") << u"20260305142201"_qs << unknown << march5;
        QTest::addRow("full-width") << u"２０２６－０３－０５"_qs << unknown << march5;
        QTest::addRow("blanks around") << u"  2026-03-05\t"_qs << unknown << march5;
        // From 61 on, a spreadsheet serial means 1899-12-30 plus that many days: 46086 gives
        // 2026-03-05. The fraction in the next row is the time of day and is dropped.
        QTest::addRow("serial") << u"46086"_qs << unknown << march5;
        QTest::addRow("serial with time") << u"46086.604"_qs << unknown << march5;
        QTest::addRow("first real serial") << u"61"_qs << unknown << QDate(1900, 3, 1);
        // Spreadsheets count a 29 February 1900 that never existed as day 60. It has to give no
        // date rather than slide to a neighbouring day.
        QTest::addRow("fake 1900-02-29") << u"60"_qs << unknown << QDate();
        QTest::addRow("day above 12 first") << u"25/12/2025"_qs << unknown << QDate(2025, 12, 25);
        QTest::addRow("day above 12 second") << u"12/25/2025"_qs << unknown << QDate(2025, 12, 25);
        // Could be 5 March or 3 May, so the reader must decline until it is told the order.
        QTest::addRow("ambiguous unknown") << u"05/03/2026"_qs << unknown << QDate();
        QTest::addRow("ambiguous day first") << u"05/03/2026"_qs << DayOrder::DayFirst << march5;
        QTest::addRow("ambiguous month first") << u"03/05/2026 10:00"_qs << DayOrder::MonthFirst << march5;
        QTest::addRow("dashes day first") << u"5-3-2026"_qs << DayOrder::DayFirst << march5;
        QTest::addRow("dots month first") << u"3.5.2026"_qs << DayOrder::MonthFirst << march5;
        QTest::addRow("same either way") << u"3/3/2026"_qs << unknown << QDate(2026, 3, 3);
        // A given order is binding: read day first, the month would be 25, and the reader must not
        // fall back to month first.
        QTest::addRow("order against the text") << u"12/25/2025"_qs << DayOrder::DayFirst << QDate();
        QTest::addRow("no such day") << u"2026-02-30"_qs << unknown << QDate();
        QTest::addRow("month 13") << u"2026-13-01"_qs << unknown << QDate();
        QTest::addRow("mixed separators") << u"2026-03/05"_qs << unknown << QDate();
        QTest::addRow("words after") << u"2026-03-05 回款"_qs << unknown << QDate();
        QTest::addRow("blank") << u" "_qs << unknown << QDate();
        QTest::addRow("text") << u"合计"_qs << unknown << QDate();
        // As a serial, 12.50 would be a day in January 1900; an amount must not pass for a date.
        QTest::addRow("amount") << u"12.50"_qs << unknown << QDate();
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(DayOrder, order);
        QFETCH(QDate, expected);
        const auto date = statement::parseDate(text, order);
        // An empty result becomes a null QDate, and two null dates compare equal, so one
        // comparison covers both success and refusal.
        QCOMPARE(date.value_or(QDate()), expected);
    }

    void dayOrder_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<DayOrder>("order");
        QTest::addColumn<bool>("needsAsking");
        QTest::addRow("day decides") << QStringList {u"05/03/2026"_qs, u"25/03/2026"_qs} << DayOrder::DayFirst << false;
        QTest::addRow("month decides") << QStringList {u"03/05/2026"_qs, u"03/25/2026"_qs} << DayOrder::MonthFirst << false;
        QTest::addRow("all ambiguous") << QStringList {u"05/03/2026"_qs, u"06/03/2026"_qs} << DayOrder::Unknown << true;
        // 25/03 proves day first and 03/25 proves month first, so the list settles on neither. The
        // third text still has two readings, which is why asking is needed; in the next row each
        // text has only one.
        QTest::addRow("contradicting") << QStringList {u"25/03/2026"_qs, u"03/25/2026"_qs, u"05/03/2026"_qs}
                                       << DayOrder::Unknown << true;
        QTest::addRow("contradicting, each readable")
            << QStringList {u"25/03/2026"_qs, u"03/25/2026"_qs} << DayOrder::Unknown << false;
        QTest::addRow("same either way") << QStringList {u"03/03/2026"_qs} << DayOrder::Unknown << false;
        QTest::addRow("year first only") << QStringList {u"2026-03-05"_qs, u"46086"_qs} << DayOrder::Unknown << false;
        QTest::addRow("year first beside ambiguous")
            << QStringList {u"2026-03-25"_qs, u"05/03/2026"_qs} << DayOrder::Unknown << true;
        QTest::addRow("empty") << QStringList() << DayOrder::Unknown << false;
    }
    void dayOrder()
    {
        QFETCH(QStringList, texts);
        QFETCH(DayOrder, order);
        QFETCH(bool, needsAsking);
        QCOMPARE(statement::dayOrderOf(texts), order);
        QCOMPARE(statement::needsDayOrder(texts), needsAsking);
    }

    void parseAmountCents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("cents");
        // The LL suffix matters: Qt Test checks at run time that a value has the column's type,
        // and a plain int does not match qint64.
        QTest::addRow("plain") << u"1234.56"_qs << true << 123456LL;
        QTest::addRow("thousands") << u"1,234.56"_qs << true << 123456LL;
        QTest::addRow("millions") << u"1,234,567.8"_qs << true << 123456780LL;
        QTest::addRow("yen sign") << u"¥1,234.56"_qs << true << 123456LL;
        QTest::addRow("full-width yen and 元") << u"￥1234.5元"_qs << true << 123450LL;
        QTest::addRow("元 after a blank") << u"1234.56 元"_qs << true << 123456LL;
        QTest::addRow("RMB") << u"RMB 12.00"_qs << true << 1200LL;
        QTest::addRow("full-width digits") << u"１２３．４５"_qs << true << 12345LL;
        QTest::addRow("full-width comma") << u"1，234.00"_qs << true << 123400LL;
        QTest::addRow("minus") << u"-12.30"_qs << true << -1230LL;
        QTest::addRow("minus sign U+2212") << u"−12.30"_qs << true << -1230LL;
        QTest::addRow("minus before yen") << u"-¥12.30"_qs << true << -1230LL;
        QTest::addRow("parentheses") << u"(12.30)"_qs << true << -1230LL;
        QTest::addRow("full-width parentheses") << u"（12.30）"_qs << true << -1230LL;
        QTest::addRow("plus") << u"+5.00"_qs << true << 500LL;
        QTest::addRow("whole") << u"500"_qs << true << 50000LL;
        QTest::addRow("leading point") << u".5"_qs << true << 50LL;
        QTest::addRow("trailing point") << u"7."_qs << true << 700LL;
        QTest::addRow("rounds half up") << u"12.345"_qs << true << 1235LL;
        QTest::addRow("rounds down") << u"12.344"_qs << true << 1234LL;
        QTest::addRow("rounds half away from zero") << u"-12.345"_qs << true << -1235LL;
        // A spreadsheet may store 1234.56 with a binary tail like this. Rounding gives 123456
        // cents, cutting off would give 123455.
        QTest::addRow("spreadsheet float") << u"1234.5599999999999"_qs << true << 123456LL;
        QTest::addRow("zero") << u"0.00"_qs << true << 0LL;
        QTest::addRow("negative zero") << u"-0.001"_qs << true << 0LL;
        QTest::addRow("blank") << u"  "_qs << false << 0LL;
        QTest::addRow("lone sign") << u"-"_qs << false << 0LL;
        QTest::addRow("words") << u"回款"_qs << false << 0LL;
        // A comma is accepted only before a group of three digits. Dropping it here would turn
        // 12.30 into 1230, a hundred times too much.
        QTest::addRow("decimal comma") << u"12,30"_qs << false << 0LL;
        QTest::addRow("two points") << u"1.2.3"_qs << false << 0LL;
        QTest::addRow("trailing text") << u"12.30abc"_qs << false << 0LL;
        QTest::addRow("two signs") << u"--5"_qs << false << 0LL;
        // In cents this is about 1.2e18, which qint64 could still hold, so the accepted range ends
        // before the type overflows.
        QTest::addRow("too large") << u"12345678901234567"_qs << false << 0LL;
        QTest::addRow("exponent") << u"1E5"_qs << false << 0LL;
    }
    void parseAmountCents()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(qint64, cents);
        const auto amount = statement::parseAmountCents(text);
        // Compared first because QCOMPARE leaves the function on failure: the value is then read
        // only when there is one.
        QCOMPARE(amount.has_value(), readable);
        if (readable)
            QCOMPARE(*amount, cents);
    }
};

QTEST_GUILESS_MAIN(TestStatementValues)
#include "tst_statementvalues.moc"
