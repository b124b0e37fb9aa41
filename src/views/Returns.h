#pragma once

#include "views/BarChart.h"
#include "views/ViewTable.h"
#include "views/Xirr.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

// What each platform really earned (收益分析): the money-weighted return of its cash flows as
// a spreadsheet's XIRR computes it, on three bases (see Basis), beside the mean and the
// amount-and-time weighted nominal rates. A totals row over every loan comes first.
namespace views::returns {

enum ListColumn {
    Platform, Lent, Received, PrincipalOut, MeanRate, WeightedRate, RealizedRate, ConservativeRate, ExpectedRate,
    RealizedValue, ConservativeValue, ExpectedValue
};

struct Loan {
    int id = 0; // JLID
    QString platform;
    QDate lentOn;
    qint64 lentCents = 0;
    qint64 principalReceivedCents = 0;
    qint64 rateCents = 0; // 利率 in hundredths of a percent
    QDate dueOn;          // 到期日期
    // 坏账本金: principal written off, or lost with a deleted platform; never due again.
    qint64 lostCents = 0;
    qint64 recoveredCents = 0; // 已回收: what recoveries brought back of lostCents
};

// One dsmx row: an instalment, a reward or a transfer row.
struct Instalment {
    int loan = 0; // jgid
    QDate due;
    qint64 amountCents = 0; // 待收
    QString state;          // 是否还款: 是, 否, 奖 (转, 提 and 核 bring nothing)
    QString period;         // 期号; "0/0" for the row of a claim sold
};

// A loan's share of a recovery (hsmx), on the recovery's day (hsjl.日期).
struct RecoveryShare {
    int loan = 0;
    QDate date;
    qint64 cents = 0;
};

struct Input {
    QVector<Loan> loans;             // in JLID order
    QVector<Instalment> instalments;
    QVector<RecoveryShare> recoveries;
    // ptsz.预期回收率 by platform name, in hundredths of a percent. A name missing here is a
    // deleted platform's: nothing of its written-off principal is expected back.
    QHash<QString, qint64> expectedRecovery;
    QDate today;
};

// Every basis counts money lent, what came back (instalments received, rewards, claims sold,
// recoveries) on its day, and nothing for written-off principal beyond what it says:
//  - Realized (已实现年化): nothing more; what is still out counts for nothing.
//  - Conservative (保守年化): what is still out and not written off at par today.
//  - Expected (预期年化): every open instalment on its due date, and of what is written off and
//    not recovered (坏账本金 − 已回收) the platform's expected recovery rate, today.
// A loan dated after today is in neither realized nor conservative (its money has not gone
// out yet); it is in the expected one.
enum class Basis { Realized, Conservative, Expected };
QString basisName(Basis basis); // the column's header: 已实现年化, 保守年化, 预期年化

enum class FlowKind { Lent, Repaid, Reward, Transfer, PrincipalOut, Due, Recovery, ExpectedRecovery };
QString kindText(FlowKind kind);

struct CashFlow {
    QDate date;
    qint64 cents = 0; // negative for money lent
    FlowKind kind = FlowKind::Lent;
    int loan = 0;
};

// The flows of one platform's loans (of every loan when platform is unset), one per loan,
// instalment or outstanding principal, by date and then loan.
QVector<CashFlow> flows(const Input& input, Basis basis, const std::optional<QString>& platform = std::nullopt);

xirr::Rate rateOf(const QVector<CashFlow>& flows);

struct Result {
    ViewTable table;
    BarChart chart;
    // How a platform's rates count its written-off or lost principal, one line per such platform.
    QStringList notes;
};

QVector<Column> columns();
// "12.34%", or why there is no rate.
QString rateText(const xirr::Rate& rate);
// The unrounded rate as a plain decimal fraction, or "" for no rate.
QString rateValueText(const xirr::Rate& rate);

// The platforms are listed in the order of their first loans.
Result compute(const Input& input);

// The flows view: 日期, 金额, 类别, 借款.
ViewTable flowTable(const QVector<CashFlow>& flows);

// How many platforms the chart compares, those with the most principal out.
inline constexpr int ChartPlatforms = 8;

} // namespace views::returns
