/*
 * Reads amount text into whole cents and formats or floors cents, all in integers, so no binary
 * fraction can shift a result.
 */
#include "views/Money.h"

namespace Money {

qint64 cents(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 whole = 0;
    int fraction[3] = {0, 0, 0};
    int fractionDigits = 0;
    bool digits = false;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
            if (!point)
                whole = whole * 10 + (c.unicode() - u'0');
            else if (fractionDigits < 3)
                fraction[fractionDigits++] = c.unicode() - u'0';
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            // Whatever follows the number is ignored: "12.5 元" gives 1250.
            break;
        }
    }
    if (!digits)
        return 0;
    qint64 value = whole * 100 + fraction[0] * 10 + fraction[1];
    // The third decimal rounds half away from zero and later ones are dropped: "-12.345" gives
    // 1234 + 1, then -1235.
    if (fraction[2] >= 5)
        ++value;
    return negative ? -value : value;
}

QString amount(qint64 cents)
{
    const bool negative = cents < 0;
    // Adding 1 before negating keeps the lowest qint64 from overflowing.
    const quint64 magnitude = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
    QString text = QString::number(magnitude / 100) + u'.' + QStringLiteral("%1").arg(int(magnitude % 100), 2, 10, QChar(u'0'));
    return negative ? u'-' + text : text;
}

QString plain(qint64 cents)
{
    QString text = amount(cents);
    // The point stops the loop, so 100000 cents become "1000" and not "1".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == u"-0" ? QStringLiteral("0") : text;
}

qint64 floorUnits(qint64 cents)
{
    // Division truncates toward zero: -150 gives -1 with remainder -50, which the next step lowers
    // to -2.
    qint64 units = cents / 100;
    if (cents % 100 < 0)
        --units;
    return units;
}

} // namespace Money
