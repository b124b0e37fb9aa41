#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// statement: a platform's or bank's statement file (CSV/TSV/TXT or .xlsx of dated cash
// movements) read into a table of texts: the header row found among the title lines above
// it, and the rows below it. Nothing here knows what the columns mean.
namespace statement {

// Utf16: little or big endian by the byte order mark; little endian without one.
enum class Encoding { Auto, Utf8, Utf16, Gb18030 };
// "UTF-8", "UTF-16", "GB18030"; "" for Auto.
QString encodingName(Encoding encoding);
// The encoding of one of those names (any case); Auto for "" and unknown names.
Encoding encodingFromName(const QString& name);

struct ReadOptions {
    Encoding encoding = Encoding::Auto; // Auto: byte order mark, else strict UTF-8, else GB18030
    QChar delimiter;                    // null: detected among , tab ; |
    int sheet = 0;                      // .xlsx: the sheet's index in tab order
    int headerRow = -1;                 // index into all rows of the file or sheet; -1: found
};

struct Table {
    Encoding encoding = Encoding::Auto; // the encoding the text was read in; Auto for .xlsx
    QChar delimiter;                    // null for .xlsx
    QStringList sheets;                 // .xlsx: the sheet names in tab order; empty for text
    int sheet = 0;
    int headerRow = 0;         // index into all rows of the file/sheet, blank ones counted
    QStringList header;        // trimmed header cells
    QList<QStringList> rows;   // the rows after the header, blank rows left out; cells trimmed,
                               // each row at least as long as the header, no empty cells past it
    QList<int> lineNumbers;    // 1-based line (text) or row (sheet) number of each of rows
    QList<QStringList> above;  // every row before the header (blank ones too, as empty lists),
                               // so that the user can be shown them and pick another header row
};

struct ReadResult {
    std::optional<Table> table;
    QString problem; // when there is no table: a message for the user
};

// .xlsx recognised by content (a zip file), anything else read as text.
ReadResult readFile(const QString& path, const ReadOptions& options = {});
// Delimited text: RFC 4180 quoting (quoted fields, doubled quotes, line breaks inside quotes),
// CRLF, LF or CR line ends.
ReadResult readText(const QByteArray& bytes, const ReadOptions& options = {});
// The chosen sheet of an Office Open XML workbook. Numbers stay the text the file holds; a
// date cell is a number there (a date serial), which parseDate reads.
ReadResult readXlsx(const QString& path, const ReadOptions& options = {});

} // namespace statement
