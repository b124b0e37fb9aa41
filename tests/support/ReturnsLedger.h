#pragma once

#include <QDate>

class TestDatabase;

// A ledger for the returns with every kind of dsmx row: instalments received and open (some
// overdue), rewards, a claim sold on (its remaining rows 转, the sale row 0/0), a platform that
// failed with money out and nothing back, and the loans of a deleted platform whose rows are gone.
namespace returnsledger {

inline const QDate Today(2022, 1, 1);

void fill(const TestDatabase& db);

} // namespace returnsledger
