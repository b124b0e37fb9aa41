#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The imports stored, and 撤销导入: taking the last import of its platforms back. Every loan row
// it changed is written back as it was before, the rows it added go, the balances it moved move
// back (the journal records that as 撤销导入), and the import's own record goes, so that the
// same statement can be imported again. Refused, with the reason, when a later import of one of
// its platforms exists, when a later action changed one of its loans' rows, or when a balance
// has less than the import put in. One transaction; throws DbError when the server refuses.
namespace statement {

struct StoredImport {
    int id = 0;
    QString fileName;
    QDateTime time;
    QStringList platforms;
    int lines = 0;
    int applied = 0;
};

// The stored imports, the latest first; only those touching platform when it is given.
QList<StoredImport> storedImports(const QString& platform = {});

struct UndoResult {
    bool done = false;
    QString refusal;
    int loans = 0;     // loans whose rows were written back
    QList<int> changedLoans;       // jcxq rows written back
    QList<int> changedInstalments; // dsmx rows written back
    QList<int> removedInstalments; // dsmx rows the import had added
};

UndoResult undoImport(int importId);

} // namespace statement
