/*
 * Reads the cells of an .xlsx file back for checks, and has LibreOffice convert files to CSV as a
 * second view of them. readWorkbookCells unpacks the file through toExcel::readTemplateBook and
 * collects the shared strings before it walks the sheet, because text cells may hold just an index
 * into them. calcSheetsAsCsv runs calcConvert and parses the results from the scratch folder, one
 * list of rows for each input file, in input order. A failed conversion comes back as false or
 * nullopt with a message in error.
 */
#include "support/WorkbookCells.h"

#include "export/ExportWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Matches names without regard to case. The pointer leads into book, so it holds only while book
// lives and its parts stay unchanged; it is null when no part has the name.
const QByteArray* partData(const toExcel::TemplateBook& book, const QString& name)
{
    for (const toExcel::ZipPart& part : book.parts) {
        if (part.name.compare(name, Qt::CaseInsensitive) == 0)
            return &part.data;
    }
    return nullptr;
}

// Gives one entry for each si element in file order, so the position is the index that cells use.
// The t runs inside an si are joined, ab and c to abc, and an si without text still adds an empty
// entry, which keeps later indexes right. A workbook without the part gives an empty list.
QStringList sharedStrings(const toExcel::TemplateBook& book)
{
    QStringList strings;
    const QByteArray* xml = partData(book, QStringLiteral("xl/sharedStrings.xml"));
    if (!xml)
        return strings;
    QXmlStreamReader in(*xml);
    QString current;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement() && in.name() == u"si")
            current.clear();
        else if (in.isStartElement() && in.name() == u"t")
            current += in.readElementText();
        else if (in.isEndElement() && in.name() == u"si")
            strings << current;
    }
    return strings;
}

// Gives one format for each xf inside cellXfs, in file order, since the style number of a cell is
// a position in that list.
QVector<WorkbookCells::Format> cellFormats(const toExcel::TemplateBook& book)
{
    QVector<WorkbookCells::Format> formats;
    const QByteArray* xml = partData(book, book.stylesPart);
    if (!xml)
        return formats;
    QHash<QString, QString> codes;
    QXmlStreamReader in(*xml);
    // xf elements also occur in cellStyleXfs; counting those would shift every index.
    bool inCellFormats = false;
    while (!in.atEnd()) {
        in.readNext();
        // The codes stand before cellXfs in a styles part, so they are known when the xf elements
        // look them up.
        if (in.isStartElement() && in.name() == u"numFmt") {
            codes.insert(in.attributes().value(QLatin1String("numFmtId")).toString(),
                         in.attributes().value(QLatin1String("formatCode")).toString());
        } else if (in.isStartElement() && in.name() == u"cellXfs") {
            inCellFormats = true;
        } else if (in.isEndElement() && in.name() == u"cellXfs") {
            inCellFormats = false;
        } else if (inCellFormats && in.isStartElement() && in.name() == u"xf") {
            WorkbookCells::Format format;
            const QString id = in.attributes().value(QLatin1String("numFmtId")).toString();
            // Built-in formats usually have no numFmt element, so their id stands in: 14 without a
            // code gives #14.
            format.numberFormat = codes.value(id, u'#' + id);
            QStringList look;
            for (const QXmlStreamAttribute& a : in.attributes()) {
                if (a.name() != u"numFmtId" && a.name() != u"applyNumberFormat")
                    look << a.name().toString() + u'=' + a.value().toString();
            }
            // Sorting makes the text independent of attribute order. The children are added
            // afterwards, so a look reads like borderId=0 fontId=1 alignment(horizontal=center).
            // The font, fill and border ids are positions in this workbook's own lists.
            look.sort();
            // Reads the children up to the end tag of xf; each one has to be skipped to its end,
            // or the loop would go down into it.
            while (in.readNextStartElement()) {
                QStringList inner;
                for (const QXmlStreamAttribute& a : in.attributes())
                    inner << a.name().toString() + u'=' + a.value().toString();
                inner.sort();
                look << in.name().toString() + u'(' + inner.join(u' ') + u')';
                in.skipCurrentElement();
            }
            format.look = look.join(u' ');
            formats << format;
        }
    }
    return formats;
}

// Counts from 1 and stops at the first character that is no capital letter: AB12 gives 1 * 26 + 2
// = 28. A reference without letters gives 0.
int columnNumber(QStringView reference)
{
    int column = 0;
    for (QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column;
}

// Walks the text with a single state, whether it is inside quotes. There commas and line breaks
// are data; outside, a carriage return is dropped, so both kinds of line end close a row alike. An
// empty line gives a row with one empty field.
QVector<QStringList> parseCsv(const QString& text)
{
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, which would end the quoted
            // part: "a ""b""" gives a "b".
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // Adds a last row that has no line end. After a final line end both are empty, so no extra row
    // appears.
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

} // namespace

QList<int> WorkbookCells::rows() const
{
    QList<int> found;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        // Looking at the last row found is enough only while cells is walked in key order, row
        // first; otherwise a row could be listed twice.
        if (found.isEmpty() || found.last() != it.key().first)
            found << it.key().first;
    }
    return found;
}

QList<int> WorkbookCells::columns(int row) const
{
    QList<int> found;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        if (it.key().first == row)
            found << it.key().second;
    }
    return found;
}

std::optional<WorkbookCells> readWorkbookCells(const QString& file)
{
    const auto book = toExcel::readTemplateBook(file);
    if (!book)
        return std::nullopt;
    WorkbookCells result;
    for (const toExcel::ZipPart& part : book->parts)
        result.parts << part.name;

    QXmlStreamReader types(*partData(*book, QStringLiteral("[Content_Types].xml")));
    while (!types.atEnd()) {
        types.readNext();
        // The content type of this part tells a normal workbook from a template.
        if (types.isStartElement() && types.name() == u"Override"
            && types.attributes().value(QLatin1String("PartName")) == u"/xl/workbook.xml")
            result.workbookContentType = types.attributes().value(QLatin1String("ContentType")).toString();
    }

    result.formats = cellFormats(*book);
    const QStringList strings = sharedStrings(*book);
    QXmlStreamReader in(*partData(*book, book->sheetPart));
    int row = 0;
    int column = 0;
    WorkbookCells::Cell cell;
    QString type;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement() && in.name() == u"row") {
            row = in.attributes().value(QLatin1String("r")).toInt();
            column = 0;
        } else if (in.isStartElement() && in.name() == u"c") {
            const auto a = in.attributes();
            const QStringView reference = a.value(QLatin1String("r"));
            // A cell may leave out its reference and then follows the one before it: after C3
            // comes column 4. The reset at each row makes such a first cell column 1.
            column = reference.isEmpty() ? column + 1 : columnNumber(reference);
            type = a.value(QLatin1String("t")).toString();
            // A cell without a type is a number by default, the same as type n. The assignment
            // also clears the value of the cell before.
            cell = {type.isEmpty() || type == u"n", QString(), a.value(QLatin1String("s")).toString()};
        } else if (in.isStartElement() && in.name() == u"v") {
            const QString v = in.readElementText();
            // For type s the number is an index, and one outside the list gives empty text. Other
            // values are kept as the file spells them.
            cell.value = type == u"s" ? strings.value(v.toInt()) : v;
        } else if (in.isStartElement() && in.name() == u"t") {
            cell.value += in.readElementText();
        } else if (in.isEndElement() && in.name() == u"c") {
            // Stored at the end tag, when the value has been read, so a cell that has only a style
            // is kept with an empty value.
            result.cells.insert({row, column}, cell);
        }
    }
    // A parse error ends the loop just as the end of the document does, so without this test a
    // broken sheet would pass as a short one.
    if (in.hasError())
        return std::nullopt;
    return result;
}

bool calcConvert(const QStringList& files, const QString& filter, const QString& outDir, const QString& scratchDir,
                 QString* error)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        *error = QStringLiteral("soffice is not installed (Debian package libreoffice-calc-nogui)");
        return false;
    }
    QDir().mkpath(outDir);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Home folder and profile both lie in the scratch folder, which keeps the run apart from the
    // user's own settings and from an soffice that is already open.
    env.insert(QStringLiteral("HOME"), scratchDir);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The option takes a URL, not a plain path.
    const QString profile = QUrl::fromLocalFile(scratchDir + QStringLiteral("/profile")).toString();
    process.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                       QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir}
                           + files);
    // The first run sets up the profile, which takes a while.
    const bool finished = process.waitForFinished(600000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("soffice failed: ") + QString::fromUtf8(process.readAll());
        // After a timeout the process is still running, so it is ended and waited for before
        // QProcess goes out of scope.
        process.kill();
        process.waitForFinished();
        return false;
    }
    return true;
}

std::optional<QVector<QVector<QStringList>>> calcSheetsAsCsv(const QStringList& files, const QString& scratchDir,
                                                            QString* error)
{
    const QString out = scratchDir + QStringLiteral("/csv");
    // Removes earlier output, so that an old CSV cannot pass for one this run did not write.
    QDir(out).removeRecursively();
    // Comma, double quote, UTF-8, from the first line; cells as shown.
    if (!calcConvert(files, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), out, scratchDir, error))
        return std::nullopt;
    QVector<QVector<QStringList>> sheets;
    for (const QString& file : files) {
        // The output is named after the input without its last extension, a.b.xlsx to a.b.csv, all
        // in one folder, so the base names of files have to differ.
        QFile csv(out + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".csv"));
        if (!csv.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("soffice wrote no CSV for ") + file;
            return std::nullopt;
        }
        sheets << parseCsv(QString::fromUtf8(csv.readAll()));
    }
    return sheets;
}
