#include "base/ChineseCodec.h"

#include <QStringView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

namespace {

// One open conversion per direction and thread: opening one costs more than converting a
// short value, and a list of 200,000 rows converts millions of them.
class Converter {
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

iconv_t converter(const char* to, const char* from)
{
    struct Entry {
        const char* to;
        const char* from;
        std::unique_ptr<Converter> converter;
    };
    thread_local std::vector<Entry> open;
    for (const Entry& e : open) {
        if (std::strcmp(e.to, to) == 0 && std::strcmp(e.from, from) == 0)
            return e.converter->valid() ? e.converter->get() : reinterpret_cast<iconv_t>(-1);
    }
    open.push_back({to, from, std::make_unique<Converter>(to, from)});
    return open.back().converter->valid() ? open.back().converter->get() : reinterpret_cast<iconv_t>(-1);
}

// Converts between UTF-8 and a code page with iconv; nothing when a character cannot be converted.
std::optional<QByteArray> convert(const char* to, const char* from, const QByteArray& input)
{
    iconv_t cd = converter(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state after a failed call
    QByteArray out(input.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = size_t(input.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    if (rc == size_t(-1))
        return std::nullopt;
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

// Numbers, dates and Latin text are the same bytes in every code page used here: most values
// sent to the server are those, and need no conversion.
static bool isAscii(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

std::optional<QByteArray> toGb2312(const QString& text)
{
    if (isAscii(text))
        return text.toLatin1();
    return convert("GB2312", "UTF-8", text.toUtf8());
}

QString fromGb2312(const QByteArray& bytes)
{
    return decode("GB2312", bytes);
}

QString decode(const char* codePage, const QByteArray& bytes)
{
    // Numbers, dates and Latin text are the same bytes in every code page used here.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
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
        auto pair = convert("UTF-8", codePage, bytes.mid(i, 2));
        out += pair ? QString::fromUtf8(*pair) : QString(QChar::ReplacementCharacter);
        i += 2;
    }
    return out;
}

QString firstOutsideGb2312(const QString& text)
{
    if (isAscii(text) || convert("GB2312", "UTF-8", text.toUtf8()))
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString one = text.mid(i, len);
        if (!convert("GB2312", "UTF-8", one.toUtf8()))
            return one;
        i += len - 1;
    }
    return text.left(1);
}

bool fitsGb2312(const QString& text)
{
    return firstOutsideGb2312(text).isEmpty();
}

} // namespace ChineseCodec
