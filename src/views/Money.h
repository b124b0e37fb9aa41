#pragma once

#include <QString>

// Sums of money are kept in whole cents, so that adding thousands of list cells or stored
// amounts gives the exact total, never 1234.5600000000002.
namespace Money {

// The cents of the number that text begins with (the leading-number rule; "1200.50元" ->
// 120050, "abc" -> 0), rounded half away from zero at the third decimal.
qint64 cents(const QString& text);
// "0.00" form of an amount in cents.
QString amount(qint64 cents);
// Plain number text (no trailing zeros) of an amount in cents: 120050 -> "1200.5".
QString plain(qint64 cents);
// Whole units rounded down: 52399 -> 523, -50 -> -1.
qint64 floorUnits(qint64 cents);

} // namespace Money
