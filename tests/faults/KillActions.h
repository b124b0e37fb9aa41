#pragma once

#include "support/LedgerInvariants.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The multi-row writes that a server killed half-way must leave whole or undone. Each one is
// the program's own store or action function, run on rows that prepare() made for it with the
// program's functions as well.
struct KillTarget {
    int loanId = 0;
    int instalmentId = 0;
    int platformId = 0;
    QString name;    // a platform's name, or the user registered
    QString newName; // a rename's new name
    QMap<QString, qint64> balancesBefore;
};

struct KillAction {
    QString name;
    std::function<KillTarget()> prepare;
    // The action itself; throws when it fails.
    std::function<void(const KillTarget&)> run;
    // Whether the action's effect is stored (read after the server is back).
    std::function<bool(const KillTarget&)> applied;
    // What the ledger must hold, with the action applied or not.
    std::function<LedgerInvariantOptions(const KillTarget&, bool applied)> expected;
    // Breaks found outside the ledger's tables (the user table, the user's database).
    std::function<QStringList(const KillTarget&, bool applied)> extraBreaks;
    // The time spent before the action reaches the server (a password hash), skipped when
    // moments are drawn.
    std::function<qint64()> lead;
};

// The ledger the actions work in: a user database made as registration makes it, with one
// platform of ample balance. Sets the logged-in user to it.
void createFaultLedger(const QString& database);

std::vector<KillAction> killActions(const QString& database);
