/*
 * today() returns the date last given to setToday() while that is valid, otherwise the system
 * date.
 */
#include "base/Clock.h"

namespace {
QDate g_fixedToday;
}

namespace Clock {

QDate today()
{
    return g_fixedToday.isValid() ? g_fixedToday : QDate::currentDate();
}

void setToday(const QDate& date)
{
    g_fixedToday = date;
}

} // namespace Clock
