#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>

// A loan's stored rows (its jcxq row and all its dsmx rows), each as column → value text (JSON
// null for a null), so that an import can be taken back: the rows as they were before it and
// as it left them are kept with the import; undoing it checks that the rows are still as it
// left them and writes the earlier ones back.
namespace statement {

struct LoanRows {
    int loanId = 0;
    QJsonObject loan;                   // empty when the loan is not stored
    QMap<int, QJsonObject> instalments; // by gjid
    friend bool operator==(const LoanRows&, const LoanRows&) = default;
};

// Reads the loan's rows, locked for update when lock is set (the loan first, then its rows).
LoanRows readLoanRows(int loanId, bool lock);

QJsonObject toJson(const LoanRows& rows);
LoanRows loanRowsFromJson(const QJsonObject& json);

// Makes the stored rows (now, as read and locked) those of before: changed rows are written
// back column by column, rows that before lacks are deleted, rows only before has are added.
void restoreLoanRows(const LoanRows& before, const LoanRows& now);

// JSON text with every character beyond ASCII written as \uXXXX: it survives any connection
// character set unchanged.
QByteArray asciiJson(const QJsonObject& json);

} // namespace statement
