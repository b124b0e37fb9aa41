#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// For the backup tests: ledgers compared whole, and checks that each open a connection of
// their own, so that they work on across a restarted server.
namespace ledgerkit {

// The rows of sql on a fresh connection to the server of CORVALT_DB_CONFIG (utf8mb4), each
// row's values as text joined by "|".
QStringList query(const QString& sql, const QVariantList& params = {});

// Everything of the user tables of database: each table's definition (its next auto-increment
// value included) and every row in key order.
QStringList contents(const QString& database);

// Each user table as "table|rows|CHECKSUM TABLE".
QStringList fingerprint(const QString& database);

// The databases on the server whose names begin with prefix.
QStringList databasesLike(const QString& prefix);
// The database accounts on the server whose names begin with prefix, as "name@host".
QStringList accountsLike(const QString& prefix);

// A user in asjk.xtyh (and its removal) for database, as a registration leaves it.
void addAccount(const QString& user, const QString& passwordHash);
void removeAccount(const QString& user);

// A small ledger in every table of database: platforms, loans with instalments (one
// received), income records, the company and a year's balances, Chinese text and nulls.
void fillLedger(const QString& database);

// A larger ledger for timing: loans loans with 5 instalments each, on top of fillLedger's.
void addBulk(const QString& database, int loans);

// One more row in each of the six older tables.
void touchEveryTable(const QString& database);

// A moment at which a test kills a restore: as soon as a database appears on the server, or a
// share of the time a whole restore took.
struct Moment {
    QString database;
    double share = 0;
    QString text() const;
};

// Returns when the moment has come or running() turns false; whole: a whole restore's time.
void waitFor(const Moment& moment, qint64 whole, const std::function<bool()>& running);

} // namespace ledgerkit
