/*
 * Adds cell formats to a styles part in two passes over its XML. The first pass, readStyles,
 * collects the existing cell formats and number formats; addCellFormats then works out the new
 * entries and their indexes in memory. The second pass copies the part token by token and inserts
 * the entries at the right places. New cell formats go after the existing ones, so indexes already
 * used by cells keep their meaning.
 */
#include "export/ExportStyles.h"

#include "export/ExportXml.h"

#include <QBuffer>

namespace toExcel {

namespace {

// Number formats the styles part defines itself start at 164; those below are built in.
constexpr int FirstCustomNumberFormat = 164;

// What the first pass learns. numberFormatCount is kept apart from the hash because two entries
// with the same code share one key there, while the count attribute must cover both.
struct StylesContent {
    QString ns;
    QHash<QString, int> numberFormats; // by format code
    int numberFormatCount = 0;
    // Starts one below the custom range, so the first new id is 164 when the part defines no
    // higher one.
    int lastNumberFormat = FirstCustomNumberFormat - 1;
    bool hasNumberFormats = false;
    QVector<XmlElement> cellFormats;
    bool hasCellFormats = false;
};

std::optional<StylesContent> readStyles(const QByteArray& xml)
{
    StylesContent content;
    QXmlStreamReader in(xml);
    int depth = 0;
    QString parent;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            ++depth;
            if (depth == 1)
                content.ns = in.namespaceUri().toString();
            else if (depth == 2)
                parent = in.name().toString();
            if (depth == 2 && parent == u"cellXfs")
                content.hasCellFormats = true;
            if (depth == 2 && parent == u"numFmts")
                content.hasNumberFormats = true;
            // The parent test matters because xf elements also occur in cellStyleXfs, and counting
            // those would shift every index.
            if (depth == 3 && parent == u"cellXfs" && in.name() == u"xf") {
                content.cellFormats.append(readElement(in));
                // readElement reads through the element's end tag, so the loop never sees that tag
                // and the depth is corrected here.
                --depth;
            } else if (depth == 3 && parent == u"numFmts" && in.name() == u"numFmt") {
                const QXmlStreamAttributes a = in.attributes();
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                content.numberFormats.insert(a.value(QLatin1String("formatCode")).toString(), id);
                content.lastNumberFormat = qMax(content.lastNumberFormat, id);
                ++content.numberFormatCount;
            }
        } else if (in.isEndElement()) {
            --depth;
        }
    }
    // Without a cellXfs list there is nowhere to add a format, so that counts as unreadable too.
    if (in.hasError() || !content.hasCellFormats)
        return std::nullopt;
    return content;
}

// Drops the attribute if it is present and appends it with the new value, so it never occurs twice
// in the result.
QXmlStreamAttributes withAttribute(const QXmlStreamAttributes& attributes, const QString& name, const QString& value)
{
    QXmlStreamAttributes changed;
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.qualifiedName() != name)
            changed.append(a);
    }
    changed.append(name, value);
    return changed;
}

} // namespace

QString cellFormatKey(const QString& base, const QString& numberFormat)
{
    // The line break keeps the two parts apart: base "1" with format "10" and base "11" with
    // format "0" get different keys.
    return base + u'\n' + numberFormat;
}

std::optional<AddedCellFormats> addCellFormats(const QByteArray& stylesXml, const QVector<CellFormatRequest>& requests)
{
    const std::optional<StylesContent> content = readStyles(stylesXml);
    if (!content)
        return std::nullopt;

    AddedCellFormats added;
    QHash<QString, int> numberFormats = content->numberFormats;
    QVector<QPair<int, QString>> newNumberFormats;
    QVector<XmlElement> newCellFormats;
    int nextNumberFormat = content->lastNumberFormat + 1;
    for (const CellFormatRequest& request : requests) {
        const QString key = cellFormatKey(request.base, request.numberFormat);
        if (added.index.contains(key))
            continue;
        // Only codes defined in the part itself are known here. A code that matches a built-in
        // format still gets an id of its own.
        if (!numberFormats.contains(request.numberFormat)) {
            numberFormats.insert(request.numberFormat, nextNumberFormat);
            newNumberFormats.append({nextNumberFormat++, request.numberFormat});
        }
        bool numbered = false;
        const int base = request.base.toInt(&numbered);
        XmlElement format;
        // An empty, negative or non-numeric base falls back to format 0, and an index past the end
        // to the first format.
        if (!content->cellFormats.isEmpty())
            format = content->cellFormats.value(numbered && base >= 0 ? base : 0, content->cellFormats.first());
        // Reached with an empty cellXfs list: the copy then starts from a bare xf element.
        if (format.name.isEmpty())
            format = {content->ns, QStringLiteral("xf"), {}, {}, {}};
        format.attributes = withAttribute(format.attributes, QStringLiteral("numFmtId"),
                                          QString::number(numberFormats.value(request.numberFormat)));
        format.attributes = withAttribute(format.attributes, QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
        // Counted before the append: with 10 formats in the part, the first new one gets index 10
        // and the next 11.
        added.index.insert(key, QString::number(content->cellFormats.size() + newCellFormats.size()));
        newCellFormats.append(format);
    }

    QBuffer device(&added.styles);
    device.open(QIODevice::WriteOnly);
    XmlCopy x(stylesXml, &device);
    const QString& ns = content->ns;
    const auto writeNumberFormats = [&] {
        for (const auto& [id, code] : std::as_const(newNumberFormats)) {
            x.out.writeEmptyElement(ns, QStringLiteral("numFmt"));
            x.out.writeAttribute(QStringLiteral("numFmtId"), QString::number(id));
            x.out.writeAttribute(QStringLiteral("formatCode"), code);
        }
    };
    int depth = 0;
    // True when there is nothing to insert or the part already has a numFmts element, which then
    // receives the new entries instead of a second element being written.
    bool numberFormatsPlaced = newNumberFormats.isEmpty() || content->hasNumberFormats;
    while (!x.in.atEnd()) {
        x.in.readNext();
        if (x.in.isStartElement()) {
            ++depth;
            if (depth == 2 && x.in.name() == u"numFmts") {
                const QString count = QString::number(content->numberFormatCount + newNumberFormats.size());
                x.copyStartElement(withAttribute(x.in.attributes(), QStringLiteral("count"), count));
                // The start tag has been written with its new count, so copyToken below must be
                // skipped or it would appear twice.
                continue;
            }
            if (depth == 2 && !numberFormatsPlaced) {
                // The number formats come first in the part.
                x.out.writeStartElement(ns, QStringLiteral("numFmts"));
                x.out.writeAttribute(QStringLiteral("count"), QString::number(newNumberFormats.size()));
                writeNumberFormats();
                x.out.writeEndElement();
                numberFormatsPlaced = true;
            }
            if (depth == 2 && x.in.name() == u"cellXfs") {
                const QString count = QString::number(content->cellFormats.size() + newCellFormats.size());
                x.copyStartElement(withAttribute(x.in.attributes(), QStringLiteral("count"), count));
                continue;
            }
        } else if (x.in.isEndElement()) {
            // The new entries are written before copyToken copies the end tag, which puts them
            // last inside their element.
            if (depth == 2 && x.in.name() == u"numFmts")
                writeNumberFormats();
            if (depth == 2 && x.in.name() == u"cellXfs") {
                for (const XmlElement& format : std::as_const(newCellFormats))
                    writeElement(x.out, format);
            }
            --depth;
        }
        x.copyToken();
    }
    if (!x.ok())
        return std::nullopt;
    return added;
}

} // namespace toExcel
