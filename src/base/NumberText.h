#pragma once

#include <QDate>
#include <QString>

// The number and date texts used everywhere in Corvalt: amounts are written "0.00",
// other numbers in their plain decimal form, dates as "yyyy-mm-dd", and a number read
// from any text is the number that the text begins with (0 when it begins with none).
namespace NumberText {

// The number at the start of text, after leading blanks: an optional sign, digits and
// at most one point ("12.5abc" -> 12.5, "3月" -> 3, "abc" -> 0, "" -> 0, "-" -> 0).
double leadingNumber(const QString& text);

// Rounds to two decimals, half away from zero, judged on the value's 15-significant-digit
// decimal form so that 1.005 (stored as 1.00499999...) rounds to 1.01 as written.
double roundToCents(double value);

// "0.00" form: at least one digit before the point, exactly two after, no grouping.
// Negative zero after rounding is written "0.00".
QString amount(double value);

// Shortest decimal form without exponent, grouping or trailing zeros: 15 -> "15",
// 12.50 -> "12.5", -0.5 -> "-0.5", 1e-7 -> "0.0000001". At most 15 significant digits.
QString plain(double value);

// The value's decimal form with at most 15 significant digits, no exponent, no trailing zeros.
QString significant15(double value);

// "yyyy-mm-dd" (and the "yyyy/mm/dd" form of the income records).
QString dateText(const QDate& date);
QString slashDateText(const QDate& date);
// Reads "yyyy-mm-dd" or "yyyy/mm/dd"; an invalid date when the text is neither.
QDate parseDate(const QString& text);

} // namespace NumberText
