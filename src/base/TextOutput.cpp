/*
 * Turns text into forms for output: JSON string literals, shortened quotations, fields padded by
 * display width, and UTF-8 bytes on a stream. jsonString builds a QString, while writeJsonString
 * puts the UTF-8 form of a literal straight into memory that appendJsonString makes room for. The
 * two hold separate copies of the escape rules, which must change together.
 */
#include "base/TextOutput.h"

#include <QList>

#include <algorithm>
#include <cstdio>

namespace TextOutput {

namespace {

// Takes whole code points rather than UTF-16 units, because the last range lies beyond 16 bits.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

QString jsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += u"\\\""_qs;
            break;
        case u'\\':
            out += u"\\\\"_qs;
            break;
        case u'\n':
            out += u"\\n"_qs;
            break;
        case u'\r':
            out += u"\\r"_qs;
            break;
        case u'\t':
            out += u"\\t"_qs;
            break;
        default:
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0) || c.unicode() == 0x2028
                || c.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

void appendJsonString(QByteArray& out, QStringView text)
{
    // Written through a pointer into room for the longest form, then cut to what was written.
    const qsizetype at = out.size();
    // The write pointer is taken after this resize, which may move the buffer; the returned end
    // minus the buffer's start is the final length.
    out.resize(at + jsonStringRoom(text));
    out.truncate(writeJsonString(out.data() + at, text) - out.constData());
}

// Writes without a bounds check, so o must point at room for the longest form. The result points
// just past the closing quote, and no NUL is added.
char* writeJsonString(char* o, QStringView text)
{
    *o++ = '"';
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        // The same characters as jsonString escapes: controls (C0, DEL, C1) and the line and
        // paragraph separators, besides the quote and the backslash.
        const bool escaped = c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 || c == u'"'
            || c == u'\\';
        // What is not escaped is encoded as UTF-8 by its size: U+00E9 gives C3 A9, and U+5143
        // gives E5 85 83.
        if (escaped) {
            const char* escape = nullptr;
            switch (c) {
            case u'"':
                escape = "\\\"";
                break;
            case u'\\':
                escape = "\\\\";
                break;
            case u'\n':
                escape = "\\n";
                break;
            case u'\r':
                escape = "\\r";
                break;
            case u'\t':
                escape = "\\t";
                break;
            default:
                break;
            }
            if (escape) {
                *o++ = escape[0];
                *o++ = escape[1];
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
                o = std::copy(hex, hex + 6, o);
            }
        } else if (c < 0x80) {
            *o++ = char(c);
        } else if (c >= 0x80 && c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate pair, or a lone half: as Qt writes it (at most four bytes).
            const bool pair = c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF;
            const QByteArray bytes = text.sliced(i, pair ? 2 : 1).toUtf8();
            o = std::copy(bytes.begin(), bytes.end(), o);
            // The second half of a pair is already written, so it is skipped; otherwise it would
            // come out again as a lone half.
            i += pair ? 1 : 0;
        }
    }
    *o++ = '"';
    return o;
}

QString quotedValue(const QString& text)
{
    constexpr qsizetype Shown = 60;
    if (text.size() <= Shown)
        return jsonString(text);
    // A character outside the BMP is never cut in half.
    const qsizetype cut = text.at(Shown - 1).isHighSurrogate() ? Shown - 1 : Shown;
    // Lengths are UTF-16 units of the unescaped text: 100 letters show as the first 60, an
    // ellipsis and "(100 characters)".
    return jsonString(text.left(cut) + u'…') + QStringLiteral(" (%1 characters)").arg(text.size());
}

int displayWidth(const QString& text)
{
    // toUcs4 joins surrogate pairs, so each code point is counted once: "金额1" is 2 + 2 + 1 = 5
    // columns.
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += isWide(c) ? 2 : 1;
    return width;
}

QString padded(const QString& text, int width, bool right)
{
    // Text wider than the field gets no fill and is returned uncut. For "元" in a width of 4 the
    // fill is two spaces, placed in front when right is set.
    const QString fill(qMax(0, width - displayWidth(text)), u' ');
    return right ? fill + text : text + fill;
}

void write(std::FILE* stream, const QString& text)
{
    // The byte count is passed along, so a NUL inside the text does not end the output early.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace TextOutput
