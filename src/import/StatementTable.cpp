#include "import/StatementTable.h"

#include "base/ChineseCodec.h"
#include "import/StatementHeader.h"

#include <QFile>
#include <QMap>
#include <QStringDecoder>

#include <array>

namespace statement {

namespace {

// Far beyond any statement; a larger file is refused rather than read into memory.
constexpr qint64 MaxTextBytes = 64 * 1024 * 1024;
// The lines looked at to find the delimiter.
constexpr int DelimiterSampleLines = 20;

const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);
const QByteArray Utf16LeBom("\xFF\xFE", 2);
const QByteArray Utf16BeBom("\xFE\xFF", 2);

struct Decoded {
    QString text;
    Encoding encoding = Encoding::Utf8;
};

// Plain text in UTF-16 without a byte order mark shows itself by its NUL bytes: the high
// bytes of its ASCII characters, at odd offsets (little endian) or even ones (big endian).
// Nothing when the bytes do not look like that.
std::optional<bool> utf16BigEndianByNuls(const QByteArray& bytes)
{
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < sample; ++i) {
        if (bytes[i] == '\0')
            (i % 2 ? odd : even) += 1;
    }
    if (std::max(even, odd) < std::max<qsizetype>(1, sample / 8) || std::min(even, odd) * 4 > std::max(even, odd))
        return std::nullopt;
    return even > odd;
}

QString decodeWith(QStringConverter::Encoding encoding, const QByteArray& bytes, bool* clean = nullptr)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (clean)
        *clean = !decoder.hasError();
    return text;
}

QString decodeGb18030(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    if (decoder.isValid())
        return decoder.decode(bytes);
    return ChineseCodec::fromGbk(bytes); // a Qt without ICU: GBK, the part of GB18030 in use
}

QString decodeUtf16(const QByteArray& bytes, bool bigEndian)
{
    return decodeWith(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE, bytes);
}

// The text of bytes: in the encoding asked for, else by the byte order mark, else strict UTF-8,
// else GB18030 (what Chinese spreadsheet programs save CSV in). Bytes that do not decode become
// replacement characters.
Decoded decode(const QByteArray& bytes, Encoding wanted)
{
    Encoding bom = Encoding::Auto;
    bool bigEndian = false;
    qsizetype skip = 0;
    if (bytes.startsWith(Utf8Bom)) {
        bom = Encoding::Utf8;
        skip = Utf8Bom.size();
    } else if (bytes.startsWith(Utf16LeBom) || bytes.startsWith(Utf16BeBom)) {
        bom = Encoding::Utf16;
        bigEndian = bytes.startsWith(Utf16BeBom);
        skip = 2;
    }
    Encoding encoding = wanted;
    const std::optional<bool> nulOrder = utf16BigEndianByNuls(bytes.mid(skip));
    if (encoding == Encoding::Auto)
        encoding = bom != Encoding::Auto ? bom : nulOrder ? Encoding::Utf16 : Encoding::Auto;
    // A mark of another encoding than the one asked for is no mark: it is read as text.
    if (bom != encoding)
        skip = 0;
    if (encoding == Encoding::Utf16 && bom != Encoding::Utf16)
        bigEndian = nulOrder.value_or(false);
    const QByteArray body = bytes.mid(skip);
    switch (encoding) {
    case Encoding::Utf16:
        return {decodeUtf16(body, bigEndian), Encoding::Utf16};
    case Encoding::Gb18030:
        return {decodeGb18030(body), Encoding::Gb18030};
    case Encoding::Utf8:
        return {decodeWith(QStringConverter::Utf8, body), Encoding::Utf8};
    case Encoding::Auto:
        break;
    }
    bool clean = false;
    QString text = decodeWith(QStringConverter::Utf8, body, &clean);
    if (clean)
        return {text, Encoding::Utf8};
    return {decodeGb18030(body), Encoding::Gb18030};
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// The delimiter the first lines agree on best: of , tab ; |, the one whose count outside
// quotes per line repeats on the most lines (a larger count breaking a tie, then the order of
// the list). Title lines above the header have other counts and are outvoted. A comma when no
// line holds any of them: the text is one column.
QChar detectDelimiter(const QString& text)
{
    static constexpr std::array<char16_t, 4> candidates {u',', u'\t', u';', u'|'};
    std::array<QList<int>, 4> counts;
    std::array<int, 4> current {};
    bool quoted = false;
    bool blank = true;
    int lines = 0;
    const auto endLine = [&] {
        if (!blank) {
            for (size_t k = 0; k < candidates.size(); ++k)
                counts[k] << current[k];
            ++lines;
        }
        current.fill(0);
        blank = true;
    };
    for (qsizetype i = 0; i < text.size() && lines < DelimiterSampleLines; ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            quoted = !quoted; // a doubled quote toggles twice
            blank = false;
        } else if (!quoted && isLineEnd(c)) {
            endLine();
        } else if (!quoted) {
            for (size_t k = 0; k < candidates.size(); ++k)
                current[k] += c == candidates[k] ? 1 : 0;
            blank = blank && c.isSpace();
        }
    }
    endLine();

    QChar best = u',';
    int bestLines = 0;
    int bestCount = 0;
    for (size_t k = 0; k < candidates.size(); ++k) {
        QMap<int, int> linesWithCount;
        for (int n : std::as_const(counts[k])) {
            if (n > 0)
                linesWithCount[n] += 1;
        }
        for (auto it = linesWithCount.cbegin(); it != linesWithCount.cend(); ++it) {
            if (it.value() > bestLines || (it.value() == bestLines && it.key() > bestCount)) {
                best = QChar(candidates[k]);
                bestLines = it.value();
                bestCount = it.key();
            }
        }
    }
    return best;
}

// Every record of delimited text (RFC 4180, and lenient: a quote inside an unquoted field is
// an ordinary character, text after a closing quote is kept), with the line each begins on.
QList<SheetRow> parseDelimited(const QString& text, QChar delimiter)
{
    QList<SheetRow> rows;
    QStringList cells;
    QString cell;
    bool quoted = false;
    bool cellStarted = false; // a quote opens a quoted field only at a cell's start
    int line = 1;
    int recordLine = 1;
    const auto endCell = [&] {
        cells << cell;
        cell.clear();
        cellStarted = false;
    };
    const auto endRecord = [&] {
        endCell();
        rows.append({int(rows.size()), recordLine, cells});
        cells.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool crlf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else if (isLineEnd(c)) {
                // A line break inside a cell, kept as '\n' whichever the file's line ends are.
                cell += u'\n';
                i += crlf ? 1 : 0;
                ++line;
            } else {
                cell += c;
            }
        } else if (c == u'"' && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (c == delimiter) {
            endCell();
        } else if (isLineEnd(c)) {
            if (crlf)
                ++i;
            endRecord();
            recordLine = ++line;
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    if (!cells.isEmpty() || !cell.isEmpty() || cellStarted)
        endRecord();
    return rows;
}

ReadResult readTextWith(const QByteArray& bytes, const ReadOptions& options)
{
    if (bytes.isEmpty())
        return {std::nullopt, QStringLiteral("文件是空的。")};
    const Decoded decoded = decode(bytes, options.encoding);
    const QChar delimiter = options.delimiter.isNull() ? detectDelimiter(decoded.text) : options.delimiter;
    Table base;
    base.encoding = decoded.encoding;
    base.delimiter = delimiter;
    return tableOf(parseDelimited(decoded.text, delimiter), options.headerRow, base);
}

} // namespace

QString encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return QStringLiteral("UTF-8");
    case Encoding::Utf16:
        return QStringLiteral("UTF-16");
    case Encoding::Gb18030:
        return QStringLiteral("GB18030");
    case Encoding::Auto:
        break;
    }
    return {};
}

Encoding encodingFromName(const QString& name)
{
    for (Encoding e : {Encoding::Utf8, Encoding::Utf16, Encoding::Gb18030}) {
        if (name.compare(encodingName(e), Qt::CaseInsensitive) == 0)
            return e;
    }
    return Encoding::Auto;
}

ReadResult readText(const QByteArray& bytes, const ReadOptions& options)
{
    return readTextWith(bytes, options);
}

ReadResult readFile(const QString& path, const ReadOptions& options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("无法打开文件 %1：%2").arg(path, file.errorString())};
    if (file.size() > MaxTextBytes)
        return {std::nullopt, QStringLiteral("文件 %1 太大（超过 64 MB），不像是一份对账单。").arg(path)};
    const QByteArray start = file.peek(8);
    if (start.startsWith("PK")) {
        file.close();
        return readXlsx(path, options);
    }
    // The binary workbook of Excel 97-2003 (an OLE compound file).
    if (start.startsWith(QByteArray("\xD0\xCF\x11\xE0", 4)))
        return {std::nullopt, QStringLiteral("这是旧版 Excel（.xls）文件，无法直接读取。请在 Excel 或 WPS 中另存为 .xlsx 或 CSV 后再导入。")};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, QStringLiteral("读取文件 %1 失败：%2").arg(path, file.errorString())};
    return readTextWith(bytes, options);
}

} // namespace statement
