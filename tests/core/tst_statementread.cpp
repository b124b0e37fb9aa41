/*
 * Tests the import of account statements, from raw bytes to typed lines. The reading tests put a
 * statement into some encoding, delimiter or zip layout, pass it to readFile() or readText() and
 * compare the table that comes back. A table's header then goes through guessMapping(), and table
 * and mapping together through readLines(), which gives dates, amounts in cents, kinds and a
 * problem text for what it can't read. Profiles store a mapping as JSON and are matched against a
 * header when loaded. The sample rows and the file and zip helpers are shared, and files go to one
 * temporary folder, so two tests must not count on the same file name.
 */
#include "import/StatementLines.h"
#include "import/StatementMapping.h"
#include "import/StatementTable.h"
#include "support/StatementFiles.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <quazip.h>
#include <quazipfile.h>

using statement::Encoding;
using statement::Field;
using statement::Kind;

// addColumn() and QFETCH carry these enums in a QVariant, which needs them declared as meta types.
// The macro has to stand at global scope, ahead of its first use.
Q_DECLARE_METATYPE(statement::Encoding)
Q_DECLARE_METATYPE(statement::Kind)

namespace {

// A statement as platforms write them: title lines above the header, a blank line, a field
// with the delimiter in it, one with a line break, one with quotes, a blank row among the data.
const QList<QStringList> Title {{u"某某平台 资金流水"_qs}, {u"账户：张三"_qs, u"导出时间：2026-04-01"_qs}, {}};
// Other tests count on these positions: column 0 is the one written as date serials, and the
// mapping row "usual" expects type, amount and loan reference in columns 1, 2 and 3.
const QStringList Header {u"交易时间"_qs, u"交易类型"_qs, u"金额"_qs, u"借款编号"_qs, u"备注"_qs};
// The rows differ on purpose: a comma inside the amount, a cell with a line break, a row with no
// cells, one cell holding quotes, semicolon and pipe, and a last row shorter than the header.
const QList<QStringList> Data {
    {u"2026-03-05 14:22:01"_qs, u"回款"_qs, u"1,234.56"_qs, u"L-001"_qs, u"本金1200.00, 利息34.56"_qs},
    {u"2026-03-06"_qs, u"奖励"_qs, u"5.00"_qs, QString(), u"多行\n备注"_qs},
    {},
    {u"2026-03-07"_qs, u"提现"_qs, u"-500.00"_qs, QString(), u"含\"引号\"的说明; 也有|竖线"_qs},
    {u"2026-03-08"_qs, u"充值"_qs, u"1000"_qs},
};

QList<QStringList> statementRows()
{
    // Three title rows come first, the third of them blank, so the header has index 3. The tests
    // compare headerRow with that number.
    return Title + QList<QStringList> {Header} + Data;
}

// The rows a reader has to give for Data: blank ones out, each as long as the header.
QList<QStringList> expectedRows()
{
    QList<QStringList> rows;
    for (QStringList row : Data) {
        if (row.isEmpty())
            continue;
        // The 充值 row has three cells and gets two empty strings to reach the header's five.
        while (row.size() < Header.size())
            row << QString();
        rows << row;
    }
    return rows;
}

// Writes rows as delimited text, quoting a cell just where it needs it: with a comma as delimiter
// 1,234.56 goes into quotes, with a tab it stays bare. The last row gets a line end too.
QString delimitedText(const QList<QStringList>& rows, QChar delimiter, const QString& lineEnd)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        for (QString cell : row) {
            if (cell.contains(delimiter) || cell.contains(u'"') || cell.contains(u'\n')) {
                // Inner quotes are doubled before the outer ones go on, or the outer ones would be
                // doubled as well.
                cell.replace(u"\""_qs, u"\"\""_qs);
                // The break inside a cell follows the file's line end, so a CRLF file holds no
                // lone LF. The reader has to turn it back into \n, or the rows would not match.
                cell.replace(u"\n"_qs, lineEnd);
                cell = u'"' + cell + u'"';
            }
            cells << cell;
        }
        // A row without cells joins to nothing and leaves just the line end, which makes the blank
        // line.
        text += cells.join(delimiter) + lineEnd;
    }
    return text;
}

// A file that can't be opened gives no bytes instead of a failed test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The check macros leave the function they stand in, which is why this one returns void. A failure
// here is recorded, but the calling function carries on with its next line.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Some tests write the same name over and over; what is left of a longer earlier file must not
    // trail behind the new bytes.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

using Parts = QList<QPair<QString, QByteArray>>;

// Loads the entries as pairs of name and bytes, in archive order, so that a test can change one
// part of a workbook and write it all out again. A zip that doesn't open gives an empty list, and
// an entry that doesn't open is left out.
Parts zipParts(const QString& path)
{
    Parts parts;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return parts;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // Reads whatever file the zip currently stands on. It is made anew each turn, so it is
        // closed again before goToNextFile() moves on.
        QuaZipFile entry(&zip);
        if (entry.open(QIODevice::ReadOnly))
            parts.append({zip.getCurrentFileName(), entry.readAll()});
    }
    return parts;
}

void writeZip(const QString& path, const Parts& parts)
{
    QuaZip zip(path);
    QVERIFY(zip.open(QuaZip::mdCreate));
    for (const auto& [name, data] : parts) {
        QuaZipFile entry(&zip);
        QVERIFY(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        QCOMPARE(entry.write(data), data.size());
        // A zip takes one open entry at a time, so this one has to end before the next begins.
        entry.close();
    }
    zip.close();
    // The archive's directory is written on closing, so the error code means something just after
    // close().
    QCOMPARE(zip.getZipError(), ZIP_OK);
}

// Turns a mapping into text that a test row can spell out, such as "date=0 amount=2 type=1". The
// order is that of the list below, not of the columns, and fields without a column are left out;
// an empty mapping gives an empty string.
QString describe(const statement::Mapping& mapping)
{
    static const QList<QPair<Field, QString>> names {
        {Field::Date, u"date"_qs},           {Field::Amount, u"amount"_qs},     {Field::Credit, u"credit"_qs},
        {Field::Debit, u"debit"_qs},         {Field::Principal, u"principal"_qs}, {Field::Interest, u"interest"_qs},
        {Field::Type, u"type"_qs},           {Field::LoanRef, u"loanRef"_qs},   {Field::Platform, u"platform"_qs}};
    QStringList parts;
    for (const auto& [field, name] : names) {
        if (mapping.columns.contains(field))
            parts << name + u'=' + QString::number(mapping.columns.value(field));
    }
    return parts.join(u' ');
}

// Turns a line into one text: line number, ISO date, cents, principal, interest, kind, then ok or
// the problem. An invalid date prints as nothing, which is why some expected texts have two spaces
// after the line number.
QString describe(const statement::Line& line)
{
    // A missing sum shows as a dash, so it can't be confused with a sum of 0.
    const auto cents = [](const std::optional<qint64>& c) { return c ? QString::number(*c) : u"-"_qs; };
    // One arg() call with all the texts replaces the markers in a single pass, so a percent sign
    // with a digit inside a problem text would stay as it is.
    return u"%1 %2 %3 %4 %5 %6 %7"_qs.arg(QString::number(line.lineNumber), line.date.toString(Qt::ISODate),
                                          QString::number(line.amountCents), cents(line.principalCents),
                                          cents(line.interestCents), statement::kindText(line.kind),
                                          line.problem.isEmpty() ? u"ok"_qs : line.problem);
}

statement::Table tableOf(const QStringList& header, const QList<QStringList>& rows)
{
    statement::Table table;
    table.header = header;
    table.rows = rows;
    for (int i = 0; i < rows.size(); ++i)
        table.lineNumbers << i + 2;
    return table;
}

} // namespace

// Each test, or its _data slot, makes the files it reads, so any of them can be run alone.
class TestStatementRead : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // When this fails, Qt Test skips the other tests, which could not write their files anyway.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The same statement in every encoding, delimiter, line end and as a workbook reads to the
    // same table.
    void sameStatementInEveryForm_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Encoding>("encoding");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QList<int>>("lineNumbers");
        // Lines count from 1: three title lines, the header on 4, the first row on 5. The second
        // row starts on 6 and runs over 7 because of its line break, 8 is blank, and the last two
        // stand on 9 and 10.
        const QList<int> textLines {5, 6, 9, 10};
        // In a workbook the cell with the break takes one row, so the blank row is 7 and the last
        // two are 8 and 9.
        const QList<int> sheetRows {5, 6, 8, 9};
        const QString lf = delimitedText(statementRows(), u',', u"\n"_qs);
        // One text file to write. Encoding and delimiter are also what the reader has to find by
        // itself, as readFile() gets no options in this test. Both byte orders of UTF-16 are
        // reported as the same Encoding::Utf16.
        struct Text {
            const char* name;
            QString text;
            Encoding encoding;
            bool bom;
            bool bigEndian;
            QChar delimiter;
        };
        const QList<Text> texts {
            {"utf-8", lf, Encoding::Utf8, false, false, u','},
            {"utf-8 bom", lf, Encoding::Utf8, true, false, u','},
            {"utf-16 le bom", lf, Encoding::Utf16, true, false, u','},
            {"utf-16 be bom", lf, Encoding::Utf16, true, true, u','},
            {"utf-16 le without bom", lf, Encoding::Utf16, false, false, u','},
            {"gb18030", lf, Encoding::Gb18030, false, false, u','},
            {"tab", delimitedText(statementRows(), u'\t', u"\n"_qs), Encoding::Utf8, false, false, u'\t'},
            {"semicolon", delimitedText(statementRows(), u';', u"\n"_qs), Encoding::Gb18030, false, false, u';'},
            {"pipe", delimitedText(statementRows(), u'|', u"\n"_qs), Encoding::Utf8, false, false, u'|'},
            {"crlf", delimitedText(statementRows(), u',', u"\r\n"_qs), Encoding::Utf8, true, false, u','},
            {"cr", delimitedText(statementRows(), u',', u"\r"_qs), Encoding::Utf8, false, false, u','},
        };
        for (const Text& t : texts) {
            // The row's name is also the file's name. All files are written before the first row
            // is tested, so two rows with one name would overwrite each other.
            const QString file = path(QString::fromLatin1(t.name) + u".csv"_qs);
            writeBytes(file, encodeStatement(t.text, t.encoding, t.bom, t.bigEndian));
            QTest::newRow(t.name) << file << t.encoding << t.delimiter << textLines;
        }
        // A workbook keeps its strings in a shared table or inside the cells, and both must read
        // alike. It has no text encoding or delimiter, so Auto and a null character are expected.
        for (bool shared : {true, false}) {
            const QString file = path(shared ? u"shared.xlsx"_qs : u"inline.xlsx"_qs);
            writeStatementXlsx(file, statementRows(), {}, shared);
            QTest::newRow(shared ? "xlsx shared strings" : "xlsx inline strings")
                << file << Encoding::Auto << QChar() << sheetRows;
        }
    }
    void sameStatementInEveryForm()
    {
        QFETCH(QString, file);
        QFETCH(Encoding, encoding);
        QFETCH(QChar, delimiter);
        QFETCH(QList<int>, lineNumbers);
        const statement::ReadResult read = statement::readFile(file);
        // Has to come before *read.table, since taking the value of an empty optional is
        // undefined. On failure the reader's own problem text is shown.
        QVERIFY2(read.table, qPrintable(read.problem));
        const statement::Table& table = *read.table;
        QCOMPARE(table.encoding, encoding);
        QCOMPARE(table.delimiter, delimiter);
        QCOMPARE(table.headerRow, 3);
        QCOMPARE(table.header, Header);
        QCOMPARE(table.rows, expectedRows());
        QCOMPARE(table.lineNumbers, lineNumbers);
        // The blank title row is kept in above, although blank rows among the data are dropped.
        QCOMPARE(table.above, Title);
    }

    // Dates written as date serials in the workbook read as the same lines as the text's dates.
    void workbookDateSerials()
    {
        const QString file = path(u"serials.xlsx"_qs);
        // The set {0} names the columns to write as date serials, here the date column.
        writeStatementXlsx(file, statementRows(), {0}, true);
        const auto sheet = statement::readFile(file);
        const auto text = statement::readText(delimitedText(statementRows(), u',', u"\n"_qs).toUtf8());
        QVERIFY(sheet.table && text.table);
        // The table keeps the serial as text; in the usual 1900 day count 2026-03-05 is 46086.
        // Making a date of it is left to readLines().
        QCOMPARE(sheet.table->rows.first().first(), QString::number(dateSerial(QDate(2026, 3, 5))));
        // One mapping serves both tables, because they have the same header.
        const auto mapping = statement::guessMapping(sheet.table->header);
        const statement::Lines fromSheet = statement::readLines(*sheet.table, mapping);
        const statement::Lines fromText = statement::readLines(*text.table, mapping);
        // Checked first, since the loop would pass without a single comparison if no lines came
        // back.
        QCOMPARE(fromSheet.lines.size(), 4);
        for (int i = 0; i < fromSheet.lines.size(); ++i) {
            QVERIFY(fromSheet.lines[i].problem.isEmpty());
            QCOMPARE(fromSheet.lines[i].date, fromText.lines[i].date);
            QCOMPARE(fromSheet.lines[i].amountCents, fromText.lines[i].amountCents);
        }
    }

    // An encoding the user forces is used even where it does not fit: replacement characters,
    // never a failure.
    void forcedEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Encoding>("forced");
        // False means that a table must still come back, but not the right one.
        QTest::addColumn<bool>("readsRight");
        const QString text = delimitedText(statementRows(), u',', u"\n"_qs);
        QTest::addRow("utf-8 as utf-8") << encodeStatement(text, Encoding::Utf8, true) << Encoding::Utf8 << true;
        QTest::addRow("gb18030 as gb18030") << encodeStatement(text, Encoding::Gb18030, false) << Encoding::Gb18030 << true;
        // Forcing UTF-16 says nothing about the byte order. With no mark in front, the reader has
        // to work out big-endian from the bytes.
        QTest::addRow("utf-16 be without bom") << encodeStatement(text, Encoding::Utf16, false, true) << Encoding::Utf16
                                               << true;
        QTest::addRow("gb18030 as utf-8") << encodeStatement(text, Encoding::Gb18030, false) << Encoding::Utf8 << false;
        QTest::addRow("utf-8 as gb18030") << encodeStatement(text, Encoding::Utf8, false) << Encoding::Gb18030 << false;
        QTest::addRow("utf-8 as utf-16") << encodeStatement(text, Encoding::Utf8, true) + 'x' << Encoding::Utf16 << false;
        QTest::addRow("utf-16 as utf-8") << encodeStatement(text, Encoding::Utf16, true) << Encoding::Utf8 << false;
    }
    void forcedEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Encoding, forced);
        QFETCH(bool, readsRight);
        statement::ReadOptions options;
        options.encoding = forced;
        const auto read = statement::readText(bytes, options);
        QVERIFY2(read.table, qPrintable(read.problem));
        // The table names the forced encoding, even when the bytes are plainly in another one.
        QCOMPARE(read.table->encoding, forced);
        // Compared with the expected flag instead of just verified, so a row marked false fails if
        // the text comes out right after all.
        QCOMPARE(read.table->header == Header && read.table->rows == expectedRows(), readsRight);
    }

    void headerRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("headerRow"); // asked for; -1 to find
        QTest::addColumn<int>("foundRow");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<int>("rows");
        QTest::addRow("first line") << u"日期,金额\n2026-03-05,1\n"_qs << -1 << 0 << QStringList {u"日期"_qs, u"金额"_qs} << 1;
        // The title line contains both 日期 and 金额, but inside one long cell, so it must not pass
        // for the header. The blank line counts as a row, which puts the header at index 2.
        QTest::addRow("after title lines with both words")
            << u"交易日期：2026-01-01 至 2026-03-31 金额单位：元,共 2 笔\n\n发生日期,发生额,摘要\n2026-03-05,1,回款\n"_qs << -1
            << 2 << QStringList {u"发生日期"_qs, u"发生额"_qs, u"摘要"_qs} << 1;
        QTest::addRow("english") << u"Statement\nDate,Amount,Memo\n2026-03-05,1,x\n"_qs << -1 << 1
                                 << QStringList {u"Date"_qs, u"Amount"_qs, u"Memo"_qs} << 1;
        // The title has one cell and the next two rows have three each; the first of the fullest
        // rows is taken.
        QTest::addRow("no header words: the fullest row") << u"title\na,b,c\n1,2,3\n"_qs << -1 << 1
                                                          << QStringList {u"a"_qs, u"b"_qs, u"c"_qs} << 1;
        // Row 0 has the known words, but the row asked for wins. One data row is left below it.
        QTest::addRow("chosen row") << u"日期,金额\nx,y\n1,2\n"_qs << 1 << 1 << QStringList {u"x"_qs, u"y"_qs} << 1;
        // Empty cells at the end of the header are cut, so four cells become two.
        QTest::addRow("trailing empty header cells") << u"日期,金额,,\n1,2,,\n"_qs << -1 << 0
                                                      << QStringList {u"日期"_qs, u"金额"_qs} << 1;
        // A header with nothing below it is a table of no rows, not a problem.
        QTest::addRow("only a header") << u"日期,金额\n\n"_qs << -1 << 0 << QStringList {u"日期"_qs, u"金额"_qs} << 0;
    }
    void headerRow()
    {
        QFETCH(QString, text);
        QFETCH(int, headerRow);
        QFETCH(int, foundRow);
        QFETCH(QStringList, header);
        QFETCH(int, rows);
        statement::ReadOptions options;
        options.headerRow = headerRow;
        const auto read = statement::readText(text.toUtf8(), options);
        QVERIFY2(read.table, qPrintable(read.problem));
        QCOMPARE(read.table->headerRow, foundRow);
        QCOMPARE(read.table->header, header);
        QCOMPARE(read.table->rows.size(), rows);
    }

    void unreadable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("headerRow");
        QTest::addRow("empty") << QByteArray() << -1;
        // The last line has delimiters but no text in its cells, so it counts as blank too.
        QTest::addRow("blank lines") << QByteArray("\n \r\n,,\n") << -1;
        // The text has two rows and row 5 is asked for. That must be reported, not answered with a
        // header found some other way.
        QTest::addRow("header row beyond the end") << QByteArray("a,b\n1,2\n") << 5;
        QTest::addRow("xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest") << -1;
    }
    void unreadable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, headerRow);
        const QString file = path(u"unreadable.csv"_qs);
        writeBytes(file, bytes);
        statement::ReadOptions options;
        options.headerRow = headerRow;
        const auto read = statement::readFile(file, options);
        QVERIFY(!read.table);
        QVERIFY(!read.problem.isEmpty());
        // A file that does not exist must come back as a problem too; this does not depend on the
        // row.
        QVERIFY(!statement::readFile(path(u"missing.csv"_qs)).problem.isEmpty());
    }

    void delimiter_data()
    {
        QTest::addColumn<QString>("text");
        // A null character leaves the choice to the reader.
        QTest::addColumn<QChar>("option");
        QTest::addColumn<QChar>("delimiter");
        QTest::addColumn<QStringList>("header");
        // Each line has two commas and one tab. The commas stand inside quotes, so the tab is the
        // one delimiter left.
        QTest::addRow("quoted commas do not count")
            << u"\"日期,时间,地点\"\t金额\n\"a,b,c\"\t1\n\"d,e,f\"\t2\n"_qs << QChar() << QChar(u'\t')
            << QStringList {u"日期,时间,地点"_qs, u"金额"_qs};
        // Line by line there are 3, 0, 1 and 1 semicolons but 0, 2, 2 and 2 pipes. Three lines
        // agree on two pipes, which outweighs the many semicolons of the title line.
        QTest::addRow("the count most lines share")
            << u"说明;共;3;笔\n日期|金额|类型\n2026-03-05|1;5|a\n2026-03-06|2|b;c\n"_qs << QChar() << QChar(u'|')
            << QStringList {u"日期"_qs, u"金额"_qs, u"类型"_qs};
        // No delimiter occurs at all, and the comma is what the reader falls back to.
        QTest::addRow("one column") << u"日期\n2026-03-05\n"_qs << QChar() << QChar(u',') << QStringList {u"日期"_qs};
        // Comma and semicolon both occur once a line. The chosen semicolon wins, so 日期,金额 stays
        // one cell.
        QTest::addRow("chosen") << u"日期,金额;x\n2026-03-05,1;y\n"_qs << QChar(u';') << QChar(u';')
                                << QStringList {u"日期,金额"_qs, u"x"_qs};
    }
    void delimiter()
    {
        QFETCH(QString, text);
        QFETCH(QChar, option);
        QFETCH(QChar, delimiter);
        QFETCH(QStringList, header);
        statement::ReadOptions options;
        options.delimiter = option;
        const auto read = statement::readText(text.toUtf8(), options);
        QVERIFY2(read.table, qPrintable(read.problem));
        QCOMPARE(read.table->delimiter, delimiter);
        QCOMPARE(read.table->header, header);
    }

    // A workbook as spreadsheet programs write it: more sheets, targets given absolute, rich
    // text runs with a phonetic guide, skipped cells and rows without numbers, each cell type.
    void workbookCells()
    {
        const QString file = path(u"cells.xlsx"_qs);
        // A small valid workbook provides the parts that don't matter here; the loop and the
        // appends below then swap in or add the ones that do.
        writeStatementXlsx(file, {{u"x"_qs}}, {}, false);
        Parts parts = zipParts(file);
        const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        for (auto& [name, data] : parts) {
            if (name == u"xl/workbook.xml")
                data = "<workbook " + ns + "><sheets><sheet name=\"说明\" sheetId=\"1\" r:id=\"rId1\"/>"
                       "<sheet name=\"流水\" sheetId=\"2\" r:id=\"rId3\"/></sheets></workbook>";
            else if (name == u"xl/_rels/workbook.xml.rels")
                data = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" + rels + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                       "<Relationship Id=\"rId2\" Type=\"" + rels + "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
                       "<Relationship Id=\"rId3\" Type=\"" + rels + "worksheet\" Target=\"/xl/worksheets/flow.xml\"/>"
                       "</Relationships>";
        }
        // Cells refer to these strings by index: 0 is 日期, 1 is 金额 in two runs, 2 is 回款 with spaces
        // that the table is expected to trim. The phonetic guide きん belongs to entry 1 but must
        // not end up in its text.
        parts.append({u"xl/sharedStrings.xml"_qs,
                      "<sst " + ns + "><si><t>日期</t></si><si><r><t>金</t></r><r><rPr><b/></rPr><t>额</t></r>"
                      "<rPh sb=\"0\" eb=\"1\"><t>きん</t></rPh></si><si><t xml:space=\"preserve\"> 回款 </t></si></sst>"});
        // Rows 1 and 3 and cells such as B2 are simply absent, and have to be filled in from the
        // references. The last row and its cells carry no references: it follows row 4 as row 5,
        // and its cells count on from column A.
        parts.append({u"xl/worksheets/flow.xml"_qs,
                      "<worksheet " + ns + "><sheetData>"
                      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c>"
                      "<c r=\"D2\" t=\"inlineStr\"><is><r><t>类</t></r><r><t>型</t></r></is></c></row>"
                      "<row r=\"4\"><c r=\"A4\"><v>46086</v></c><c r=\"C4\" s=\"1\"><v>1234.5599999999999</v></c>"
                      "<c r=\"D4\" t=\"s\"><v>2</v></c><c r=\"F4\" t=\"b\"><v>1</v></c></row>"
                      "<row><c><v>46087.5</v></c><c t=\"str\"><f>A5</f><v>公式</v></c><c><v>1.5E-2</v></c>"
                      "<c t=\"e\"><v>#N/A</v></c></row>"
                      "</sheetData></worksheet>"});
        writeZip(file, parts);

        statement::ReadOptions options;
        // Sheets count from 0, so 1 is 流水. The 2 tried at the end is past the last sheet and has
        // to be a problem.
        options.sheet = 1;
        const auto read = statement::readFile(file, options);
        QVERIFY2(read.table, qPrintable(read.problem));
        const statement::Table& table = *read.table;
        QCOMPARE(table.sheets, (QStringList {u"说明"_qs, u"流水"_qs}));
        QCOMPARE(table.sheet, 1);
        // Index 1 is sheet row 2; the absent row 1 shows up in above as one empty row.
        QCOMPARE(table.headerRow, 1);
        QCOMPARE(table.header, (QStringList {u"日期"_qs, QString(), u"金额"_qs, u"类型"_qs}));
        // Plain numbers stay as written, down to 1234.5599999999999, while 1.5E-2 is spelled out
        // as 0.015. A formula gives its stored result, a boolean TRUE, an error its own text. The
        // first row is longer than the header and keeps its extra cells.
        QCOMPARE(table.rows,
                 (QList<QStringList> {{u"46086"_qs, QString(), u"1234.5599999999999"_qs, u"回款"_qs, QString(), u"TRUE"_qs},
                                      {u"46087.5"_qs, u"公式"_qs, u"0.015"_qs, u"#N/A"_qs}}));
        QCOMPARE(table.lineNumbers, (QList<int> {4, 5}));
        QCOMPARE(table.above, QList<QStringList> {QStringList()});

        // With no sheet chosen the first one is read, and that is still the plain sheet with its
        // single x.
        const auto first = statement::readFile(file);
        QVERIFY(first.table);
        QCOMPARE(first.table->header, QStringList {u"x"_qs});
        options.sheet = 2;
        QVERIFY(!statement::readFile(file, options).problem.isEmpty());
    }

    // Broken and foreign zip files are reported, never read half or crashed on.
    void brokenWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        const QString good = path(u"good.xlsx"_qs);
        writeStatementXlsx(good, statementRows(), {0}, true);
        const QByteArray bytes = readAll(good);
        // A zip ends with its directory, so even the cut to 99 percent, which keeps nearly all the
        // data, damages the end record a reader starts from.
        for (int percent : {10, 50, 90, 99}) {
            const QString file = path(u"truncated%1.xlsx"_qs.arg(percent));
            // Multiplied before dividing: in whole numbers percent / 100 alone would be 0.
            writeBytes(file, bytes.left(bytes.size() * percent / 100));
            QTest::addRow("truncated to %d%%", percent) << file;
        }
        const Parts parts = zipParts(good);
        // Writes a copy of the good workbook without one part and gives back its path.
        const auto without = [&](const QString& name, const QString& part) {
            Parts kept;
            for (const auto& p : parts) {
                if (p.first != part)
                    kept << p;
            }
            const QString file = path(name);
            writeZip(file, kept);
            return file;
        };
        // Writes a copy with the bytes of one part exchanged. A part name that matches nothing
        // would leave the copy good, and its row would then fail, since a problem is expected.
        const auto replaced = [&](const QString& name, const QString& part, const QByteArray& data) {
            Parts changed = parts;
            for (auto& p : changed) {
                if (p.first == part)
                    p.second = data;
            }
            const QString file = path(name);
            writeZip(file, changed);
            return file;
        };
        QTest::addRow("no workbook") << without(u"noworkbook.xlsx"_qs, u"xl/workbook.xml"_qs);
        QTest::addRow("no workbook relationships") << without(u"norels.xlsx"_qs, u"xl/_rels/workbook.xml.rels"_qs);
        QTest::addRow("no sheet") << without(u"nosheet.xlsx"_qs, u"xl/worksheets/sheet1.xml"_qs);
        // The good workbook was written with shared strings, so its cells point into the table
        // that is missing here.
        QTest::addRow("no shared strings") << without(u"nostrings.xlsx"_qs, u"xl/sharedStrings.xml"_qs);
        // The two elements are never closed, so the XML ends too early.
        QTest::addRow("sheet not xml") << replaced(u"badsheet.xlsx"_qs, u"xl/worksheets/sheet1.xml"_qs, "<worksheet><row>");
        // Here and in the next row the XML is well formed but holds nothing: first no sheet, then
        // no rows.
        QTest::addRow("workbook without sheets")
            << replaced(u"nosheets.xlsx"_qs, u"xl/workbook.xml"_qs, "<workbook><sheets/></workbook>");
        QTest::addRow("empty sheet") << replaced(u"emptysheet.xlsx"_qs, u"xl/worksheets/sheet1.xml"_qs,
                                                 "<worksheet><sheetData/></worksheet>");
        const QString foreign = path(u"foreign.zip"_qs);
        writeZip(foreign, {{u"notes.txt"_qs, "hello"}});
        QTest::addRow("other zip") << foreign;
    }
    void brokenWorkbooks()
    {
        QFETCH(QString, file);
        const auto read = statement::readFile(file);
        QVERIFY(!read.table);
        QVERIFY(!read.problem.isEmpty());
    }

    // Bytes changed at random here and there: a table or a problem, nothing else.
    void damagedBytes()
    {
        const QString good = path(u"fuzz.xlsx"_qs);
        writeStatementXlsx(good, statementRows(), {0}, true);
        const QByteArray bytes = readAll(good);
        // The fixed seed gives the same damage in every run, so a failing round can be repeated.
        QRandomGenerator random(20260305);
        const QString file = path(u"fuzzed.xlsx"_qs);
        for (int round = 0; round < 150; ++round) {
            QByteArray damaged = bytes;
            // Changes one to four bytes: rounds 0, 1, 2 and 3 give 1, 2, 3 and 4, then it starts
            // over. A byte may be hit twice or get the value it already had.
            for (int k = 0; k < 1 + round % 4; ++k)
                damaged[random.bounded(qsizetype(damaged.size()))] = char(random.bounded(256));
            writeBytes(file, damaged);
            const auto read = statement::readFile(file);
            // Exactly one of the two has to be there. A table together with a problem fails, and
            // so does neither.
            QVERIFY(read.table.has_value() != !read.problem.isEmpty());
            // The same bytes as text (what a file without the zip mark would be read as).
            const auto text = statement::readText(damaged.mid(2));
            QVERIFY(text.table.has_value() != !text.problem.isEmpty());
        }
    }

    void guessMapping_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QString>("columns");
        QTest::addRow("usual") << Header << u"date=0 amount=2 type=1 loanRef=3"_qs;
        // 摘要 comes first in the header, but a column with 类型 in its name is the better type. The
        // next row shows that 摘要 is taken when there is no such column.
        QTest::addRow("类型 over 摘要") << QStringList {u"日期"_qs, u"摘要"_qs, u"业务类型"_qs, u"发生额"_qs}
                                      << u"date=0 amount=3 type=2"_qs;
        QTest::addRow("摘要 alone") << QStringList {u"日期"_qs, u"摘要"_qs, u"金额"_qs} << u"date=0 amount=2 type=1"_qs;
        // Both names contain 金额 and still must not become the amount, since 收入 and 支出 tell the
        // direction. The balance 余额 is not mapped at all.
        QTest::addRow("credit and debit")
            << QStringList {u"交易日期"_qs, u"收入金额"_qs, u"支出金额"_qs, u"余额"_qs, u"说明"_qs}
            << u"date=0 credit=1 debit=2 type=4"_qs;
        QTest::addRow("存入 取出 贷方") << QStringList {u"日期"_qs, u"存入"_qs, u"取出"_qs} << u"date=0 credit=1 debit=2"_qs;
        // 到账日期时间 contains 日期 and stands further left, but the column called exactly 日期 wins.
        QTest::addRow("exact name first") << QStringList {u"到账日期时间"_qs, u"日期"_qs, u"金额"_qs}
                                          << u"date=1 amount=2"_qs;
        // There is no amount column here; readLines() then adds up principal and interest.
        QTest::addRow("principal and interest")
            << QStringList {u"回款日期"_qs, u"项目编号"_qs, u"回款本金"_qs, u"回款利息"_qs, u"平台"_qs}
            << u"date=0 principal=2 interest=3 loanRef=1 platform=4"_qs;
        // 收入 by itself makes a credit column, as the readLines() rows show, so 利息 has to be looked
        // at first.
        QTest::addRow("利息收入 is interest") << QStringList {u"日期"_qs, u"利息收入"_qs, u"金额"_qs}
                                            << u"date=0 amount=2 interest=1"_qs;
        QTest::addRow("english") << QStringList {u"Date"_qs, u"Description"_qs, u"Amount"_qs} << u"date=0 amount=2"_qs;
        QTest::addRow("借款ID") << QStringList {u"时间"_qs, u"借款id"_qs, u"交易金额"_qs} << u"date=0 amount=2 loanRef=1"_qs;
        QTest::addRow("nothing known") << QStringList {u"a"_qs, u"b"_qs} << QString();
    }
    void guessMapping()
    {
        QFETCH(QStringList, header);
        QFETCH(QString, columns);
        QCOMPARE(describe(statement::guessMapping(header)), columns);
    }

    void classify_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withRules");
        QTest::addColumn<Kind>("kind");
        QTest::addRow("提前还款") << u"提前还款"_qs << false << Kind::EarlyRepayment;
        QTest::addRow("提前还款 before 本金") << u"借款人提前还款本金"_qs << false << Kind::EarlyRepayment;
        QTest::addRow("回款") << u"正常回款"_qs << false << Kind::Repayment;
        QTest::addRow("利息") << u"利息"_qs << false << Kind::Repayment;
        QTest::addRow("本息") << u"收到本息"_qs << false << Kind::Repayment;
        // 投资 is also in 投资返现 below, and neither text is an investment: 回款 and 返现 have to be
        // matched before it.
        QTest::addRow("投资回款 is a repayment") << u"投资回款"_qs << false << Kind::Repayment;
        QTest::addRow("加息") << u"加息奖励"_qs << false << Kind::Reward;
        QTest::addRow("红包") << u"红包"_qs << false << Kind::Reward;
        QTest::addRow("返现") << u"投资返现"_qs << false << Kind::Reward;
        QTest::addRow("转让") << u"债权转让"_qs << false << Kind::Transfer;
        QTest::addRow("充值") << u"网银充值"_qs << false << Kind::Deposit;
        QTest::addRow("提现") << u"提现"_qs << false << Kind::Withdrawal;
        QTest::addRow("投标") << u"投标冻结"_qs << false << Kind::Investment;
        QTest::addRow("出借") << u"出借"_qs << false << Kind::Investment;
        // Text without a known word, like blank text, is ignored instead of reported.
        QTest::addRow("unknown") << u"手续费"_qs << false << Kind::Ignore;
        QTest::addRow("blank") << QString() << false << Kind::Ignore;
        // The text is trimmed before the rule compares it. The built-in words would make it a
        // reward; the rule makes it a deposit.
        QTest::addRow("rule equals over built-in") << u" 红包 "_qs << true << Kind::Deposit;
        // The rule wants the whole text to be 红包, so this one falls through to the built-in words.
        QTest::addRow("rule equals is whole") << u"新年红包"_qs << true << Kind::Reward;
        QTest::addRow("rule contains") << u"债权回购款"_qs << true << Kind::Transfer;
        // The rules for 手续费 and 回购 both fit, and the one listed first decides.
        QTest::addRow("rules in order") << u"回购手续费"_qs << true << Kind::Ignore;
        // 回款 alone would be a repayment, but the rule for 扣费 is tried before the built-in words.
        QTest::addRow("rule to ignore") << u"平台扣费回款"_qs << true << Kind::Ignore;
    }
    void classify()
    {
        QFETCH(QString, text);
        QFETCH(bool, withRules);
        QFETCH(Kind, kind);
        statement::Mapping mapping;
        if (withRules) {
            // The first member is true for a whole match and false for a part. The last rule has
            // an empty text, which every string contains; it has to be skipped, or 新年红包 would
            // become an investment instead of a reward.
            mapping.rules = {{true, u"红包"_qs, Kind::Deposit},
                             {false, u"手续费"_qs, Kind::Ignore},
                             {false, u"回购"_qs, Kind::Transfer},
                             {false, u"扣费"_qs, Kind::Ignore},
                             {false, QString(), Kind::Investment}};
        }
        QCOMPARE(statement::classify(mapping, text), kind);
    }

    void kindTexts()
    {
        QStringList texts;
        for (Kind kind : {Kind::Repayment, Kind::Reward, Kind::EarlyRepayment, Kind::Transfer, Kind::Deposit,
                          Kind::Withdrawal, Kind::Investment, Kind::Ignore}) {
            texts << statement::kindText(kind);
            QCOMPARE(statement::kindFromText(statement::kindText(kind)), kind);
        }
        // Profiles store these very words, so changing one would leave saved profiles with a kind
        // that can't be read.
        QCOMPARE(texts.join(u' '), u"回款 奖励 提前还款 转让 充值 提现 投资 忽略"_qs);
        // An unknown word gives no value, which is not the same as Kind::Ignore.
        QVERIFY(!statement::kindFromText(u"别的"_qs));
    }

    // A profile names its columns: read for a file whose columns come in another order, it
    // finds them there.
    void profileRoundTrip()
    {
        statement::Mapping mapping = statement::guessMapping(Header);
        mapping.platform = u"某某贷"_qs;
        mapping.rules = {{false, u"回购"_qs, Kind::Transfer}, {true, u"系统调账"_qs, Kind::Ignore}};
        // Day order, encoding, delimiter and header row are set to other values than the defaults
        // checked at the end, so one lost on the way would show.
        mapping.dayOrder = statement::DayOrder::DayFirst;
        mapping.encoding = Encoding::Gb18030;
        mapping.delimiter = u'\t';
        mapping.sheet = 1;
        mapping.headerRow = 2;
        // No header is passed, so the column names written here have to come from the one
        // guessMapping() kept in the mapping.
        const QByteArray json = statement::toJson(mapping);

        // Looked at as plain JSON first: a round trip alone would still pass if writer and reader
        // changed a key or word together, though profiles saved before would no longer load.
        const QJsonObject profile = QJsonDocument::fromJson(json).object();
        QCOMPARE(profile[u"columns"_qs][u"date"_qs].toString(), u"交易时间"_qs);
        QCOMPARE(profile[u"rules"_qs][1][u"match"_qs].toString(), u"equals"_qs);
        QCOMPARE(profile[u"rules"_qs][0][u"kind"_qs].toString(), u"转让"_qs);
        QCOMPARE(profile[u"dayOrder"_qs].toString(), u"dmy"_qs);
        QCOMPARE(profile[u"encoding"_qs].toString(), u"GB18030"_qs);
        QCOMPARE(profile[u"delimiter"_qs].toString(), u"\t"_qs);

        // Compared with Header, the date moves from 0 to 4, the amount from 2 to 1, the type from
        // 1 to 3 and the loan reference from 3 to 5. 新列 is unknown to the profile and must not
        // disturb it.
        const QStringList reordered {u"备注"_qs, u"金额"_qs, u"新列"_qs, u"交易类型"_qs, u"交易时间"_qs, u"借款编号"_qs};
        QString problem;
        const auto back = statement::fromJson(json, reordered, &problem);
        QVERIFY2(back, qPrintable(problem));
        QCOMPARE(describe(*back), u"date=4 amount=1 type=3 loanRef=5"_qs);
        QCOMPARE(back->platform, mapping.platform);
        QCOMPARE(back->rules.size(), 2);
        QCOMPARE(back->rules[1].equals, true);
        QCOMPARE(back->rules[1].text, u"系统调账"_qs);
        QCOMPARE(back->rules[0].kind, Kind::Transfer);
        QCOMPARE(back->dayOrder, statement::DayOrder::DayFirst);
        QCOMPARE(back->encoding, Encoding::Gb18030);
        QCOMPARE(back->delimiter, QChar(u'\t'));
        QCOMPARE(back->sheet, 1);
        QCOMPARE(back->headerRow, 2);
        QCOMPARE(back->header, reordered);
        const statement::ReadOptions options = statement::readOptionsOf(*back);
        QCOMPARE(options.encoding, Encoding::Gb18030);
        QCOMPARE(options.delimiter, QChar(u'\t'));
        QCOMPARE(options.sheet, 1);
        QCOMPARE(options.headerRow, 2);

        // The defaults go and come back as they are.
        const auto plain = statement::fromJson(statement::toJson(statement::Mapping()), {}, &problem);
        QVERIFY(plain);
        // A null delimiter and header row -1 both mean "find it", so neither may come back as a
        // fixed character or as row 0.
        QVERIFY(plain->delimiter.isNull());
        QCOMPARE(plain->encoding, Encoding::Auto);
        QCOMPARE(plain->headerRow, -1);
        QCOMPARE(plain->dayOrder, statement::DayOrder::Unknown);
    }

    void profileRepeatedColumnName()
    {
        // 金额 occurs twice and the mapping means the second one. The name alone would lead to
        // column 1, so the profile must also keep which of them it was.
        const QStringList header {u"日期"_qs, u"金额"_qs, u"金额"_qs};
        statement::Mapping mapping;
        mapping.columns = {{Field::Date, 0}, {Field::Amount, 2}};
        // This mapping was filled by hand and carries no header, so the names are passed in. The
        // null pointer shows that a caller may do without the problem text.
        const auto back = statement::fromJson(statement::toJson(mapping, header), header, nullptr);
        QVERIFY(back);
        QCOMPARE(describe(*back), u"date=0 amount=2"_qs);
    }

    void profileProblems_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mentions");
        // 交易时间 is in Header but 发生额 is not; the problem has to name the missing column so that the
        // user can tell which one it is.
        QTest::addRow("missing column") << QByteArray(R"({"columns": {"date": "交易时间", "amount": "发生额"}})")
                                        << u"发生额"_qs;
        QTest::addRow("unknown kind") << QByteArray(R"({"rules": [{"match": "contains", "text": "x", "kind": "别的"}]})")
                                      << u"别的"_qs;
        QTest::addRow("not json") << QByteArray("{columns") << QString();
        QTest::addRow("not an object") << QByteArray("[1, 2]") << QString();
    }
    void profileProblems()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mentions);
        QString problem;
        QVERIFY(!statement::fromJson(json, Header, &problem));
        QVERIFY(!problem.isEmpty());
        // Every string contains the empty one, so for rows without a word to mention the check
        // above is the one that counts.
        QVERIFY2(problem.contains(mentions), qPrintable(problem));
    }

    void headerKey()
    {
        const QString key = statement::headerKey(Header);
        QStringList padded;
        for (const QString& cell : Header)
            padded << u' ' + cell + u' ';
        // Spaces around the names and empty cells at the end don't change the key, so a slightly
        // different export still finds its profile.
        QCOMPARE(statement::headerKey(padded + QStringList {QString(), QString()}), key);
        QStringList swapped = Header;
        // The order of the columns does count.
        swapped.swapItemsAt(0, 1);
        QVERIFY(statement::headerKey(swapped) != key);
        // If the cells were joined with nothing between them, both headers would read 日期金额 and
        // share a key.
        QVERIFY(statement::headerKey(QStringList {u"日期金额"_qs}) != statement::headerKey({u"日期"_qs, u"金额"_qs}));
    }

    void readLines_data()
    {
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("lines"); // describe() of each line
        // Amounts are in cents, so 1,234.56 becomes 123456, and the time of day is dropped. The
        // remark names principal and interest, but it is not a mapped column, so both stay dashes.
        QTest::addRow("statement")
            << Header << expectedRows()
            << QStringList {u"2 2026-03-05 123456 - - 回款 ok"_qs, u"3 2026-03-06 500 - - 奖励 ok"_qs,
                            u"4 2026-03-07 -50000 - - 提现 ok"_qs, u"5 2026-03-08 100000 - - 充值 ok"_qs};
        // A debit counts as money out whatever its sign: 30.00 gives -3000, and -20.00 gives -2000
        // instead of turning into income.
        QTest::addRow("credit minus debit")
            << QStringList {u"日期"_qs, u"收入"_qs, u"支出"_qs, u"摘要"_qs}
            << QList<QStringList> {{u"2026-03-05"_qs, u"100.00"_qs, QString(), u"回款"_qs},
                                   {u"2026-03-06"_qs, QString(), u"30.00"_qs, u"提现"_qs},
                                   {u"2026-03-07"_qs, QString(), u"-20.00"_qs, u"提现"_qs}}
            << QStringList {u"2 2026-03-05 10000 - - 回款 ok"_qs, u"3 2026-03-06 -3000 - - 提现 ok"_qs,
                            u"4 2026-03-07 -2000 - - 提现 ok"_qs};
        // The amount is the sum, 100.00 + 5.50 = 10550 cents. An empty principal stays a dash and
        // adds nothing. With no type column such lines count as repayments.
        QTest::addRow("principal and interest only")
            << QStringList {u"回款日期"_qs, u"本金"_qs, u"利息"_qs}
            << QList<QStringList> {{u"2026/3/5"_qs, u"100.00"_qs, u"5.50"_qs}, {u"2026/4/5"_qs, QString(), u"5.50"_qs}}
            << QStringList {u"2 2026-03-05 10550 10000 550 回款 ok"_qs, u"3 2026-04-05 550 - 550 回款 ok"_qs};
        // 1000 and 5 don't add up to 1010.00; the amount column is taken as it stands.
        QTest::addRow("amount beside principal and interest")
            << QStringList {u"日期"_qs, u"类型"_qs, u"金额"_qs, u"本金"_qs, u"利息"_qs}
            << QList<QStringList> {{u"2026-03-05"_qs, u"提前还款"_qs, u"1010.00"_qs, u"1000"_qs, u"5"_qs}}
            << QStringList {u"2 2026-03-05 101000 100000 500 提前还款 ok"_qs};
        // A line with a problem is kept, with whatever could be read: the impossible 30 February
        // leaves the date empty but keeps the 100 cents. A sum that can't be read shows as 0, so
        // callers have to look at the problem first.
        QTest::addRow("problems")
            << QStringList {u"日期"_qs, u"金额"_qs, u"类型"_qs}
            << QList<QStringList> {{u"2026-02-30"_qs, u"1"_qs, u"回款"_qs},
                                   {u"2026-03-05"_qs, u"abc"_qs, u"回款"_qs},
                                   {QString(), u"5"_qs, u"奖励"_qs},
                                   {u"2026-03-05"_qs, QString(), u"回款"_qs},
                                   {u"合计"_qs, u"1,000.00"_qs, QString()}}
            << QStringList {u"2  100 - - 回款 无法识别日期“2026-02-30”"_qs, u"3 2026-03-05 0 - - 回款 无法识别金额“abc”"_qs,
                            u"4  500 - - 奖励 日期是空的"_qs, u"5 2026-03-05 0 - - 回款 金额是空的"_qs,
                            u"6  100000 - - 忽略 无法识别日期“合计”"_qs};
        // 05/03 can be read both ways, but there is no month 25, so the whole column is day first
        // and the first row is 5 March.
        QTest::addRow("the column decides the day order")
            << QStringList {u"Date"_qs, u"Amount"_qs}
            << QList<QStringList> {{u"05/03/2026"_qs, u"1"_qs}, {u"25/03/2026"_qs, u"2"_qs}}
            << QStringList {u"2 2026-03-05 100 - - 忽略 ok"_qs, u"3 2026-03-25 200 - - 忽略 ok"_qs};
    }
    void readLines()
    {
        QFETCH(QStringList, header);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, lines);
        const statement::Lines read = statement::readLines(tableOf(header, rows), statement::guessMapping(header));
        QStringList described;
        for (const statement::Line& line : read.lines)
            described << describe(line);
        QCOMPARE(described, lines);
        // None of the rows above may leave the day order open.
        QVERIFY(!read.needsDayOrder);
    }

    void linesNeedDayOrder()
    {
        const QStringList header {u"日期"_qs, u"金额"_qs};
        // Both dates work as day first and as month first, so nothing in the column decides and
        // the reader has to ask.
        const statement::Table table = tableOf(header, {{u"05/03/2026"_qs, u"1"_qs}, {u"06/03/2026"_qs, u"2"_qs}});
        statement::Mapping mapping = statement::guessMapping(header);
        statement::Lines read = statement::readLines(table, mapping);
        QVERIFY(read.needsDayOrder);
        QVERIFY2(read.lines[0].problem.contains(u"顺序"_qs), qPrintable(read.lines[0].problem));
        mapping.dayOrder = statement::DayOrder::MonthFirst;
        // The same table is read again with the choice made; the file itself need not be read a
        // second time.
        read = statement::readLines(table, mapping);
        QVERIFY(!read.needsDayOrder);
        // Month first turns 06/03/2026 into 3 June.
        QCOMPARE(read.lines[1].date, QDate(2026, 6, 3));
        QVERIFY(read.lines[1].problem.isEmpty());
    }

    void linesPlatformAndLoan()
    {
        const QStringList header {u"日期"_qs, u"金额"_qs, u"平台"_qs, u"标的编号"_qs};
        const statement::Table table = tableOf(header, {{u"2026-03-05"_qs, u"1"_qs, u"甲平台"_qs, u"B7"_qs},
                                                        {u"2026-03-05"_qs, u"1"_qs, QString(), QString()}});
        statement::Mapping mapping = statement::guessMapping(header);
        // The platform for the whole file, which must not override the platform column as long as
        // one is mapped.
        mapping.platform = u"整份文件的平台"_qs;
        const statement::Lines read = statement::readLines(table, mapping);
        QCOMPARE(read.lines[0].platform, u"甲平台"_qs);
        QCOMPARE(read.lines[0].loanRef, u"B7"_qs);
        QCOMPARE(read.lines[1].platform, QString()); // the column is the file's word, even blank
        // With the column no longer mapped, the same row takes the platform set for the whole
        // file.
        mapping.columns.remove(Field::Platform);
        QCOMPARE(statement::readLines(table, mapping).lines[1].platform, u"整份文件的平台"_qs);
    }
};

QTEST_GUILESS_MAIN(TestStatementRead)
#include "tst_statementread.moc"
