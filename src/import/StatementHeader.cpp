/*
 * Splits the rows of a text file or sheet at the header row: what lies above it, the trimmed
 * header, and the non-blank rows below with their line numbers. tableOf takes the header row it is
 * given or has findHeader choose one, using the same date and amount word tests that are exported
 * for other callers. Rows must arrive in ascending index, because the last one seen tells how long
 * the file is and the gaps between indexes stand for blank rows. A failure comes back as a message
 * in place of a table.
 */
#include "import/StatementHeader.h"

namespace statement {

namespace {

// The rows looked at for the header; title and account lines come before it.
constexpr int HeaderSearchRows = 30;
// A header cell is a short name; a longer cell is a title ("交易日期：2026-01-01 至 ...").
constexpr int MaxHeaderCellLength = 16;

bool containsAny(const QString& cell, const QStringList& words)
{
    if (cell.size() > MaxHeaderCellLength)
        return false;
    for (const QString& word : words) {
        if (cell.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

int filledCells(const QStringList& cells)
{
    int n = 0;
    for (const QString& cell : cells)
        n += cell.trimmed().isEmpty() ? 0 : 1;
    return n;
}

bool isBlank(const QStringList& cells)
{
    return filledCells(cells) == 0;
}

// The two names must sit in at least two filled cells, so a lone cell such as "日期金额", which passes
// both word tests, is not taken for a header.
bool looksLikeHeader(const QStringList& cells)
{
    bool date = false;
    bool amount = false;
    for (const QString& cell : cells) {
        const QString name = cell.trimmed();
        date = date || isDateHeaderWord(name);
        amount = amount || isAmountHeaderWord(name);
    }
    return date && amount && filledCells(cells) >= 2;
}

QStringList trimmed(const QStringList& cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString& cell : cells)
        out << cell.trimmed();
    return out;
}

// Cells trimmed, as many as the header has at least, and no empty ones beyond it: a text file
// and a sheet of the same statement give the same rows.
QStringList shaped(const QStringList& cells, qsizetype headerSize)
{
    QStringList out = trimmed(cells);
    while (out.size() > headerSize && out.last().isEmpty())
        out.removeLast();
    while (out.size() < headerSize)
        out << QString();
    return out;
}

// Gives a row's index, not its position in rows, or -1 when every row is blank. Blank rows do not
// use up the search limit. The comparison with fullestCells is strict, so of several equally full
// rows the first wins.
int findHeader(const QList<SheetRow>& rows)
{
    int looked = 0;
    int fullest = -1;
    int fullestCells = 0;
    for (const SheetRow& row : rows) {
        if (isBlank(row.cells))
            continue;
        if (looksLikeHeader(row.cells))
            return row.index;
        if (const int n = filledCells(row.cells); n > fullestCells) {
            fullest = row.index;
            fullestCells = n;
        }
        if (++looked == HeaderSearchRows)
            break;
    }
    return fullest;
}

} // namespace

bool isDateHeaderWord(const QString& cell)
{
    static const QStringList words {QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("date")};
    return containsAny(cell, words);
}

bool isAmountHeaderWord(const QString& cell)
{
    static const QStringList words {QStringLiteral("金额"), QStringLiteral("发生额"), QStringLiteral("收入"),
                                    QStringLiteral("支出"),  QStringLiteral("本金"),   QStringLiteral("利息"),
                                    QStringLiteral("amount")};
    return containsAny(cell, words);
}

ReadResult tableOf(const QList<SheetRow>& rows, int headerRow, Table base)
{
    if (headerRow < 0) {
        headerRow = findHeader(rows);
        if (headerRow < 0)
            return {std::nullopt, QStringLiteral("文件中没有任何内容。")};
    }
    const SheetRow* header = nullptr;
    int lastIndex = -1;
    for (const SheetRow& row : rows) {
        if (row.index == headerRow)
            header = &row;
        lastIndex = row.index;
    }
    // A headerRow inside the file whose row was left out as blank passes this check; header then
    // stays null and the table gets no column names.
    if (headerRow > lastIndex)
        return {std::nullopt, QStringLiteral("文件只有 %1 行，没有第 %2 行可作为标题行。").arg(lastIndex + 1).arg(headerRow + 1)};
    Table table = std::move(base);
    table.headerRow = headerRow;
    if (header)
        table.header = trimmed(header->cells);
    while (!table.header.isEmpty() && table.header.last().isEmpty())
        table.header.removeLast();
    for (const SheetRow& row : rows) {
        if (row.index < headerRow) {
            // Keeps above aligned with row indexes by adding an empty entry for each blank row
            // left out. With rows 0 and 3 present and the header at 5, two entries go in before
            // row 3, and the loop after this one adds the entry for row 4, making five.
            while (table.above.size() < row.index)
                table.above << QStringList();
            table.above << shaped(row.cells, 0);
        } else if (row.index > headerRow && !isBlank(row.cells)) {
            table.rows << shaped(row.cells, table.header.size());
            table.lineNumbers << row.number;
        }
    }
    while (table.above.size() < headerRow)
        table.above << QStringList();
    return {std::move(table), QString()};
}

} // namespace statement
