#pragma once

#include <QString>
#include <QStringList>

// Facts about the tables that the data layer needs beyond the SQL files.
namespace Schema {

// The tables of every user database, in the order they are copied at registration.
QStringList userTables();

// Tables that user databases made by earlier versions lack (the balance journal yels): a
// login adds them, empty, and backups made before them carry only the others.
QStringList tablesAddedLater();

// The table of the programs that have a ledger open on a shared server (see remote::sessions):
// made like the template's, outside the ledger's records and its backups.
inline QString sessionTable() { return QStringLiteral("zbhh"); }

// The key column of a table, used to write back edited rows; empty for unknown tables.
QString keyColumn(const QString& table);

// Whether the key is assigned by the server (auto-increment) when a row is added.
bool keyIsGenerated(const QString& table);

} // namespace Schema
