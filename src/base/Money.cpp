/*
 * Turns amount texts into whole cents and back using integer arithmetic only. The cents()
 * overloads share one scanner for UTF-16 and ASCII input. writeAmount() builds the two-decimal
 * text, which writePlain() then shortens in place; amount() and plain() wrap these writers in a
 * stack buffer.
 */
#include "base/Money.h"

namespace Money {

namespace {

template <typename Char>
qint64 centsOf(const Char* p, const Char* end)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    qint64 whole = 0;
    int fraction[3] = {0, 0, 0};
    int fractionDigits = 0;
    bool digits = false;
    bool point = false;
    for (; p < end; ++p) {
        const auto c = *p;
        if (c >= '0' && c <= '9') {
            digits = true;
            if (!point)
                whole = whole * 10 + int(c - '0');
            else if (fractionDigits < 3)
                fraction[fractionDigits++] = int(c - '0');
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    qint64 value = whole * 100 + fraction[0] * 10 + fraction[1];
    // The third decimal alone decides, and the sign is applied afterwards: "-1.005" gives 100,
    // then 101, then -101, while "1.0049" stays 100.
    if (fraction[2] >= 5)
        ++value;
    return negative ? -value : value;
}

} // namespace

qint64 cents(const QString& text)
{
    return cents(QStringView(text));
}

qint64 cents(QStringView text)
{
    return centsOf(text.utf16(), text.utf16() + text.size());
}

qint64 cents(const char* data, qsizetype length)
{
    return centsOf(data, data + length);
}

qsizetype writeAmount(qint64 cents, char* out)
{
    const bool negative = cents < 0;
    // Adding one before negating avoids overflow for the smallest qint64, whose magnitude fits
    // only in quint64.
    quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    char reversed[24];
    int n = 0;
    // Digits are produced lowest first, and both decimals are always taken: 5 cents gives 5, 0 and
    // a 0 from the loop, written "0.05".
    reversed[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
    reversed[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
    do {
        reversed[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    char* o = out;
    if (negative)
        *o++ = '-';
    while (n > 2)
        *o++ = reversed[--n];
    *o++ = '.';
    *o++ = reversed[1];
    *o++ = reversed[0];
    return o - out;
}

qsizetype writePlain(qint64 cents, char* out)
{
    qsizetype n = writeAmount(cents, out);
    // The point stops this loop, so zeros of the whole part survive: "100.00" becomes "100." and
    // then "100".
    while (out[n - 1] == '0')
        --n;
    if (out[n - 1] == '.')
        --n;
    if (n == 2 && out[0] == '-' && out[1] == '0') {
        out[0] = '0';
        n = 1;
    }
    return n;
}

QString amount(qint64 cents)
{
    char buffer[MaxLength];
    return QString::fromLatin1(buffer, writeAmount(cents, buffer));
}

QString plain(qint64 cents)
{
    char buffer[MaxLength];
    return QString::fromLatin1(buffer, writePlain(cents, buffer));
}

qint64 floorUnits(qint64 cents)
{
    qint64 units = cents / 100;
    // Division truncates toward zero: -150 gives -1 with remainder -50, so one more is taken off
    // to reach -2.
    if (cents % 100 < 0)
        --units;
    return units;
}

} // namespace Money
