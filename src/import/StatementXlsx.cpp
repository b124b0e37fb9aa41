/*
 * Reads the cell texts of one worksheet out of a zip package and hands them on as table rows.
 * readXlsx() goes from the package's relationships to the workbook, from there through the chosen
 * sheet's relationship id to the sheet's own part, and loads the shared strings first because
 * cells refer to them by index. The XML helpers give nothing back when a part does not parse, and
 * readXlsx() turns that into a message naming the file. Cells are collected sparsely by row and
 * column and laid out as lists at the end, so the order they have in the file does not matter.
 */
#include "base/PackageParts.h"
#include "import/StatementHeader.h"
#include "import/StatementTable.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>

// readXlsx: the few parts of an Office Open XML workbook a sheet's cell texts need, read
// straight from the zip: the workbook (sheet names and relationship ids), its relationships
// (the sheets' parts), the shared strings and the chosen sheet.
namespace statement {

namespace {

// A part larger than this is taken for a broken (or hostile) file rather than read into memory.
constexpr qint64 MaxPartBytes = 256 * 1024 * 1024;
// Column XFD: 24 * 676 + 6 * 26 + 4 = 16384. columnOf() gives 0 beyond it, so a far-off reference
// cannot stretch a row's list of texts.
constexpr int MaxColumns = 16384;
constexpr int MaxRows = 1048576;

const QString Damaged = QStringLiteral("Excel 文件 %1 已损坏或不是工作簿（%2）。");

// The zip has one current entry, and both has() and part() move it. Each selects its entry by name
// first and relies on nothing an earlier call left behind.
class Package {
public:
    explicit Package(const QString& path)
        : m_zip(path)
    {
    }
    bool open() { return m_zip.open(QuaZip::mdUnzip); }
    bool has(const QString& name) { return m_zip.setCurrentFile(name, QuaZip::csInsensitive); }

    // The part's bytes; nothing when it is missing or does not unpack whole.
    std::optional<QByteArray> part(const QString& name)
    {
        if (!m_zip.setCurrentFile(name, QuaZip::csInsensitive))
            return std::nullopt;
        QuaZipFileInfo64 info;
        // The size the zip states is tested before unpacking, so an oversized part costs no
        // memory.
        if (!m_zip.getCurrentFileInfo(&info) || info.uncompressedSize > quint64(MaxPartBytes))
            return std::nullopt;
        QuaZipFile entry(&m_zip);
        if (!entry.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray data = entry.readAll();
        entry.close(); // checks the CRC
        // readAll() returns whatever it got without saying that it stopped early, so the error is
        // asked for after close() and the length is compared with the stated size.
        if (entry.getZipError() != UNZ_OK || quint64(data.size()) != info.uncompressedSize)
            return std::nullopt;
        return data;
    }

private:
    QuaZip m_zip;
};

using PackageParts::folderOf;
using PackageParts::readRelationships;
using PackageParts::relationshipsOf;
using PackageParts::Relationship;
using PackageParts::resolvePart;

// The position in the list, from 0, is what ReadOptions::sheet selects by.
struct SheetEntry {
    QString name;
    QString relationshipId;
};

std::optional<QList<SheetEntry>> sheetEntries(const QByteArray& workbookXml)
{
    QList<SheetEntry> sheets;
    QXmlStreamReader in(workbookXml);
    while (!in.atEnd()) {
        if (in.readNext() != QXmlStreamReader::StartElement || in.name() != u"sheet")
            continue;
        SheetEntry sheet;
        // Names are compared without their prefix, so r:id is seen as id. The namespace test keeps
        // an unprefixed id from being taken for it, and does not ask which namespace it is.
        for (const QXmlStreamAttribute& a : in.attributes()) {
            if (a.name() == u"name")
                sheet.name = a.value().toString();
            else if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                sheet.relationshipId = a.value().toString();
        }
        sheets << sheet;
    }
    // atEnd() is also true after a parse error, so here a broken workbook is told from a
    // well-formed one without sheets, which gives an empty list.
    if (in.hasError())
        return std::nullopt;
    return sheets;
}

// The texts of <si> items: a plain <t>, or the <t> of each rich text run <r>; the phonetic
// guide (<rPh>) is no part of the text.
std::optional<QStringList> sharedStrings(const QByteArray& xml)
{
    // An empty item is added too: cells refer to the strings by position from 0, and leaving one
    // out would shift those after it.
    QStringList strings;
    QString current;
    // The number of phonetic guides open at this point. Runs "ab" and "c" with a guide "x" give
    // "abc".
    int phonetic = 0;
    QXmlStreamReader in(xml);
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement() && in.name() == u"si")
            current.clear();
        else if (in.isStartElement() && in.name() == u"rPh")
            ++phonetic;
        else if (in.isEndElement() && in.name() == u"rPh")
            --phonetic;
        else if (in.isStartElement() && in.name() == u"t" && phonetic == 0)
            current += in.readElementText();
        else if (in.isEndElement() && in.name() == u"si")
            strings << current;
    }
    if (in.hasError())
        return std::nullopt;
    return strings;
}

// "C7" -> 3 (from 1); 0 when the reference has no column letters or is beyond the sheet.
int columnOf(QStringView reference)
{
    int column = 0;
    for (QChar c : reference) {
        const QChar upper = c.toUpper();
        if (upper < u'A' || upper > u'Z')
            break;
        // The letters are digits from 1 to 26 without a zero: "AB12" gives 1, then 1 * 26 + 2 =
        // 28, and the digit 1 ends the loop.
        column = column * 26 + (upper.unicode() - u'A' + 1);
        // Tested after each letter, so a long run of letters cannot overflow the int.
        if (column > MaxColumns)
            return 0;
    }
    return column;
}

// A number as plain decimal text: the file's own text, unless it is in exponent form
// ("1.5E-3"), which the value parsers do not read.
QString numberText(const QString& v)
{
    if (!v.contains(u'E', Qt::CaseInsensitive))
        return v;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return v;
    // Ten decimals are kept: "1.5E-3" becomes "0.0015000000" and then "0.0015", while "1E-11" ends
    // as "0".
    QString text = QString::number(d, 'f', 10);
    // Zeros go only while there is a point, so "1000.0000000000" loses its decimals, then the
    // point, and stops at "1000".
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text;
}

// Replaced whole at the start of a cell and turned into text at its end, when both the type and
// the value are known.
struct CellState {
    QString type;
    QString value;  // <v>
    QString inline_; // <is>
};

QString cellText(const CellState& cell, const QStringList& strings)
{
    if (cell.type == u"s") {
        bool ok = false;
        const int index = cell.value.trimmed().toInt(&ok);
        // value() gives an empty string for an index outside the list, and sheetRows() then leaves
        // the cell out.
        return ok ? strings.value(index) : QString();
    }
    if (cell.type == u"inlineStr")
        return cell.inline_;
    if (cell.type == u"b")
        return cell.value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (cell.type == u"str" || cell.type == u"e" || cell.type == u"d")
        return cell.value;
    // Cell styles are not read, so a date stored as a number comes out as its serial number:
    // "45292" for 1 January 2024.
    return numberText(cell.value.trimmed());
}

// The sheet's rows that hold a cell, each placed by its row number and each cell by its
// reference, so that skipped rows and cells keep the others in place.
std::optional<QList<SheetRow>> sheetRows(const QByteArray& xml, const QStringList& strings)
{
    // Sorted by row and then by column. A second cell at the same place replaces the first.
    QMap<int, QMap<int, QString>> cells;
    int row = 0;
    int column = 0;
    CellState cell;
    bool inCell = false;
    int inInline = 0;
    int phonetic = 0;
    QXmlStreamReader in(xml);
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            const QStringView name = in.name();
            if (name == u"row") {
                bool ok = false;
                const int r = in.attributes().value(QLatin1String("r")).toInt(&ok);
                // A row without a number follows the one before it, and a cell without a reference
                // does the same: after C7 comes column 4.
                row = ok ? r : row + 1;
                column = 0;
            } else if (name == u"c") {
                const QXmlStreamAttributes a = in.attributes();
                const QStringView reference = a.value(QLatin1String("r"));
                column = reference.isEmpty() ? column + 1 : columnOf(reference);
                cell = {a.value(QLatin1String("t")).toString(), QString(), QString()};
                inCell = true;
            } else if (inCell && name == u"v") {
                // readElementText() also consumes the closing element, so v and t need no branch
                // among the end elements.
                cell.value = in.readElementText();
            } else if (inCell && name == u"is") {
                ++inInline;
            } else if (name == u"rPh") {
                ++phonetic;
            } else if (inInline > 0 && phonetic == 0 && name == u"t") {
                cell.inline_ += in.readElementText();
            }
        } else if (in.isEndElement()) {
            const QStringView name = in.name();
            if (name == u"c" && inCell) {
                inCell = false;
                const QString text = cellText(cell, strings);
                // A cell without text is not stored, so an inner map is never empty and lastKey()
                // below can rely on that.
                if (row >= 1 && row <= MaxRows && column >= 1 && !text.isEmpty())
                    cells[row][column] = text;
            } else if (name == u"is") {
                // An is outside a cell was not counted on the way in, but its end still arrives
                // here; the floor of 0 keeps the count right.
                inInline = std::max(0, inInline - 1);
            } else if (name == u"rPh") {
                phonetic = std::max(0, phonetic - 1);
            }
        }
    }
    if (in.hasError())
        return std::nullopt;
    QList<SheetRow> rows;
    for (auto r = cells.cbegin(); r != cells.cend(); ++r) {
        // As long as the last filled column, with blanks in the gaps: texts in B and D give four
        // entries, the first and third empty.
        QStringList texts(r.value().lastKey());
        for (auto c = r.value().cbegin(); c != r.value().cend(); ++c)
            texts[c.key() - 1] = c.value();
        // The row is passed both from 0 and from 1: sheet row 7 gives 6 and 7.
        rows.append({r.key() - 1, r.key(), texts});
    }
    return rows;
}

} // namespace

ReadResult readXlsx(const QString& path, const ReadOptions& options)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Both texts go in with one arg() call, so a %2 inside the path is not taken for a place to
    // fill.
    const auto damaged = [&](const QString& why) { return ReadResult {std::nullopt, Damaged.arg(shown, why)}; };
    if (!QFileInfo(path).isFile())
        return {std::nullopt, QStringLiteral("找不到文件 %1。").arg(shown)};
    Package zip(path);
    if (!zip.open())
        return damaged(QStringLiteral("无法解压"));

    // The workbook part, as the package's relationships name it (xl/workbook.xml in practice).
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (const auto packageRels = zip.part(QStringLiteral("_rels/.rels"))) {
        // Missing or unreadable package relationships leave the usual path in force.
        for (const Relationship& r : readRelationships(*packageRels).value_or(QList<Relationship>())) {
            if (r.type.endsWith(u"/officeDocument"))
                workbookPart = resolvePart({}, r.target);
        }
    }
    const auto workbook = zip.part(workbookPart);
    if (!workbook) {
        // A Word document, or a zip without the content types part, is reported as another kind of
        // file; a package that merely lacks its workbook is reported as damaged.
        if (zip.has(QStringLiteral("word/document.xml")) || !zip.has(QStringLiteral("[Content_Types].xml")))
            return {std::nullopt, QStringLiteral("文件 %1 不是 Excel 工作簿（.xlsx）。").arg(shown)};
        return damaged(QStringLiteral("缺少工作簿部分"));
    }
    const auto sheets = sheetEntries(*workbook);
    if (!sheets)
        return damaged(QStringLiteral("工作簿部分无法读取"));
    if (sheets->isEmpty())
        return damaged(QStringLiteral("没有工作表"));
    if (options.sheet < 0 || options.sheet >= sheets->size())
        return {std::nullopt, QStringLiteral("工作簿只有 %1 个工作表，没有第 %2 个。").arg(sheets->size()).arg(options.sheet + 1)};

    const auto workbookRels = zip.part(relationshipsOf(workbookPart));
    const auto rels = workbookRels ? readRelationships(*workbookRels) : std::nullopt;
    // There is no usual path to fall back on here: the sheet's part is known only through its
    // relationship id.
    if (!rels)
        return damaged(QStringLiteral("缺少工作簿的关系部分"));
    const QString workbookFolder = folderOf(workbookPart);
    QString sheetPart;
    QString stringsPart;
    for (const Relationship& r : *rels) {
        if (r.id == sheets->at(options.sheet).relationshipId)
            sheetPart = resolvePart(workbookFolder, r.target);
        if (r.type.endsWith(u"/sharedStrings"))
            stringsPart = resolvePart(workbookFolder, r.target);
    }
    QStringList strings;
    // A workbook need not have shared strings. If it names such a part, though, failing to read it
    // ends the import, as the cells using it would otherwise vanish unnoticed.
    if (!stringsPart.isEmpty()) {
        const auto xml = zip.part(stringsPart);
        const auto read = xml ? sharedStrings(*xml) : std::nullopt;
        if (!read)
            return damaged(QStringLiteral("共享字符串部分无法读取"));
        strings = *read;
    }
    const auto sheetXml = sheetPart.isEmpty() ? std::nullopt : zip.part(sheetPart);
    if (!sheetXml)
        return damaged(QStringLiteral("缺少工作表“%1”").arg(sheets->at(options.sheet).name));
    const auto rows = sheetRows(*sheetXml, strings);
    if (!rows)
        return damaged(QStringLiteral("工作表“%1”无法读取").arg(sheets->at(options.sheet).name));

    Table base;
    for (const SheetEntry& sheet : *sheets)
        base.sheets << sheet.name;
    base.sheet = options.sheet;
    ReadResult result = tableOf(*rows, options.headerRow, base);
    // Replaces the problem tableOf() reported when there were no rows at all; for a sheet with
    // rows its own message stays.
    if (!result.table && rows->isEmpty())
        result.problem = QStringLiteral("工作表“%1”是空的。").arg(sheets->at(options.sheet).name);
    return result;
}

} // namespace statement
