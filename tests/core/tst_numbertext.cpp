#include "base/NumberText.h"

#include <QTest>

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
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
        QTest::addRow("half as written") << 1.005 << u"1.01"_qs;
        QTest::addRow("half negative") << -2.675 << u"-2.68"_qs;
        QTest::addRow("carry") << 9.999 << u"10.00"_qs;
        QTest::addRow("small") << 0.004 << u"0.00"_qs;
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
