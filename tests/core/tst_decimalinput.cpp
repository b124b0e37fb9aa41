/*
 * Feeds texts, carets and keystrokes to the decimal and whole-number field rules and compares the
 * text and caret that come back, with no window or text box involved. Most tests are tables: a
 * data slot adds rows, and the slot of the same name builds a rules object for each row and makes
 * the call under test. Keys go through typeKeys, ready-made texts through afterChange, loss of
 * focus through afterLeaving, and pasted edits through admitsEdit. Two further tests run the
 * change rules over generated texts and check that a second run alters nothing. Rules that depend
 * on a setting outside the field get it through a callback, which the tests supply as a lambda.
 */
#include "base/NumberText.h"
#include "lending/DecimalInputFilter.h"
#include "lending/WholeNumberInputRules.h"

#include <QTest>

namespace {

// The caret is the start of the selection, which runs to the right: at("1.5", 1, 1) selects the
// point.
InputText at(const QString& text, int caret, int selectionLength = 0)
{
    return InputText{text, caret, selectionLength};
}

// Every text over a small alphabet up to a length: the rules must end stable on all of them,
// not only on what the tables below happen to list.
QStringList allTexts(const QString& alphabet, int maxLength)
{
    // The empty text is both the first result and the stem that the one-character texts grow from.
    // Six letters and a length of 5 give 1 + 6 + 36 + 216 + 1296 + 7776 = 9331 texts, so each
    // extra character of length costs about six times the run time.
    QStringList texts{QString()};
    QStringList previous = texts;
    for (int length = 1; length <= maxLength; ++length) {
        QStringList next;
        for (const QString& stem : std::as_const(previous)) {
            for (const QChar c : alphabet)
                next.append(stem + c);
        }
        texts += next;
        // The next round extends just the texts of the current length. Extending the whole list
        // instead would produce the shorter texts again.
        previous = next;
    }
    return texts;
}

// Listed by hand: a field missing here is skipped by typingOrder and everyTextEndsStable without
// any failure.
constexpr DecimalField AllFields[] = {DecimalField::LoanAmount, DecimalField::LoanRate,     DecimalField::LoanFee,
                                      DecimalField::LoanReward, DecimalField::PlatformRate, DecimalField::PlatformFee,
                                      DecimalField::IncomeAmount};

} // namespace

// Qt Test finds the private slots by name and runs x_data before x, so a test and its data slot
// must be renamed together.
class TestDecimalInput : public QObject {
    Q_OBJECT
private slots:
    // Keys typed one after another into a field, each going through the key rule, the text
    // box's own insertion and the change rules.
    void typing_data()
    {
        // QFETCH looks a column up by its name and type, while the rows are filled by position. A
        // change here has to be made in the row helper and in typing() as well.
        QTest::addColumn<DecimalField>("field");
        QTest::addColumn<bool>("equalInstalments");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caretAfter");

        using F = DecimalField;
        // The equal-instalments flag comes last so that most rows can omit it, but it is streamed
        // second, where its column stands.
        const auto row = [](const char* name, F field, const QString& start, int caret, int selection,
                            const QString& keys, const QString& text, int caretAfter, bool equal = false) {
            QTest::newRow(name) << field << equal << start << caret << selection << keys << text << caretAfter;
        };
        row("second point changes nothing", F::LoanReward, u"1.5"_qs, 3, 0, u"."_qs, u"1.5"_qs, 3);
        // The typed point would replace the one selected, yet it is refused: the selected part
        // still counts as text that has a point.
        row("second point refused over a selected point", F::LoanReward, u"1.5"_qs, 1, 1, u"."_qs, u"1.5"_qs, 1);
        // The point replaces the zero, and the lone "." then gets a zero in front, which moves the
        // caret from 1 to 2.
        row("point over selected zero", F::LoanReward, u"0"_qs, 0, 1, u"."_qs, u"0."_qs, 2);
        row("point and five over selected zero", F::LoanFee, u"0"_qs, 0, 1, u".5"_qs, u"0.5"_qs, 3);
        // Deleting the last digit leaves an empty text, which the change rules turn into "0" with
        // the caret behind it.
        row("backspace clears to zero", F::LoanReward, u"5"_qs, 1, 0, u"\b"_qs, u"0"_qs, 1);
        row("backspace clears income to zero", F::IncomeAmount, u"5"_qs, 1, 0, u"\b"_qs, u"0"_qs, 1);
        row("backspace over a selection", F::LoanAmount, u"10000"_qs, 0, 5, u"\b"_qs, u"0"_qs, 1);
        row("backspace at the start changes nothing", F::LoanReward, u"12"_qs, 0, 0, u"\b"_qs, u"12"_qs, 0);
        // The first key makes "00", which shrinks to "0"; the second makes "07", which shrinks to
        // "7".
        row("leading zeros typed", F::LoanReward, u"0"_qs, 1, 0, u"07"_qs, u"7"_qs, 1);
        row("zero point zero seven", F::LoanReward, u"0"_qs, 1, 0, u".07"_qs, u"0.07"_qs, 4);
        // The last key is admitted here: "12.345" exists for a moment and the change rules cut it
        // to "12.34". The next row ends on the same text, but there the key itself is refused.
        row("third decimal cut in the reward", F::LoanReward, u"0"_qs, 0, 1, u"12.345"_qs, u"12.34"_qs, 5);
        row("third decimal stopped by the rate's length", F::LoanRate, u"0"_qs, 0, 1, u"12.345"_qs, u"12.34"_qs, 5);
        // "1" makes 110.5, divided to 11.05: five characters, so "2" finds no room.
        row("rate length limit", F::LoanRate, u"10.5"_qs, 0, 0, u"12"_qs, u"11.05"_qs, 5);
        row("amount length limit", F::LoanAmount, u"1234567890"_qs, 10, 0, u"1"_qs, u"1234567890"_qs, 10);
        row("income length limit", F::IncomeAmount, u"123456789"_qs, 9, 0, u"1"_qs, u"123456789"_qs, 9);
        // "150" is above 100, so it is divided by ten to "15" and the caret follows to the end.
        // The rows below expect the same of the fee and both platform fields.
        row("150 into the rate", F::LoanRate, u"0"_qs, 0, 1, u"150"_qs, u"15"_qs, 2);
        row("150 into the fee", F::LoanFee, u"0"_qs, 0, 1, u"150"_qs, u"15"_qs, 2);
        row("150 into the platform rate", F::PlatformRate, u"0"_qs, 0, 1, u"150"_qs, u"15"_qs, 2);
        row("150 into the platform fee", F::PlatformFee, u"0"_qs, 0, 1, u"150"_qs, u"15"_qs, 2);
        // The division keeps the digit it moves behind the point: 999 becomes 99.9, not 99.
        row("999 into the rate", F::LoanRate, u"0"_qs, 0, 1, u"999"_qs, u"99.9"_qs, 4);
        // The reward is not a percentage capped at 100, so the same keys stay as typed.
        row("150 into the reward", F::LoanReward, u"0"_qs, 0, 1, u"150"_qs, u"150"_qs, 3);
        row("amount point after digits stays", F::LoanAmount, u"12"_qs, 2, 0, u"."_qs, u"12."_qs, 3);
        row("amount point after zero stays", F::LoanAmount, u"0"_qs, 1, 0, u"."_qs, u"0."_qs, 2);
        row("amount point between digits", F::LoanAmount, u"125"_qs, 2, 0, u"."_qs, u"12.5"_qs, 3);
        // "-0" must survive although its value is zero, because it may be the start of "-0.5".
        row("amount minus before zero stays", F::LoanAmount, u"0"_qs, 0, 0, u"-"_qs, u"-0"_qs, 1);
        // The caret stands between the minus and the zero after the first key, so the five goes in
        // there and the zero ends up behind it.
        row("amount digit after the minus keeps the zero", F::LoanAmount, u"0"_qs, 0, 0, u"-5"_qs, u"-50"_qs, 2);
        // The five makes "-05", whose leading zero goes, leaving "-5"; the three zeros then append
        // normally.
        row("amount negative completed", F::LoanAmount, u"-0"_qs, 2, 0, u"5000"_qs, u"-5000"_qs, 5);
        // With the caret behind the zero the minus makes "0-", which becomes a lone "-" so that a
        // negative number can be started from the default text.
        row("amount minus after zero replaces it", F::LoanAmount, u"0"_qs, 1, 0, u"-"_qs, u"-"_qs, 1);
        row("amount lone minus stays", F::LoanAmount, u"10000"_qs, 0, 5, u"-"_qs, u"-"_qs, 1);
        // The point makes "-.", and the missing zero is put between the sign and the point, giving
        // "-0." with the caret at 3.
        row("amount minus then point", F::LoanAmount, u"10000"_qs, 0, 5, u"-."_qs, u"-0."_qs, 3);
        row("amount zero after the minus goes", F::LoanAmount, u"10000"_qs, 0, 5, u"-05"_qs, u"-5"_qs, 2);
        row("reward refuses minus", F::LoanReward, u"12"_qs, 0, 0, u"-"_qs, u"12"_qs, 0);
        row("letters and signs refused", F::LoanReward, u"12"_qs, 2, 0, u"a+e, "_qs, u"12"_qs, 2);
        // Unicode classes this character as a digit, and QChar::isDigit() would accept it, so the
        // key rule has to test for the plain digits 0 to 9.
        row("fullwidth digit refused", F::LoanReward, u"12"_qs, 2, 0, u"５"_qs, u"12"_qs, 2);
        // The text is ".12" after the insertion. The rate keeps nothing behind such a point and
        // becomes "0.", unlike the reward, where ".5" becomes "0.5".
        row("rate leading point drops the rest", F::LoanRate, u"12"_qs, 0, 0, u"."_qs, u"0."_qs, 2);
        row("rate point and five over selection", F::LoanRate, u"12"_qs, 0, 2, u".5"_qs, u"0.5"_qs, 3);
        // With equal instalments the rate may not be zero, so a text that is empty or reads as
        // zero becomes "1".
        row("rate cleared with equal instalments", F::LoanRate, u"5"_qs, 1, 0, u"\b"_qs, u"1"_qs, 1, true);
        row("rate zero with equal instalments", F::LoanRate, u"12"_qs, 0, 2, u"0"_qs, u"1"_qs, 1, true);
        // The point first becomes "0.", which still reads as zero, so the same step replaces it
        // with "1".
        row("rate point with equal instalments", F::LoanRate, u"12"_qs, 0, 2, u"."_qs, u"1"_qs, 1, true);
        row("rate zero with another method", F::LoanRate, u"12"_qs, 0, 2, u"0"_qs, u"0"_qs, 1);
        // Counterpart of the rate rows: the flag is on, but the fee has no such step and keeps its
        // zero.
        row("fee zero ignores the method", F::LoanFee, u"12"_qs, 0, 2, u"0"_qs, u"0"_qs, 1, true);
    }
    void typing()
    {
        QFETCH(DecimalField, field);
        QFETCH(bool, equalInstalments);
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(int, selection);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, caretAfter);

        const DecimalInputFilter filter(field, [equalInstalments] { return equalInstalments; });
        // Each character of keys is one key press, with "\b" standing for backspace, so the change
        // rules have already run on the text that the next key meets.
        const InputText out = filter.typeKeys(at(start, caret, selection), keys);
        QCOMPARE(out.text, text);
        QCOMPARE(out.caret, caretAfter);
    }

    // Numbers typed from the left into a field that starts from its default text, selected: every
    // field of the family ends with what was typed, whatever its own steps.
    void typingOrder_data()
    {
        QTest::addColumn<DecimalField>("field");
        QTest::addColumn<QString>("keys");

        // These have at most five characters and stay below 100, so neither the rate's length
        // limit nor the division can touch them on the way.
        const QStringList everyField{u"8.88"_qs, u"0.5"_qs, u"1.05"_qs, u"12.5"_qs, u"0.07"_qs};
        const QStringList moneyFields{u"1234.5"_qs, u"100.1"_qs, u"90"_qs};
        for (const DecimalField field : AllFields) {
            const DecimalMember member = DecimalMember::of(field);
            QStringList numbers = everyField;
            // Fields that divide would rewrite "1234.5" while it is being typed: "123" would
            // already become "12.3".
            if (!member.dividesAbove100)
                numbers += moneyFields;
            if (member.acceptsMinus)
                numbers += QStringList{u"-1234.5"_qs, u"-0.5"_qs, u"-8"_qs};
            for (const QString& keys : std::as_const(numbers))
                QTest::addRow("field %d: %s", int(field), qPrintable(keys)) << field << keys;
        }
    }
    void typingOrder()
    {
        QFETCH(DecimalField, field);
        QFETCH(QString, keys);

        // The flag has to be off: with equal instalments the first key of "0.5" would turn into
        // "1" and the rate could not end on what was typed.
        const DecimalInputFilter filter(field, [] { return false; });
        const QString start = filter.member().defaultText;
        // The whole default text is selected, so the first key replaces it instead of joining it.
        const InputText out = filter.typeKeys(at(start, 0, int(start.size())), keys);
        // This also covers the steps in between: "0.07" passes through "0." and "0.0", which must
        // not be tidied away while typing goes on.
        QCOMPARE(out.text, keys);
        QCOMPARE(out.caret, int(keys.size()));
        // Leaving writes the same value plainly.
        if (const std::optional<InputText> left = filter.afterLeaving(out))
            QCOMPARE(NumberText::leadingNumber(left->text), keys.toDouble());
    }

    // A text arriving as one change (assigned by a window, or pasted).
    void change_data()
    {
        QTest::addColumn<DecimalField>("field");
        QTest::addColumn<bool>("equalInstalments");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caretAfter");

        using F = DecimalField;
        // The before text is what has just arrived in the field, ahead of the rules; text and
        // caretAfter are what the rules make of it.
        const auto row = [](const char* name, F field, const QString& before, int caret, const QString& text,
                            int caretAfter, bool equal = false) {
            QTest::newRow(name) << field << equal << before << caret << text << caretAfter;
        };
        row("leading zeros", F::LoanReward, u"007"_qs, 3, u"7"_qs, 1);
        row("zero point kept", F::LoanReward, u"0.07"_qs, 4, u"0.07"_qs, 4);
        // No rule applies, so the caret stays in the middle. A rule that rewrote the text to an
        // equal one could still throw the caret to the end.
        row("untouched text keeps its caret", F::LoanReward, u"12.5"_qs, 1, u"12.5"_qs, 1);
        row("empty", F::IncomeAmount, QString(), 0, u"0"_qs, 1);
        row("leading point", F::LoanReward, u".5"_qs, 2, u"0.5"_qs, 2);
        // The nested run cuts to 0.12 and leaves the caret at the end; the step that added the
        // zero places its caret after the nested run returns.
        row("leading point then cut", F::LoanReward, u".123"_qs, 4, u"0.12"_qs, 2);
        // Rounding would give 12.35. Changes cut, whereas leaving the field rounds.
        row("cut, not rounded", F::LoanReward, u"12.349"_qs, 6, u"12.34"_qs, 5);
        // 5000 becomes 500 and then 50; the step repeats until the value is no longer above 100.
        row("division repeats", F::LoanRate, u"5000"_qs, 4, u"50"_qs, 2);
        row("division keeps decimals", F::LoanFee, u"100.5"_qs, 5, u"10.05"_qs, 5);
        row("100 is not above 100", F::PlatformRate, u"100"_qs, 3, u"100"_qs, 3);
        // 99999, 9999.9, 999.99 and 99.999 are passed in turn, and the third decimal is then cut.
        row("division, again and again, then cut", F::PlatformFee, u"99999"_qs, 5, u"99.99"_qs, 5);
        // 100.01 becomes 10.001 and is cut to "10.00". The zeros stay, as the cut shortens the
        // text and does not rewrite the number.
        row("division leaves three decimals to cut", F::PlatformFee, u"100.01"_qs, 6, u"10.00"_qs, 5);
        row("rate zero with equal instalments", F::LoanRate, u"0"_qs, 1, u"1"_qs, 1, true);
        row("rate empty with equal instalments", F::LoanRate, QString(), 0, u"1"_qs, 1, true);
        row("rate leading point drops the rest", F::LoanRate, u".75"_qs, 3, u"0."_qs, 2);
        row("amount trailing point", F::LoanAmount, u"12."_qs, 3, u"12."_qs, 3);
        row("amount minus zero kept", F::LoanAmount, u"-0"_qs, 2, u"-0"_qs, 2);
        // A second zero cannot begin a decimal the way "-0" can, so the text collapses to "0" and
        // loses its sign.
        row("amount minus zero zero", F::LoanAmount, u"-00"_qs, 3, u"0"_qs, 1);
        row("amount lone minus", F::LoanAmount, u"-"_qs, 1, u"-"_qs, 1);
        row("amount minus zero point", F::LoanAmount, u"-0."_qs, 3, u"-0."_qs, 3);
        row("amount minus and leading zeros", F::LoanAmount, u"-007"_qs, 4, u"-7"_qs, 2);
        // What can be read as a number from the left is kept, here "1". In the next row nothing
        // can be read after the first minus, so the result is "0".
        row("amount stray minus", F::LoanAmount, u"1-2"_qs, 3, u"1"_qs, 1);
        row("amount double minus", F::LoanAmount, u"--5"_qs, 3, u"0"_qs, 1);
        row("amount zero then minus", F::LoanAmount, u"0-"_qs, 2, u"-"_qs, 1);
        // Zeros behind the point are typed on the way to "1.05": they stay until the field is left.
        row("amount stored value", F::LoanAmount, u"10000.00"_qs, 8, u"10000.00"_qs, 8);
        row("amount negative leading point", F::LoanAmount, u"-.5"_qs, 3, u"-0.5"_qs, 4);
        row("amount trailing zeros", F::LoanAmount, u"0.50"_qs, 4, u"0.50"_qs, 4);
        // Twelve characters, against the ten that typing allows. The length limit belongs to keys
        // and edits; the change rules must not shorten a value the program assigns.
        row("amount longer than typing allows", F::LoanAmount, u"123456789.12"_qs, 12, u"123456789.12"_qs, 12);
    }
    void change()
    {
        QFETCH(DecimalField, field);
        QFETCH(bool, equalInstalments);
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, text);
        QFETCH(int, caretAfter);

        const DecimalInputFilter filter(field, [equalInstalments] { return equalInstalments; });
        const InputText out = filter.afterChange(at(before, caret));
        QCOMPARE(out.text, text);
        QCOMPARE(out.caret, caretAfter);
    }

    void leaving_data()
    {
        QTest::addColumn<DecimalField>("field");
        QTest::addColumn<bool>("equalInstalments");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("text");

        using F = DecimalField;
        QTest::addRow("trailing point") << F::LoanReward << false << u"8."_qs << u"8"_qs;
        QTest::addRow("empty") << F::LoanReward << false << QString() << u"0"_qs;
        QTest::addRow("trailing zero") << F::PlatformRate << false << u"0.50"_qs << u"0.5"_qs;
        QTest::addRow("whole amount") << F::LoanAmount << false << u"10000"_qs << u"10000"_qs;
        QTest::addRow("amount minus zero") << F::LoanAmount << false << u"-0"_qs << u"0"_qs;
        QTest::addRow("amount lone minus") << F::LoanAmount << false << u"-"_qs << u"0"_qs;
        QTest::addRow("amount trailing point") << F::LoanAmount << false << u"1234."_qs << u"1234"_qs;
        QTest::addRow("amount trailing zeros") << F::LoanAmount << false << u"-0.50"_qs << u"-0.5"_qs;
        QTest::addRow("negative amount") << F::LoanAmount << false << u"-5000"_qs << u"-5000"_qs;
        // 0.125 is exact in binary, so this is a true tie, and it goes up to 0.13. Cutting would
        // give 0.12.
        QTest::addRow("rounds to cents") << F::LoanReward << false << u"0.125"_qs << u"0.13"_qs;
        QTest::addRow("letters read as zero") << F::LoanFee << false << u"abc"_qs << u"0"_qs;
        // The written text is a change: the rate's own step still applies to it.
        QTest::addRow("rate zero point with equal instalments") << F::LoanRate << true << u"0."_qs << u"1"_qs;
        QTest::addRow("income is left as typed") << F::IncomeAmount << false << u"8."_qs << u"8."_qs;
    }
    void leaving()
    {
        QFETCH(DecimalField, field);
        QFETCH(bool, equalInstalments);
        QFETCH(QString, before);
        QFETCH(QString, text);

        const DecimalInputFilter filter(field, [equalInstalments] { return equalInstalments; });
        // The caret starts at 0 so that the check for the end position below can tell a moved
        // caret from an untouched one.
        const InputText in = at(before, 0);
        const std::optional<InputText> left = filter.afterLeaving(in);
        // Income is the one field that returns nothing on leaving, meaning that its text is not to
        // be written; "8." therefore keeps its point.
        QCOMPARE(left.has_value(), field != DecimalField::IncomeAmount);
        const InputText out = left.value_or(in);
        QCOMPARE(out.text, text);
        if (left)
            QCOMPARE(out.caret, int(text.size()));
    }

    // Edits that bypass the keys: paste, drop, input method.
    void admitsEdit_data()
    {
        QTest::addColumn<DecimalField>("field");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("admitted");

        using F = DecimalField;
        QTest::addRow("digits") << F::LoanReward << u"12"_qs << u"1234"_qs << true;
        QTest::addRow("letters") << F::LoanReward << u"12"_qs << u"12abc"_qs << false;
        QTest::addRow("second point") << F::LoanReward << u"1.2"_qs << u"1.2.3"_qs << false;
        QTest::addRow("minus into the reward") << F::LoanReward << u"12"_qs << u"-12"_qs << false;
        QTest::addRow("minus into the amount") << F::LoanAmount << u"12"_qs << u"-12"_qs << true;
        // Six characters where the rate takes five. The edit is refused whole, not trimmed to fit.
        QTest::addRow("past the rate's length") << F::LoanRate << u"12"_qs << u"123456"_qs << false;
        // Eleven characters are still over the limit of ten, but the edit makes the text shorter.
        // Refusing it would leave the user unable to delete from a long stored value.
        QTest::addRow("shortening an over-long text") << F::LoanAmount << u"123456789.12"_qs << u"123456789.1"_qs
                                                      << true;
        // The result still holds letters, yet removal is admitted, so a text that could not have
        // been typed can be deleted step by step.
        QTest::addRow("removing from a foreign text") << F::LoanReward << u"12abc"_qs << u"12ab"_qs << true;
        QTest::addRow("fullwidth digit") << F::IncomeAmount << u"12"_qs << u"12３"_qs << false;
    }
    void admitsEdit()
    {
        QFETCH(DecimalField, field);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, admitted);

        // The filter is built without the callback, since no row here depends on equal
        // instalments.
        QCOMPARE(DecimalInputFilter(field).admitsEdit(before, after), admitted);
    }

    // Whatever text arrives, the rules end on a text they leave alone, with at most two decimals,
    // rates and fees at most 100 and, for text a user can type, no longer than the field allows.
    void everyTextEndsStable()
    {
        // The alphabet has a zero for leading and trailing zeros, other digits to pass 100, and
        // the point and minus in any position. Seven fields and two flags make about 130,000
        // cases, so they run in loops and not as table rows; the context string names the case
        // that failed.
        const QStringList texts = allTexts(u"0159.-"_qs, 5);
        for (const DecimalField field : AllFields) {
            for (const bool equal : {false, true}) {
                const DecimalInputFilter filter(field, [equal] { return equal; });
                const DecimalMember& member = filter.member();
                for (const QString& text : texts) {
                    const InputText out = filter.afterChange(at(text, int(text.size())));
                    const QString context = u"field %1, equal %2, text '%3' -> '%4'"_qs.arg(int(field))
                                                .arg(equal)
                                                .arg(text, out.text);
                    // The output is fed back in and must come out with the same text. Otherwise a
                    // text box that runs the rules on each change could keep rewriting itself. The
                    // caret is not compared.
                    QVERIFY2(filter.afterChange(out).text == out.text, qPrintable(context));
                    QVERIFY2(!out.text.isEmpty(), qPrintable(context));
                    // Without a point the index is -1 and the decimals check passes at once.
                    const qsizetype point = out.text.indexOf(u'.');
                    QVERIFY2(point < 0 || out.text.size() - point - 1 <= 2, qPrintable(context));
                    if (member.dividesAbove100)
                        QVERIFY2(NumberText::leadingNumber(out.text) <= 100, qPrintable(context));
                    // Admission from an empty text stands for what a user could enter. The check
                    // is worth making because the rules can lengthen a text, as when ".5" becomes
                    // "0.5".
                    if (filter.admitsEdit(QString(), text))
                        QVERIFY2(out.text.size() <= member.maxLength, qPrintable(context));
                }
            }
        }
    }

    void term_data()
    {
        QTest::addColumn<bool>("inDays");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caretAfter");

        // A term above the limit loses its last digit: 365 months exceeds 60 and becomes 36. This
        // differs from the rates, where the digit would move behind a point.
        QTest::addRow("365 months") << false << u"1"_qs << 0 << 1 << u"365"_qs << u"36"_qs << 2;
        QTest::addRow("60 months") << false << u"1"_qs << 0 << 1 << u"60"_qs << u"60"_qs << 2;
        QTest::addRow("61 months") << false << u"1"_qs << 0 << 1 << u"61"_qs << u"6"_qs << 1;
        QTest::addRow("1825 days") << true << u"1"_qs << 0 << 1 << u"1825"_qs << u"1825"_qs << 4;
        QTest::addRow("1826 days") << true << u"1"_qs << 0 << 1 << u"1826"_qs << u"182"_qs << 3;
        // The one goes in front and makes "160", which is cut to "16". The caret ends behind the
        // text, not behind the digit just typed.
        QTest::addRow("digit in front pushes the last out") << false << u"60"_qs << 0 << 0 << u"1"_qs << u"16"_qs << 2;
        // The second backspace empties the field, and an empty term becomes "1", the smallest one
        // accepted.
        QTest::addRow("cleared") << false << u"12"_qs << 2 << 0 << u"\b\b"_qs << u"1"_qs << 1;
        QTest::addRow("zero") << true << u"12"_qs << 0 << 2 << u"0"_qs << u"1"_qs << 1;
        QTest::addRow("point, sign, letter refused") << false << u"12"_qs << 2 << 0 << u".-a"_qs << u"12"_qs << 2;
        // Ten characters leave no room for the five, although the value is just 1: the limit
        // counts characters, leading zeros included.
        QTest::addRow("length limit") << true << u"0000000001"_qs << 10 << 0 << u"5"_qs << u"0000000001"_qs << 10;
    }
    void term()
    {
        QFETCH(bool, inDays);
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(int, selection);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, caretAfter);

        const auto rules = WholeNumberInputRules::term([inDays] { return inDays; });
        const InputText out = rules.typeKeys(at(start, caret, selection), keys);
        QCOMPARE(out.text, text);
        QCOMPARE(out.caret, caretAfter);
    }

    // The unit is asked at each run, so the same text is re-checked when the unit switches.
    void termUnitSwitch_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("months");
        // Several digits may have to go in one run: 1825 becomes 182 and then 18, the first value
        // not above 60.
        QTest::addRow("1825") << u"1825"_qs << u"18"_qs;
        QTest::addRow("365") << u"365"_qs << u"36"_qs;
        QTest::addRow("90") << u"90"_qs << u"9"_qs;
        QTest::addRow("60") << u"60"_qs << u"60"_qs;
    }
    void termUnitSwitch()
    {
        QFETCH(QString, days);
        QFETCH(QString, months);

        bool inDays = true;
        // Captured by reference, so the same rules object sees the switch below. A copy would go
        // on answering days.
        const auto rules = WholeNumberInputRules::term([&inDays] { return inDays; });
        const InputText typed = rules.typeKeys(at(u"1"_qs, 0, 1), days);
        QCOMPARE(typed.text, days);
        inDays = false;
        // Switching the unit does not alter the text, so the rules have to be run again explicitly
        // for the months limit to take effect.
        const InputText out = rules.afterChange(typed);
        QCOMPARE(out.text, months);
        QCOMPARE(out.caret, int(months.size()));
    }

    void fixedDay_data()
    {
        // The day an empty or zero text falls back to, where the term falls back to 1.
        QTest::addColumn<int>("loanDay");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selection");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caretAfter");

        // 45 is above 31 and loses its last digit, the same step as for the term.
        QTest::addRow("45") << 15 << u"15"_qs << 0 << 2 << u"45"_qs << u"4"_qs << 1;
        QTest::addRow("31") << 15 << u"15"_qs << 0 << 2 << u"31"_qs << u"31"_qs << 2;
        QTest::addRow("32") << 15 << u"15"_qs << 0 << 2 << u"32"_qs << u"3"_qs << 1;
        QTest::addRow("cleared") << 20 << u"15"_qs << 2 << 0 << u"\b\b"_qs << u"20"_qs << 2;
        QTest::addRow("zero") << 7 << u"15"_qs << 0 << 2 << u"0"_qs << u"7"_qs << 1;
        // "215" is cut to "21": the new digit stays and the old last one is dropped.
        QTest::addRow("digit in front") << 15 << u"15"_qs << 0 << 0 << u"2"_qs << u"21"_qs << 2;
        // Backspace removes the one and leaves the caret at 0; the rules then move it behind the
        // remaining "5".
        QTest::addRow("caret goes to the end") << 15 << u"15"_qs << 1 << 0 << u"\b"_qs << u"5"_qs << 1;
        QTest::addRow("letters refused") << 15 << u"15"_qs << 2 << 0 << u"a.-"_qs << u"15"_qs << 2;
    }
    void fixedDay()
    {
        QFETCH(int, loanDay);
        QFETCH(QString, start);
        QFETCH(int, caret);
        QFETCH(int, selection);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, caretAfter);

        const auto rules = WholeNumberInputRules::fixedDay([loanDay] { return loanDay; });
        const InputText out = rules.typeKeys(at(start, caret, selection), keys);
        QCOMPARE(out.text, text);
        QCOMPARE(out.caret, caretAfter);
    }

    void wholeNumberEndsStable()
    {
        // The letter is included because afterChange does not pass through the key rule and must
        // cope with text that no key could have produced.
        const QStringList texts = allTexts(u"01369a"_qs, 5);
        for (const bool inDays : {false, true}) {
            const auto term = WholeNumberInputRules::term([inDays] { return inDays; });
            for (const QString& text : texts) {
                const InputText out = term.afterChange(at(text, 0));
                const double value = NumberText::leadingNumber(out.text);
                // The lower bound covers the empty text, zeros and letters, which must all end on
                // a usable term.
                QVERIFY2(value >= 1 && value <= (inDays ? 1825 : 60), qPrintable(text + u" -> "_qs + out.text));
                QCOMPARE(term.afterChange(out).text, out.text);
            }
        }
        // 28 lies inside the range checked below, so texts that fall back to the loan day pass it
        // too.
        const auto day = WholeNumberInputRules::fixedDay([] { return 28; });
        for (const QString& text : texts) {
            const InputText out = day.afterChange(at(text, 0));
            const double value = NumberText::leadingNumber(out.text);
            QVERIFY2(value >= 1 && value <= 31, qPrintable(text + u" -> "_qs + out.text));
            QCOMPARE(day.afterChange(out).text, out.text);
        }
    }
};

// A core application is enough because the rules work on plain text and caret values, so the test
// runs without a display. The moc include has to follow because a class with Q_OBJECT is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDecimalInput)
#include "tst_decimalinput.moc"
