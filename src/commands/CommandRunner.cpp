/*
 * Runs a command and works out what it stored by comparing generated keys: the largest key of each
 * keyed table is noted first, and rows beyond those marks are read back afterwards. Journal rows
 * in yels become balance moves, and a platform they touch is added to the changed rows. The
 * finished record is then turned into one line of text or one JSON object. run() leaves the
 * record's stored flag and line number at their defaults, and both texts depend on them.
 */
#include "commands/CommandRunner.h"

#include "base/Money.h"
#include "db/Conn.h"
#include "db/Schema.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace CommandRunner {

namespace {

// The tables whose rows a command may create: every ledger table with a generated key.
struct KeyedTable {
    QString table;
    QString key;
};
const QList<KeyedTable>& keyedTables()
{
    // Built once, so the order of the tables stays the same; largestKeys() relies on that to match
    // columns to tables.
    static const QList<KeyedTable> tables = [] {
        QList<KeyedTable> out;
        for (const QString& table : Schema::userTables()) {
            if (Schema::keyIsGenerated(table))
                out.append({table, Schema::keyColumn(table)});
        }
        return out;
    }();
    return tables;
}

using KeyMarks = QMap<QString, qint64>;

KeyMarks largestKeys()
{
    // Builds one select with a scalar subquery per table, so all marks come back in a single row.
    // An empty table gives 0 instead of null, and its first row with a positive key then counts as
    // new.
    QStringList parts;
    for (const KeyedTable& t : keyedTables())
        parts << QStringLiteral("(select coalesce(max(%1), 0) from %2)").arg(t.key, t.table);
    const odbc::Result r = conn::SharedConnection().execute(QStringLiteral("select ") + parts.join(u','));
    KeyMarks marks;
    int column = 0;
    // Walks the list in the order that built the select: column 0 belongs to the first table,
    // column 1 to the second.
    for (const KeyedTable& t : keyedTables())
        marks.insert(t.table, r.rows.first().value(column++).toLongLong());
    return marks;
}

QMap<QString, QList<qint64>> keysBeyond(const KeyMarks& marks)
{
    QStringList parts;
    QVariantList params;
    for (const KeyedTable& t : keyedTables()) {
        // The table's name is selected as a literal, so each row of the union tells which table
        // its key came from. The marks are bound in the same order as the question marks.
        parts << QStringLiteral("select '%1', %2 from %1 where %2 > ?").arg(t.table, t.key);
        params << marks.value(t.table);
    }
    const odbc::Result r =
        conn::SharedConnection().execute(parts.join(QStringLiteral(" union all ")) + QStringLiteral(" order by 1, 2"), params);
    QMap<QString, QList<qint64>> created;
    for (const auto& row : r.rows)
        created[row.value(0).toString()].append(row.value(1).toLongLong());
    return created;
}

QList<BalanceMove> journalBeyond(qint64 mark)
{
    // Ordered by key, so several moves of one balance are told in the order of their journal keys.
    const odbc::Result r = conn::SharedConnection().execute(
        QStringLiteral("select 平台名称, ryid, 变动前, 变动后, 原因 from yels where lsid > ? order by lsid"), {mark});
    QList<BalanceMove> moves;
    for (const auto& row : r.rows)
        moves.append({row.value(0).toString(), row.value(1).toInt(), Money::cents(row.value(2).toString()),
                      Money::cents(row.value(3).toString()), row.value(4).toString()});
    return moves;
}

QJsonObject keysObject(const QMap<QString, QList<qint64>>& keys)
{
    QJsonObject object;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        QJsonArray list;
        for (qint64 key : it.value())
            list.append(key);
        object.insert(it.key(), list);
    }
    return object;
}

} // namespace

Record run(const CommandSpec& command, const CommandInput& input)
{
    Record record;
    record.command = command.name;
    // The marks must be taken before the command runs; taken later, they would already include its
    // new rows.
    const KeyMarks marks = largestKeys();
    record.result = command.run(input);
    // A preview ends here, with its created rows and balances left empty.
    if (!record.result.writes)
        return record;
    record.created = keysBeyond(marks);
    record.created.remove(QStringLiteral("yels")); // the journal shows as the balances moved
    // Rows without a generated key cannot be found through the marks, so the command's own report
    // of them is appended.
    for (auto it = record.result.created.begin(); it != record.result.created.end(); ++it)
        record.created[it.key()] += it.value();
    record.balances = journalBeyond(marks.value(QStringLiteral("yels")));
    // A platform whose balance moved is a changed row, unless the command added or removed it.
    const QString platforms = QStringLiteral("ptsz");
    // Taking this reference creates an empty entry when the table has none, which is why an empty
    // list is removed again below.
    QList<qint64>& changed = record.result.changed[platforms];
    for (const BalanceMove& move : std::as_const(record.balances)) {
        // Checking the list first also keeps keys single: if platform 7 moved twice, it is listed
        // once.
        if (!changed.contains(move.platformId) && !record.created.value(platforms).contains(move.platformId)
            && !record.result.deleted.value(platforms).contains(move.platformId))
            changed.append(move.platformId);
    }
    if (changed.isEmpty())
        record.result.changed.remove(platforms);
    return record;
}

QString line(const Record& record)
{
    const CommandResult& r = record.result;
    QString text = r.writes ? r.line : r.shown;
    for (const BalanceMove& move : record.balances)
        text += QStringLiteral("；%1 可用余额 %2 → %3（%4）")
                    .arg(move.platform, Money::amount(move.beforeCents), Money::amount(move.afterCents), move.cause);
    if (r.writes && !record.stored)
        text = QStringLiteral("试运行，未保存：") + text;
    // In a batch a preview's table, too, begins with the line it answers.
    if (record.line > 0)
        text = QStringLiteral("第 %1 行：").arg(record.line) + text;
    return text;
}

QString json(const Record& record)
{
    const CommandResult& r = record.result;
    QJsonObject object = r.writes ? r.details : r.shownJson;
    // Inserted after the command's own details, so the runner's value wins where a key has the
    // same name.
    object.insert(QStringLiteral("command"), record.command);
    if (record.line > 0)
        object.insert(QStringLiteral("line"), record.line);
    if (r.writes) {
        object.insert(QStringLiteral("stored"), record.stored);
        object.insert(QStringLiteral("created"), keysObject(record.created));
        object.insert(QStringLiteral("changed"), keysObject(r.changed));
        object.insert(QStringLiteral("deleted"), keysObject(r.deleted));
        QJsonArray balances;
        for (const BalanceMove& move : record.balances) {
            // The change is after minus before: from 10000 to 8000 cents it is -2000.
            balances.append(QJsonObject{
                {QStringLiteral("platform"), move.platform},
                {QStringLiteral("ryid"), move.platformId},
                {QStringLiteral("before"), Money::amount(move.beforeCents)},
                {QStringLiteral("after"), Money::amount(move.afterCents)},
                {QStringLiteral("change"), Money::amount(move.afterCents - move.beforeCents)},
                {QStringLiteral("cause"), move.cause},
            });
        }
        object.insert(QStringLiteral("balances"), balances);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace CommandRunner
