#pragma once

#include "export/ExportLayout.h"
#include "views/ViewTable.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// toExcel: a list goes into a new workbook made from its spreadsheet template. The template
// is read, never written to (the user's saves go to the new file), the rows above the
// layout's first row are kept as the template has them, and the list's rows follow.
namespace toExcel {

struct ZipPart {
    QString name;
    QByteArray data;
};

// A template (or workbook) file read into memory.
struct TemplateBook {
    QString file;
    QVector<ZipPart> parts;
    QString workbookPart;
    QString sheetPart;    // TemplateSheet: the part of the first worksheet
    QString calcChainPart; // formula order cache; left out of exports, the application rebuilds it
    QString stylesPart;    // the cell formats, when the book has them
    QString workbookRelsPart;
};

// Reads a .xltx/.xlsx file; nothing when it is missing or not a workbook with a worksheet.
std::optional<TemplateBook> readTemplateBook(const QString& file);

struct OpenedTemplate {
    std::optional<TemplateBook> book;
    QString error;  // the message for the user when there is no book
    QString notice; // what the user is told beside a book: where an unreadable template was set aside
};
// Reads "xlt/<name>.xltx". A missing or unreadable template is first written again from the
// built-in one. An unreadable one is replaced only after it has been copied to a name of its
// own beside it ("jcda.xltx.bak", "jcda.xltx.2.bak", ...; an earlier copy is never written
// over) and the copy reads back the same; notice then names the copy. When no copy can be
// made the template stays as it is and error says so; when the built-in one cannot be written
// error names the file.
OpenedTemplate OpenTemplate(const QString& name);

// Writes book to file as a workbook (.xlsx) with table's rows placed by layout: list row i
// goes to sheet row layout.firstRow + i, sheet column k + 1 gets list column layout.columns[k].
// Returns the message for the user, empty on success; a failed write leaves no file. A file in
// the exports folder is made readable by its owner only.
QString writeWorkbook(const TemplateBook& book, const views::ViewTable& table, const toExcel::ExportLayout& layout,
                      const QString& file);

// OpenTemplate, then writeWorkbook. notice, when given, receives OpenTemplate's notice.
QString exportTable(const views::ViewTable& table, const toExcel::ExportLayout& layout, const QString& file,
                    QString* notice = nullptr);

} // namespace toExcel
