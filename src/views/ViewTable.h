#pragma once

#include "base/TextGrid.h"

#include <QString>
#include <QStringList>
#include <QVector>

// What a list view shows, computed without widgets: every cell as text (hidden columns
// included), the colour and boldness of each cell, and the columns' headers and widths.
// The windows, the command-line report and the export all show the same ViewTable.
namespace views {

constexpr int rgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

// The list colours shared by the views.
namespace Colour {
inline constexpr int RoyalBlue = rgb(65, 105, 225); // platform and month names
inline constexpr int DarkRed = rgb(176, 23, 31);    // amounts due
inline constexpr int Green = rgb(0, 128, 0);        // interest and income
inline constexpr int Red = rgb(255, 0, 0);          // totals and overdue rows
inline constexpr int Maroon = rgb(128, 0, 0);
} // namespace Colour

struct CellStyle {
    int colour = -1; // 0xRRGGBB; -1 for the list's own text colour
    bool bold = false;
    // A mark drawn before the text: 0 none, 1 to 5 the overdue age bucket of the row
    // (overdue::Bucket), which the lists show as a gauge in the bucket's colour.
    quint8 overdueMark = 0;
    bool operator==(const CellStyle&) const = default;
};

struct Column {
    QString header;
    // The column's width as a share of the list area's width; 0 for a hidden column.
    double widthShare = 0;
    bool hidden() const { return widthShare <= 0; }
};

struct ViewTable {
    QVector<Column> columns;
    TextGrid rows;
    // Rows share their cells' styles by kind (plain, overdue, totals ...): one byte per row
    // instead of a style per cell keeps 200,000-row lists small.
    QVector<quint8> rowKinds;
    QVector<QVector<CellStyle>> kindStyles;
    // What a row of a kind says when the pointer rests on it; empty (or missing) for nothing.
    QVector<QString> kindTips;

    int rowCount() const { return int(rows.size()); }
    int columnCount() const { return int(columns.size()); }
    QString cell(int row, int column) const { return rows.text(row, column); }
    QStringView cellView(int row, int column) const { return rows.view(row, column); }
    CellStyle style(int row, int column) const;
    QString tip(int row) const { return kindTips.value(rowKinds.value(row, 0)); }
    // The column whose header is header, or -1.
    int columnOf(const QString& header) const;

    void addRow(const QStringList& cells, quint8 kind = 0);
    // Closes a row whose cells were added to rows one by one.
    void endRow(quint8 kind = 0);
    void setCell(int row, int column, QStringView text) { rows.setCell(row, column, text); }
    void removeRow(int row);
    // Writes 1, 2, 3 ... into column, in list order.
    void renumber(int column);
};

} // namespace views
