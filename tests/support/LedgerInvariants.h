#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What must hold of a user's ledger whatever happened to it (a server killed half-way through
// an action, two copies of the program writing at once, any input at all):
// - a loan has every instalment row its stored 期号 "0/N" counts, and its reward row when it
//   carries a reward; a loan whose platform was deleted keeps only its received, reward and
//   transferred rows (deleting a platform removes its open instalments and keeps the rest);
// - every dsmx row belongs to a stored loan and carries that loan's platform name;
// - 待收利息 is the sum of the instalments' 利息 (修改利息 moves both alike), the rows written off
//   ("核") or closed by an early repayment ("提") left out and the early repayment's received
//   row ("提前还款") counted in; once the claim
//   is sold it is the 已收利息 of the sale instead, with 已收本金 = 借出金额 and one sale row;
// - a loan without open instalments owes nothing: 已收本金 + 坏账本金 = 借出金额 (a deleted
//   platform's open principal became 坏账本金), or, every instalment received, 已收本金 is what
//   its schedule's rows lent out (equal instalments round it down by a cent or two); a loan
//   with open instalments has no 坏账本金;
// - 已收本金 and 已收利息 are the sums of the received instalments' 本金 and 利息 (an early
//   repayment's row among them);
// - a platform's balance journal (yels) ends at the balance it has;
// - a loan has written-off instalments ("核") exactly while a write-off of it is in force, and
//   that write-off is within its 坏账本金; 已回收 is the sum of the loan's recovery shares and
//   never above 坏账本金; every recovery's shares add up to it;
// - every platform named in expectedBalances exists with that 可用余额.
struct LedgerInvariantOptions {
    // Platform name → expected 可用余额 in cents. Platforms not named are not compared.
    QMap<QString, qint64> expectedBalances;
    // Platform names that must no longer exist.
    QStringList absentPlatforms;
};

// One readable line per break found in database (a user database on the server that
// CORVALT_DB_CONFIG names), read on a connection of its own; empty when the ledger is sound.
// Throws std::runtime_error when the server cannot be read.
QStringList ledgerInvariantBreaks(const QString& database, const LedgerInvariantOptions& options = {});

// The platforms' 可用余额 in cents by name, as ledgerInvariantBreaks compares them.
QMap<QString, qint64> platformBalances(const QString& database);

// A decimal text as whole cents ("12.3" → 1230, "-0.05" → -5); null or empty text is 0.
qint64 centsOf(const QString& decimal);
