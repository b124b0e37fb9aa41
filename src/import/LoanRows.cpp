/*
 * Takes images of a loan's jcxq row and its dsmx rows, carries them through JSON, and writes an
 * earlier image back over the present rows. An image maps column names to text or null, so one
 * read from the database can be compared directly with one read from storage. restoreLoanRows runs
 * several statements and opens no transaction itself, so the caller must hold one and should pass
 * rows freshly read under lock as the present state.
 */
#include "import/LoanRows.h"

#include "base/NumberText.h"
#include "db/Conn.h"
#include "db/DbError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

using namespace conn;

namespace statement {

namespace {

QJsonValue jsonOf(const QVariant& value)
{
    // Null is kept apart from empty text; otherwise restoring would write an empty string into a
    // column that held null.
    if (value.isNull())
        return QJsonValue::Null;
    if (value.typeId() == QMetaType::QDate)
        return NumberText::dateText(value.toDate());
    // Numbers are kept as text too, so no digits are lost to floating point and both sides of a
    // comparison have the same form.
    return value.toString();
}

QVariant valueOf(const QJsonValue& value)
{
    return value.isNull() ? QVariant() : QVariant(value.toString());
}

QJsonObject rowObject(const odbc::Result& result, int row)
{
    QJsonObject o;
    for (qsizetype c = 0; c < result.columns.size(); ++c)
        o.insert(result.columns[c], jsonOf(result.rows[row].value(c)));
    return o;
}

// The stored row's columns that the image also has: only names the table really has reach
// the SQL text, whatever the stored image says.
QStringList sharedColumns(const QJsonObject& stored, const QJsonObject& image, const QString& key)
{
    QStringList out;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // The key is left out because it selects the row. A column added to the table after the
        // image was taken is not in it and keeps its present value.
        if (it.key() != key && image.contains(it.key()))
            out << it.key();
    }
    return out;
}

void updateRow(const QString& table, const QString& key, const QJsonObject& stored, const QJsonObject& image)
{
    // Rows that have not changed cost no statement.
    if (stored == image)
        return;
    const QStringList columns = sharedColumns(stored, image, key);
    QStringList sets;
    QVariantList params;
    for (const QString& c : columns) {
        sets << u'`' + c + QStringLiteral("`=?");
        params << valueOf(image.value(c));
    }
    params << valueOf(stored.value(key));
    ExecuteStatement(QStringLiteral("update %1 set %2 where %3=?").arg(table, sets.join(u','), key), params);
}

} // namespace

LoanRows readLoanRows(int loanId, bool lock)
{
    LoanRows rows;
    rows.loanId = loanId;
    const QString forUpdate = lock ? QStringLiteral(" for update") : QString();
    const odbc::Result loan = SharedConnection().execute(QStringLiteral("select * from jcxq where JLID=?") + forUpdate, {loanId});
    // A missing loan leaves the object empty, which restoreLoanRows takes as "no such row".
    if (!loan.rows.isEmpty())
        rows.loan = rowObject(loan, 0);
    const odbc::Result instalments =
        SharedConnection().execute(QStringLiteral("select * from dsmx where jgid=? order by gjid") + forUpdate, {loanId});
    // The map key is the first column, so gjid must stay first in dsmx. loanRowsFromJson takes it
    // by name, and the two must agree for images to compare equal.
    for (int r = 0; r < instalments.rows.size(); ++r)
        rows.instalments.insert(instalments.rows[r].value(0).toInt(), rowObject(instalments, r));
    return rows;
}

QJsonObject toJson(const LoanRows& rows)
{
    QJsonArray instalments;
    for (const QJsonObject& row : rows.instalments)
        instalments.append(row);
    return {{QStringLiteral("loan"), rows.loanId}, {QStringLiteral("jcxq"), rows.loan},
            {QStringLiteral("dsmx"), instalments}};
}

LoanRows loanRowsFromJson(const QJsonObject& json)
{
    LoanRows rows;
    rows.loanId = json.value(QStringLiteral("loan")).toInt();
    rows.loan = json.value(QStringLiteral("jcxq")).toObject();
    for (const QJsonValue& v : json.value(QStringLiteral("dsmx")).toArray()) {
        const QJsonObject row = v.toObject();
        // The key was stored as text, and toInt on a JSON string would give 0, so it is converted
        // by way of toString.
        rows.instalments.insert(row.value(QStringLiteral("gjid")).toString().toInt(), row);
    }
    return rows;
}

void restoreLoanRows(const LoanRows& before, const LoanRows& now)
{
    // A loan row is updated but never inserted or deleted here, so it must be present in both
    // images or absent from both.
    if (before.loan.isEmpty() != now.loan.isEmpty())
        throw DbError(QStringLiteral("借款 %1 的记录已不在，不能还原。").arg(before.loanId));
    updateRow(QStringLiteral("jcxq"), QStringLiteral("JLID"), now.loan, before.loan);
    // With instalments 1, 2, 3 before and 2, 3, 4 now, this loop updates 2 and 3 where they differ
    // and deletes 4; the next loop inserts 1 again.
    for (auto it = now.instalments.cbegin(); it != now.instalments.cend(); ++it) {
        if (before.instalments.contains(it.key()))
            updateRow(QStringLiteral("dsmx"), QStringLiteral("gjid"), it.value(), before.instalments[it.key()]);
        else
            ExecuteStatement(QStringLiteral("delete from dsmx where gjid=?"), {it.key()});
    }
    for (auto it = before.instalments.cbegin(); it != before.instalments.cend(); ++it) {
        if (now.instalments.contains(it.key()))
            continue;
        // A row the import removed comes back with its own key, in the columns the table has.
        const QJsonObject& image = it.value();
        QStringList columns;
        QVariantList params;
        // The query returns no rows, just the table's column names, so names from the stored image
        // do not reach the SQL text.
        for (const QString& c : SharedConnection().execute(QStringLiteral("select * from dsmx limit 0")).columns) {
            if (image.contains(c)) {
                columns << u'`' + c + u'`';
                params << valueOf(image.value(c));
            }
        }
        QStringList marks(columns.size(), QStringLiteral("?"));
        ExecuteStatement(QStringLiteral("insert into dsmx (%1) values (%2)").arg(columns.join(u','), marks.join(u',')),
                         params);
    }
}

QByteArray asciiJson(const QJsonObject& json)
{
    const QString text = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    }
    return out;
}

} // namespace statement
