#pragma once

#include "import/ImportPlan.h"

#include <QDate>
#include <QString>

// 应用: stores an import's ticked lines in one transaction, through the very actions the lists
// use (确定回款, 修改利息, 提前还款, 债权转让, and the balance for 充值, 提现 and 奖励), in the
// order of their dates. The first line that cannot be stored undoes everything and says why.
// The import is recorded: the file, its lines and what each did, and what taking it back needs.
// Throws DbError when the server refuses; nothing is stored then.
namespace statement {

struct ImportFile {
    QString name;     // the file's name, as the user chose it
    QString sha256;   // of its bytes, hex
};

struct ApplyResult {
    bool done = false;
    QString refusal;  // why nothing was stored
    int importId = 0; // drid
    int applied = 0;  // lines stored
    QList<int> changedLoans;        // jcxq rows the lines changed
    QList<int> changedInstalments;  // dsmx rows they changed (not those they added)
};

ApplyResult apply(const Plan& plan, const ImportFile& file, const QDate& today);

} // namespace statement
