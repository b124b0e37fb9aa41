/*
 * Checks the conversions between numbers or dates and their texts: reading a number from the front
 * of a text, writing it with two decimals or in plain form, and writing and parsing dates. Tables
 * pin down chosen edge cases, and two loops with fixed seeds compare many values with the C
 * library's snprintf and strtod. The cases tie the functions together, since an amount that was
 * written has to read back as the rounded value. Both writers work from 15 significant decimal
 * digits, which explains most of the less obvious expected texts.
 */
#include "base/NumberText.h"

#include <QRandomGenerator>
#include <QTest>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    // Reading stops at the first character that cannot continue the number, so units and a second
    // point are ignored: "3月" gives 3 and "1.2.3" gives 1.2. A text with no digits gives 0 instead
    // of an error, so callers cannot tell it from a real zero by the result.
    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::addRow("plain") << u"12.5"_qs << 12.5;
        QTest::addRow("unit suffix") << u"3月"_qs << 3.0;
        QTest::addRow("days") << u"90天"_qs << 90.0;
        QTest::addRow("percent") << u"12.5%"_qs << 12.5;
        QTest::addRow("negative") << u"-5000"_qs << -5000.0;
        QTest::addRow("empty") << QString() << 0.0;
        QTest::addRow("letters") << u"abc"_qs << 0.0;
        QTest::addRow("lone sign") << u"-"_qs << 0.0;
        QTest::addRow("trailing point") << u"8."_qs << 8.0;
        QTest::addRow("leading point") << u".5"_qs << 0.5;
        QTest::addRow("second point stops") << u"1.2.3"_qs << 1.2;
        QTest::addRow("leading blanks") << u"  7x"_qs << 7.0;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a small relative difference, but none against zero, so the rows
        // expecting 0 need exactly 0.
        QCOMPARE(NumberText::leadingNumber(text), expected);
    }

    void amount_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("zero") << 0.0 << u"0.00"_qs;
        QTest::addRow("whole") << 10000.0 << u"10000.00"_qs;
        QTest::addRow("rounds up") << 888.4878867 << u"888.49"_qs;
        QTest::addRow("rounds down") << 32.874 << u"32.87"_qs;
        // The double nearest to 1.005 lies slightly below it, so rounding the binary value would
        // give 1.00. The expected 1.01 comes from rounding the decimal digits as written, with
        // halves going away from zero; -2.675 becomes -2.68 in the same way.
        QTest::addRow("half as written") << 1.005 << u"1.01"_qs;
        QTest::addRow("half negative") << -2.675 << u"-2.68"_qs;
        QTest::addRow("carry") << 9.999 << u"10.00"_qs;
        QTest::addRow("small") << 0.004 << u"0.00"_qs;
        // A value that rounds to zero loses its minus sign, so "-0.00" is never expected.
        QTest::addRow("negative zero") << -0.001 << u"0.00"_qs;
        QTest::addRow("large") << 1234567890.1 << u"1234567890.10"_qs;
        QTest::addRow("sum of cents") << (0.1 + 0.2) << u"0.30"_qs;
    }
    void amount()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(NumberText::amount(value), expected);
    }

    void plain_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("integer") << 15.0 << u"15"_qs;
        QTest::addRow("trailing zero") << 12.50 << u"12.5"_qs;
        QTest::addRow("negative") << -0.5 << u"-0.5"_qs;
        QTest::addRow("tiny, no exponent") << 1e-7 << u"0.0000001"_qs;
        QTest::addRow("big, no exponent") << 1e16 << u"10000000000000000"_qs;
        // The sum is stored as 0.30000000000000004; cutting it to 15 significant digits removes
        // the tail and leaves 0.3.
        QTest::addRow("binary noise") << (0.1 + 0.2) << u"0.3"_qs;
        QTest::addRow("zero") << 0.0 << u"0"_qs;
        QTest::addRow("divided") << 100.5 / 10 << u"10.05"_qs;
    }
    void plain()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(NumberText::plain(value), expected);
    }

    // Values whose texts are easy to get wrong: signs, halves on the rounding digit, more
    // digits than a double keeps, the extremes of the type.
    void trickyTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("plain");
        QTest::addRow("negative zero") << -0.0 << u"0.00"_qs << u"0"_qs;
        QTest::addRow("negative half cent") << -0.005 << u"-0.01"_qs << u"-0.005"_qs;
        QTest::addRow("half, exact in binary") << 0.125 << u"0.13"_qs << u"0.125"_qs;
        QTest::addRow("negative half, exact") << -0.125 << u"-0.13"_qs << u"-0.125"_qs;
        QTest::addRow("half below in binary") << 2.675 << u"2.68"_qs << u"2.675"_qs;
        QTest::addRow("carry into a new digit") << -99.995 << u"-100.00"_qs << u"-99.995"_qs;
        // This value uses all 15 digits, so nothing is lost before the half cent is rounded, and
        // the carry runs through every nine into a thirteenth integer digit.
        QTest::addRow("carry at 15 digits") << 999999999999.995 << u"1000000000000.00"_qs << u"999999999999.995"_qs;
        // The 15-digit cut comes before the rounding to cents: 12345678901234.56 has 16 digits,
        // becomes 12345678901234.6, and the amount then pads it to .60.
        QTest::addRow("16 digits keep 15") << 12345678901234.56 << u"12345678901234.60"_qs << u"12345678901234.6"_qs;
        QTest::addRow("huge") << 1e20 << u"100000000000000000000.00"_qs << u"100000000000000000000"_qs;
        QTest::addRow("huge, digits rounded") << 123456789012345678.0 << u"123456789012346000.00"_qs
                                              << u"123456789012346000"_qs;
        QTest::addRow("below a cent") << -0.0049 << u"0.00"_qs << u"-0.0049"_qs;
        // Values that are not finite are written as zero, so no "nan" or "inf" can appear in a
        // text.
        QTest::addRow("not a number") << std::nan("") << u"0.00"_qs << u"0"_qs;
        QTest::addRow("infinite") << -HUGE_VAL << u"0.00"_qs << u"0"_qs;
    }
    void trickyTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, amount);
        QFETCH(QString, plain);
        QCOMPARE(NumberText::amount(value), amount);
        QCOMPARE(NumberText::plain(value), plain);
        // Ties the text to the arithmetic: roundToCents has to agree with what the written amount
        // reads back as, for instance 2.68 for 2.675, and 0 for the two values that are not
        // finite.
        QCOMPARE(NumberText::leadingNumber(amount), NumberText::roundToCents(value));
    }

    // DBL_MAX has 309 integer digits, and ".00" adds 3 characters. The smallest denormal, negated,
    // takes "-0.", 323 zeros and 15 digits, 341 characters together, so the check holds while
    // MaxPlainLength is 352. A change in the number of digits kept changes these lengths too.
    void extremesWithoutExponent()
    {
        const QString largest = NumberText::amount(DBL_MAX);
        QCOMPARE(largest.size(), 309 + 3);
        QVERIFY(largest.startsWith(u"179769313486232000"));
        QVERIFY(largest.endsWith(u"000.00"));
        const QString smallest = NumberText::plain(-std::numeric_limits<double>::denorm_min());
        QCOMPARE(smallest.size(), qsizetype(NumberText::MaxPlainLength - 11));
        QVERIFY(smallest.startsWith(u"-0.000"));
        QVERIFY(smallest.endsWith(u"494065645841247"));
    }

    // The plain text is printf's 15 significant digits: both read back as the same double,
    // for values of every size and sign.
    void plainAgreesWithPrintf()
    {
        // The fixed seed repeats the same values on every run, so a failure can be reproduced.
        QRandomGenerator random(20161117);
        for (int i = 0; i < 20000; ++i) {
            // The upper bound is exclusive, so exponents run from -12 to 21; subtracting 0.5 below
            // gives both signs.
            const double magnitude = std::pow(10.0, random.bounded(-12, 22));
            const double value = (random.generateDouble() - 0.5) * magnitude;
            char expected[64];
            // One digit before the point and 14 after it make 15 significant digits. This text has
            // an exponent and plain() must not, so the two are compared as numbers rather than as
            // strings.
            std::snprintf(expected, sizeof expected, "%.14e", value);
            const QString text = NumberText::plain(value);
            QVERIFY2(!text.contains(u'e'), qPrintable(text));
            QCOMPARE(text.toDouble(), std::strtod(expected, nullptr));
        }
    }

    // Amounts of whole cents, the common case, read and written both ways.
    void centsRoundTrip()
    {
        QRandomGenerator random(20161118);
        for (int i = 0; i < 20000; ++i) {
            // Dividing by a random number spreads the sizes from large amounts down to a few
            // cents. The range stays within 15 significant digits, which the exact text comparison
            // below depends on.
            const qint64 cents = random.bounded(Q_INT64_C(-100000000000000), Q_INT64_C(100000000000000)) / random.bounded(1, 1000000);
            const QString text = QString::number(cents / 100) + u'.' + QString::number(std::abs(cents % 100)).rightJustified(2, u'0');
            // Integer division drops the sign when the whole part is 0: -5 cents gives "0.05" and
            // needs the minus added, while -1234 already gives "-12.34".
            const QString signedText = cents < 0 && cents > -100 ? u'-' + text : text;
            const double value = NumberText::leadingNumber(signedText);
            QCOMPARE(value, std::strtod(qPrintable(signedText), nullptr));
            QCOMPARE(NumberText::amount(value), signedText);
            char expected[64];
            std::snprintf(expected, sizeof expected, "%.14e", value);
            QCOMPARE(NumberText::plain(value).toDouble(), std::strtod(expected, nullptr));
        }
    }

    // The driver's bytes read as the same number as the same text in a QString.
    void leadingNumberOfBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::addRow("decimal") << u"12.5"_qs << 12.5;
        QTest::addRow("plus sign") << u"+5"_qs << 5.0;
        QTest::addRow("negative leading point") << u"-.5"_qs << -0.5;
        QTest::addRow("trailing point") << u"8."_qs << 8.0;
        QTest::addRow("lone sign") << u"-"_qs << 0.0;
        QTest::addRow("empty") << QString() << 0.0;
        QTest::addRow("blank and letter") << u" 7x"_qs << 7.0;
        QTest::addRow("second point") << u"1.2.3"_qs << 1.2;
        // "-0" keeps its sign as a negative zero, whereas the lone "-" above has no digits and
        // gives a positive one.
        QTest::addRow("negative zero") << u"-0"_qs << -0.0;
        QTest::addRow("zeros and unit") << u"00012.340元"_qs << 12.34;
        // The text is 71 characters long, and the same digits are written as a literal so that the
        // expected double comes from the same decimal number.
        QTest::addRow("longer than the stack buffer")
            << u"123456789012345678901234567890123456789012345678901234567890123456789.5"_qs
            << 123456789012345678901234567890123456789012345678901234567890123456789.5;
    }
    void leadingNumberOfBytes()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const QByteArray bytes = text.toUtf8();
        // The length is passed along with the pointer and counts bytes, not characters: 元 takes
        // three bytes in UTF-8.
        const double fromBytes = NumberText::leadingNumber(bytes.constData(), bytes.size());
        QCOMPARE(NumberText::leadingNumber(text), expected);
        QCOMPARE(fromBytes, expected);
        // Comparison treats -0.0 and 0.0 as equal, so the sign bit needs a check of its own.
        QCOMPARE(std::signbit(fromBytes), std::signbit(expected));
    }

    // Both separators are accepted when parsing, and the day has to exist: 29 February is valid in
    // 2016, a leap year, and invalid in 2015.
    void dates()
    {
        QCOMPARE(NumberText::dateText(QDate(2016, 2, 9)), u"2016-02-09"_qs);
        QCOMPARE(NumberText::slashDateText(QDate(2016, 2, 9)), u"2016/02/09"_qs);
        QCOMPARE(NumberText::parseDate(u"2016-02-29"_qs), QDate(2016, 2, 29));
        QCOMPARE(NumberText::parseDate(u"2016/02/29"_qs), QDate(2016, 2, 29));
        QVERIFY(!NumberText::parseDate(u"2015-02-29"_qs).isValid());
        QVERIFY(!NumberText::parseDate(u"junk"_qs).isValid());
    }
};

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
