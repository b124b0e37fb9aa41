#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// statement: the dates and amounts of a statement's cells, in the many ways platforms and
// spreadsheet programs write them.
namespace statement {

// How a date like 05/03/2026 is read: 5 March (DayFirst) or May 3 (MonthFirst).
enum class DayOrder { Unknown, DayFirst, MonthFirst };

// yyyy-mm-dd, yyyy/m/d, yyyy.m.d, yyyy年m月d日, yyyymmdd, each with or without a time after
// it; spreadsheet date serials ("46086", "46086.604", 1900 date system, above 60); d/m/yyyy or
// m/d/yyyy (also with - or .) read by order. With Unknown, such a date is read only when it
// reads one way (a part above 12, or both parts the same); else nothing.
std::optional<QDate> parseDate(const QString& text, DayOrder order = DayOrder::Unknown);

// The order a column of date texts decides: DayFirst when some d/m text has a day above 12
// and none a month-position part above 12, MonthFirst the other way round; Unknown when no
// text decides it, when texts contradict each other, or when there is no d/m text at all.
DayOrder dayOrderOf(const QStringList& dateTexts);

// Whether the user has to be asked: some text reads only with a day order and the column
// does not decide it.
bool needsDayOrder(const QStringList& dateTexts);

// "1,234.56", "¥1,234.56", "￥1234.5元", "RMB 12.00", full-width digits and punctuation,
// "-12.30", "−12.30", "(12.30)" and "（12.30）" negative, "+5.00"; rounded half away from zero
// to cents. Nothing for blank or unreadable text.
std::optional<qint64> parseAmountCents(const QString& text);

} // namespace statement
