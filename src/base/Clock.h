#pragma once

#include <QDate>

// "Today" for due dates, resets and the views; tests fix it.
namespace Clock {
QDate today();
// Makes today() return date until reset with an invalid date.
void setToday(const QDate& date);
} // namespace Clock
