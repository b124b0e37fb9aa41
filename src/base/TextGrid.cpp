#include "base/TextGrid.h"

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

qsizetype TextGrid::rowEnd(qsizetype row) const
{
    return row + 1 < m_rowStart.size() ? qsizetype(m_rowStart[row + 1]) : m_openRow;
}

qsizetype TextGrid::cellCount(qsizetype row) const
{
    if (row < 0 || row >= size())
        return 0;
    return rowEnd(row) - m_rowStart[row];
}

QStringView TextGrid::view(qsizetype row, qsizetype column) const
{
    if (column < 0 || column >= cellCount(row))
        return {};
    const Cell& c = m_cells[m_rowStart[row] + column];
    return QStringView(m_text).sliced(c.start, c.length);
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

void TextGrid::addCellAt(qsizetype start)
{
    m_cells.append({quint32(start), quint32(m_text.size() - start)});
}

void TextGrid::addCell(QStringView text)
{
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
    m_rowStart.append(quint32(m_openRow));
    m_openRow = m_cells.size();
}

void TextGrid::addRow(const QStringList& cells)
{
    for (const QString& c : cells)
        addCell(QStringView(c));
    endRow();
}

void TextGrid::reserve(qsizetype rows, qsizetype cells, qsizetype characters)
{
    m_rowStart.reserve(rows);
    m_cells.reserve(cells);
    m_text.reserve(characters);
}

void TextGrid::setCell(qsizetype row, qsizetype column, QStringView text)
{
    if (column < 0 || column >= cellCount(row))
        return;
    Cell& c = m_cells[m_rowStart[row] + column];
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
    const qsizetype first = m_rowStart[row];
    const qsizetype count = rowEnd(row) - first;
    m_cells.remove(first, count);
    m_rowStart.removeAt(row);
    for (qsizetype r = row; r < m_rowStart.size(); ++r)
        m_rowStart[r] -= quint32(count);
    m_openRow -= count;
}

bool TextGrid::operator==(const TextGrid& other) const
{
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
