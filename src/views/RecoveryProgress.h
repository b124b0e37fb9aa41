#pragma once

#include "views/ViewTable.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

// 回收进度 (frmHSJD): per platform what was written off and what recoveries brought back of it.
// A totals row first, then every platform name whose loans carry 坏账本金 (written off, or lost
// with a deleted platform) in the order of their first loans.
namespace views::recovery {

enum ListColumn { Platform, Status, WrittenOff, Recovered, RecoveryRate, NetLoss, LastRecovery, LastRecoveryDate };

// One platform name's loans added up (jcxq), in cents.
struct LoanTotals {
    QString platform;
    qint64 writtenOff = 0; // 坏账本金
    qint64 recovered = 0;  // 已回收
};

// What one recovery (hsjl) gave to the loans of one platform name (its hsmx shares).
struct Payout {
    QString platform;
    int id = 0; // hsid
    QDate date;
    qint64 cents = 0;
};

struct Input {
    QVector<LoanTotals> loans;       // in the order of the platforms' first loans
    QVector<Payout> payouts;         // in any order
    QHash<QString, QString> statuses; // the status now of every platform there is, by name
};

QVector<Column> columns();
ViewTable compute(const Input& input);

} // namespace views::recovery
