#include "income/IncomeStore.h"

#include "base/Clock.h"
#include "base/NumberText.h"
#include "db/Conn.h"

#include <QDate>

#include <cmath>

using namespace conn;

namespace IncomeStore {

namespace {

// The values of category, 金额, 备注 and 时间, as an add and a change write them.
QVariantList recordValues(const QString& category, double amount, const QString& note)
{
    return {category, NumberText::amount(amount), storedNote(note), NumberText::slashDateText(Clock::today())};
}

} // namespace

std::optional<QString> amountProblem(double amount)
{
    if (amount >= 1)
        return std::nullopt;
    return QStringLiteral("请填写收入的金额！");
}

QString storedNote(const QString& note)
{
    return note.isEmpty() ? QStringLiteral("无") : note;
}

IncomeList ListIncome(const QString& category, int year)
{
    ScopedConnection connection;
    OpenReadOnly(QStringLiteral("select dwid,时间,类别,金额,备注 from srtj where 类别=? and year(时间)=? "
                                "order by 时间,dwid"),
                 {category, year});
    IncomeList list;
    // Summed in cents: the stored amounts have two decimals, and a sum of doubles would
    // show a long tail of digits in a plain number text.
    qint64 cents = 0;
    for (Recordset& rs = SharedRecordset(); !rs.eof(); rs.moveNext()) {
        IncomeRecord r;
        r.id = qint32(rs.value(0).toLongLong());
        r.date = NumberText::slashDateText(NumberText::parseDate(rs.text(1)));
        r.category = rs.text(2);
        r.amount = rs.text(3);
        r.note = rs.text(4);
        cents += std::llround(rs.number(3) * 100.0);
        list.records.append(r);
    }
    list.total = NumberText::plain(double(cents) / 100.0);
    return list;
}

qint32 AddIncome(const QString& category, double amount, const QString& note)
{
    ScopedConnection connection;
    ExecuteStatement(QStringLiteral("insert into srtj (类别,金额,备注,时间) values (?,?,?,?)"),
                     recordValues(category, amount, note));
    OpenReadOnly(QStringLiteral("select last_insert_id()"));
    return qint32(SharedRecordset().value(0).toLongLong());
}

bool ChangeIncome(qint32 id, const QString& category, double amount, const QString& note)
{
    ScopedConnection connection;
    QVariantList values = recordValues(category, amount, note);
    values << id;
    // The connection reports matched rows, so an unchanged record still counts as found.
    return ExecuteStatement(QStringLiteral("update srtj set 类别=?,金额=?,备注=?,时间=? where dwid=?"), values) > 0;
}

bool DeleteIncome(qint32 id)
{
    ScopedConnection connection;
    return ExecuteStatement(QStringLiteral("delete from srtj where dwid=?"), {id}) > 0;
}

} // namespace IncomeStore
