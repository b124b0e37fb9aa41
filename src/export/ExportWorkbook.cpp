#include "export/ExportWorkbook.h"

#include "base/PackageParts.h"

#include "export/ExportCells.h"
#include "export/ExportFolder.h"
#include "export/ExportStyles.h"
#include "export/ExportTemplates.h"
#include "export/ExportXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

#include <quazip.h>
#include <quazipfile.h>

namespace toExcel {

namespace {

const QString ContentTypesPart = QStringLiteral("[Content_Types].xml");
const QString TemplateMainType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml");
const QString WorkbookMainType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString XmlNamespace = QStringLiteral("http://www.w3.org/XML/1998/namespace");
// Far beyond any template; a larger file is taken for a broken one rather than read into memory.
constexpr qint64 MaxTemplateBytes = 64 * 1024 * 1024;

// Part names compare without case, as the package format has it.
bool samePart(const QString& a, const QString& b)
{
    return !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

const ZipPart* findPart(const TemplateBook& book, const QString& name)
{
    for (const ZipPart& part : book.parts) {
        if (samePart(part.name, name))
            return &part;
    }
    return nullptr;
}

using PackageParts::folderOf;
using PackageParts::readRelationships;
using PackageParts::relationshipsOf;
using PackageParts::Relationship;
using PackageParts::resolvePart;

// The relationship ids of the workbook's sheets, in tab order.
std::optional<QStringList> sheetIds(const QByteArray& workbookXml)
{
    QStringList ids;
    QXmlStreamReader in(workbookXml);
    while (!in.atEnd()) {
        if (in.readNext() != QXmlStreamReader::StartElement || in.name() != u"sheet")
            continue;
        for (const QXmlStreamAttribute& a : in.attributes()) {
            if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                ids << a.value().toString();
        }
    }
    if (in.hasError())
        return std::nullopt;
    return ids;
}

// Whether xml is well formed and, when element is given, holds that element.
bool readable(const QByteArray& xml, QStringView element = {})
{
    QXmlStreamReader in(xml);
    bool found = element.isEmpty();
    while (!in.atEnd()) {
        if (in.readNext() == QXmlStreamReader::StartElement && in.name() == element)
            found = true;
    }
    return found && !in.hasError();
}

// A template's formula cell without the result its application saved: that result was worked
// out on the template's own rows (a total of 0 over an empty list) and would be shown as it is
// until something makes the application calculate again.
void dropCachedResult(XmlElement& cell)
{
    const auto isFormula = [](const XmlElement& e) { return e.name == u"f"; };
    if (std::none_of(cell.children.cbegin(), cell.children.cend(), isFormula))
        return;
    cell.children.removeIf([](const XmlElement& e) { return e.name == u"v"; });
    // The type describes the saved result ("str", "b", "e"); without one the cell counts as a
    // number until it is calculated.
    QXmlStreamAttributes attributes;
    for (const QXmlStreamAttribute& a : std::as_const(cell.attributes)) {
        if (a.qualifiedName() != u"t")
            attributes.append(a);
    }
    cell.attributes = attributes;
}

// The workbook, set to calculate every formula when it is opened. calcPr has its place among
// the workbook's elements: before the first of those that follow it.
bool writeWorkbookPart(const QByteArray& xml, QIODevice* device)
{
    static const QStringList afterCalcPr = {
        QStringLiteral("oleSize"),        QStringLiteral("customWorkbookViews"), QStringLiteral("pivotCaches"),
        QStringLiteral("smartTagPr"),     QStringLiteral("smartTagTypes"),       QStringLiteral("webPublishing"),
        QStringLiteral("fileRecoveryPr"), QStringLiteral("webPublishObjects"),   QStringLiteral("extLst")};
    XmlCopy x(xml, device);
    int depth = 0;
    bool written = false;
    QString ns;
    const auto writeCalcPr = [&](const QXmlStreamAttributes& attributes) {
        x.out.writeStartElement(ns, QStringLiteral("calcPr"));
        for (const QXmlStreamAttribute& a : attributes) {
            if (a.qualifiedName() != u"fullCalcOnLoad")
                x.out.writeAttribute(a);
        }
        x.out.writeAttribute(QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
        written = true;
    };
    while (!x.in.atEnd()) {
        x.in.readNext();
        if (x.in.isStartElement()) {
            ++depth;
            if (depth == 1)
                ns = x.in.namespaceUri().toString();
            if (depth == 2 && !written && x.in.name() == u"calcPr" && x.in.namespaceUri() == ns) {
                writeCalcPr(x.in.attributes());
                continue; // its end element is copied as it comes
            }
            if (depth == 2 && !written && afterCalcPr.contains(x.in.name().toString()) && x.in.namespaceUri() == ns) {
                writeCalcPr({});
                x.out.writeEndElement();
            }
        } else if (x.in.isEndElement()) {
            if (depth == 1 && !written) {
                writeCalcPr({});
                x.out.writeEndElement();
            }
            --depth;
        }
        x.copyToken();
    }
    return x.ok() && written;
}

// The package's list of content types, the workbook now of a workbook rather than a template.
bool writeContentTypes(const QByteArray& xml, const QString& leftOutPart, QIODevice* device)
{
    XmlCopy x(xml, device);
    while (!x.in.atEnd()) {
        x.in.readNext();
        if (x.in.isStartElement() && x.in.name() == u"Override") {
            const QXmlStreamAttributes attributes = x.in.attributes();
            if (samePart(attributes.value(QLatin1String("PartName")).toString().mid(1), leftOutPart)) {
                x.in.skipCurrentElement();
                continue;
            }
            QXmlStreamAttributes changed;
            for (const QXmlStreamAttribute& a : attributes) {
                if (a.name() == u"ContentType" && a.value() == TemplateMainType)
                    changed.append(a.qualifiedName().toString(), WorkbookMainType);
                else
                    changed.append(a);
            }
            x.copyStartElement(changed);
            continue;
        }
        x.copyToken();
    }
    return x.ok();
}

bool writeRelationshipsWithout(const QByteArray& xml, const QString& leftOutPart, const QString& folder,
                               QIODevice* device)
{
    XmlCopy x(xml, device);
    while (!x.in.atEnd()) {
        x.in.readNext();
        if (x.in.isStartElement() && x.in.name() == u"Relationship"
            && samePart(resolvePart(folder, x.in.attributes().value(QLatin1String("Target")).toString()), leftOutPart)) {
            x.in.skipCurrentElement();
            continue;
        }
        x.copyToken();
    }
    return x.ok();
}

// The formats of the list's cells: each column's as the template gives it (its <col style>),
// and for a number with a unit the added format that is the column's with the unit's number
// format.
struct ListFormats {
    QHash<int, QString> columns;
    QHash<QString, QString> units; // by cellFormatKey(column format, number format)
};

// The format the template gives each sheet column up to columns, from its <cols>.
QHash<int, QString> readColumnStyles(const QByteArray& sheetXml, int columns)
{
    QHash<int, QString> styles;
    QXmlStreamReader in(sheetXml);
    int depth = 0;
    bool inCols = false;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            ++depth;
            if (depth == 2)
                inCols = in.name() == u"cols";
            if (depth == 3 && inCols && in.name() == u"col") {
                const QXmlStreamAttributes a = in.attributes();
                const QString style = a.value(QLatin1String("style")).toString();
                const int max = qMin(a.value(QLatin1String("max")).toInt(), columns);
                for (int c = qMax(1, a.value(QLatin1String("min")).toInt()); c <= max && !style.isEmpty(); ++c)
                    styles.insert(c, style);
            }
        } else if (in.isEndElement()) {
            --depth;
        }
    }
    return styles;
}

// The cell formats the list's numbers with a unit need, each once.
QVector<CellFormatRequest> unitFormatRequests(const views::ViewTable& table, const toExcel::ExportLayout& layout,
                                              const QHash<int, QString>& columnStyles)
{
    QVector<CellFormatRequest> requests;
    QSet<QString> seen;
    for (int i = 0; i < table.rowCount(); ++i) {
        for (int c = 1; c <= layout.columns.size(); ++c) {
            if (const auto unit = unitNumber(table.cell(i, layout.columns[c - 1]))) {
                const CellFormatRequest request {columnStyles.value(c), unit->format};
                if (!seen.contains(cellFormatKey(request.base, request.numberFormat))) {
                    seen.insert(cellFormatKey(request.base, request.numberFormat));
                    requests.append(request);
                }
            }
        }
    }
    return requests;
}

// The list's rows, from layout.firstRow on, in formats.
void writeRows(QXmlStreamWriter& out, const QString& ns, const views::ViewTable& table,
               const toExcel::ExportLayout& layout, const ListFormats& formats)
{
    const int columns = int(layout.columns.size());
    QVector<QString> names(columns + 1);
    QVector<QString> styles(columns + 1);
    for (int c = 1; c <= columns; ++c) {
        names[c] = columnName(c);
        styles[c] = formats.columns.value(c);
    }
    for (int i = 0; i < table.rowCount(); ++i) {
        const QString row = QString::number(layout.firstRow + i);
        out.writeStartElement(ns, QStringLiteral("row"));
        out.writeAttribute(QStringLiteral("r"), row);
        for (int c = 1; c <= columns; ++c) {
            const QString text = xmlText(table.cell(i, layout.columns[c - 1]));
            QString style = styles[c];
            std::optional<UnitNumber> unit;
            if (!text.isEmpty() && !isPlainNumber(text)) {
                unit = unitNumber(text);
                const QString unitStyle = unit ? formats.units.value(cellFormatKey(style, unit->format)) : QString();
                if (unitStyle.isEmpty())
                    unit.reset(); // no format to show the unit with: the text as it is
                else
                    style = unitStyle;
            }
            if (text.isEmpty() && style.isEmpty())
                continue;
            out.writeStartElement(ns, QStringLiteral("c"));
            out.writeAttribute(QStringLiteral("r"), names[c] + row);
            if (!style.isEmpty())
                out.writeAttribute(QStringLiteral("s"), style);
            if (text.isEmpty()) {
                // a formatted empty cell, so that borders run on through the row
            } else if (isPlainNumber(text)) {
                out.writeTextElement(ns, QStringLiteral("v"), text);
            } else if (unit) {
                out.writeTextElement(ns, QStringLiteral("v"), unit->value);
            } else {
                out.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
                out.writeStartElement(ns, QStringLiteral("is"));
                out.writeStartElement(ns, QStringLiteral("t"));
                if (text != text.trimmed())
                    out.writeAttribute(XmlNamespace, QStringLiteral("space"), QStringLiteral("preserve"));
                out.writeCharacters(text);
                out.writeEndElement();
                out.writeEndElement();
            }
            out.writeEndElement();
        }
        out.writeEndElement();
    }
}

// Merged ranges above the list stay; one reaching into the list's rows would swallow its cells.
void copyMergeCells(XmlCopy& x, int firstRow)
{
    const QString ns = x.in.namespaceUri().toString();
    QStringList kept;
    while (x.in.readNextStartElement()) {
        if (x.in.name() == u"mergeCell") {
            const QString range = x.in.attributes().value(QLatin1String("ref")).toString();
            const int last = lastRowOfRange(range);
            if (last > 0 && last < firstRow)
                kept << range;
        }
        x.in.skipCurrentElement();
    }
    if (kept.isEmpty())
        return; // an empty list of merged ranges is not allowed
    x.out.writeStartElement(ns, QStringLiteral("mergeCells"));
    x.out.writeAttribute(QStringLiteral("count"), QString::number(kept.size()));
    for (const QString& range : kept) {
        x.out.writeEmptyElement(ns, QStringLiteral("mergeCell"));
        x.out.writeAttribute(QStringLiteral("ref"), range);
    }
    x.out.writeEndElement();
}

// TemplateSheet: the template's rows above layout.firstRow, then the list's rows.
bool writeSheet(const QByteArray& xml, const views::ViewTable& table, const toExcel::ExportLayout& layout,
                const ListFormats& formats, QIODevice* device)
{
    XmlCopy x(xml, device);
    QXmlStreamReader& in = x.in;
    QStringList open; // the elements entered, from the root
    int row = 0;
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement()) {
            const QStringView name = in.name();
            const QString parent = open.size() == 2 ? open[1] : QString();
            if (open.size() == 1 && name == u"dimension") {
                // The used range grows with the list; the applications work it out themselves.
                in.skipCurrentElement();
                continue;
            }
            if (open.size() == 1 && name == u"mergeCells") {
                copyMergeCells(x, layout.firstRow);
                continue;
            }
            if (open.size() == 3 && open[2] == u"row" && name == u"c") {
                // Only rows above the list get here.
                XmlElement cell = readElement(in);
                dropCachedResult(cell);
                writeElement(x.out, cell);
                continue;
            }
            if (parent == u"sheetData" && name == u"row") {
                bool numbered = false;
                const int r = in.attributes().value(QLatin1String("r")).toInt(&numbered);
                row = numbered ? r : row + 1;
                if (row >= layout.firstRow) {
                    in.skipCurrentElement();
                    continue;
                }
            }
            open << name.toString();
        } else if (in.isEndElement()) {
            if (open.size() == 2 && open[1] == u"sheetData")
                writeRows(x.out, in.namespaceUri().toString(), table, layout, formats);
            open.removeLast();
        }
        x.copyToken();
    }
    return x.ok();
}

bool sameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    constexpr qint64 Chunk = 1 << 16;
    while (!first.atEnd()) {
        const QByteArray left = first.read(Chunk);
        if (left.isEmpty() || left != second.read(Chunk))
            return false;
    }
    return second.atEnd();
}

// Copies file to copy, synced to the disk on commit, and reads it back.
bool copyVerified(const QString& file, const QString& copy)
{
    QFile in(file);
    QSaveFile out(copy);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 Chunk = 1 << 16;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(Chunk);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (!out.commit()) // also after cancelWriting: removes what was written
        return false;
    if (sameContent(file, copy))
        return true;
    QFile::remove(copy);
    return false;
}

// Puts a copy of file beside it under a name no earlier copy holds, and returns that name;
// empty when no complete copy could be made. An earlier copy with the same bytes serves
// again, so a template that keeps failing does not fill the folder.
QString setAside(const QString& file)
{
    for (int n = 1; n <= 100; ++n) {
        const QString copy = n == 1 ? file + QStringLiteral(".bak")
                                    : file + u'.' + QString::number(n) + QStringLiteral(".bak");
        const QFileInfo info(copy);
        if (info.exists() || info.isSymLink()) {
            if (info.isFile() && sameContent(copy, file))
                return copy;
            continue;
        }
        return copyVerified(file, copy) ? copy : QString();
    }
    return {};
}

} // namespace

std::optional<TemplateBook> readTemplateBook(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    TemplateBook book;
    book.file = file;
    QuaZip zip(file);
    if (!zip.open(QuaZip::mdUnzip))
        return std::nullopt;
    qint64 total = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            return std::nullopt;
        if (info.name.endsWith(u'/'))
            continue;
        total += qint64(info.uncompressedSize);
        if (total > MaxTemplateBytes)
            return std::nullopt;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray data = entry.readAll();
        entry.close(); // checks the entry's CRC
        if (entry.getZipError() != UNZ_OK || quint64(data.size()) != info.uncompressedSize)
            return std::nullopt;
        book.parts.append({info.name, data});
    }
    if (zip.getZipError() != UNZ_OK)
        return std::nullopt;

    const ZipPart* types = findPart(book, ContentTypesPart);
    const ZipPart* packageRels = findPart(book, QStringLiteral("_rels/.rels"));
    if (!types || !packageRels || !readable(types->data, u"Types"))
        return std::nullopt;
    const auto rootRelationships = readRelationships(packageRels->data);
    if (!rootRelationships)
        return std::nullopt;
    QString workbookName;
    for (const Relationship& r : *rootRelationships) {
        if (r.type.endsWith(u"/officeDocument")) {
            workbookName = resolvePart({}, r.target);
            break;
        }
    }
    const ZipPart* workbook = findPart(book, workbookName);
    if (!workbook)
        return std::nullopt;
    const QString folder = folderOf(workbook->name);
    const ZipPart* workbookRels = findPart(book, relationshipsOf(workbook->name));
    const auto ids = sheetIds(workbook->data);
    if (!workbookRels || !ids)
        return std::nullopt;
    const auto relationships = readRelationships(workbookRels->data);
    if (!relationships)
        return std::nullopt;
    book.workbookPart = workbook->name;
    book.workbookRelsPart = workbookRels->name;
    // The first worksheet in tab order; chart sheets have no cells.
    for (const QString& id : *ids) {
        for (const Relationship& r : *relationships) {
            if (r.id == id && r.type.endsWith(u"/worksheet") && book.sheetPart.isEmpty()) {
                if (const ZipPart* sheet = findPart(book, resolvePart(folder, r.target)))
                    book.sheetPart = sheet->name;
            }
        }
    }
    for (const Relationship& r : *relationships) {
        if (r.type.endsWith(u"/calcChain"))
            book.calcChainPart = resolvePart(folder, r.target);
        else if (r.type.endsWith(u"/styles"))
            book.stylesPart = resolvePart(folder, r.target);
    }
    const ZipPart* sheet = findPart(book, book.sheetPart);
    if (!sheet || !readable(sheet->data, u"sheetData"))
        return std::nullopt;
    return book;
}

OpenedTemplate OpenTemplate(const QString& name)
{
    const QString file = templatePath(name);
    if (auto book = readTemplateBook(file))
        return {std::move(book), {}, {}};
    // The file may be someone's own work that we cannot read: it goes only once a copy of it
    // is safely beside it.
    QString copy;
    if (QFileInfo(file).isFile() && QFileInfo(file).size() > 0) {
        copy = setAside(file);
        if (copy.isEmpty())
            return {std::nullopt,
                    QStringLiteral("模板文件 %1 无法读取，也无法在它旁边另存一份备份（磁盘可能已满），"
                                   "模板没有改动，导出已停止。")
                        .arg(QDir::toNativeSeparators(file)),
                    {}};
    }
    const QString keptNote = copy.isEmpty()
        ? QString()
        : QStringLiteral("原模板已另存为 %1。").arg(QDir::toNativeSeparators(copy));
    if (writeBuiltInTemplate(name)) {
        if (auto book = readTemplateBook(file)) {
            const QString notice = copy.isEmpty()
                ? QString()
                : QStringLiteral("模板文件 %1 无法读取，已换成内置模板。").arg(QDir::toNativeSeparators(file))
                    + keptNote;
            return {std::move(book), {}, notice};
        }
    }
    return {std::nullopt,
            QStringLiteral("模板文件 %1 无法读取，也无法用内置模板重新写入，导出已停止。")
                    .arg(QDir::toNativeSeparators(file))
                + keptNote,
            {}};
}

QString writeWorkbook(const TemplateBook& book, const views::ViewTable& table, const toExcel::ExportLayout& layout,
                      const QString& file)
{
    if (layout.firstRow < 1 || qint64(layout.firstRow) + table.rowCount() - 1 > MaxRows)
        return QStringLiteral("列表有 %1 行，超出了工作表的行数上限，导出已停止。").arg(table.rowCount());
    const QString failed = QStringLiteral("无法写入导出文件 %1，导出已停止。").arg(QDir::toNativeSeparators(file));
    // Written under a temporary name and renamed when complete: a failed export leaves no file.
    QSaveFile out(file);
    QuaZip zip(&out);
    if (!zip.open(QuaZip::mdCreate))
        return failed;
    // One in the program's exports folder is the user's alone, as the ledger it shows; one
    // written where the user named (corvalt-report --xlsx) gets what that folder gives new
    // files: the user chose the place and may mean to share it.
    if (isInExportsFolder(file))
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ListFormats formats;
    if (const ZipPart* sheet = findPart(book, book.sheetPart))
        formats.columns = readColumnStyles(sheet->data, int(layout.columns.size()));
    // Numbers with a unit need formats of their own; without a styles part to add them to
    // (the applications always write one) they go over as text.
    std::optional<AddedCellFormats> unitFormats;
    if (const ZipPart* styles = findPart(book, book.stylesPart)) {
        const QVector<CellFormatRequest> requests = unitFormatRequests(table, layout, formats.columns);
        if (!requests.isEmpty())
            unitFormats = addCellFormats(styles->data, requests);
        if (unitFormats)
            formats.units = unitFormats->index;
    }
    // The content types first, where the applications put them.
    QVector<const ZipPart*> order;
    for (const ZipPart& part : book.parts)
        samePart(part.name, ContentTypesPart) ? order.prepend(&part) : order.append(&part);
    bool ok = true;
    for (const ZipPart* part : order) {
        if (samePart(part->name, book.calcChainPart))
            continue;
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(part->name))) {
            ok = false;
            break;
        }
        if (samePart(part->name, ContentTypesPart))
            ok = writeContentTypes(part->data, book.calcChainPart, &entry);
        else if (samePart(part->name, book.workbookRelsPart))
            ok = writeRelationshipsWithout(part->data, book.calcChainPart, folderOf(folderOf(part->name)), &entry);
        else if (samePart(part->name, book.sheetPart))
            ok = writeSheet(part->data, table, layout, formats, &entry);
        else if (samePart(part->name, book.stylesPart) && unitFormats)
            ok = entry.write(unitFormats->styles) == unitFormats->styles.size();
        else if (samePart(part->name, book.workbookPart))
            ok = writeWorkbookPart(part->data, &entry);
        else
            ok = entry.write(part->data) == part->data.size();
        entry.close();
        if (!ok || entry.getZipError() != ZIP_OK) {
            ok = false;
            break;
        }
    }
    if (!ok)
        out.cancelWriting();
    zip.close();
    if (!ok || zip.getZipError() != ZIP_OK)
        return failed;
    return {};
}

QString exportTable(const views::ViewTable& table, const toExcel::ExportLayout& layout, const QString& file,
                    QString* notice)
{
    const OpenedTemplate opened = OpenTemplate(layout.templateName);
    if (notice)
        *notice = opened.notice;
    if (!opened.book)
        return opened.error;
    return writeWorkbook(*opened.book, table, layout, file);
}

} // namespace toExcel
