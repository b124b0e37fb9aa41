#pragma once

#include <QString>
#include <QStringView>

// Sums of money are kept in whole cents, so that adding thousands of list cells or stored
// amounts gives the exact total, never 1234.5600000000002.
namespace Money {

// The cents of the number that text begins with (the leading-number rule; "1200.50元" ->
// 120050, "abc" -> 0), rounded half away from zero at the third decimal.
qint64 cents(const QString& text);
qint64 cents(QStringView text);
// The same for ASCII bytes, as the driver hands them over.
qint64 cents(const char* data, qsizetype length);
// "0.00" form of an amount in cents.
QString amount(qint64 cents);
// Plain number text (no trailing zeros) of an amount in cents: 120050 -> "1200.5".
QString plain(qint64 cents);
// The texts of amount() and plain() written as ASCII into out, which holds MaxLength
// characters; they return the length.
inline constexpr qsizetype MaxLength = 24;
qsizetype writeAmount(qint64 cents, char* out);
qsizetype writePlain(qint64 cents, char* out);
// Whole units rounded down: 52399 -> 523, -50 -> -1.
qint64 floorUnits(qint64 cents);

} // namespace Money
