/*
 * Turns the option texts of a command into amounts, dates, numbers and trimmed or untouched text,
 * and throws CommandRefused with the option's name when a value does not fit. Dates, whole numbers
 * and decimal fields first pass through plainValue(), which trims them and maps full-width digits
 * to ASCII. Amounts go to AmountAnswer as given.
 */
#include "commands/CommandInput.h"

#include "base/AmountAnswer.h"
#include "base/NumberText.h"

#include <QRegularExpression>

namespace CommandValues {

static QString named(const QString& name)
{
    return QStringLiteral("--") + name;
}

// The option's text without blanks around it, full-width digits and '－' read as ASCII.
static QString plainValue(const CommandInput& input, const QString& name)
{
    QString value = input.values.value(name).trimmed();
    for (QChar& c : value) {
        // The ten full-width digits are consecutive: U+FF15 minus U+FF10 is 5, which gives '5'.
        if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
            c = QChar(u'0' + (c.unicode() - 0xFF10));
        else if (c == QChar(0xFF0D))
            c = u'-';
    }
    return value;
}

qint64 amountCents(const CommandInput& input, const QString& name)
{
    const AmountAnswer::Reading reading = AmountAnswer::read(input.values.value(name));
    if (reading.kind != AmountAnswer::Reading::Kind::Amount)
        throw CommandRefused(named(name) + QStringLiteral("：") + AmountAnswer::refusalMessage());
    return reading.cents;
}

std::optional<QDate> date(const CommandInput& input, const QString& name)
{
    // Only an absent option gives nothing; one given with an empty value fails the pattern and is
    // refused.
    if (!input.has(name))
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString value = plainValue(input, name);
    const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    // The pattern fixes the number of digits, and isValid() refuses days such as 2023-02-30.
    if (!pattern.match(value).hasMatch() || !date.isValid())
        throw CommandRefused(named(name) + QStringLiteral("：日期须写作 yyyy-mm-dd，且是日历上有的日子。"));
    return date;
}

int wholeNumber(const CommandInput& input, const QString& name, int low, int high)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,10}$"));
    const QString value = plainValue(input, name);
    // Ten digits always fit a qint64, so 9999999999 is read without overflow and then refused by
    // the range. Text that is no number becomes -1, which counts as refused only while low is 0 or
    // more.
    const qint64 number = pattern.match(value).hasMatch() ? value.toLongLong() : -1;
    if (number < low || number > high)
        throw CommandRefused(named(name) + QStringLiteral("：须是 %1 到 %2 的整数。").arg(low).arg(high));
    return int(number);
}

int key(const CommandInput& input, const QString& name)
{
    // The upper limit is the largest 32-bit int, so the cast in wholeNumber() cannot overflow. An
    // absent key is refused as well.
    return wholeNumber(input, name, 1, 2147483647);
}

double decimalField(const CommandInput& input, const QString& name, DecimalField field, bool equalInstalments)
{
    static const QRegularExpression pattern(QStringLiteral("^-?\\d{1,14}(\\.\\d{1,2})?$"));
    const QString value = plainValue(input, name);
    if (!pattern.match(value).hasMatch())
        throw CommandRefused(named(name) + QStringLiteral("：须是最多两位小数的数（收到 %1）。").arg(value));
    const DecimalInputFilter rules(field, [equalInstalments] { return equalInstalments; });
    // Plays the value through the rules for typing and then for leaving the field; when leaving
    // changes nothing, the typed text stands.
    const InputText typed = rules.afterChange({value, int(value.size()), 0});
    const InputText left = rules.afterLeaving(typed).value_or(typed);
    const double read = NumberText::leadingNumber(left.text);
    // Numbers are compared, not texts, so a mere change of spelling such as 5.00 to 5 is no reason
    // to refuse.
    if (left.text.isEmpty() || read != value.toDouble())
        throw CommandRefused(named(name) + QStringLiteral("：窗口的输入规则会把 %1 读作 %2，未作任何更改。")
                                               .arg(value, left.text.isEmpty() ? QStringLiteral("空") : left.text));
    return read;
}

static QString withinLength(const QString& name, const QString& value, int maxLength)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (value.size() > maxLength)
        throw CommandRefused(named(name) + QStringLiteral("：最多 %1 个字（收到 %2 个）。").arg(maxLength).arg(value.size()));
    return value;
}

QString textField(const CommandInput& input, const QString& name, int maxLength)
{
    return withinLength(name, text(input, name), maxLength);
}

QString typedField(const CommandInput& input, const QString& name, int maxLength)
{
    return withinLength(name, input.values.value(name), maxLength);
}

QString text(const CommandInput& input, const QString& name)
{
    return input.values.value(name).trimmed();
}

} // namespace CommandValues
