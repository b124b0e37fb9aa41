#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class TestDatabase;

// Whole tables taken before and after an action, so that a test sees every row the action
// wrote, changed or removed, and nothing else, without knowing in advance where to look.
namespace tablesnapshot {

// Each table's rows in key order, each row's values as text joined by "|".
using Snapshot = QMap<QString, QStringList>;

// The six tables of db's database, and the rows of users in the user table (asjk.xtyh).
Snapshot take(const TestDatabase& db, const QStringList& users = {});

// The rows that differ, as "table -row" for one gone or changed and "table +row" for one
// new or changed; empty when the snapshots are equal.
QStringList changes(const Snapshot& before, const Snapshot& after);

// The tables named in changes.
QStringList changedTables(const QStringList& changes);

} // namespace tablesnapshot
