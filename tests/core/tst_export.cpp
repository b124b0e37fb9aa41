/*
 * Tests the export of the overview, loan and statistics lists into .xlsx workbooks: which texts
 * become numbers, how template files are kept and replaced, which cells are written, and how the
 * files are named and protected. A Fixture pairs a list with its layout; exported() sends it
 * through exportTable and reads the file back, and checkCells() compares the result with the
 * built-in template and the list. init() gives each run of a test an empty folder and points the
 * program and exports folders at it, so a readable template written at templatePath() is the one
 * the export uses. Several tests take the built-in template apart into a TemplateBook, edit its
 * XML and zip it again as a user's template. Others have LibreOffice Calc open the workbooks and
 * check what it shows.
 */
#include "support/WorkbookCells.h"

#include "base/ProgramFolder.h"
#include "export/ExportCells.h"
#include "export/ExportFolder.h"
#include "export/ExportLayout.h"
#include "export/ExportTemplates.h"
#include "export/ExportWorkbook.h"
#include "views/LoanList.h"
#include "views/Overview.h"
#include "views/Statistics.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <quazip.h>
#include <quazipfile.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// One list with the layout that maps it to sheet columns. It is copied by value into the rows of
// data-driven tests, so it holds no references to anything outside it.
struct Fixture {
    views::ViewTable table;
    toExcel::ExportLayout layout;
    QStringList hiddenTexts; // texts only the columns that are not exported hold
};

} // namespace

// addColumn<Fixture> and QFETCH need the type registered with Qt. The macro specialises a Qt
// template and has to stand at global scope, which is why the unnamed namespace closes before it
// and opens again after it.
Q_DECLARE_METATYPE(Fixture)

namespace {

// Adds the rows one by one through addRow, so the table is filled by its own code rather than by
// assigning its row list. No rows gives a table that still has its columns.
views::ViewTable tableOf(const QVector<views::Column>& columns, const QVector<QStringList>& rows)
{
    views::ViewTable t;
    t.columns = columns;
    for (const QStringList& row : rows)
        t.addRow(row);
    return t;
}

// Gives the first rows of a fixed list of three; 0 gives an empty list with its columns. The
// hidden texts name the values of all three rows whatever the count, which does no harm because
// they are only checked for being absent.
Fixture overviewFixture(int rows = 3)
{
    // The first and last text of each row (9001 and 7001 in the first) are not exported, and no
    // exported column holds the same text. The rows also carry awkward content: a negative number,
    // the characters XML must escape, blanks at both ends of a name, and 0/0, which must stay
    // text.
    const QVector<QStringList> all = {
        {u"9001"_qs, u"1"_qs, u"人人贷"_qs, u"2016-10-31"_qs, u"-17"_qs, u"1100.50"_qs, u"1000.00"_qs, u"100.50"_qs,
         u"1/3"_qs, u"按月每月付息"_qs, u"7001"_qs},
        {u"9002"_qs, u"2"_qs, u"老王's贷<&>"_qs, u"2016-11-20"_qs, u"3"_qs, u"100.55"_qs, u"100.00"_qs, u"0.55"_qs,
         u"2/3"_qs, u"按日每月付息"_qs, u"7002"_qs},
        {u"9003"_qs, u"3"_qs, u" 积木 盒子 "_qs, u"2016-12-20"_qs, u"33"_qs, u"200.00"_qs, u"190.00"_qs, u"10.00"_qs,
         u"0/0"_qs, u"到期还本付息"_qs, u"7003"_qs},
    };
    return {tableOf(views::overview::columns(), all.mid(0, rows)), toExcel::overviewExport(),
            {u"9001"_qs, u"9002"_qs, u"9003"_qs, u"7001"_qs, u"7002"_qs, u"7003"_qs}};
}

Fixture loansFixture()
{
    // The rows vary the decimals before a unit (1000元, 9999.5元, 30.00元), because the number format
    // follows them, and one ends in an empty text. -1.00元 cannot be listed as hidden: it stands in
    // an exported column too.
    return {tableOf(views::loanlist::columns(),
                    {
                        {u"31"_qs, u"1"_qs, u"人人贷"_qs, u"1000元"_qs, u"1030.00元"_qs, u"1000.00元"_qs, u"30.00元"_qs,
                         u"3月"_qs, u"10日"_qs, u"2016-10-10"_qs, u"2017-01-10"_qs, u"12%"_qs, u"10%"_qs, u"10.81%"_qs,
                         u"按月每月付息"_qs},
                        {u"32"_qs, u"2"_qs, u"积木盒子"_qs, u"9999.5元"_qs, u"9999.50元"_qs, u"9000.00元"_qs,
                         u"999.50元"_qs, u"90天"_qs, u"20日"_qs, u"2016-09-01"_qs, u"2016-11-30"_qs, u"9.5%"_qs,
                         u"0%"_qs, u"9.50%"_qs, QString()},
                        {u"33"_qs, u"3"_qs, u"人人贷"_qs, u"500元"_qs, u"-1.00元"_qs, u"0.00元"_qs, u"-1.00元"_qs,
                         u"1月"_qs, u"5日"_qs, u"2016-11-05"_qs, u"2016-12-05"_qs, u"8%"_qs, u"0%"_qs, u"8.00%"_qs,
                         u"到期还本付息"_qs},
                    }),
            toExcel::loanListExport(),
            {u"1030.00元"_qs, u"9999.50元"_qs, u"10日"_qs, u"20日"_qs, u"10.81%"_qs}};
}

// The statistics list itself: the totals row, then two platforms.
Fixture statisticsFixture()
{
    using namespace views::statistics;
    // The list comes from the view's own totalLoans and compute, not from typed-in rows, so the
    // export is tested on what the view really produces.
    Input input;
    input.platforms = {u"人人贷"_qs, u"积木盒子"_qs};
    // 平台名称, 借出金额, 待收利息, 已收本金, 已收利息, 奖励金额, 利率
    input.loanTotals = totalLoans({{u"人人贷"_qs, u"1000"_qs, u"30"_qs, u"0"_qs, u"10"_qs, u"5"_qs, u"12"_qs},
                                   {u"人人贷"_qs, u"300"_qs, u"9"_qs, u"100"_qs, u"0"_qs, u"0"_qs, u"10"_qs},
                                   {u"积木盒子"_qs, u"200"_qs, u"4.5"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"9"_qs}});
    // The second platform has a balance of zero, entered as such rather than left out.
    input.balances = {{u"人人贷"_qs, u"10.5"_qs}, {u"积木盒子"_qs, u"0"_qs}};
    const views::ViewTable table = compute(input);
    QStringList counts;
    for (const QStringList& row : table.rows)
        counts << row.value(LoanCount);
    // Two loans on one platform and one on the other give the counts 3, 2 and 1, with the totals
    // row first. Other tests rely on this shape. qFatal is used because QCOMPARE leaves by a plain
    // return, which does not compile in a function that returns a value; it ends the whole test
    // program.
    if (table.rowCount() != 3 || counts != QStringList{u"3"_qs, u"2"_qs, u"1"_qs})
        qFatal("the statistics fixture has changed");
    return {table, toExcel::statisticsExport(), {}};
}

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so a comparison
    // with expected non-empty bytes fails in both cases.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // The folders on the way are created first: at the start of a test, the template folder does
    // not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A zip file of the given parts.
QByteArray zipOf(const QVector<toExcel::ZipPart>& parts)
{
    // The buffer writes into bytes and the zip writes into the buffer, so they are declared in
    // this order and destroyed in the reverse one.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        qFatal("zip");
    // Parts are written in the order given, one entry at a time: each is closed before the next
    // one opens, as a zip has room for only one open entry.
    for (const toExcel::ZipPart& part : parts) {
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(part.name)))
            qFatal("zip entry");
        entry.write(part.data);
        entry.close();
    }
    // Closing writes the zip's central directory, without which no reader finds the entries. It
    // has to happen before bytes is returned.
    zip.close();
    return bytes;
}

// Finds a part by its exact name and returns its data by reference, so a change to the result
// changes the book. The reference holds only as long as the list of parts is not extended, since
// that may move the parts. A missing name ends the test program.
QByteArray& partOf(toExcel::TemplateBook& book, const QString& name)
{
    for (toExcel::ZipPart& part : book.parts) {
        if (part.name == name)
            return part.data;
    }
    qFatal("no part %s", qPrintable(name));
}

// The built-in template read into memory, for a test to change it into a user's own.
toExcel::TemplateBook builtInBook(const QString& name, const QString& scratchFile)
{
    // readTemplateBook takes a path, so the built-in bytes go through a scratch file. Callers pass
    // a name outside the template folder, so the scratch file is not taken for the user's
    // template.
    writeBytes(scratchFile, toExcel::builtInTemplate(name));
    auto book = toExcel::readTemplateBook(scratchFile);
    if (!book)
        qFatal("the built-in template cannot be read");
    return *book;
}

// The format the template gives the list cells of each sheet column (its <col style>).
QString columnStyle(const toExcel::TemplateBook& book, int column)
{
    // Searches the sheet's XML as text. For column 3 and <col min="3" max="3" width="9"
    // style="4"/> it returns "4". A <col> that spans several columns, such as min="3" max="5", is
    // not found and gives an empty string, as does a book without its sheet part.
    for (const toExcel::ZipPart& part : book.parts) {
        if (part.name != book.sheetPart)
            continue;
        const QString xml = QString::fromUtf8(part.data);
        const QString col = u"<col min=\"%1\" max=\"%1\" "_qs.arg(column);
        const qsizetype at = xml.indexOf(col);
        // If the column was not found, at is -1 here and this search means nothing; the test of
        // both positions below throws its result away.
        const qsizetype style = xml.indexOf(u"style=\""_qs, at);
        if (at < 0 || style < 0)
            return {};
        // 7 is the length of style=" up to and including the quote, so the result runs from there
        // to the closing quote.
        return xml.mid(style + 7, xml.indexOf(u'"', style + 7) - style - 7);
    }
    return {};
}

} // namespace

// The export of the list views into their spreadsheet templates, without windows.
class TestExport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder; // the program folder of one test

    QString path(const QString& name) const { return m_folder + u'/' + name; }

    // Exports fixture into a new file and reads it back.
    WorkbookCells exported(const Fixture& fixture, const QString& name)
    {
        // exportTable returns its error as text, and an empty text means success. A failure here
        // ends the whole program, so the callers can use the cells without checking.
        const QString file = path(name);
        const QString error = toExcel::exportTable(fixture.table, fixture.layout, file);
        if (!error.isEmpty())
            qFatal("export failed: %s", qPrintable(error));
        const auto cells = readWorkbookCells(file);
        if (!cells)
            qFatal("the export cannot be read back");
        return *cells;
    }

    // The template's own cells, from the built-in template.
    WorkbookCells templateCells(const QString& name)
    {
        // The file stays in the test's folder after the call, and checkCells() reads it a second
        // time as a TemplateBook.
        const QString file = path(u"builtin-"_qs + name + u".xltx"_qs);
        writeBytes(file, toExcel::builtInTemplate(name));
        return readWorkbookCells(file).value();
    }

    // Every cell of the export: the template's rows above the list, then the list's texts in
    // the mapped columns, numbers as numbers, each in its column's format; a number with a unit
    // in the column's format with the unit's number format.
    void checkCells(const WorkbookCells& cells, const Fixture& fixture)
    {
        // A failed check returns from this function only: the test is marked as failed, but its
        // caller carries on with its next line.
        const toExcel::ExportLayout& layout = fixture.layout;
        const WorkbookCells templ = templateCells(layout.templateName);
        // Reads the file that templateCells() wrote just above, so the two lines cannot change
        // places.
        const auto book = toExcel::readTemplateBook(path(u"builtin-"_qs + layout.templateName + u".xltx"_qs));
        // The template has a content type of its own for templates; the export must change it to
        // that of an ordinary workbook.
        QCOMPARE(cells.workbookContentType,
                 u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"_qs);
        // For the overview, the template has rows 1 and 2 and the list starts in row 3, so three
        // entries give 1 to 5. An empty list leaves just the template's rows.
        QList<int> expectedRows = templ.rows();
        for (int i = 0; i < fixture.table.rowCount(); ++i)
            expectedRows << layout.firstRow + i;
        QCOMPARE(cells.rows(), expectedRows);
        for (int row : templ.rows()) {
            // A template row at or below the first list row would collide with the list and appear
            // twice in the expected rows.
            QVERIFY(row < layout.firstRow);
            QCOMPARE(cells.columns(row), templ.columns(row));
            for (int c : templ.columns(row))
                QCOMPARE(cells.cell(row, c).value, templ.cell(row, c).value);
        }
        // Sheet columns count from 1 and are filled without gaps, so nine mapped columns give 1 to
        // 9.
        QList<int> allColumns;
        for (int c = 1; c <= layout.columns.size(); ++c)
            allColumns << c;
        for (int i = 0; i < fixture.table.rowCount(); ++i) {
            const int row = layout.firstRow + i;
            // An empty text still needs a cell of its own; leaving it out would make this list of
            // columns shorter.
            QCOMPARE(cells.columns(row), allColumns);
            for (int c = 1; c <= layout.columns.size(); ++c) {
                // layout.columns counts from 0 and holds indexes into the list's columns, while c
                // is the sheet column. In the overview, sheet column 2 takes list column 2, since
                // column 0, the key, is left out and 序号 comes first.
                const QString text = fixture.table.cell(i, layout.columns[c - 1]);
                const WorkbookCells::Cell cell = cells.cell(row, c);
                // For 12% the cell holds 0.12 with the format 0%. Its style number therefore
                // differs from the column's, and only the look and the number format are compared,
                // not the style itself.
                if (const auto unit = toExcel::unitNumber(text)) {
                    QVERIFY(cell.number);
                    QCOMPARE(cell.value, unit->value);
                    QCOMPARE(cells.format(cell).numberFormat, unit->format);
                    // The style number comes from the template but is looked up among the export's
                    // formats, so the export has to keep the template's formats under their old
                    // numbers.
                    QCOMPARE(cells.format(cell).look, cells.formats.value(columnStyle(*book, c).toInt()).look);
                    continue;
                }
                QCOMPARE(cell.value, text);
                // An empty cell has no content to be a number or a text, so its type is left open.
                if (!text.isEmpty())
                    QCOMPARE(cell.number, toExcel::isPlainNumber(text));
                QCOMPARE(cell.style, columnStyle(*book, c));
            }
        }
        // Goes through every cell of the sheet, the template's rows included. Only a cell whose
        // whole value equals a hidden text counts, not one that merely contains it.
        for (auto it = cells.cells.cbegin(); it != cells.cells.cend(); ++it)
            QVERIFY2(!fixture.hiddenTexts.contains(it.value().value), qPrintable(it.value().value));
    }

private slots:
    void init()
    {
        // Qt calls init() before each test function and again before each of its data rows. Row
        // names hold blanks, commas and other characters unfit for a folder name, so their hash is
        // used instead; a test without data rows has no tag.
        m_folder = m_dir.path() + u'/' + QString::fromLatin1(QTest::currentTestFunction());
        if (const char* tag = QTest::currentDataTag())
            m_folder += u'-' + QString::number(qHash(QString::fromUtf8(tag)));
        // Starts from an empty folder even if two row names of a test happen to share a hash.
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        // templatePath() then points to the xlt folder below this one, which does not exist until
        // a template is written.
        ProgramFolder::setPath(m_folder);
        toExcel::setExportsFolder(m_folder + u"/exports"_qs);
    }
    // The exports folder is a setting of the whole process, so it is put back to the default,
    // which an empty path selects.
    void cleanupTestCase() { toExcel::setExportsFolder({}); }

    void plainNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addRow("amount") << u"1200.50"_qs << true;
        QTest::addRow("negative whole") << u"-3"_qs << true;
        QTest::addRow("zero") << u"0"_qs << true;
        QTest::addRow("below one") << u"0.05"_qs << true;
        // Fifteen significant digits, ten before the point and five after it, survive the trip
        // through a double. With one more, the last digit could change, so the next row must stay
        // text.
        QTest::addRow("fifteen digits") << u"1234567890.12345"_qs << true;
        QTest::addRow("sixteen digits") << u"1234567890.123456"_qs << false;
        QTest::addRow("yuan") << u"1200元"_qs << false;
        QTest::addRow("percent") << u"10.80%"_qs << false;
        QTest::addRow("date") << u"2016-01-10"_qs << false;
        QTest::addRow("period") << u"1/3"_qs << false;
        // As a number this would show as 7. The same goes for the forms below: a text becomes a
        // number only if it is written in the plain way, so that nothing of its spelling is lost.
        QTest::addRow("leading zero") << u"007"_qs << false;
        QTest::addRow("bare point") << u"1."_qs << false;
        QTest::addRow("no whole part") << u".5"_qs << false;
        QTest::addRow("plus") << u"+5"_qs << false;
        QTest::addRow("blank around") << u" 12"_qs << false;
        // QChar::isDigit accepts these digits too, so a check built on it alone would wrongly pass
        // them.
        QTest::addRow("full-width digits") << u"１２"_qs << false;
        QTest::addRow("minus alone") << u"-"_qs << false;
        QTest::addRow("exponent") << u"1e5"_qs << false;
        QTest::addRow("empty") << QString() << false;
        QTest::addRow("name") << u"合  计"_qs << false;
    }
    void plainNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QCOMPARE(toExcel::isPlainNumber(text), number);
    }

    // A plain number with 元 or % becomes a number in a format that shows it as the text; the
    // value of a percentage is a hundredth of the number shown.
    void unitNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // empty: stays text
        QTest::addColumn<QString>("format");
        // The format repeats the decimals of the text: two digits after the point give 0.00, none
        // give 0, and the unit follows in quotes so that it is shown as it stands.
        QTest::addRow("yuan, two decimals") << u"1570.64元"_qs << u"1570.64"_qs << u"0.00\"元\""_qs;
        QTest::addRow("yuan, whole") << u"1000元"_qs << u"1000"_qs << u"0\"元\""_qs;
        QTest::addRow("yuan, one decimal") << u"9999.5元"_qs << u"9999.5"_qs << u"0.0\"元\""_qs;
        QTest::addRow("yuan, negative") << u"-1.00元"_qs << u"-1.00"_qs << u"0.00\"元\""_qs;
        // Moving the point two places to the left turns 10.81 into 0.1081. The exact text is
        // expected, so a result with rounding noise from a floating-point division would fail.
        QTest::addRow("percent, two decimals") << u"10.81%"_qs << u"0.1081"_qs << u"0.00%"_qs;
        QTest::addRow("percent, whole") << u"12%"_qs << u"0.12"_qs << u"0%"_qs;
        QTest::addRow("percent, one decimal") << u"9.5%"_qs << u"0.095"_qs << u"0.0%"_qs;
        QTest::addRow("percent below one") << u"0.05%"_qs << u"0.0005"_qs << u"0.00%"_qs;
        // A percentage loses the zeros at the end of its value (1.5, not 1.5000), as the format
        // 0.00% brings them back on display. An amount in 元 keeps its digits unchanged, as -1.00
        // above shows.
        QTest::addRow("percent, hundreds") << u"150.00%"_qs << u"1.5"_qs << u"0.00%"_qs;
        QTest::addRow("percent, hundred") << u"100%"_qs << u"1"_qs << u"0%"_qs;
        QTest::addRow("percent, zero") << u"0.00%"_qs << u"0"_qs << u"0.00%"_qs;
        QTest::addRow("percent, negative") << u"-1.5%"_qs << u"-0.015"_qs << u"0.0%"_qs;
        // The sign of a zero is dropped, so the value is 0 and not -0.
        QTest::addRow("percent, negative zero") << u"-0%"_qs << u"0"_qs << u"0%"_qs;
        QTest::addRow("unit alone") << u"元"_qs << QString() << QString();
        QTest::addRow("other unit") << u"3月"_qs << QString() << QString();
        QTest::addRow("separator") << u"1,000.00元"_qs << QString() << QString();
        QTest::addRow("leading zero") << u"012%"_qs << QString() << QString();
        QTest::addRow("blank before the unit") << u"12 %"_qs << QString() << QString();
        QTest::addRow("two units") << u"12%%"_qs << QString() << QString();
        // The limit of fifteen digits applies to the number before the unit as well.
        QTest::addRow("sixteen digits") << u"1234567890.123456元"_qs << QString() << QString();
        QTest::addRow("plain number") << u"1570.64"_qs << QString() << QString();
    }
    void unitNumbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QFETCH(QString, format);
        const auto unit = toExcel::unitNumber(text);
        // An empty expected value stands for a text that is not converted, so unitNumber must then
        // return nothing at all.
        QCOMPARE(unit.has_value(), !value.isEmpty());
        if (unit) {
            QCOMPARE(unit->value, value);
            QCOMPARE(unit->format, format);
        }
    }

    void cellAddresses()
    {
        // Column names count in 26 letters without a zero: 27 is 26 + 1, so AA; 52 is 26 + 26, so
        // AZ; and 703 is 676 + 26 + 1, so AAA. The values are picked around the places where a
        // letter is added.
        QCOMPARE(toExcel::columnName(1), u"A"_qs);
        QCOMPARE(toExcel::columnName(26), u"Z"_qs);
        QCOMPARE(toExcel::columnName(27), u"AA"_qs);
        QCOMPARE(toExcel::columnName(52), u"AZ"_qs);
        QCOMPARE(toExcel::columnName(703), u"AAA"_qs);
        // The row comes first: row 3, column 9 is I3.
        QCOMPARE(toExcel::cellReference(3, 9), u"I3"_qs);
        QCOMPARE(toExcel::lastRowOfRange(u"A1:I1"), 1);
        // The dollar signs of an absolute reference are skipped, and the row after the colon
        // counts, not the first one.
        QCOMPARE(toExcel::lastRowOfRange(u"$B$3:$C$12"), 12);
        QCOMPARE(toExcel::lastRowOfRange(u"B7"), 7);
        // A range of whole columns has no row number, which gives 0.
        QCOMPARE(toExcel::lastRowOfRange(u"A:B"), 0);
        // U+0001 is not allowed in XML 1.0 even when escaped, so it is dropped, while the tab
        // stays. The last character takes two UTF-16 units, which must be kept together as a pair.
        QCOMPARE(toExcel::xmlText(u"a\u0001b\tc\U0001F600"_qs), u"ab\tc\U0001F600"_qs);
    }

    // Each template has a title, and above its first list row the headings of exactly the
    // list columns it receives.
    void builtInTemplatesFitTheLists_data()
    {
        QTest::addColumn<Fixture>("fixture");
        QTest::addRow("overview") << overviewFixture();
        QTest::addRow("loans") << loansFixture();
        QTest::addRow("statistics") << statisticsFixture();
    }
    void builtInTemplatesFitTheLists()
    {
        QFETCH(Fixture, fixture);
        const toExcel::ExportLayout& layout = fixture.layout;
        const QVector<views::Column>& columns = fixture.table.columns;
        // The test's folder is empty at this point, so this writes the built-in templates and the
        // check below reads them from disk.
        QVERIFY(toExcel::writeMissingTemplates());
        const QString file = toExcel::templatePath(layout.templateName);
        QCOMPARE(file, m_folder + u"/xlt/"_qs + layout.templateName + u".xltx"_qs);
        const auto cells = readWorkbookCells(file);
        QVERIFY(cells);
        QCOMPARE(cells->workbookContentType,
                 u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"_qs);
        QVERIFY(!cells->cell(1, 1).value.isEmpty());
        // The headings stand directly above the list: with a first list row of 3 they are in row
        // 2, and nothing may follow them.
        const int headings = layout.firstRow - 1;
        QCOMPARE(cells->rows().last(), headings);
        QCOMPARE(cells->columns(headings).size(), layout.columns.size());
        for (int c = 1; c <= layout.columns.size(); ++c) {
            QVERIFY(layout.columns[c - 1] != 0); // the key column stays out
            // Compares each heading with the header of the list column mapped to it, so a swapped
            // pair in either the template or the layout is found.
            QCOMPARE(cells->cell(headings, c).value, columns[layout.columns[c - 1]].header);
        }
    }

    void exportsTheListBelowTheTemplateRows_data()
    {
        QTest::addColumn<Fixture>("fixture");
        QTest::addRow("overview") << overviewFixture();
        QTest::addRow("loans") << loansFixture();
        QTest::addRow("statistics") << statisticsFixture();
        QTest::addRow("empty overview") << overviewFixture(0);
    }
    void exportsTheListBelowTheTemplateRows()
    {
        QFETCH(Fixture, fixture);
        QVERIFY(toExcel::writeMissingTemplates());
        const QString templ = toExcel::templatePath(fixture.layout.templateName);
        // The template is only read during an export; its bytes must be the same afterwards.
        const QByteArray before = fileBytes(templ);
        const WorkbookCells cells = exported(fixture, u"out.xlsx"_qs);
        checkCells(cells, fixture);
        QCOMPARE(fileBytes(templ), before);
    }

    void overviewCellsByAddress()
    {
        const WorkbookCells cells = exported(overviewFixture(), u"overview.xlsx"_qs);
        // Rows 3 to 5, columns A to I.
        QCOMPARE(cells.rows(), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(cells.columns(5).last(), 9);
        QCOMPARE(cells.cell(3, 6).value, u"1000.00"_qs);
        QVERIFY(cells.cell(3, 6).number);
        QCOMPARE(cells.cell(3, 4).value, u"-17"_qs);
        QVERIFY(cells.cell(3, 4).number);
        // Read back after XML unescaping, the name must equal the original, with neither a lost
        // character nor a doubled escape.
        QCOMPARE(cells.cell(4, 2).value, u"老王's贷<&>"_qs);
        QVERIFY(!cells.cell(4, 2).number);
        // XML readers may drop blanks at the ends of a text, so this shows that they survive being
        // written and read.
        QCOMPARE(cells.cell(5, 2).value, u" 积木 盒子 "_qs);
        QCOMPARE(cells.cell(5, 8).value, u"0/0"_qs);
        // 0/0 looks like a fraction or a date to a spreadsheet, so it has to be stored as text.
        QVERIFY(!cells.cell(5, 8).number);
    }

    // A template the user changed keeps its rows above the list; rows, merged ranges and the
    // formula cache that reach into the list's rows go.
    void userTemplateRowsBelowTheListStartGo()
    {
        // The base file lies outside the template folder; only the changed book is written to
        // templatePath() below, where the export finds it.
        auto book = toExcel::readTemplateBook([this] {
            writeBytes(path(u"base.xltx"_qs), toExcel::builtInTemplate(u"jcda"_qs));
            return path(u"base.xltx"_qs);
        }());
        QVERIFY(book);
        // Refers into book->parts and is last used before a part is appended further down, as the
        // append may move the parts.
        QByteArray& sheet = partOf(*book, u"xl/worksheets/sheet1.xml"_qs);
        // Three kinds of leftover rows: one in the first list row, one without a row number, which
        // takes the one after its predecessor (4), and one further down with a formula.
        sheet.replace("</sheetData>", "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>旧数据</t></is></c></row>"
                                      "<row><c r=\"A4\"><v>4</v></c></row>"
                                      "<row r=\"9\"><c r=\"B9\"><f>1+1</f><v>2</v></c></row></sheetData>");
        // Both new ranges reach row 3 or below and must go, while the title's range A1:I1 stays.
        sheet.replace("</mergeCells>", "<mergeCell ref=\"A3:B3\"/><mergeCell ref=\"C9:D9\"/></mergeCells>");
        // The formula cache is known to the package in three places: the part itself, this
        // relationship and the content type below. All three have to go together, as a package
        // that names a part it does not contain is damaged.
        partOf(*book, u"xl/_rels/workbook.xml.rels"_qs)
            .replace("</Relationships>", "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/"
                                         "officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/>"
                                         "</Relationships>");
        partOf(*book, u"[Content_Types].xml"_qs)
            .replace("</Types>", "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/"
                                 "vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
        // The cache lists B9, whose formula goes with row 9; kept, it would point to a cell
        // without a formula.
        book->parts.append({u"xl/calcChain.xml"_qs,
                            "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<c r=\"B9\" i=\"1\"/></calcChain>"});
        writeBytes(toExcel::templatePath(u"jcda"_qs), zipOf(book->parts));

        const WorkbookCells cells = exported(overviewFixture(1), u"user.xlsx"_qs);
        // One list entry fills row 3, so the old rows 3, 4 and 9 must be gone and not merely
        // overwritten where the list covers them.
        QCOMPARE(cells.rows(), (QList<int>{1, 2, 3}));
        QCOMPARE(cells.cell(3, 2).value, u"人人贷"_qs);
        QVERIFY(!cells.parts.contains(u"xl/calcChain.xml"_qs));
        auto out = toExcel::readTemplateBook(path(u"user.xlsx"_qs));
        QVERIFY(out);
        QVERIFY(out->calcChainPart.isEmpty());
        const QByteArray outSheet = partOf(*out, out->sheetPart);
        // The count must match what is left: of three ranges only the title's remains.
        QVERIFY(outSheet.contains("<mergeCells count=\"1\"><mergeCell ref=\"A1:I1\"/></mergeCells>"));
        QVERIFY(!outSheet.contains("calcChain") && !partOf(*out, u"[Content_Types].xml"_qs).contains("calcChain"));
        // The dimension names the range in use, and the template's would be wrong once rows are
        // added, so the export leaves this optional element out.
        QVERIFY(!outSheet.contains("<dimension"));
        QVERIFY(outSheet.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"));
        QVERIFY(outSheet.contains("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""));
    }

    // The export asks the application to calculate every formula when it opens the workbook;
    // calcPr keeps its place among the workbook's elements.
    void workbookCalculatesOnLoad_data()
    {
        QTest::addColumn<QByteArray>("templateEnd"); // the end of the template's workbook.xml
        QTest::addColumn<QByteArray>("exportEnd");   // the end of the export's
        // The template's closing tag is replaced with this text, so the first row leaves the
        // workbook as it was. The export then has to add the element just before the end.
        QTest::addRow("no calcPr") << QByteArray("</workbook>")
                                   << QByteArray("<calcPr fullCalcOnLoad=\"1\"/></workbook>");
        // An existing calcPr is changed in place: calcId stays and fullCalcOnLoad turns from 0 to
        // 1, rather than a second element being added.
        QTest::addRow("calcPr saved by the application")
            << QByteArray("<calcPr calcId=\"191029\" fullCalcOnLoad=\"0\"/></workbook>")
            << QByteArray("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/></workbook>");
        // The format fixes the order of these elements, and extLst comes last, so a new calcPr
        // must go before it.
        QTest::addRow("before extLst")
            << QByteArray("<extLst><ext uri=\"{0}\"/></extLst></workbook>")
            << QByteArray("<calcPr fullCalcOnLoad=\"1\"/><extLst><ext uri=\"{0}\"/></extLst></workbook>");
    }
    void workbookCalculatesOnLoad()
    {
        QFETCH(QByteArray, templateEnd);
        QFETCH(QByteArray, exportEnd);
        toExcel::TemplateBook book = builtInBook(u"jcda"_qs, path(u"base.xltx"_qs));
        partOf(book, u"xl/workbook.xml"_qs).replace("</workbook>", templateEnd);
        writeBytes(toExcel::templatePath(u"jcda"_qs), zipOf(book.parts));
        // Only the file matters here. The returned cells are dropped, and exported() ends the
        // program if the export fails.
        exported(overviewFixture(), u"out.xlsx"_qs);
        auto out = toExcel::readTemplateBook(path(u"out.xlsx"_qs));
        QVERIFY(out);
        QCOMPARE(out->workbookPart, u"xl/workbook.xml"_qs);
        const QByteArray workbook = partOf(*out, out->workbookPart);
        QVERIFY2(workbook.trimmed().endsWith(exportEnd), workbook.constData());
        // Two calcPr elements would still pass the check of the ending, so they are counted too.
        QCOMPARE(workbook.count("<calcPr"), 1);
    }

    // Formulas above the list lose the results saved with the template: LibreOffice Calc shows
    // them worked out over the exported rows, not the template's empty list.
    void calcWorksOutTemplateFormulas()
    {
        toExcel::TemplateBook book = builtInBook(u"jcda"_qs, path(u"base.xltx"_qs));
        // Beside the title, a total and a text formula, as saved over no rows.
        partOf(book, u"xl/worksheets/sheet1.xml"_qs)
            .replace("<is><t>待收明细</t></is></c></row>",
                     "<is><t>待收明细</t></is></c><c r=\"J1\"><f>SUM(E3:E5000)</f><v>0</v></c>"
                     "<c r=\"K1\" t=\"str\"><f>\"共\"&amp;COUNT(E3:E5000)&amp;\"期\"</f><v>共0期</v></c></row>");
        writeBytes(toExcel::templatePath(u"jcda"_qs), zipOf(book.parts));
        const QString file = path(u"formulas.xlsx"_qs);
        QCOMPARE(toExcel::exportTable(overviewFixture().table, toExcel::overviewExport(), file), QString());

        QString error;
        const auto sheets = calcSheetsAsCsv({file}, path(u"calc"_qs), &error);
        QVERIFY2(sheets, qPrintable(error));
        // Index 9 is column J. The sum is 1100.50 + 100.55 + 200.00 = 1401.05 over three entries;
        // the results saved in the template were 0 and 共0期, so any stale result would show.
        QCOMPARE(sheets->at(0).at(0).mid(9), (QStringList {u"1401.05"_qs, u"共3期"_qs}));
        // Excel, too, calculates a formula that has no saved result.
        const auto cells = readWorkbookCells(file);
        QVERIFY(cells);
        // The saved results themselves are gone from the file, not just marked as out of date.
        QCOMPARE(cells->cell(1, 10).value, QString());
        QCOMPARE(cells->cell(1, 11).value, QString());
    }

    // Amounts and rates with their unit are numbers that formulas over the list add up, in
    // LibreOffice Calc.
    void calcSumsNumbersWithUnits()
    {
        toExcel::TemplateBook book = builtInBook(u"jcmx"_qs, path(u"base.xltx"_qs));
        // Totals of 借出本金 (C) and 年利率 (I) in the second row.
        QByteArray& sheet = partOf(book, u"xl/worksheets/sheet1.xml"_qs);
        // Makes sure the text that is replaced next is really there, as a replacement that finds
        // nothing would pass silently.
        QVERIFY(sheet.contains("<mergeCells count=\"2\"><mergeCell ref=\"A1:K1\"/><mergeCell ref=\"A2:K2\"/>"));
        // Row 2 is merged across all columns in the template. The range has to go, because cells
        // covered by a merge, such as C2 and I2 here, are not shown.
        sheet.replace("<mergeCells count=\"2\"><mergeCell ref=\"A1:K1\"/><mergeCell ref=\"A2:K2\"/>",
                      "<mergeCells count=\"1\"><mergeCell ref=\"A1:K1\"/>");
        // TEXT fixes the number of decimals, so the output does not depend on the format of the
        // cells: 11499.5 comes out as 11499.50.
        sheet.replace("<c r=\"A2\" s=\"2\" t=\"inlineStr\"><is><t>金额单位：元</t></is></c>",
                      "<c r=\"C2\" t=\"str\"><f>TEXT(SUM(C4:C5000),\"0.00\")</f><v>0.00</v></c>"
                      "<c r=\"I2\" t=\"str\"><f>TEXT(SUM(I4:I5000),\"0.0000\")</f><v>0.0000</v></c>");
        writeBytes(toExcel::templatePath(u"jcmx"_qs), zipOf(book.parts));
        const QString file = path(u"sums.xlsx"_qs);
        QCOMPARE(toExcel::exportTable(loansFixture().table, toExcel::loanListExport(), file), QString());

        QString error;
        const auto sheets = calcSheetsAsCsv({file}, path(u"calc"_qs), &error);
        QVERIFY2(sheets, qPrintable(error));
        // The first index is the workbook, the second the row from 0, so this is sheet row 2.
        const QStringList totals = sheets->at(0).at(1);
        // 1000元 + 9999.5元 + 500元; 12% + 9.5% + 8%
        QCOMPARE(totals.value(2), u"11499.50"_qs);
        QCOMPARE(totals.value(8), u"0.2950"_qs);
        // Shown as the list shows them.
        QCOMPARE(sheets->at(0).at(3).mid(2, 3), (QStringList {u"1000元"_qs, u"1000.00元"_qs, u"30.00元"_qs}));
        QCOMPARE(sheets->at(0).at(4).mid(8, 2), (QStringList {u"9.5%"_qs, u"0%"_qs}));
    }

    // A template that is missing or that cannot be read as a workbook is written again.
    void unusableTemplateIsWrittenAgain_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        // Missing and empty both have no content, so the second column tells them apart.
        QTest::addRow("missing") << QByteArray() << false;
        QTest::addRow("empty file") << QByteArray() << true;
        QTest::addRow("not a zip") << QByteArray("jcda.xlt, an old binary template") << true;
        QTest::addRow("zip without a workbook")
            << zipOf({{u"[Content_Types].xml"_qs, "<Types/>"}, {u"_rels/.rels"_qs, "<Relationships/>"}}) << true;
        // Qt calls this function before init() has made the test's folder, so the content is built
        // in memory and written by the test itself. A zip has its directory at the end, so without
        // its last 200 bytes it cannot be opened.
        QByteArray truncated = toExcel::builtInTemplate(u"jcda"_qs);
        truncated.chop(200);
        QTest::addRow("cut short") << truncated << true;
    }
    void unusableTemplateIsWrittenAgain()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        const QString templ = toExcel::templatePath(u"jcda"_qs);
        if (present)
            writeBytes(templ, content);
        // Besides the book, the result carries an error, set when there is nothing to export with,
        // and a notice for the user about a template that was replaced.
        const auto opened = toExcel::OpenTemplate(u"jcda"_qs);
        QVERIFY2(opened.book, qPrintable(opened.error));
        QCOMPARE(opened.book->file, templ);
        // Reading the file again shows that the replacement reached the disk and was not only
        // returned in memory.
        QVERIFY(toExcel::readTemplateBook(templ));
        checkCells(exported(overviewFixture(), u"after.xlsx"_qs), overviewFixture());
        // What was there is kept beside it, and the user is told where.
        QFile kept(templ + u".bak"_qs);
        // Neither a missing nor an empty template holds anything worth keeping, so no copy is made
        // and no notice given.
        QCOMPARE(kept.exists(), !content.isEmpty());
        if (!content.isEmpty()) {
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
            QCOMPARE(opened.notice, u"模板文件 %1 无法读取，已换成内置模板。原模板已另存为 %2。"_qs
                                        .arg(QDir::toNativeSeparators(templ), QDir::toNativeSeparators(kept.fileName())));
        } else {
            QCOMPARE(opened.notice, QString());
        }
    }

    // A copy set aside earlier is never written over: each unreadable template gets a name of
    // its own, and one already kept is not copied twice.
    void earlierCopiesAreKept()
    {
        const QString templ = toExcel::templatePath(u"jcda"_qs);
        // The first name is taken by other content, so the next copy must move on to .2.bak.
        writeBytes(templ + u".bak"_qs, "the first template set aside");
        writeBytes(templ, "a template broken once");
        QString notice;
        QCOMPARE(toExcel::exportTable(overviewFixture().table, toExcel::overviewExport(), path(u"1.xlsx"_qs), &notice),
                 QString());
        QCOMPARE(fileBytes(templ + u".bak"_qs), QByteArray("the first template set aside"));
        QCOMPARE(fileBytes(templ + u".2.bak"_qs), QByteArray("a template broken once"));
        QVERIFY2(notice.contains(QDir::toNativeSeparators(templ + u".2.bak"_qs)), qPrintable(notice));

        // The same broken content comes back. A copy with these bytes already exists as .2.bak, so
        // the notice names that one and no new file appears.
        writeBytes(templ, "a template broken once");
        QVERIFY(toExcel::OpenTemplate(u"jcda"_qs).notice.contains(QDir::toNativeSeparators(templ + u".2.bak"_qs)));
        writeBytes(templ, "and broken again");
        QVERIFY(toExcel::OpenTemplate(u"jcda"_qs).notice.contains(QDir::toNativeSeparators(templ + u".3.bak"_qs)));
        QCOMPARE(fileBytes(templ + u".3.bak"_qs), QByteArray("and broken again"));
        // The template itself and its three copies; a fifth file would mean that something was
        // copied twice or that a temporary file was left.
        QCOMPARE(QDir(QFileInfo(templ).absolutePath()).entryList(QDir::Files).size(), 4);
    }

    // With too little room for a copy of the unreadable template (a file size limit stands in
    // for a nearly full disk: the small built-in template still fits), the template stays.
    void templateStaysWhenNoCopyCanBeMade()
    {
        const QString templ = toExcel::templatePath(u"jcda"_qs);
        // The sizes fit around the limit of 64 KiB set below: this template is over 256 KiB, so
        // its copy must fail, while the built-in one, under 32 KiB, could still be written over
        // it.
        QByteArray mine(256 * 1024, 'x');
        mine.prepend("my own template, in a form we cannot read\n");
        writeBytes(templ, mine);
        QVERIFY(toExcel::builtInTemplate(u"jcda"_qs).size() < 32 * 1024);

        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, the
        // write fails with an error instead, much as it does on a full disk.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered; the hard one stays, so the old value can be set again
        // without special rights.
        limited.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const toExcel::OpenedTemplate opened = toExcel::OpenTemplate(u"jcda"_qs);
        // The limit and the handler are put back before the first check, because a failed check
        // returns at once and would leave them in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!opened.book);
        QCOMPARE(opened.error, u"模板文件 %1 无法读取，也无法在它旁边另存一份备份（磁盘可能已满），模板没有改动，导出已停止。"_qs
                                   .arg(QDir::toNativeSeparators(templ)));
        QCOMPARE(fileBytes(templ), mine);
        // Hidden files are listed as well, so a half-written copy under a temporary name would
        // also be found.
        QCOMPARE(QDir(QFileInfo(templ).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList {u"jcda.xltx"_qs});
    }

    // When the template can be neither read nor written, nothing is exported and the message
    // names the template.
    void templateThatCannotBeWrittenStopsTheExport()
    {
        // With a plain file named xlt, the folder for the templates cannot be created, so the
        // template can be neither read nor written.
        writeBytes(path(u"xlt"_qs), "a file where the folder belongs");
        const QString out = path(u"out.xlsx"_qs);
        const QString error = toExcel::exportTable(overviewFixture().table, toExcel::overviewExport(), out);
        QVERIFY2(error.contains(QDir::toNativeSeparators(toExcel::templatePath(u"jcda"_qs))), qPrintable(error));
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(!toExcel::writeMissingTemplates());
    }

    void failedWriteLeavesNoFile()
    {
        // The templates are in place first, so the export can fail only on the output file, and
        // the error must name that file.
        QVERIFY(toExcel::writeMissingTemplates());
        const QString out = path(u"no-such-folder/out.xlsx"_qs);
        const QString error = toExcel::exportTable(overviewFixture().table, toExcel::overviewExport(), out);
        QVERIFY2(error.contains(QDir::toNativeSeparators(out)), qPrintable(error));
        QVERIFY(!QFileInfo::exists(out));
        // Whether or not the folder was created on the way, no partial or temporary file may
        // remain in it.
        QVERIFY(QDir(path(u"no-such-folder"_qs)).isEmpty() || !QFileInfo::exists(path(u"no-such-folder"_qs)));
    }

    void existingTemplatesAreKept()
    {
        // The content of another template plus a newline matches no built-in file, so any
        // rewriting of jcmx would show in its bytes.
        const QByteArray mine = toExcel::builtInTemplate(u"mztj"_qs) + QByteArray("\n");
        writeBytes(toExcel::templatePath(u"jcmx"_qs), mine);
        QVERIFY(toExcel::writeMissingTemplates());
        QCOMPARE(fileBytes(toExcel::templatePath(u"jcmx"_qs)), mine);
        // The two templates that were missing are still written: finding one in place does not
        // stop the rest.
        QVERIFY(QFileInfo(toExcel::templatePath(u"jcda"_qs)).isFile());
        QVERIFY(QFileInfo(toExcel::templatePath(u"mztj"_qs)).isFile());
    }

    // A template that is an earlier version's built-in copy is brought up to date; one with
    // the user's own change beside the same old header stays as the user left it.
    void earlierBuiltInTemplatesAreUpdated()
    {
        QVERIFY(toExcel::writeBuiltInTemplate(u"syfx"_qs));
        std::optional<toExcel::TemplateBook> book = toExcel::readTemplateBook(toExcel::templatePath(u"syfx"_qs));
        QVERIFY(book);
        QByteArray& sheet = partOf(*book, u"xl/worksheets/sheet1.xml"_qs);
        sheet.replace(QStringLiteral("加权年利率").toUtf8(), QStringLiteral("加权年化").toUtf8());
        // The new entries are stamped with the current time, so the bytes of this zip differ from
        // run to run. An old copy therefore has to be recognised by the content of its parts, not
        // by the file as a whole.
        const QByteArray earlier = zipOf(book->parts);
        // sheet still refers into the book, so this adds the user's row on top of the old heading:
        // the two files differ in this row alone.
        sheet.replace("</sheetData>", "<row r=\"40\"><c r=\"A40\" t=\"inlineStr\"><is><t>mine</t></is></c></row></sheetData>");
        const QByteArray changed = zipOf(book->parts);

        writeBytes(toExcel::templatePath(u"syfx"_qs), earlier);
        QVERIFY(toExcel::writeMissingTemplates());
        auto updated = toExcel::readTemplateBook(toExcel::templatePath(u"syfx"_qs));
        QVERIFY(updated);
        QVERIFY(partOf(*updated, u"xl/worksheets/sheet1.xml"_qs)
                    .contains(QStringLiteral("加权年利率").toUtf8()));

        writeBytes(toExcel::templatePath(u"syfx"_qs), changed);
        QVERIFY(toExcel::writeMissingTemplates());
        // Compared byte for byte: the user's file must not even be zipped again.
        QCOMPARE(fileBytes(toExcel::templatePath(u"syfx"_qs)), changed);
    }

    void exportFileNames()
    {
        // A fixed time makes the whole name predictable; in use, two exports within the same
        // second would ask for the same one.
        const QDateTime at(QDate(2016, 11, 17), QTime(9, 30, 5));
        const QString folder = m_folder + u"/exports"_qs;
        const QString first = toExcel::newExportFile(u"jcda"_qs, at);
        QCOMPARE(first, folder + u"/总体概况-20161117-093005.xlsx"_qs);
        QVERIFY(QFileInfo(folder).isDir());
        // Asking for a name does not reserve it. Only a file that exists makes the next call add
        // -2.
        writeBytes(first, "taken");
        QCOMPARE(toExcel::newExportFile(u"jcda"_qs, at), folder + u"/总体概况-20161117-093005-2.xlsx"_qs);
        QCOMPARE(toExcel::newExportFile(u"jcmx"_qs, at), folder + u"/借出明细-20161117-093005.xlsx"_qs);
        QCOMPARE(toExcel::newExportFile(u"mztj"_qs, at), folder + u"/每站统计-20161117-093005.xlsx"_qs);

        // The parent of this folder is a plain file, so the folder cannot be created and the empty
        // name reports that.
        toExcel::setExportsFolder(path(u"xlt-file/exports"_qs));
        writeBytes(path(u"xlt-file"_qs), "not a folder");
        QCOMPARE(toExcel::newExportFile(u"jcda"_qs, at), QString());
    }

    void exportsAreTheUsersAlone_data()
    {
        QTest::addColumn<bool>("defaultFolder");
        QTest::addColumn<bool>("named"); // written where the user named, not in the exports folder
        QTest::addColumn<int>("fileMode");
        // The modes are octal: 0600 lets only the owner read and write, 0644 also lets everyone
        // else read.
        QTest::addRow("the exports folder") << false << false << 0600;
        QTest::addRow("the default exports folder") << true << false << 0600;
        QTest::addRow("a file the user named") << false << true << 0644;
    }

    // The exports folder (by default inside the program's data folder, also made private) is
    // the user's alone, and so are the workbooks in it; one written where the user named, into
    // a folder that may be shared on purpose, gets what new files there get.
    void exportsAreTheUsersAlone()
    {
        QFETCH(bool, defaultFolder);
        QFETCH(bool, named);
        QFETCH(int, fileMode);
        // Gives the permission bits, or -1 if the file cannot be looked up, which equals no
        // expected mode and so fails the check.
        const auto mode = [](const QString& p) {
            struct stat st {};
            return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        // With this umask a new file gets 0666 without 022, that is 0644, and a new folder 0755. A
        // result of 0600 or 0700 must therefore come from the export itself and not from the
        // settings of the machine.
        const mode_t before = ::umask(022);
        const QString data = m_folder + u"/xdg"_qs;
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        if (defaultFolder) {
            qputenv("XDG_DATA_HOME", data.toLocal8Bit());
            // An empty path selects the default folder, which is then looked up below the
            // XDG_DATA_HOME just set.
            toExcel::setExportsFolder({});
        }
        // Called for the named file too, since it creates the exports folder, whose mode is
        // checked in every case.
        QString file = toExcel::newExportFile(u"jcda"_qs, QDateTime::currentDateTime());
        if (named)
            file = path(u"shared/总体概况.xlsx"_qs);
        QDir().mkpath(QFileInfo(file).path());
        const QString error = toExcel::exportTable(overviewFixture().table, toExcel::overviewExport(), file);
        // Read while XDG_DATA_HOME still points into the test's folder. The umask and environment
        // are restored before the first check, because a failed check would skip that.
        const QString folder = toExcel::exportsFolder();
        ::umask(before);
        if (defaultFolder) {
            qputenv("XDG_DATA_HOME", oldData);
            toExcel::setExportsFolder(m_folder + u"/exports"_qs);
        }
        QCOMPARE(error, QString());
        QCOMPARE(mode(file), fileMode);
        QCOMPARE(mode(folder), 0700);
        if (defaultFolder) {
            QCOMPARE(folder, data + u"/corvalt/exports"_qs);
            QCOMPARE(mode(data + u"/corvalt"_qs), 0700);
        }
    }

    // LibreOffice Calc opens every export and shows the list's texts in the mapped cells;
    // a template re-saved by Calc itself (shared strings, its own styles) serves as well.
    void calcReadsTheExports()
    {
        QVERIFY(toExcel::writeMissingTemplates());
        QString error;
        const QString scratch = path(u"calc"_qs);
        // The user opens the template in Calc and saves it again as a template.
        QVERIFY2(calcConvert({toExcel::templatePath(u"jcmx"_qs)},
                             u"xltx:Calc MS Excel 2007 XML Template"_qs, path(u"resaved"_qs), scratch, &error),
                 qPrintable(error));
        const QString resaved = path(u"resaved/jcmx.xltx"_qs);
        QVERIFY(toExcel::readTemplateBook(resaved));

        // The index ties each fixture to its file and later to its sheet, so both lists have to
        // grow together.
        QVector<Fixture> fixtures = {overviewFixture(), loansFixture(), statisticsFixture(), overviewFixture(0)};
        QStringList files;
        for (int i = 0; i < fixtures.size(); ++i) {
            files << path(u"export%1.xlsx"_qs.arg(i));
            QCOMPARE(toExcel::exportTable(fixtures[i].table, fixtures[i].layout, files.last()), QString());
        }
        // QFile::copy does not overwrite, so the built-in template is removed first. The four
        // exports above have already used it; only the last one is made from the re-saved
        // template.
        QFile::remove(toExcel::templatePath(u"jcmx"_qs));
        QVERIFY(QFile::copy(resaved, toExcel::templatePath(u"jcmx"_qs)));
        fixtures << loansFixture();
        files << path(u"export-resaved.xlsx"_qs);
        QCOMPARE(toExcel::exportTable(fixtures.last().table, fixtures.last().layout, files.last()), QString());
        // Row 3 holds the headings, so this shows that they came through Calc's own way of storing
        // texts.
        QVERIFY(readWorkbookCells(files.last())->cell(3, 1).value == u"序号"_qs);

        const auto sheets = calcSheetsAsCsv(files, scratch, &error);
        QVERIFY2(sheets, qPrintable(error));
        for (int i = 0; i < fixtures.size(); ++i) {
            const Fixture& f = fixtures[i];
            const QVector<QStringList>& csv = sheets->at(i);
            // No rows before, between or after: three overview entries give 2 + 3 = 5 lines, and
            // the empty list gives the 2 template rows.
            QCOMPARE(csv.size(), f.layout.firstRow - 1 + f.table.rowCount());
            // The headings, as Calc shows them.
            for (int c = 1; c <= f.layout.columns.size(); ++c)
                QCOMPARE(csv[f.layout.firstRow - 2].value(c - 1), f.table.columns[f.layout.columns[c - 1]].header);
            for (int r = 0; r < f.table.rowCount(); ++r) {
                const QStringList& shown = csv[f.layout.firstRow - 1 + r];
                for (int c = 1; c <= f.layout.columns.size(); ++c) {
                    const QString text = f.table.cell(r, f.layout.columns[c - 1]);
                    // A line may end before the last column if the cells there are empty; value()
                    // then gives an empty text instead of failing.
                    const QString cell = shown.value(c - 1);
                    // Numbers show in their column's format ("0" as "0.00"); the value is the same.
                    if (toExcel::isPlainNumber(text))
                        QVERIFY2(cell.toDouble() == text.toDouble(), qPrintable(cell + u" ≠ "_qs + text));
                    else
                        QCOMPARE(cell, text);
                }
                // Nothing may stand to the right of the last mapped column.
                QVERIFY(shown.size() <= f.layout.columns.size());
            }
        }
    }
};

// No windows are needed, so a main function without a GUI application is enough. The include below
// brings in the moc code, which is required because the class with Q_OBJECT is declared in a
// source file.
QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
