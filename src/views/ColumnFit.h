#pragma once

#include <QVector>

namespace views {

// How a list view shares its width. Each column gets at least what its widest text needs; the
// room left over goes to the columns by their shares (ViewTable's widthShare). When the texts
// alone need more than there is, each column gets what it needs and the list scrolls sideways.
// needed and shares run over the same columns; a column with share 0 is hidden and gets 0.
QVector<int> fitColumns(const QVector<int>& needed, const QVector<double>& shares, int available);

// The width of a view's left panel beside its list: the panel's full width when the list still
// gets what its columns need, narrower down to minimum otherwise (the list then scrolls).
int panelWidth(int viewWidth, int listNeeds, int full, int minimum);

} // namespace views
