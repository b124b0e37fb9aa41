/*
 * Builds and edits rows of text held in one character buffer, with a start and length per cell and
 * a first-cell index per row. Added cells belong to the open row until endRow turns them into a
 * counted one. Edits adjust cells and indices without compacting the buffer, so it can hold
 * characters that no cell refers to.
 */
#include "base/TextGrid.h"

#include "base/HugePages.h"

#include <algorithm>

TextGrid::TextGrid(const QVector<QStringList>& rows)
{
    for (const QStringList& r : rows)
        addRow(r);
}

TextGrid::TextGrid(std::initializer_list<QStringList> rows)
{
    for (const QStringList& r : rows)
        addRow(r);
}

QStringList TextGrid::row(qsizetype row) const
{
    QStringList cells;
    const qsizetype n = cellCount(row);
    cells.reserve(n);
    for (qsizetype c = 0; c < n; ++c)
        cells.append(view(row, c).toString());
    return cells;
}

void TextGrid::addCell(QStringView text)
{
    // The start is noted before the append, since addCellAt takes the cell's length from how far
    // the buffer has grown.
    const qsizetype start = m_text.size();
    m_text.append(text);
    addCellAt(start);
}

void TextGrid::addCell(QLatin1String text)
{
    const qsizetype start = m_text.size();
    m_text.append(text);
    addCellAt(start);
}

void TextGrid::addCell(QLatin1String text, QStringView suffix)
{
    const qsizetype start = m_text.size();
    m_text.append(text);
    m_text.append(suffix);
    addCellAt(start);
}

void TextGrid::endRow()
{
    // After rows of two and three cells the starts are 0 and 2, and m_openRow is 5. Closing a row
    // without cells records an empty row.
    m_rowStart.push_back(quint32(m_openRow));
    m_openRow = qsizetype(m_cells.size());
}

void TextGrid::addRow(const QStringList& cells)
{
    for (const QString& c : cells)
        addCell(QStringView(c));
    endRow();
}

void TextGrid::reserve(qsizetype rows, qsizetype cells, qsizetype characters)
{
    // A negative count is raised to 0 first, as the cast would turn it into a huge size. The hint
    // follows reserve because the storage may have moved.
    if (size_t(std::max<qsizetype>(rows, 0)) > m_rowStart.capacity()) {
        m_rowStart.reserve(size_t(rows));
        HugePages::prefer(m_rowStart.data(), m_rowStart.capacity() * sizeof(quint32));
    }
    if (size_t(std::max<qsizetype>(cells, 0)) > m_cells.capacity()) {
        m_cells.reserve(size_t(cells));
        HugePages::prefer(m_cells.data(), m_cells.capacity() * sizeof(Cell));
    }
    if (characters > m_text.capacity()) {
        m_text.reserve(characters);
        HugePages::prefer(m_text.constData(), size_t(m_text.capacity()) * sizeof(QChar));
    }
}

void TextGrid::clear()
{
    // Unlike QString::clear(), resizing to 0 keeps the allocated room.
    m_text.resize(0);
    m_cells.clear();
    m_rowStart.clear();
    m_openRow = 0;
}

void TextGrid::setCell(qsizetype row, qsizetype column, QStringView text)
{
    // cellCount is 0 for a row out of range, so this test covers a bad row as well.
    if (column < 0 || column >= cellCount(row))
        return;
    Cell& c = m_cells[size_t(m_rowStart[size_t(row)] + column)];
    // A text no longer than the old one takes its place (renumbering a list after a removal);
    // a longer one goes to the end of the buffer.
    if (text.size() <= qsizetype(c.length)) {
        std::copy(text.begin(), text.end(), m_text.begin() + c.start);
        c.length = quint32(text.size());
        return;
    }
    c.start = quint32(m_text.size());
    c.length = quint32(text.size());
    m_text.append(text);
}

void TextGrid::removeRow(qsizetype row)
{
    if (row < 0 || row >= size())
        return;
    // Both numbers are taken before anything is erased, as rowEnd reads the next row's start.
    const qsizetype first = m_rowStart[size_t(row)];
    const qsizetype count = rowEnd(row) - first;
    m_cells.erase(m_cells.begin() + first, m_cells.begin() + first + count);
    m_rowStart.erase(m_rowStart.begin() + row);
    // Later rows slide down by the erased cells: with starts 0, 2, 5 and m_openRow 9, removing row
    // 1 leaves starts 0, 2 and m_openRow 6.
    for (size_t r = size_t(row); r < m_rowStart.size(); ++r)
        m_rowStart[r] -= quint32(count);
    m_openRow -= count;
}

bool TextGrid::operator==(const TextGrid& other) const
{
    // Closed rows are compared by their cell texts, so leftover characters in the buffers and
    // cells of an open row do not count.
    if (size() != other.size())
        return false;
    for (qsizetype r = 0; r < size(); ++r) {
        const qsizetype n = cellCount(r);
        if (n != other.cellCount(r))
            return false;
        for (qsizetype c = 0; c < n; ++c) {
            if (view(r, c) != other.view(r, c))
                return false;
        }
    }
    return true;
}
