#pragma once

#include "views/ViewTable.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// Per-platform statistics (frmJC): a totals row, then one row per platform with what is still
// to be received there, what was earned, the mean rate, the loan count and the balance.
namespace views::statistics {

enum ListColumn {
    Key, Number, Platform, Outstanding, PrincipalDue, PrincipalShare, InterestReceived, InterestDue, Rewards,
    TotalIncome, MeanRate, Balance, LoanCount
};

// One loan as read: the texts of 平台名称, 借出金额, 待收利息, 已收本金, 已收利息, 奖励金额, 利率 and
// 坏账本金 (principal lost with a deleted platform, which is no longer due; 0 when left out).
enum SourceField { SPlatform, SLent, SInterest, SPrincipalReceived, SInterestReceived, SReward, SRate, SLost };
using SourceRow = QStringList;

// The loans of one platform name added up, in cents (rates too: they have two decimals at most).
struct LoanTotals {
    QString platform;
    qint64 outstanding = 0, principalDue = 0, interestReceived = 0, interestDue = 0, rewards = 0, income = 0;
    qint64 rateCents = 0;
    qint64 count = 0;

    void add(const LoanTotals& other);
};

struct Input {
    QStringList platforms;            // the platform rows, in the order of the platform list
    QVector<LoanTotals> loanTotals;   // by exact platform name, in any order; a name may repeat
    QHash<QString, QString> balances; // 可用余额 by exact platform name; a platform missing here keeps "0"
};

// The totals of loans given one by one, each loan's addition to a cell rounded to cents on
// its own. The ledger's amounts have two decimals, so the sums that the server adds up
// (see readStatistics) are the same.
QVector<LoanTotals> totalLoans(const TextGrid& loans);

QVector<Column> columns();
ViewTable compute(const Input& input);

// The totals row's 可用余额 after one platform's balance changed in the list: the sum of
// every platform row's balance cell.
QString balanceTotal(const ViewTable& table);

} // namespace views::statistics
