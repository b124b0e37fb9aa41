/*
 * Adds and removes a row's texts and its kind together, so that one index means the same row in
 * both, and finds cell styles through the kind.
 */
#include "views/ViewTable.h"

namespace views {

CellStyle ViewTable::style(int row, int column) const
{
    // A row without a recorded kind counts as kind 0; a kind or column without a style gets the
    // default one.
    const int kind = rowKinds.value(row, 0);
    if (kind >= kindStyles.size())
        return {};
    return kindStyles[kind].value(column);
}

int ViewTable::columnOf(const QString& header) const
{
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].header == header)
            return c;
    }
    return -1;
}

void ViewTable::addRow(const QStringList& cells, quint8 kind)
{
    rows.addRow(cells);
    rowKinds.append(kind);
}

void ViewTable::endRow(quint8 kind)
{
    rows.endRow();
    rowKinds.append(kind);
}

void ViewTable::removeRow(int row)
{
    if (row < 0 || row >= rows.size())
        return;
    rows.removeRow(row);
    rowKinds.removeAt(row);
}

// removeRow leaves the other numbers alone: 1, 2, 3 without its second row reads 1, 3 until this
// runs.
void ViewTable::renumber(int column)
{
    for (int r = 0; r < rows.size(); ++r)
        rows.setCell(r, column, QString::number(r + 1));
}

} // namespace views
