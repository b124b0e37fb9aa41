/*
 * Converts between list texts and what a worksheet stores: numbers with formats, cell addresses
 * and XML text. unitNumber takes off the unit and lets isPlainNumber judge the rest; for a
 * percentage, hundredth then moves the point and relies on that check having passed. Values stay
 * text throughout, so nothing is rounded by a double on the way. The address readers answer 0 when
 * they find no row.
 */
#include "export/ExportCells.h"

namespace toExcel {

bool isPlainNumber(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-')
        ++i;
    const qsizetype intStart = i;
    // isDigit also accepts the digits of other scripts, so the second test narrows it to ASCII.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    const qsizetype intDigits = i - intStart;
    // Rejects "-" and "007" but lets "0" and "0.5" through.
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == u'0'))
        return false;
    qsizetype fracDigits = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        const qsizetype fracStart = i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
            ++i;
        fracDigits = i - fracStart;
        if (fracDigits == 0)
            return false;
    }
    if (i != text.size())
        return false;
    // A double keeps 15 significant digits; leading zeros ("0.05") are not significant.
    qsizetype significant = 0;
    bool started = false;
    for (QChar c : text) {
        if (!c.isDigit())
            continue;
        // Counting starts at the first nonzero digit and then includes zeros: "0.050" has two
        // significant digits.
        started = started || c != u'0';
        if (started)
            ++significant;
    }
    return significant <= 15;
}

namespace {

// A plain number's text divided by 100, by moving its point: exact, where dividing the double
// would give 0.10810000000000001 for "10.81".
QString hundredth(QStringView number)
{
    const bool negative = number.startsWith(u'-');
    const QStringView digits = number.mid(negative ? 1 : 0);
    const qsizetype point = digits.indexOf(u'.');
    const QStringView whole = point < 0 ? digits : digits.left(point);
    const QStringView fraction = point < 0 ? QStringView() : digits.mid(point + 1);
    // Padding to three digits leaves at least one before the moved point: "5" becomes "005", then
    // "0" and "05", giving "0.05". "10.81" becomes "010", then "0" and "1081".
    const QString padded = QString(qMax<qsizetype>(0, 3 - whole.size()), u'0').append(whole);
    QString newWhole = padded.left(padded.size() - 2);
    QString newFraction = padded.right(2).append(fraction);
    while (newWhole.size() > 1 && newWhole.front() == u'0')
        newWhole.remove(0, 1);
    while (newFraction.endsWith(u'0'))
        newFraction.chop(1);
    const QString out = newFraction.isEmpty() ? newWhole : newWhole + u'.' + newFraction;
    // Drops the sign of a zero, so "-0.00" gives "0".
    return negative && out != u"0" ? u'-' + out : out;
}

} // namespace

std::optional<UnitNumber> unitNumber(QStringView text)
{
    // The size test must come first, because back() needs a text that is not empty.
    if (text.size() < 2 || (text.back() != u'元' && text.back() != u'%'))
        return std::nullopt;
    const QStringView number = text.chopped(1);
    if (!isPlainNumber(number))
        return std::nullopt;
    const qsizetype point = number.indexOf(u'.');
    QString format = QStringLiteral("0");
    if (point >= 0)
        format += u'.' + QString(number.size() - point - 1, u'0');
    if (text.back() == u'元')
        return UnitNumber {number.toString(), format + QStringLiteral("\"元\"")};
    return UnitNumber {hundredth(number), format + u'%'};
}

QString columnName(int column)
{
    QString name;
    // Letters have no zero digit, hence n - 1 at each step: 28 gives 'B' and leaves 1, which gives
    // 'A', so "AB". A column below 1 gives an empty name.
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

QString cellReference(int row, int column)
{
    return columnName(column) + QString::number(row);
}

int rowOfReference(QStringView reference)
{
    qsizetype i = 0;
    while (i < reference.size() && !reference[i].isDigit())
        ++i;
    bool ok = false;
    // Anything after the row, or a number too large for int, makes the conversion fail and gives
    // 0.
    const int row = reference.mid(i).toInt(&ok);
    return ok ? row : 0;
}

int lastRowOfRange(QStringView range)
{
    const qsizetype colon = range.indexOf(u':');
    // Takes the row after the colon without comparing the two, so the range must name its bottom
    // row last.
    return rowOfReference(colon < 0 ? range : range.mid(colon + 1));
}

QString xmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A valid pair is copied whole and skipped together; a surrogate that reaches the test
        // below is unpaired and dropped.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
            continue;
        }
        const bool allowed = c == u'\t' || c == u'\n' || c == u'\r'
            || (c >= 0x20 && !QChar::isSurrogate(c) && c != 0xFFFE && c != 0xFFFF);
        if (allowed)
            out += text[i];
    }
    return out;
}

} // namespace toExcel
