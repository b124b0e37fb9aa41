#pragma once

#include <QString>
#include <QStringView>

// Cell addresses and cell values of an exported worksheet.
namespace toExcel {

// Whether a list text goes into the sheet as a number, as a spreadsheet takes typed input:
// an optional minus, digits, an optional fraction ("1200.50", "-3", "0"). Texts with a unit
// or a separator ("1200元", "10.80%", "2016-01-10", "1/3") stay text, and so do forms that a
// number cell would not show back as typed: a leading zero ("007"), a lone point, or more
// than 15 significant digits.
bool isPlainNumber(QStringView text);

// "A" for column 1, "Z" for 26, "AA" for 27.
QString columnName(int column);
// "B3" for row 3, column 2.
QString cellReference(int row, int column);
// The row of a reference ("B12" -> 12, "$B$12" -> 12); 0 when it has none.
int rowOfReference(QStringView reference);
// The rows a range covers ("A1:I1", "B3"): the last row, 0 when unreadable.
int lastRowOfRange(QStringView range);

// text without the characters that XML cannot carry (control characters other than tab and
// line breaks, unpaired surrogates, U+FFFE and U+FFFF).
QString xmlText(const QString& text);

// The sheet's limits.
inline constexpr int MaxRows = 1048576;
inline constexpr int MaxColumns = 16384;

} // namespace toExcel
