#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Batch files for corvalt-ledger, for the batch test and the fault harness: the lines that seed
// an empty ledger, and a batch of mixed commands generated against what the seeded ledger
// holds. Every line of a batch is one the program does when the lines before it were done,
// except the lines meant to be refused. A batch refers only to rows of the seed (by key) and to
// platforms by name, never to a row that an earlier line of the batch creates, so that it does
// the same when it is run again from any of its lines after a server was killed.
namespace ledgerbatch {

// The day the seed and the batches take as today (--today).
QDate today();

// Lines that fill an empty ledger: six platforms with their balances, loans of every method and
// unit (loans of them), income records, the company and this year's balances.
QList<QByteArray> seedLines(int loans, quint32 seed);

struct Batch {
    QList<QByteArray> lines;  // without their line ends
    QSet<int> refused;        // numbers (from 1) of the lines the program must refuse
    QSet<int> blank;          // empty lines: neither done nor refused
    bool succeeds(int line) const { return !refused.contains(line) && !blank.contains(line); }
    int successes(int from, int to) const; // lines from..to (inclusive) that succeed
};

// count lines against the ledger in database as seedLines left it: loans added, received,
// re-priced, sold, changed and deleted; balances set; income added, changed and deleted;
// platforms added, changed, renamed and deleted; the monthly balances and the company. With
// refusals, about one line in 30 is refused (not JSON, an unknown platform, a row already closed
// or gone, a value out of range) and a few are empty.
Batch mixedBatch(const QString& database, int count, quint32 seed, bool refusals);

// Writes lines to path, each ended by a line end. False when it cannot.
bool writeLines(const QString& path, const QList<QByteArray>& lines);

// An empty ledger: database with the user tables of the template (dropped first when it exists).
void createLedger(const QString& database);
// database copied to copy, rows and all (copy is dropped first when it exists). Two copies of
// one ledger take the same keys for the same inserts.
void copyLedger(const QString& database, const QString& copy);
void dropLedger(const QString& database);

// Every row of the user tables in key order, as "table|values": two ledgers that hold the same
// give the same list. The journal's times are left out: they are the server's clock.
QStringList ledgerRows(const QString& database);
// The first row in which two such lists differ, for a message; empty when they are equal.
QString firstDifference(const QStringList& expected, const QStringList& actual);

} // namespace ledgerbatch
