#pragma once

#include <QString>
#include <QStringList>

// Brings a user database made by an earlier version up to the current tables.
namespace LedgerUpgrade {

// On the open user connection: creates every table of Schema::tablesAddedLater() that the
// database lacks, empty, from its model in asjk, and adds the columns added since (jcxq's
// 坏账本金 and 提前还款日, the latter filled in by markEarlyRepaidLoans() when it is added).
// Nothing else is touched; safe to run again. Throws DbError when the server refuses.
void addMissingTables();

// The statements addMissingTables() runs, for the tables of database (a name the caller has
// checked; empty: the connection's own database).
QStringList statements(const QString& database);

// The statement that gives each loan with a stored early repayment (a row "提前还款") and no
// 提前还款日 the day of its latest one, for the tables of database as above. It reads every
// instalment row: run it when the column has just been added.
QString markEarlyRepaidLoans(const QString& database);

// On the open user connection: loans that earlier versions left with principal outstanding
// but no open instalment (their platform was deleted, which dropped the open instalments)
// get that principal as 坏账本金 and no interest still due, as a deletion does now. A loan
// with an open instalment, none outstanding, or a platform that is still there, is left
// alone; safe to run again.
void closeOrphanedClaims();

} // namespace LedgerUpgrade
