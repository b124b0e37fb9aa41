#include "export/ExportCells.h"

namespace toExcel {

bool isPlainNumber(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'-')
        ++i;
    const qsizetype intStart = i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    const qsizetype intDigits = i - intStart;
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
        started = started || c != u'0';
        if (started)
            ++significant;
    }
    return significant <= 15;
}

QString columnName(int column)
{
    QString name;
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
    const int row = reference.mid(i).toInt(&ok);
    return ok ? row : 0;
}

int lastRowOfRange(QStringView range)
{
    const qsizetype colon = range.indexOf(u':');
    return rowOfReference(colon < 0 ? range : range.mid(colon + 1));
}

QString xmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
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
