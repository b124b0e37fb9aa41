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

// One loan as read: the texts of 平台名称, 借出金额, 待收利息, 已收本金, 已收利息, 奖励金额 and 利率.
enum SourceField { SPlatform, SLent, SInterest, SPrincipalReceived, SInterestReceived, SReward, SRate };
using SourceRow = QStringList;

struct Input {
    QStringList platforms;            // the platform rows, in the order of the platform list
    TextGrid loans;
    QHash<QString, QString> balances; // 可用余额 by exact platform name; a platform missing here keeps "0"
};

QVector<Column> columns();
ViewTable compute(const Input& input);

// The totals row's 可用余额 after one platform's balance changed in the list: the sum of
// every platform row's balance cell.
QString balanceTotal(const ViewTable& table);

} // namespace views::statistics
