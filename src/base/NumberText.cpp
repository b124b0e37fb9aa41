#include "base/NumberText.h"

#include <QLocale>

#include <cmath>
#include <cstdio>

namespace NumberText {

double leadingNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool digits = false;
    bool point = false;
    while (i < n) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!digits)
        return 0.0;
    return text.mid(start, i - start).toDouble();
}

QString significant15(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return QStringLiteral("0");
    // %.14e gives exactly 15 significant digits; re-write them without an exponent.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    QString s = QString::fromLatin1(buffer);
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    const qsizetype e = s.indexOf(u'e');
    const int exponent = s.mid(e + 1).toInt();
    QString digits = s.left(e);
    digits.remove(u'.');
    // digits holds d0 d1 ... d14 meaning d0.d1...d14 x 10^exponent
    QString intPart;
    QString fracPart;
    if (exponent >= 0) {
        if (exponent + 1 >= digits.size()) {
            intPart = digits + QString(exponent + 1 - digits.size(), u'0');
        } else {
            intPart = digits.left(exponent + 1);
            fracPart = digits.mid(exponent + 1);
        }
    } else {
        intPart = QStringLiteral("0");
        fracPart = QString(-exponent - 1, u'0') + digits;
    }
    while (fracPart.endsWith(u'0'))
        fracPart.chop(1);
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += u'.' + fracPart;
    if (out == u"0")
        return out;
    return negative ? u'-' + out : out;
}

// Rounds a plain decimal text to two decimals, half away from zero, on its digits.
static QString roundTextToCents(const QString& text)
{
    const bool negative = text.startsWith(u'-');
    QString body = negative ? text.mid(1) : text;
    QString intPart = body.section(u'.', 0, 0);
    QString frac = body.section(u'.', 1);
    frac += QStringLiteral("000");
    const bool up = frac[2] >= u'5';
    QString cents = intPart + frac.left(2); // the value in cents, as digits
    if (up) {
        int i = int(cents.size()) - 1;
        while (i >= 0 && cents[i] == u'9') {
            cents[i] = u'0';
            --i;
        }
        if (i < 0)
            cents.prepend(u'1');
        else
            cents[i] = QChar(cents[i].unicode() + 1);
    }
    while (cents.size() < 3)
        cents.prepend(u'0');
    QString whole = cents.left(cents.size() - 2);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    const QString out = whole + u'.' + cents.right(2);
    if (negative && out != u"0.00")
        return u'-' + out;
    return out;
}

double roundToCents(double value)
{
    return amount(value).toDouble();
}

QString amount(double value)
{
    return roundTextToCents(significant15(value));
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

QDate parseDate(const QString& text)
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
    const QString t = text.trimmed().left(10);
    QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("yyyy/MM/dd"));
    return d;
}

} // namespace NumberText
