#pragma once

#include <QString>

#include <optional>

// The one place where a platform's 可用余额 changes. Every change writes the new balance and a
// row of the journal yels (platform, change, balance before and after, time, cause, the loan
// and instalment it belongs to) on the shared connection, inside the caller's transaction:
// both are stored or neither. Amounts are in cents.
namespace PlatformBalance {

// What moved a balance; stored as its text in yels.原因.
enum class Cause {
    LoanAdded,       // 新增借款: a new loan took its amount (less its reward)
    LoanDeleted,     // 删除借款: a deleted loan gave back what it had taken
    Receipt,         // 确定回款
    Transfer,        // 债权转让
    SetByHand,       // 修改余额
    PlatformDeleted, // 删除平台: the balance went with the platform
    EarlyRepayment,  // 提前还款: a loan, or part of it, paid back before its due dates
    Recovery,        // 回收: a payout for written-off principal
    Deposit,         // 充值: money paid in, from a statement
    Withdrawal,      // 提现: money paid out to the bank, from a statement
    Reward,          // 奖励: a reward, red packet or cash-back the platform credited
    ImportUndone,    // 撤销导入: an import taken back gives back what it moved
};
QString causeText(Cause cause);

// Which loan and instalment a change belongs to (0: none).
struct Link {
    int loanId = 0;
    int instalmentId = 0;
};

// A platform's row locked for the change: its key and balance as stored.
struct LockedPlatform {
    int id = 0; // ryid
    QString name;
    qint64 balanceCents = 0;
};

// Reads and locks (for update) the platform's row; nothing when no platform has the name.
// Actions lock the loan and its instalments first, then the platform.
std::optional<LockedPlatform> lock(const QString& platform);

// Sets the locked platform's balance to afterCents and journals the change. The locked value
// is updated to the new balance.
void set(LockedPlatform& platform, qint64 afterCents, Cause cause, Link link = {});

// The balance plus deltaCents, journalled, as lock() and set() would leave it, in two statements
// instead of three; false (nothing written) without the platform.
bool add(const QString& platform, qint64 deltaCents, Cause cause, Link link = {});

// What a loan's saving took from its platform, as the journal recorded it: the sum of its
// 新增借款 changes, negated (positive when the balance went down), when they were made on the
// platform of ryid platformId. Nothing when the journal has no 新增借款 row of the loan on that
// platform (a loan saved before the journal was kept, or one whose platform was deleted and
// added again since).
std::optional<qint64> takenBySaving(int loanId, int platformId);

} // namespace PlatformBalance
