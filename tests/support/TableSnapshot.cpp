/*
 * Reads tables into lists of row texts and compares two such readings. take fills a map from table
 * name to rows, changes turns two maps into lines that start with the table name, and
 * changedTables cuts those names off again, so the last two depend on the same line format.
 */
#include "TableSnapshot.h"

#include "TestDatabase.h"

#include "db/Schema.h"

#include <QSet>

namespace tablesnapshot {

Snapshot take(const TestDatabase& db, const QStringList& users)
{
    Snapshot snapshot;
    for (const QString& table : Schema::userTables())
        snapshot[table] = db.rows(QStringLiteral("select * from %1 order by %2").arg(table, Schema::keyColumn(table)));
    for (const QString& user : users)
        snapshot[QStringLiteral("xtyh")] += db.rows(QStringLiteral("select * from asjk.xtyh where czy=?"), {user});
    return snapshot;
}

QStringList changes(const Snapshot& before, const Snapshot& after)
{
    QStringList out;
    // Joins both key lists, so a table in just one snapshot is compared with an empty list.
    QStringList tables = before.keys() + after.keys();
    tables.removeDuplicates();
    for (const QString& table : std::as_const(tables)) {
        const QStringList was = before.value(table);
        const QStringList is = after.value(table);
        // Rows are compared by membership, so order and repeats do not count. A row 1|a that
        // became 1|b gives two lines, -1|a and +1|b.
        const QSet<QString> wasSet(was.cbegin(), was.cend());
        const QSet<QString> isSet(is.cbegin(), is.cend());
        for (const QString& row : was) {
            if (!isSet.contains(row))
                out << table + QStringLiteral(" -") + row;
        }
        for (const QString& row : is) {
            if (!wasSet.contains(row))
                out << table + QStringLiteral(" +") + row;
        }
    }
    return out;
}

QStringList changedTables(const QStringList& changes)
{
    QStringList tables;
    for (const QString& change : changes)
        tables << change.section(u' ', 0, 0);
    tables.removeDuplicates();
    return tables;
}

} // namespace tablesnapshot
