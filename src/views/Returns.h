#pragma once

#include "views/BarChart.h"
#include "views/ViewTable.h"
#include "views/Xirr.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

// What each platform really earned (收益分析): the money-weighted return of its cash flows as
// a spreadsheet's XIRR computes it, to date and as scheduled, beside the mean and the
// amount-and-time weighted nominal rates. A totals row over every loan comes first.
namespace views::returns {

enum ListColumn {
    Platform, Lent, Received, PrincipalOut, MeanRate, WeightedRate, ActualRate, ScheduledRate, ActualValue,
    ScheduledValue
};

struct Loan {
    int id = 0; // JLID
    QString platform;
    QDate lentOn;
    qint64 lentCents = 0;
    qint64 principalReceivedCents = 0;
    qint64 rateCents = 0; // 利率 in hundredths of a percent
    QDate dueOn;          // 到期日期
    qint64 lostCents = 0; // 坏账本金: principal lost with its platform, which never comes back
};

// One dsmx row: an instalment, a reward or a transfer row.
struct Instalment {
    int loan = 0; // jgid
    QDate due;
    qint64 amountCents = 0; // 待收
    QString state;          // 是否还款: 是, 否, 奖 or 转
    QString period;         // 期号; "0/0" for the row of a claim sold
};

struct Input {
    QVector<Loan> loans;             // in JLID order
    QVector<Instalment> instalments;
    QDate today;
};

// To date (实际年化) values what is still out at par today; as scheduled (预期年化) counts every
// open instalment on its due date instead. Principal lost with its platform (坏账本金) comes back
// in neither: it is neither out at par nor due. A loan dated after today is not in the rate to
// date at all (its money has not gone out yet); it is in the scheduled one.
enum class Basis { ToDate, Scheduled };

enum class FlowKind { Lent, Repaid, Reward, Transfer, PrincipalOut, Due };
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
    // Why a platform's rates count principal as lost, one line per such platform.
    QStringList notes;
};

QVector<Column> columns();
// "12.34%", or "" for no rate.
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
