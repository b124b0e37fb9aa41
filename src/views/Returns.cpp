#include "views/Returns.h"

#include "base/NumberText.h"
#include "base/Money.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>

namespace views::returns {

namespace {

enum RowKind : quint8 { TotalsRow, PlatformRow };

const QString kReceived = QStringLiteral("是");
const QString kOpen = QStringLiteral("否");
const QString kReward = QStringLiteral("奖");
const QString kSaleRow = QStringLiteral("0/0");

qint64 outstanding(const Loan& loan)
{
    return std::max<qint64>(0, loan.lentCents - loan.principalReceivedCents - loan.lostCents);
}

// Money lent after today has not gone out yet: to date, such a loan has no flows.
bool inFlowsToDate(const Loan& loan, const QDate& today) { return !(loan.lentOn.isValid() && loan.lentOn > today); }

// The flows of one loan's own rows: what came back, rewards, and for the schedule what is due.
std::optional<CashFlow> instalmentFlow(const Instalment& row, Basis basis)
{
    if (row.state == kReceived)
        return CashFlow{row.due, row.amountCents, row.period == kSaleRow ? FlowKind::Transfer : FlowKind::Repaid,
                        row.loan};
    if (row.state == kReward)
        return CashFlow{row.due, row.amountCents, FlowKind::Reward, row.loan};
    if (row.state == kOpen && basis == Basis::Scheduled)
        return CashFlow{row.due, row.amountCents, FlowKind::Due, row.loan};
    return std::nullopt; // 转: the sale row carries what came back
}

void addLoanFlows(QVector<CashFlow>& out, const Loan& loan, Basis basis, const QDate& today)
{
    if (basis == Basis::ToDate && !inFlowsToDate(loan, today))
        return;
    out.append({loan.lentOn, -loan.lentCents, FlowKind::Lent, loan.id});
    if (basis == Basis::ToDate && outstanding(loan) > 0)
        out.append({today, outstanding(loan), FlowKind::PrincipalOut, loan.id});
}

void sortFlows(QVector<CashFlow>& flows)
{
    std::stable_sort(flows.begin(), flows.end(), [](const CashFlow& a, const CashFlow& b) {
        return a.date != b.date ? a.date < b.date : a.loan < b.loan;
    });
}

// What one list row adds up.
struct Sums {
    qint64 lent = 0, received = 0, principalOut = 0, lost = 0;
    qint64 rateCents = 0, count = 0;
    double weightedRate = 0, weight = 0; // rate × amount × days, amount × days
    QVector<CashFlow> toDate, scheduled;
};

QString percent(double fraction) { return NumberText::amount(fraction * 100) + u'%'; }

QStringList rowOf(const QString& name, Sums& s)
{
    QStringList row(ScheduledValue + 1);
    row[Platform] = name;
    row[Lent] = Money::amount(s.lent);
    row[Received] = Money::amount(s.received);
    row[PrincipalOut] = Money::amount(s.principalOut);
    // The statistics view's figure: the plain mean of the loans' rates.
    row[MeanRate] = s.count ? NumberText::amount(double(s.rateCents) / 100.0 / double(s.count)) + u'%'
                            : QStringLiteral("0");
    row[WeightedRate] = s.weight > 0 ? percent(s.weightedRate / s.weight / 100.0) : QString();
    const xirr::Rate actual = rateOf(s.toDate);
    const xirr::Rate scheduled = rateOf(s.scheduled);
    row[ActualRate] = rateText(actual);
    row[ScheduledRate] = rateText(scheduled);
    row[ActualValue] = rateValueText(actual);
    row[ScheduledValue] = rateValueText(scheduled);
    // The flows are not needed once the rates are known.
    s.toDate = {};
    s.scheduled = {};
    return row;
}

} // namespace

QString kindText(FlowKind kind)
{
    switch (kind) {
    case FlowKind::Lent:
        return QStringLiteral("借出");
    case FlowKind::Repaid:
        return QStringLiteral("回款");
    case FlowKind::Reward:
        return QStringLiteral("奖励");
    case FlowKind::Transfer:
        return QStringLiteral("转让");
    case FlowKind::PrincipalOut:
        return QStringLiteral("待收本金");
    case FlowKind::Due:
        return QStringLiteral("待收");
    }
    return {};
}

QVector<CashFlow> flows(const Input& input, Basis basis, const std::optional<QString>& platform)
{
    QHash<int, const Loan*> loans;
    QVector<CashFlow> out;
    for (const Loan& loan : input.loans) {
        if (platform && loan.platform != *platform)
            continue;
        loans.insert(loan.id, &loan);
        addLoanFlows(out, loan, basis, input.today);
    }
    for (const Instalment& row : input.instalments) {
        const auto loan = loans.constFind(row.loan);
        if (loan == loans.cend() || (basis == Basis::ToDate && !inFlowsToDate(**loan, input.today)))
            continue;
        if (const auto flow = instalmentFlow(row, basis))
            out.append(*flow);
    }
    sortFlows(out);
    return out;
}

xirr::Rate rateOf(const QVector<CashFlow>& flows)
{
    QVector<xirr::Flow> money;
    money.reserve(flows.size());
    for (const CashFlow& f : flows)
        money.append({f.date, double(f.cents) / 100.0});
    return xirr::solve(money);
}

QVector<Column> columns()
{
    return {
        {QStringLiteral("平台名称"), 0.14}, {QStringLiteral("借出总额"), 0.13}, {QStringLiteral("已收回"), 0.13},
        {QStringLiteral("待收本金"), 0.13}, {QStringLiteral("平均年化"), 0.11}, {QStringLiteral("加权年化"), 0.11},
        {QStringLiteral("实际年化"), 0.11}, {QStringLiteral("预期年化"), 0.12}, {QStringLiteral("实际年化值"), 0},
        {QStringLiteral("预期年化值"), 0},
    };
}

QString rateText(const xirr::Rate& rate) { return rate.value ? percent(*rate.value) : QString(); }

QString rateValueText(const xirr::Rate& rate)
{
    return rate.value ? NumberText::significant15(*rate.value) : QString();
}

Result compute(const Input& input)
{
    Result result;
    ViewTable& table = result.table;
    table.columns = columns();
    QVector<CellStyle> totals(ScheduledValue + 1);
    for (int c = Platform; c <= ScheduledRate; ++c)
        totals[c] = {Colour::Red, true};
    QVector<CellStyle> platform(ScheduledValue + 1);
    platform[Platform] = {Colour::RoyalBlue, false};
    platform[PrincipalOut] = {Colour::DarkRed, true};
    platform[ActualRate] = {Colour::Green, true};
    table.kindStyles = {totals, platform};

    // One pass over the loans and one over their rows, each adding to its platform and the totals.
    QStringList names;
    QHash<QString, int> rowOfName;
    QVector<Sums> sums;
    QHash<int, int> platformOfLoan;
    QSet<int> afterToday; // loans lent after today: no flows to date
    Sums all;
    for (const Loan& loan : input.loans) {
        auto found = rowOfName.constFind(loan.platform);
        if (found == rowOfName.cend()) {
            found = rowOfName.insert(loan.platform, int(names.size()));
            names << loan.platform;
            sums.append(Sums{});
        }
        platformOfLoan.insert(loan.id, *found);
        if (!inFlowsToDate(loan, input.today))
            afterToday.insert(loan.id);
        const qint64 days = loan.lentOn.isValid() && loan.dueOn.isValid() ? loan.lentOn.daysTo(loan.dueOn) : 0;
        for (Sums* s : {&sums[*found], &all}) {
            s->lent += loan.lentCents;
            s->principalOut += outstanding(loan);
            s->lost += loan.lostCents;
            s->rateCents += loan.rateCents;
            s->count += 1;
            if (days > 0 && loan.lentCents > 0) {
                const double weight = double(loan.lentCents) * double(days);
                s->weight += weight;
                s->weightedRate += weight * double(loan.rateCents) / 100.0;
            }
            addLoanFlows(s->toDate, loan, Basis::ToDate, input.today);
            addLoanFlows(s->scheduled, loan, Basis::Scheduled, input.today);
        }
    }
    for (const Instalment& row : input.instalments) {
        const auto loan = platformOfLoan.constFind(row.loan);
        if (loan == platformOfLoan.cend())
            continue;
        const auto toDate = afterToday.contains(row.loan) ? std::nullopt : instalmentFlow(row, Basis::ToDate);
        const auto scheduled = instalmentFlow(row, Basis::Scheduled);
        for (Sums* s : {&sums[*loan], &all}) {
            if (toDate) {
                s->received += toDate->cents;
                s->toDate.append(*toDate);
            }
            if (scheduled)
                s->scheduled.append(*scheduled);
        }
    }

    // The chart compares the platforms with the most principal out.
    QVector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return sums[a].principalOut != sums[b].principalOut ? sums[a].principalOut > sums[b].principalOut
                                                            : sums[a].lent > sums[b].lent;
    });

    table.addRow(rowOf(QStringLiteral("合  计"), all), TotalsRow);
    for (int i = 0; i < names.size(); ++i) {
        if (sums[i].lost > 0)
            result.notes << QStringLiteral("“%1”的平台已删除，%2 元未收本金计为坏账：实际年化和预期年化都按收不回计算。")
                                .arg(names[i], Money::amount(sums[i].lost));
        table.addRow(rowOf(names[i], sums[i]), PlatformRow);
    }

    BarChart& chart = result.chart;
    chart.label = QStringLiteral("待收本金最多的平台：实际年化与加权年化");
    chart.unit = QStringLiteral("%");
    chart.series = {{QStringLiteral("实际年化"), 0, {}}, {QStringLiteral("加权年化"), 0, {}}};
    chart.values.resize(2);
    for (int k = 0; k < std::min<int>(ChartPlatforms, int(order.size())); ++k) {
        const QStringList& row = table.rows.at(order[k] + 1);
        chart.categories << row[Platform];
        // A platform without a rate shows no bar.
        chart.values[0] << NumberText::leadingNumber(row[ActualRate]);
        chart.values[1] << NumberText::leadingNumber(row[WeightedRate]);
    }
    return result;
}

ViewTable flowTable(const QVector<CashFlow>& flows)
{
    ViewTable table;
    table.columns = {{QStringLiteral("日期"), 0.25}, {QStringLiteral("金额"), 0.25}, {QStringLiteral("类别"), 0.25},
                     {QStringLiteral("借款"), 0.23}};
    table.kindStyles = {QVector<CellStyle>(4), QVector<CellStyle>(4, CellStyle{Colour::DarkRed, false})};
    table.rows.reserve(flows.size(), flows.size() * 4, flows.size() * 30);
    for (const CashFlow& f : flows)
        table.addRow({NumberText::dateText(f.date), Money::plain(f.cents), kindText(f.kind), QString::number(f.loan)},
                     f.cents < 0 ? 1 : 0);
    return table;
}

} // namespace views::returns
