/*
 * Builds statement files for tests, either as text in a chosen encoding or as rows packed into a
 * small .xlsx workbook. writeStatementXlsx renders the sheet XML first, because choosing the form
 * of each cell also fills the list that the shared strings part is later written from. It then
 * creates the zip and passes each part through writePart, which carries one success flag along, so
 * a failed part is reported once, after the zip is closed. Part names, relationship ids and
 * content types are spelled out in separate helpers and have to agree with each other.
 */
#include "support/StatementFiles.h"

#include "import/StatementValues.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTest>
#include <QPair>
#include <QXmlStreamWriter>

#include <functional>

#include <quazip.h>
#include <quazipfile.h>

namespace {

const QString MainNamespace = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString RelationshipNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString PackageRelationshipNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// Turns a column counted from 0 into letters, as base 26 without a zero digit; the - 1 before each
// remainder and division is what makes AA follow Z. Column 27 starts with n = 28: 27 % 26 = 1
// gives B, then n = 27 / 26 = 1 gives A in front, so AB. A negative column gives an empty name.
QString columnName(int column)
{
    QString name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return name;
}

// Decides which texts become number cells. 0, -0.5 and 12.50 pass; 007, +5, .5, 1e3 and 1,000 stay
// text, so leading zeros and grouping survive in the file.
bool isPlainNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^-?(0|[1-9]\d*)(\.\d+)?$)"));
    return re.match(text).hasMatch();
}

// Runs body between a standalone XML declaration and the end of the document, and returns the
// UTF-8 bytes ready for the zip. writeEndDocument also closes elements that body left open.
QByteArray xmlDocument(const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter out(&bytes);
    out.writeStartDocument(QStringLiteral("1.0"), true);
    body(out);
    out.writeEndDocument();
    return bytes;
}

QByteArray contentTypes(bool sharedStrings)
{
    return xmlDocument([&](QXmlStreamWriter& out) {
        out.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
        out.writeStartElement(QStringLiteral("Types"));
        const auto byExtension = [&](const QString& extension, const QString& type) {
            // The writer keeps an empty element open for attributes until something else is
            // written, so the attributes have to follow at once.
            out.writeEmptyElement(QStringLiteral("Default"));
            out.writeAttribute(QStringLiteral("Extension"), extension);
            out.writeAttribute(QStringLiteral("ContentType"), type);
        };
        const auto byPart = [&](const QString& part, const QString& type) {
            out.writeEmptyElement(QStringLiteral("Override"));
            out.writeAttribute(QStringLiteral("PartName"), part);
            out.writeAttribute(QStringLiteral("ContentType"), type);
        };
        // The extension defaults cover the .rels parts and give other XML a general type; the
        // overrides below then name the exact type of single parts. Override names start with a
        // slash, while the zip entries of the same parts do not.
        byExtension(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
        byExtension(QStringLiteral("xml"), QStringLiteral("application/xml"));
        const QString office = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.");
        byPart(QStringLiteral("/xl/workbook.xml"), office + QStringLiteral("sheet.main+xml"));
        byPart(QStringLiteral("/xl/worksheets/sheet1.xml"), office + QStringLiteral("worksheet+xml"));
        if (sharedStrings)
            byPart(QStringLiteral("/xl/sharedStrings.xml"), office + QStringLiteral("sharedStrings+xml"));
        out.writeEndElement();
    });
}

// Ids come from the position in the list, rId1 first, so the order of the pairs matters to whoever
// refers to them. A target is relative to the folder of the part that owns the relationships:
// xl/workbook.xml seen from the root, but worksheets/sheet1.xml seen from xl.
QByteArray relationships(const QList<QPair<QString, QString>>& typeAndTarget)
{
    return xmlDocument([&](QXmlStreamWriter& out) {
        out.writeDefaultNamespace(PackageRelationshipNamespace);
        out.writeStartElement(QStringLiteral("Relationships"));
        for (int i = 0; i < typeAndTarget.size(); ++i) {
            out.writeEmptyElement(QStringLiteral("Relationship"));
            out.writeAttribute(QStringLiteral("Id"), QStringLiteral("rId%1").arg(i + 1));
            out.writeAttribute(QStringLiteral("Type"), RelationshipNamespace + u'/' + typeAndTarget[i].first);
            out.writeAttribute(QStringLiteral("Target"), typeAndTarget[i].second);
        }
        out.writeEndElement();
    });
}

QByteArray workbook()
{
    return xmlDocument([&](QXmlStreamWriter& out) {
        out.writeDefaultNamespace(MainNamespace);
        out.writeNamespace(RelationshipNamespace, QStringLiteral("r"));
        out.writeStartElement(QStringLiteral("workbook"));
        out.writeStartElement(QStringLiteral("sheets"));
        out.writeEmptyElement(QStringLiteral("sheet"));
        out.writeAttribute(QStringLiteral("name"), QStringLiteral("Sheet1"));
        out.writeAttribute(QStringLiteral("sheetId"), QStringLiteral("1"));
        // Written as r:id through the prefix declared above; a plain id attribute would not link
        // the sheet to its relationship.
        out.writeAttribute(RelationshipNamespace, QStringLiteral("id"), QStringLiteral("rId1"));
        out.writeEndElement();
        out.writeEndElement();
    });
}

// Folds the outcome of one entry into ok, which stays false once it is false. After an earlier
// failure the short circuit skips opening and writing, so later parts add no data.
void writePart(QuaZip& zip, const QString& name, const QByteArray& data, bool* ok)
{
    QuaZipFile entry(&zip);
    *ok = *ok && entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) && entry.write(data) == data.size();
    // Closing finishes the entry and can itself fail, so the zip error is read after it.
    entry.close();
    *ok = *ok && entry.getZipError() == ZIP_OK;
}

} // namespace

// Counts the days since 1899-12-30: 1900-03-01 gives 61 and 2016-10-10 gives 42653. The base makes
// up for 1900-02-29, which spreadsheets count although it never existed, so dates before March
// 1900 come out one too high.
int dateSerial(const QDate& date)
{
    return int(QDate(1899, 12, 30).daysTo(date));
}

QByteArray encodeStatement(const QString& text, statement::Encoding encoding, bool bom, bool bigEndian)
{
    using statement::Encoding;
    switch (encoding) {
    case Encoding::Utf16: {
        QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        const QByteArray body = encoder.encode(text);
        // The encoder adds no mark unless a flag asks for one, so the body is complete as it is.
        if (!bom)
            return body;
        // The mark has to be in the same byte order as the body, so both follow bigEndian.
        return (bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2)) + body;
    }
    case Encoding::Gb18030: {
        // Asked for by name, as the QStringConverter enumeration has no value for it; bom and
        // bigEndian play no part here.
        QStringEncoder encoder("GB18030");
        return encoder.encode(text);
    }
    // Auto is no encoding to write in, so it shares the UTF-8 return below the switch.
    case Encoding::Utf8:
    case Encoding::Auto:
        break;
    }
    return (bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
}

void writeStatementXlsx(const QString& path, const QList<QStringList>& rows, const QList<int>& dateSerialColumns,
                        bool sharedStrings)
{
    // Holds each distinct text in the order first met, while stringIndex gives its position. The
    // lambda below fills both, so strings is complete only after the sheet is rendered.
    QStringList strings;
    QHash<QString, int> stringIndex;
    const QByteArray sheet = xmlDocument([&](QXmlStreamWriter& out) {
        out.writeDefaultNamespace(MainNamespace);
        out.writeStartElement(QStringLiteral("worksheet"));
        out.writeStartElement(QStringLiteral("sheetData"));
        for (int r = 0; r < rows.size(); ++r) {
            out.writeStartElement(QStringLiteral("row"));
            out.writeAttribute(QStringLiteral("r"), QString::number(r + 1));
            for (int c = 0; c < rows[r].size(); ++c) {
                const QString text = rows[r][c];
                // A skipped cell still uses up its column, and the written cells carry their own
                // references, so the gap survives: a, empty, b in the first row gives A1 and C1.
                if (text.isEmpty())
                    continue;
                out.writeStartElement(QStringLiteral("c"));
                out.writeAttribute(QStringLiteral("r"), columnName(c) + QString::number(r + 1));
                // Dates are tried before numbers, so a text that reads as both becomes a serial.
                // One that parseDate rejects, such as a column heading, goes on to the checks
                // below.
                const auto date = dateSerialColumns.contains(c) ? statement::parseDate(text) : std::nullopt;
                if (date) {
                    // The cell gets no style, so a reader meets a bare number with nothing to mark
                    // it as a date.
                    out.writeTextElement(QStringLiteral("v"), QString::number(dateSerial(*date)));
                } else if (isPlainNumber(text)) {
                    out.writeTextElement(QStringLiteral("v"), text);
                } else if (sharedStrings) {
                    // A repeated text reuses its first index: a, b, a gives cells 0, 1, 0 and two
                    // strings.
                    if (!stringIndex.contains(text)) {
                        stringIndex.insert(text, int(strings.size()));
                        strings << text;
                    }
                    // Has to come before the v element, since starting a child ends the attributes
                    // of c.
                    out.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
                    out.writeTextElement(QStringLiteral("v"), QString::number(stringIndex.value(text)));
                } else {
                    out.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                    out.writeStartElement(QStringLiteral("is"));
                    out.writeStartElement(QStringLiteral("t"));
                    // Keeps leading and trailing spaces, which a reader may otherwise drop.
                    out.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                    out.writeCharacters(text);
                    out.writeEndElement();
                    out.writeEndElement();
                }
                out.writeEndElement();
            }
            out.writeEndElement();
        }
        out.writeEndElement();
        out.writeEndElement();
    });

    QuaZip zip(path);
    // QFAIL records the failure and returns from this function, not from the test that called it.
    if (!zip.open(QuaZip::mdCreate))
        QFAIL(qPrintable(QStringLiteral("cannot create %1").arg(path)));
    bool ok = true;
    writePart(zip, QStringLiteral("[Content_Types].xml"), contentTypes(sharedStrings), &ok);
    writePart(zip, QStringLiteral("_rels/.rels"),
              relationships({{QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml")}}), &ok);
    writePart(zip, QStringLiteral("xl/workbook.xml"), workbook(), &ok);
    // The worksheet has to stay first to get rId1, the id that workbook() gives its sheet.
    QList<QPair<QString, QString>> workbookRelationships {{QStringLiteral("worksheet"), QStringLiteral("worksheets/sheet1.xml")}};
    if (sharedStrings)
        workbookRelationships.append({QStringLiteral("sharedStrings"), QStringLiteral("sharedStrings.xml")});
    writePart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), relationships(workbookRelationships), &ok);
    writePart(zip, QStringLiteral("xl/worksheets/sheet1.xml"), sheet, &ok);
    if (sharedStrings) {
        writePart(zip, QStringLiteral("xl/sharedStrings.xml"), xmlDocument([&](QXmlStreamWriter& out) {
                      out.writeDefaultNamespace(MainNamespace);
                      out.writeStartElement(QStringLiteral("sst"));
                      out.writeAttribute(QStringLiteral("count"), QString::number(strings.size()));
                      out.writeAttribute(QStringLiteral("uniqueCount"), QString::number(strings.size()));
                      // Written in list order, because the cells refer to these items by position.
                      for (const QString& s : std::as_const(strings)) {
                          out.writeStartElement(QStringLiteral("si"));
                          out.writeStartElement(QStringLiteral("t"));
                          out.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                          out.writeCharacters(s);
                          out.writeEndElement();
                          out.writeEndElement();
                      }
                      out.writeEndElement();
                  }),
                  &ok);
    }
    // Closing writes the zip's central directory, without which the file is no readable archive,
    // so its error counts as well as the flag of the parts.
    zip.close();
    if (!ok || zip.getZipError() != ZIP_OK)
        QFAIL(qPrintable(QStringLiteral("cannot write %1").arg(path)));
}
