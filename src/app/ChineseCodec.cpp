/*
 * Converts text between Qt strings and the GBK and GB2312 code pages through iconv. Encoding is
 * strict and yields nothing if one character does not fit, while decoding falls back to piecewise
 * conversion and marks what it cannot read. firstOutsideGb2312() uses the strict conversion to
 * find the offending character, and fitsGb2312() rests on its result.
 */
#include "app/ChineseCodec.h"

#include <QStringView>

#include <cerrno>
#include <iconv.h>

namespace {

// Converts between UTF-8 and a code page with iconv; nothing when a character cannot be converted.
std::optional<QByteArray> convert(const char* to, const char* from, const QByteArray& input)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    // Ample for these code pages: a two-byte Chinese character gets 2 * 4 + 16 = 24 bytes and
    // needs 3 in UTF-8.
    QByteArray out(input.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        return std::nullopt;
    // Cuts the unused tail: 24 bytes with 21 left over leaves 3.
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace

namespace ChineseCodec {

// Decodes what can be decoded, byte pair by byte pair, rather than lose the whole value.
static QString decode(const char* codePage, const QByteArray& bytes);

std::optional<QByteArray> toGbk(const QString& text)
{
    return convert("GBK", "UTF-8", text.toUtf8());
}

QString fromGbk(const QByteArray& bytes)
{
    return decode("GBK", bytes);
}

std::optional<QByteArray> toGb2312(const QString& text)
{
    return convert("GB2312", "UTF-8", text.toUtf8());
}

QString fromGb2312(const QByteArray& bytes)
{
    return decode("GB2312", bytes);
}

QString decode(const char* codePage, const QByteArray& bytes)
{
    if (auto utf8 = convert("UTF-8", codePage, bytes))
        return QString::fromUtf8(*utf8);
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar c = uchar(bytes[i]);
        if (c < 0x80) {
            out += QLatin1Char(char(c));
            ++i;
            continue;
        }
        // At a lone last byte mid() returns just that byte. A pair that fails becomes one
        // replacement character, so the bytes 41 FF FF 42 give A, U+FFFD, B.
        auto pair = convert("UTF-8", codePage, bytes.mid(i, 2));
        out += pair ? QString::fromUtf8(*pair) : QString(QChar::ReplacementCharacter);
        i += 2;
    }
    return out;
}

QString firstOutsideGb2312(const QString& text)
{
    if (convert("GB2312", "UTF-8", text.toUtf8()))
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one character, since its halves mean nothing alone.
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString one = text.mid(i, len);
        if (!convert("GB2312", "UTF-8", one.toUtf8()))
            return one;
        i += len - 1;
    }
    // Keeps the result non-empty when the whole text failed but no single character did;
    // fitsGb2312() reads empty as fitting.
    return text.left(1);
}

bool fitsGb2312(const QString& text)
{
    return firstOutsideGb2312(text).isEmpty();
}

} // namespace ChineseCodec
