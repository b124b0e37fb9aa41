#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Cell addresses and cell values of an exported worksheet.
namespace toExcel {

// Whether a list text goes into the sheet as a number as it stands, as a spreadsheet takes
// typed input: an optional minus, digits, an optional fraction ("1200.50", "-3", "0"). Texts
// with a unit or a separator ("1200元", "10.80%", "2016-01-10", "1/3") are not (the units 元
// and % have unitNumber below), and neither are forms that a number cell would not show back
// as typed: a leading zero ("007"), a lone point, or more than 15 significant digits.
bool isPlainNumber(QStringView text);

// A list text that is a plain number followed by "元" or "%", as a number cell whose number
// format shows it as the list does and still lets the sheet sum it: "1570.64元" is 1570.64 in
// 0.00"元", "10.81%" is 0.1081 in 0.00% (a percent format shows a hundredfold). The format keeps
// the text's decimals, so "1000元" takes 0"元".
struct UnitNumber {
    QString value;  // the cell's value as written
    QString format; // the number format code
};
std::optional<UnitNumber> unitNumber(QStringView text);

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
