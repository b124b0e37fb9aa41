#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <initializer_list>
#include <vector>

// Rows of texts kept in one character buffer: a list of hundreds of thousands of rows costs
// its characters and eight bytes a cell, not a string and an allocation per cell. Rows may
// differ in their number of cells; a cell out of a row's range reads as empty text.
class TextGrid {
public:
    TextGrid() = default;
    // From rows given as lists (tests, small tables).
    TextGrid(const QVector<QStringList>& rows);
    TextGrid(std::initializer_list<QStringList> rows);

    qsizetype size() const { return qsizetype(m_rowStart.size()); }
    qsizetype rowCount() const { return size(); }
    bool isEmpty() const { return m_rowStart.empty(); }
    qsizetype cellCount(qsizetype row) const
    {
        return row < 0 || row >= size() ? 0 : rowEnd(row) - qsizetype(m_rowStart[size_t(row)]);
    }
    // Read for every cell of long lists: inline.
    QStringView view(qsizetype row, qsizetype column) const
    {
        if (column < 0 || column >= cellCount(row))
            return {};
        const Cell& c = m_cells[size_t(m_rowStart[size_t(row)] + column)];
        return QStringView(m_text.constData() + c.start, qsizetype(c.length));
    }
    QString text(qsizetype row, qsizetype column) const { return view(row, column).toString(); }
    // A row's cells as a list: a copy, for small tables and tests.
    QStringList row(qsizetype row) const;
    QStringList operator[](qsizetype r) const { return row(r); }
    QStringList at(qsizetype r) const { return row(r); }
    QStringList value(qsizetype r) const { return r >= 0 && r < size() ? row(r) : QStringList(); }

    // Building: cells go into the open row, which endRow() closes.
    void addCell(QStringView text);
    void addCell(QLatin1String text);
    // An ASCII text followed by a unit ("1200.50" + "元").
    void addCell(QLatin1String text, QStringView suffix);
    void endRow();
    void addRow(const QStringList& cells);
    void append(const QStringList& cells) { addRow(cells); }
    void reserve(qsizetype rows, qsizetype cells, qsizetype characters);
    // The characters of every cell so far.
    qsizetype characterCount() const { return m_text.size(); }

    // Empties the grid and keeps its room for the next rows.
    void clear();
    // Changes one cell; a column beyond the row's cells is ignored.
    void setCell(qsizetype row, qsizetype column, QStringView text);
    void removeRow(qsizetype row);
    void removeLast() { removeRow(size() - 1); }

    bool operator==(const TextGrid& other) const;

    // Iteration yields each row as a list (see row()).
    class const_iterator {
    public:
        const_iterator(const TextGrid* grid, qsizetype row) : m_grid(grid), m_row(row) {}
        QStringList operator*() const { return m_grid->row(m_row); }
        const_iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_row != other.m_row; }

    private:
        const TextGrid* m_grid;
        qsizetype m_row;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Cell {
        quint32 start;
        quint32 length;
    };
    qsizetype rowEnd(qsizetype row) const
    {
        return row + 1 < size() ? qsizetype(m_rowStart[size_t(row + 1)]) : m_openRow;
    }
    void addCellAt(qsizetype start) { m_cells.push_back({quint32(start), quint32(m_text.size() - start)}); }

    // Standard vectors: their push_back is inlined where QVector's append is a call, which
    // counts at a few hundred thousand cells. A grid is moved, not copied, along the views.
    QString m_text;
    std::vector<Cell> m_cells;
    std::vector<quint32> m_rowStart; // the index in m_cells of each row's first cell
    qsizetype m_openRow = 0;     // the index in m_cells of the open row's first cell
};
