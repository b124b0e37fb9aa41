/*
 * Lists the stored imports and takes one back. undoImport works in two halves inside one
 * transaction: it first locks and checks the import's record, its loans and its balances, and only
 * then writes. Each refusal returns before the first write and without a commit. The before and
 * after images come from the record's JSON, and LoanRows does the comparing and restoring.
 */
#include "import/ImportUndo.h"

#include "base/Money.h"
#include "db/Conn.h"
#include "import/LoanRows.h"
#include "lending/PlatformBalance.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace conn;

namespace statement {

namespace {

// The driver may give a DATETIME as a value or as its text ("2026-12-14 09:30:00", with
// fractions of a second or a "T" on some versions).
QDateTime timeOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    QString text = value.toString();
    text.replace(u'T', u' ');
    // The first 19 characters are the date and time to the second, so "2026-12-14T09:30:00.000" is
    // read as "2026-12-14 09:30:00".
    return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Splitting an empty text would give a list with one empty name, and two imports without platforms
// would then seem to share one.
QStringList platformsOf(const QString& joined)
{
    return joined.isEmpty() ? QStringList() : joined.split(u'|');
}

} // namespace

QList<StoredImport> storedImports(const QString& platform)
{
    ScopedConnection connection;
    const odbc::Result rows = SharedConnection().execute(
        QStringLiteral("select drid, 文件名, 时间, 平台, 行数, 应用 from drjl order by drid desc"));
    QList<StoredImport> out;
    for (const auto& r : rows.rows) {
        StoredImport s{r.value(0).toInt(), r.value(1).toString(),
                       timeOf(r.value(2)),
                       platformsOf(r.value(3).toString()), r.value(4).toInt(), r.value(5).toInt()};
        // Filtered here and not in the query because the column holds several names joined by a
        // bar.
        if (platform.isEmpty() || s.platforms.contains(platform))
            out << s;
    }
    return out;
}

UndoResult undoImport(int importId)
{
    UndoResult result;
    ActionGroup group;
    // The lock keeps a second undo of the same import waiting until this one ends; it then finds
    // no record and is refused.
    const odbc::Result record = SharedConnection().execute(
        QStringLiteral("select 平台, 还原 from drjl where drid=? for update"), {importId});
    if (record.rows.isEmpty()) {
        result.refusal = QStringLiteral("没有编号为 %1 的导入。").arg(importId);
        return result;
    }
    const QStringList platforms = platformsOf(record.rows[0].value(0).toString());
    const odbc::Result later = SharedConnection().execute(
        QStringLiteral("select drid, 平台 from drjl where drid>? order by drid"), {importId});
    // A later import blocks only when it shares a platform. Import 7 on A and B is held back by
    // import 9 on B, but not by import 8 on C.
    for (const auto& r : later.rows) {
        for (const QString& name : platformsOf(r.value(1).toString())) {
            if (platforms.contains(name)) {
                result.refusal = QStringLiteral("平台“%1”在这次之后又有导入（编号 %2），请先撤销那一次。")
                                     .arg(name)
                                     .arg(r.value(0).toInt());
                return result;
            }
        }
    }
    const QJsonObject undo = QJsonDocument::fromJson(record.rows[0].value(1).toString().toLatin1()).object();

    // The loans first, then the platforms, as every action locks them.
    struct Loan {
        LoanRows before, after, now;
    };
    QList<Loan> loans;
    for (const QJsonValue& v : undo.value(QStringLiteral("loans")).toArray()) {
        Loan loan{loanRowsFromJson(v.toObject().value(QStringLiteral("before")).toObject()),
                  loanRowsFromJson(v.toObject().value(QStringLiteral("after")).toObject()), {}};
        // Read with a lock, so the rows cannot change between this comparison and the restoring
        // below.
        loan.now = readLoanRows(loan.after.loanId, true);
        if (loan.now != loan.after) {
            result.refusal = QStringLiteral("借款#%1 在这次导入之后又有改动，不能撤销导入。").arg(loan.after.loanId);
            return result;
        }
        loans << loan;
    }
    struct Balance {
        PlatformBalance::LockedPlatform platform;
        qint64 amount = 0;
    };
    QList<Balance> balances;
    for (const QJsonValue& v : undo.value(QStringLiteral("balances")).toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QStringLiteral("platform")).toString();
        const qint64 amount = Money::cents(o.value(QStringLiteral("amount")).toString());
        std::optional<PlatformBalance::LockedPlatform> locked = PlatformBalance::lock(name);
        // The id is compared as well as the name, so a platform deleted and created again under
        // the same name does not receive the old one's correction.
        if (!locked || locked->id != o.value(QStringLiteral("ryid")).toInt()) {
            result.refusal = QStringLiteral("平台“%1”已不在，不能撤销导入。").arg(name);
            return result;
        }
        // The amount is what the import added, and undoing subtracts it. With a balance of 300.00,
        // an amount of 500.00 is refused, while -200.00 passes and brings the balance to 500.00.
        if (locked->balanceCents - amount < 0) {
            result.refusal = QStringLiteral("平台“%1”的可用余额 %2 已少于这次导入存入的 %3，不能撤销导入。")
                                 .arg(name, Money::amount(locked->balanceCents), Money::amount(amount));
            return result;
        }
        balances << Balance{*locked, amount};
    }

    // Writing starts here, once every loan and balance has passed its check.
    for (const Loan& loan : loans) {
        restoreLoanRows(loan.before, loan.now);
        if (loan.before.loan != loan.now.loan)
            result.changedLoans << loan.now.loanId;
        for (auto it = loan.now.instalments.cbegin(); it != loan.now.instalments.cend(); ++it) {
            if (!loan.before.instalments.contains(it.key()))
                result.removedInstalments << it.key();
            else if (loan.before.instalments.value(it.key()) != it.value())
                result.changedInstalments << it.key();
        }
    }
    for (Balance& b : balances) {
        // An amount of zero leaves the balance alone, so no change is recorded for it.
        if (b.amount != 0)
            PlatformBalance::set(b.platform, b.platform.balanceCents - b.amount, PlatformBalance::Cause::ImportUndone);
    }
    // The fingerprints go with these rows; if they stayed, prepare would call the same lines
    // duplicates.
    ExecuteStatement(QStringLiteral("delete from drmx where drid=?"), {importId});
    ExecuteStatement(QStringLiteral("delete from drjl where drid=?"), {importId});
    group.commit();
    result.done = true;
    // Counts each loan in the record, also one whose own jcxq row did not differ.
    result.loans = int(loans.size());
    return result;
}

} // namespace statement
