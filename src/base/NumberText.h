#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// The number and date texts used everywhere in Corvalt: amounts are written "0.00",
// other numbers in their plain decimal form, dates as "yyyy-mm-dd", and a number read
// from any text is the number that the text begins with (0 when it begins with none).
namespace NumberText {

// The number at the start of text, after leading blanks: an optional sign, digits and
// at most one point ("12.5abc" -> 12.5, "3月" -> 3, "abc" -> 0, "" -> 0, "-" -> 0).
double leadingNumber(const QString& text);
double leadingNumber(QStringView text);
// The same for ASCII bytes, as the driver hands them over.
double leadingNumber(const char* data, qsizetype length);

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

// The texts of plain() and amount() written as ASCII into out, which holds MaxPlainLength
// characters; they return the length. Long lists format their cells this way, without a
// QString per step.
inline constexpr qsizetype MaxPlainLength = 352; // the longest: a sign, "0.", 323 zeros and 15 digits
qsizetype writeSignificant15(double value, char* out);
qsizetype writeAmount(double value, char* out);

// "yyyy-mm-dd" (and the "yyyy/mm/dd" form of the income records).
QString dateText(const QDate& date);
QString slashDateText(const QDate& date);
// Reads "yyyy-mm-dd" or "yyyy/mm/dd"; an invalid date when the text is neither.
QDate parseDate(QStringView text);

} // namespace NumberText
