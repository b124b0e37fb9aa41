/*
 * Reads instalments from the ledger and sorts them into overdue and soon due, with totals in
 * cents. Rows come from the database once, in due date order; the other functions work on values
 * alone, with today passed in, so they need no clock or connection.
 */
#include "reminders/DueList.h"

#include "base/Money.h"
#include "db/Conn.h"
#include "db/RowReader.h"

namespace reminders {

QVector<Instalment> readInstalments(const QDate& closedSince)
{
    QVector<Instalment> rows;
    conn::ScopedConnection connection;
    const QString columns = QStringLiteral("select gjid, jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 是否还款 from dsmx ");
    const QString order = QStringLiteral(" order by 到期时间 asc, gjid asc");
    const QString open = QStringLiteral("否");
    // The indexes follow the column order of the select above, so both must change together.
    const auto add = [&rows, &open](const conn::RowReader::Row& row) {
        rows.append({row.integer(0), row.integer(1), row.text(2), row.text(3), row.cents(4), row.cents(5),
                     row.cents(6), row.date(7), row.text(8) == open});
    };
    // An invalid date means open instalments only; a valid one adds closed ones due on that day or
    // later.
    if (closedSince.isValid())
        conn::RowReader::read(conn::SharedConnection(),
                               columns + QStringLiteral("where 是否还款=? or 到期时间>=?") + order,
                               {open, closedSince}, add);
    else
        conn::RowReader::read(conn::SharedConnection(), columns + QStringLiteral("where 是否还款=?") + order,
                               {open}, add);
    return rows;
}

Summary summarize(const QVector<Instalment>& rows, const QDate& today, int days)
{
    Summary s;
    // With today 10 May and days 3, 9 May is overdue, 10 to 13 May are due and 14 May is left out.
    // A negative days counts as 0.
    const QDate last = today.addDays(std::max(0, days));
    for (const Instalment& row : rows) {
        if (!row.open || !row.due.isValid())
            continue;
        if (row.due < today) {
            s.overdue.append(row);
            s.overdueCents += row.dueCents;
        } else if (row.due <= last) {
            s.due.append(row);
            s.dueCents += row.dueCents;
        }
    }
    return s;
}

QString notificationText(const Summary& s)
{
    return QStringLiteral("今日到期 %1 笔，共 %2 元；逾期 %3 笔，共 %4 元")
        .arg(s.due.size())
        .arg(Money::amount(s.dueCents))
        .arg(s.overdue.size())
        .arg(Money::amount(s.overdueCents));
}

int daysLate(const QDate& due, const QDate& today)
{
    return due.isValid() && due < today ? int(due.daysTo(today)) : 0;
}

} // namespace reminders
