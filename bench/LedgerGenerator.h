#pragma once

#include <QDate>
#include <QString>

// Fills a user's database with a made-up ledger the size of a serious investor's, for the
// benchmark: platforms, loans of every method and term with their schedules from the real
// schedule engine, instalments received, overdue, rewarded and transferred around today,
// income records and balance rows. The same scale and today give the same ledger.
namespace benchgen {

struct Counts {
    int platforms = 0;
    int loans = 0;
    int instalments = 0; // dsmx rows, reward and transfer rows included
    int incomes = 0;
    int balanceYears = 0;
};

// Replaces the ledger of user (registered anew with password) by one of scale times the
// default size (200 platforms, 20,000 loans), in one transaction. Throws DbError.
Counts generate(const QString& user, const QString& password, double scale, const QDate& today);

} // namespace benchgen
