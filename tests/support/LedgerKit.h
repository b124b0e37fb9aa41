#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// For the backup tests: ledgers compared whole, and checks that each open a connection of
// their own, so that they work on across a restarted server.
namespace ledgerkit {

// The rows of sql on a fresh connection to the server of CORVALT_DB_CONFIG (utf8mb4), each
// row's values as text joined by "|".
QStringList query(const QString& sql, const QVariantList& params = {});

// Everything of the six tables of database: each table's definition (its next auto-increment
// value included) and every row in key order.
QStringList contents(const QString& database);

// Each of the six tables as "table|rows|CHECKSUM TABLE".
QStringList fingerprint(const QString& database);

// The databases on the server whose names begin with prefix.
QStringList databasesLike(const QString& prefix);

// A user in asjk.xtyh (and its removal) for database, as a registration leaves it.
void addAccount(const QString& user, const QString& passwordHash);
void removeAccount(const QString& user);

// A small ledger in every table of database: platforms, loans with instalments (one
// received), income records, the company and a year's balances, Chinese text and nulls.
void fillLedger(const QString& database);

// A larger ledger for timing: loans loans with 5 instalments each, on top of fillLedger's.
void addBulk(const QString& database, int loans);

// One more row in each of the six tables.
void touchEveryTable(const QString& database);

} // namespace ledgerkit
