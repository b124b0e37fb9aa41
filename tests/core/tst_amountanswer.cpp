/*
 * Checks how AmountAnswer::read() turns the text of an amount box into cents, into no answer or
 * into a refusal. read_data() lists the texts with the reading expected, and read() runs once for
 * each row.
 */
#include "base/AmountAnswer.h"

#include <QTest>

using AmountAnswer::Reading;

Q_DECLARE_METATYPE(Reading)

namespace {
Reading cents(qint64 c) { return Reading::amount(c); }
} // namespace

// The amount boxes' answers, read as what they mean or refused.
class TestAmountAnswer : public QObject {
    Q_OBJECT
private slots:
    void read_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<Reading>("expected");
        const auto row = [](const char* name, const std::optional<QString>& answer, Reading expected) {
            QTest::addRow("%s", name) << answer << expected;
        };
        // A cancelled box, an empty one and one holding only blanks, the ideographic blank
        // included, all count as no answer, not as zero.
        row("cancel", std::nullopt, Reading::none());
        row("empty", u""_qs, Reading::none());
        row("blanks only", u"  \u3000"_qs, Reading::none());

        // Amounts are expected in cents: 1000.50 is 100050, and the single decimal of 20.5 counts
        // as tenths, giving 2050.
        row("whole", u"280"_qs, cents(28000));
        row("two decimals", u"1000.50"_qs, cents(100050));
        row("one decimal", u"20.5"_qs, cents(2050));
        row("zero", u"0"_qs, cents(0));
        row("leading point", u".5"_qs, cents(50));
        row("trailing point", u"8."_qs, cents(800));
        row("leading zeros", u"007"_qs, cents(700));
        row("blanks around", u" 12 "_qs, cents(1200));
        row("full-width digits", u"２８０"_qs, cents(28000));
        row("full-width point and comma", u"１，０００．５"_qs, cents(100050));
        row("ideographic blanks around", u"\u3000２８０\u3000"_qs, cents(28000));
        row("thousands separators", u"1,000.50"_qs, cents(100050));
        row("several groups", u"12,345,678"_qs, cents(1234567800));
        // Fourteen whole digits are the limit. Leading zeros do not count towards it, so the next
        // row has the same value.
        row("largest", u"99999999999999.99"_qs, cents(9999999999999999));
        row("zeros before the largest", u"0099999999999999.99"_qs, cents(9999999999999999));

        row("letters", u"abc"_qs, Reading::refused());
        row("letters then a number", u"abc-1"_qs, Reading::refused());
        row("negative", u"-50"_qs, Reading::refused());
        // The sign itself is refused, even where the value would be zero.
        row("negative zero", u"-0"_qs, Reading::refused());
        row("plus sign", u"+5"_qs, Reading::refused());
        row("unit", u"102.5元"_qs, Reading::refused());
        row("blank inside", u"1 000"_qs, Reading::refused());
        row("third decimal", u"1234.567"_qs, Reading::refused());
        row("two points", u"1.2.3"_qs, Reading::refused());
        row("point alone", u"."_qs, Reading::refused());
        row("comma in the decimals", u"1.5,0"_qs, Reading::refused());
        // Commas must stand between full groups: three digits after each one and at most three
        // before the first.
        row("short group", u"1,00"_qs, Reading::refused());
        row("long first group", u"1000,000"_qs, Reading::refused());
        row("leading comma", u",500"_qs, Reading::refused());
        row("trailing comma", u"1,"_qs, Reading::refused());
        row("15 whole digits", u"100000000000000"_qs, Reading::refused());
        // This number is beyond the range of a double as well as of qint64.
        row("309 digits", QString(309, u'9'), Reading::refused());
        row("exponent", u"1e5"_qs, Reading::refused());
        row("infinity", u"inf"_qs, Reading::refused());
    }
    void read()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(Reading, expected);
        const Reading got = AmountAnswer::read(answer);
        // The kind is compared first, since the cents alone cannot tell a zero amount from no
        // answer.
        QCOMPARE(int(got.kind), int(expected.kind));
        QCOMPARE(got.cents, expected.cents);
    }
};

QTEST_GUILESS_MAIN(TestAmountAnswer)
#include "tst_amountanswer.moc"
