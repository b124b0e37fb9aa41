#include "base/NumberText.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <cstring>

namespace NumberText {

namespace {

// The end of the number at the start of [p, end): blanks, an optional sign, digits and at
// most one point. digits tells whether any digit was seen.
template <typename Char>
const Char* numberEnd(const Char* p, const Char* end, const Char*& start, bool& digits)
{
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    start = p;
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    digits = false;
    bool point = false;
    for (; p < end; ++p) {
        if (*p >= '0' && *p <= '9')
            digits = true;
        else if (*p == '.' && !point)
            point = true;
        else
            break;
    }
    return p;
}

// Reads an ASCII number text of the form numberEnd() accepts. std::from_chars rounds
// correctly, as QString::toDouble does, so both give the same double.
double readNumber(const char* start, const char* end)
{
    if (start < end && *start == '+')
        ++start;
    // Most texts are amounts with at most two decimals and fifteen digits: their digits as a
    // whole number divided by 1, 10 or 100 is one correctly rounded operation on exact
    // doubles, which gives the same double as reading the decimal text.
    {
        const char* p = start;
        const bool negative = p < end && *p == '-';
        if (negative)
            ++p;
        qint64 whole = 0;
        int digitCount = 0;
        int decimals = -1;
        for (; p < end && digitCount <= 15; ++p) {
            if (*p == '.') {
                decimals = 0;
                continue;
            }
            whole = whole * 10 + (*p - '0');
            ++digitCount;
            if (decimals >= 0)
                ++decimals;
        }
        if (p == end && digitCount <= 15 && decimals <= 2) {
            constexpr double Scale[] = {1.0, 10.0, 100.0};
            const double value = double(whole) / Scale[decimals < 0 ? 0 : decimals];
            return negative ? -value : value;
        }
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(start, end, value);
    if (ec == std::errc() && ptr == end)
        return value;
    return QString::fromLatin1(start, end - start).toDouble(); // out of range: as Qt reads it
}

} // namespace

double leadingNumber(QStringView text)
{
    const char16_t* start = nullptr;
    bool digits = false;
    const char16_t* end = numberEnd(text.utf16(), text.utf16() + text.size(), start, digits);
    if (!digits)
        return 0.0;
    // The number is ASCII: narrow it on the stack.
    char buffer[64];
    const qsizetype n = end - start;
    if (n > qsizetype(sizeof buffer))
        return text.mid(start - text.utf16(), n).toDouble();
    for (qsizetype i = 0; i < n; ++i)
        buffer[i] = char(start[i]);
    return readNumber(buffer, buffer + n);
}

double leadingNumber(const QString& text)
{
    return leadingNumber(QStringView(text));
}

double leadingNumber(const char* data, qsizetype length)
{
    const char* start = nullptr;
    bool digits = false;
    const char* end = numberEnd(data, data + length, start, digits);
    return digits ? readNumber(start, end) : 0.0;
}

namespace {

// The cents of value when value is the double nearest to a whole number of cents of at most
// fifteen digits. Then that number of cents is also value's 15-significant-digit decimal form:
// the double lies within half a unit of its last place of it, far closer than the next
// 15-digit decimal.
std::optional<qint64> exactCents(double value)
{
    if (!(std::fabs(value) < 1e12))
        return std::nullopt;
    const qint64 cents = std::llround(value * 100);
    if (double(cents) / 100.0 != value)
        return std::nullopt;
    return cents;
}

// "-1234.5": the plain form of a number of cents (no trailing zeros).
qsizetype writeCents(qint64 cents, char* out, bool trimZeros)
{
    char* o = out;
    if (cents < 0) {
        *o++ = '-';
        cents = -cents;
    }
    const auto [end, ec] = std::to_chars(o, o + 24, cents / 100);
    o = end;
    const int fraction = int(cents % 100);
    if (trimZeros && fraction == 0)
        return o - out;
    *o++ = '.';
    *o++ = char('0' + fraction / 10);
    if (!trimZeros || fraction % 10 != 0)
        *o++ = char('0' + fraction % 10);
    return o - out;
}

} // namespace

qsizetype writeSignificant15(double value, char* out)
{
    if (!std::isfinite(value) || value == 0.0) {
        out[0] = '0';
        return 1;
    }
    if (const auto cents = exactCents(value))
        return writeCents(*cents, out, true);
    // Exactly 15 significant digits, correctly rounded as printf("%.14e") rounds them:
    // "-d.dddddddddddddde+XX". They are written again without the exponent.
    char scientific[32];
    const auto [sciEnd, ec] = std::to_chars(scientific, scientific + sizeof scientific, value,
                                            std::chars_format::scientific, 14);
    Q_ASSERT(ec == std::errc());
    const char* p = scientific;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[15];
    digits[0] = p[0];
    std::memcpy(digits + 1, p + 2, 14);
    p += 16; // at the 'e'
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), sciEnd, exponent);
    int used = 15; // digits without the trailing zeros
    while (used > 1 && digits[used - 1] == '0')
        --used;
    char* o = out;
    if (negative)
        *o++ = '-';
    if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            *o++ = i < used ? digits[i] : '0';
        if (used > exponent + 1) {
            *o++ = '.';
            for (int i = exponent + 1; i < used; ++i)
                *o++ = digits[i];
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -exponent - 1; ++i)
            *o++ = '0';
        for (int i = 0; i < used; ++i)
            *o++ = digits[i];
    }
    return o - out;
}

qsizetype writeAmount(double value, char* out)
{
    // An exact number of cents is its own rounding; 0 (and -0) is "0.00".
    if (const auto cents = exactCents(value))
        return writeCents(*cents, out, false);
    // The 15-digit text, rounded to cents half away from zero on its digits.
    char text[MaxPlainLength];
    const qsizetype n = writeSignificant15(value, text);
    const bool negative = text[0] == '-';
    const char* body = text + (negative ? 1 : 0);
    const char* end = text + n;
    const char* point = std::find(body, end, '.');
    // The value in cents as digits, one spare place in front for a carry.
    char cents[MaxPlainLength];
    qsizetype c = 0;
    cents[c++] = '0';
    for (const char* d = body; d < point; ++d)
        cents[c++] = *d;
    const char* fraction = point < end ? point + 1 : end;
    auto fractionDigit = [&](int i) { return fraction + i < end ? fraction[i] : '0'; };
    cents[c++] = fractionDigit(0);
    cents[c++] = fractionDigit(1);
    if (fractionDigit(2) >= '5') {
        qsizetype i = c - 1;
        while (cents[i] == '9')
            cents[i--] = '0';
        ++cents[i];
    }
    // Leading zeros go, but one digit stays before the point.
    qsizetype first = 0;
    while (first < c - 3 && cents[first] == '0')
        ++first;
    const bool zero = std::all_of(cents + first, cents + c, [](char d) { return d == '0'; });
    char* o = out;
    if (negative && !zero)
        *o++ = '-';
    for (qsizetype i = first; i < c - 2; ++i)
        *o++ = cents[i];
    *o++ = '.';
    *o++ = cents[c - 2];
    *o++ = cents[c - 1];
    return o - out;
}

QString significant15(double value)
{
    char buffer[MaxPlainLength];
    return QString::fromLatin1(buffer, writeSignificant15(value, buffer));
}

double roundToCents(double value)
{
    char buffer[MaxPlainLength];
    return readNumber(buffer, buffer + writeAmount(value, buffer));
}

QString amount(double value)
{
    char buffer[MaxPlainLength];
    return QString::fromLatin1(buffer, writeAmount(value, buffer));
}

QString plain(double value)
{
    return significant15(value);
}

// Dates are written and read for every row of long lists: done by hand, not through the
// general date formats, which cost a microsecond or more each.
static QString formatDate(const QDate& date, char16_t separator)
{
    if (!date.isValid() || date.year() < 1000 || date.year() > 9999)
        return date.toString(separator == u'-' ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy/MM/dd"));
    const int y = date.year();
    const int m = date.month();
    const int d = date.day();
    const char16_t digits[10] = {char16_t(u'0' + y / 1000),      char16_t(u'0' + y / 100 % 10),
                                 char16_t(u'0' + y / 10 % 10),   char16_t(u'0' + y % 10),
                                 separator,                      char16_t(u'0' + m / 10),
                                 char16_t(u'0' + m % 10),        separator,
                                 char16_t(u'0' + d / 10),        char16_t(u'0' + d % 10)};
    return QString(reinterpret_cast<const QChar*>(digits), 10);
}

QString dateText(const QDate& date)
{
    return formatDate(date, u'-');
}

QString slashDateText(const QDate& date)
{
    return formatDate(date, u'/');
}

QDate parseDate(QStringView text)
{
    if (text.size() == 10 && (text[4] == u'-' || text[4] == u'/') && text[7] == text[4]) {
        int parts[3] = {0, 0, 0};
        const int starts[3] = {0, 5, 8};
        const int lengths[3] = {4, 2, 2};
        bool digits = true;
        for (int p = 0; p < 3 && digits; ++p) {
            for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
                const char16_t c = text[i].unicode();
                digits = digits && c >= u'0' && c <= u'9';
                parts[p] = parts[p] * 10 + (c - u'0');
            }
        }
        if (digits)
            return QDate(parts[0], parts[1], parts[2]);
    }
    const QString t = text.trimmed().left(10).toString();
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy/MM/dd"));
    return d;
}

} // namespace NumberText
