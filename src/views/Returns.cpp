#include "views/Returns.h"

#include "base/HugePages.h"
#include "base/NumberText.h"
#include "base/Money.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <future>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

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

// What is written off and not recovered yet, times the platform's expected recovery rate
// (hundredths of a percent), to the cent, halves away from zero.
qint64 expectedRecovery(const Loan& loan, qint64 rate)
{
    const qint64 left = std::max<qint64>(0, loan.lostCents - loan.recoveredCents);
    return qint64((__int128(left) * rate + 5000) / 10000);
}

// Money lent after today has not gone out yet: to date, such a loan has no flows.
bool inFlowsToDate(const Loan& loan, const QDate& today) { return !(loan.lentOn.isValid() && loan.lentOn > today); }

bool inFlows(const Loan& loan, Basis basis, const QDate& today)
{
    return basis == Basis::Expected || inFlowsToDate(loan, today);
}

// The flows of one loan's own rows: what came back, rewards, and for the schedule what is due.
std::optional<CashFlow> instalmentFlow(const Instalment& row, Basis basis)
{
    if (row.state == kReceived)
        return CashFlow{row.due, row.amountCents, row.period == kSaleRow ? FlowKind::Transfer : FlowKind::Repaid,
                        row.loan};
    if (row.state == kReward)
        return CashFlow{row.due, row.amountCents, FlowKind::Reward, row.loan};
    if (row.state == kOpen && basis == Basis::Expected)
        return CashFlow{row.due, row.amountCents, FlowKind::Due, row.loan};
    return std::nullopt; // 转: the sale row carries what came back; 核: written off
}

// The loan's own flows on the basis, each handed to add: the money lent, and today what the
// basis counts of what is still out. rate: the expected recovery rate of its platform.
template <typename Add>
void forLoanFlows(const Loan& loan, Basis basis, const QDate& today, qint64 rate, Add add)
{
    if (!inFlows(loan, basis, today))
        return;
    add(CashFlow{loan.lentOn, -loan.lentCents, FlowKind::Lent, loan.id});
    if (basis == Basis::Conservative && outstanding(loan) > 0)
        add(CashFlow{today, outstanding(loan), FlowKind::PrincipalOut, loan.id});
    if (basis == Basis::Expected) {
        if (const qint64 expected = expectedRecovery(loan, rate); expected > 0)
            add(CashFlow{today, expected, FlowKind::ExpectedRecovery, loan.id});
    }
}

void sortFlows(QVector<CashFlow>& flows)
{
    std::stable_sort(flows.begin(), flows.end(), [](const CashFlow& a, const CashFlow& b) {
        return a.date != b.date ? a.date < b.date : a.loan < b.loan;
    });
}

// One basis's flows as the rate's solver takes them, (Julian day, yuan) in the order they come,
// and the cents of the latest day so far: a ledger's hundreds of thousands of flows are kept in
// the least room, without a copy for the solver.
struct DatedFlows {
    std::vector<std::pair<qint64, double>> dated;
    qint64 lastDay = std::numeric_limits<qint64>::min();
    qint64 lastDayCents = 0;

    void add(const QDate& date, qint64 cents)
    {
        if (!date.isValid())
            return; // no day to discount it to
        const qint64 day = date.toJulianDay();
        dated.push_back({day, double(cents) / 100.0});
        if (day > lastDay) {
            lastDay = day;
            lastDayCents = 0;
        }
        if (day == lastDay)
            lastDayCents += cents;
    }
};

// What one list row adds up.
struct Sums {
    qint64 lent = 0, received = 0, principalOut = 0, lost = 0, recovered = 0;
    qint64 rateCents = 0, count = 0, countToDate = 0;
    double weightedRate = 0, weight = 0; // rate × amount × days, amount × days
    // The realized flows are the conservative ones without what is still out; each basis keeps
    // its own, as the solver sums a day's flows in the order they come.
    DatedFlows realized, conservative, expected;

    void reserve(qsizetype flows)
    {
        for (DatedFlows* f : {&realized, &conservative, &expected}) {
            f->dated.reserve(size_t(flows));
            HugePages::prefer(f->dated.data(), f->dated.capacity() * sizeof(f->dated.front()));
        }
    }
    void add(const CashFlow& flow, Basis basis)
    {
        if (basis == Basis::Expected) {
            expected.add(flow.date, flow.cents);
            return;
        }
        conservative.add(flow.date, flow.cents);
        if (flow.kind != FlowKind::PrincipalOut)
            realized.add(flow.date, flow.cents);
    }
};

QString percent(double fraction) { return NumberText::amount(fraction * 100) + u'%'; }

// The rate's cell: the rate, or why there is none. Money lent on no day before today has had
// no time to earn: loans all dated after today, or flows that net out on the day they were lent.
// A loan after the last money back (realized: commonly the newest loan) leaves the flows
// without a rate until money comes back.
QString rateCell(const xirr::Rate& rate, bool endsWithMoneyOut, const Sums& s, Basis basis)
{
    if (rate.value)
        return rateText(rate);
    const qint64 lent = basis == Basis::Expected ? s.count : s.countToDate;
    if (s.count > 0 && lent == 0)
        return QStringLiteral("借出日期在今天之后");
    if (lent > 0 && rate.reason == xirr::nothingLent())
        return QStringLiteral("借出未满一天");
    if (endsWithMoneyOut)
        return QStringLiteral("最近一笔借出之后尚无回款");
    return rate.reason;
}

QStringList rowOf(const QString& name, Sums& s)
{
    QStringList row(ExpectedValue + 1);
    row[Platform] = name;
    row[Lent] = Money::amount(s.lent);
    row[Received] = Money::amount(s.received);
    row[PrincipalOut] = Money::amount(s.principalOut);
    // The statistics view's figure: the plain mean of the loans' rates.
    row[MeanRate] = s.count ? NumberText::amount(double(s.rateCents) / 100.0 / double(s.count)) + u'%'
                            : QStringLiteral("0");
    row[WeightedRate] = s.weight > 0 ? percent(s.weightedRate / s.weight / 100.0) : QString();
    const struct {
        Basis basis;
        DatedFlows& flows;
        int text, value;
    } rates[] = {{Basis::Realized, s.realized, RealizedRate, RealizedValue},
                 {Basis::Conservative, s.conservative, ConservativeRate, ConservativeValue},
                 {Basis::Expected, s.expected, ExpectedRate, ExpectedValue}};
    for (const auto& r : rates) {
        // The solver sorts the flows where they are: they are not needed once the rate is known.
        const xirr::Rate rate = xirr::solveDated(std::exchange(r.flows.dated, {}));
        // The latest day's flows summing to money out: with less back than out before, no rate
        // can bring them to nothing (their present value falls from below zero to minus
        // infinity as the rate falls to -100 %).
        const bool endsWithMoneyOut = r.flows.lastDayCents < 0;
        row[r.text] = rateCell(rate, endsWithMoneyOut, s, r.basis);
        row[r.value] = rateValueText(rate);
    }
    return row;
}

// How the rates count a platform's written-off principal; nothing for a platform without.
QString noteOf(const QString& name, const Sums& s, const QHash<QString, qint64>& expectedRates)
{
    if (s.lost <= 0)
        return {};
    const auto rate = expectedRates.constFind(name);
    if (rate == expectedRates.cend())
        return QStringLiteral("“%1”的平台已删除，%2 元未收本金计为坏账：保守年化和预期年化都按收不回计算。")
            .arg(name, Money::amount(s.lost - s.recovered));
    return QStringLiteral("“%1”已核销本金 %2 元，已回收 %3 元：保守年化把其余按收不回计算，预期年化按预期回收率 %4% 计算。")
        .arg(name, Money::amount(s.lost), Money::amount(s.recovered), Money::plain(*rate));
}

} // namespace

QString basisName(Basis basis)
{
    switch (basis) {
    case Basis::Realized:
        return QStringLiteral("已实现年化");
    case Basis::Conservative:
        return QStringLiteral("保守年化");
    case Basis::Expected:
        return QStringLiteral("预期年化");
    }
    return {};
}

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
    case FlowKind::Recovery:
        return QStringLiteral("回收");
    case FlowKind::ExpectedRecovery:
        return QStringLiteral("预期回收");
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
        if (!inFlows(loan, basis, input.today))
            continue;
        loans.insert(loan.id, &loan);
        forLoanFlows(loan, basis, input.today, input.expectedRecovery.value(loan.platform),
                     [&out](const CashFlow& f) { out.append(f); });
    }
    for (const Instalment& row : input.instalments) {
        if (!loans.contains(row.loan))
            continue;
        if (const auto flow = instalmentFlow(row, basis))
            out.append(*flow);
    }
    for (const RecoveryShare& share : input.recoveries) {
        if (loans.contains(share.loan))
            out.append({share.date, share.cents, FlowKind::Recovery, share.loan});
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
        {QStringLiteral("平台名称"), 0.12},
        {QStringLiteral("借出总额"), 0.11},
        {QStringLiteral("已收回"), 0.11},
        {QStringLiteral("待收本金"), 0.11},
        {QStringLiteral("平均年化"), 0.09},
        {QStringLiteral("加权年利率"), 0.09},
        {basisName(Basis::Realized), 0.11},
        {basisName(Basis::Conservative), 0.11},
        {basisName(Basis::Expected), 0.12},
        {basisName(Basis::Realized) + u'值', 0},
        {basisName(Basis::Conservative) + u'值', 0},
        {basisName(Basis::Expected) + u'值', 0},
    };
}

QString rateText(const xirr::Rate& rate) { return rate.value ? percent(*rate.value) : rate.reason; }

QString rateValueText(const xirr::Rate& rate)
{
    return rate.value ? NumberText::significant15(*rate.value) : QString();
}

Result compute(const Input& input)
{
    Result result;
    ViewTable& table = result.table;
    table.columns = columns();
    QVector<CellStyle> totals(ExpectedValue + 1);
    for (int c = Platform; c <= ExpectedRate; ++c)
        totals[c] = {Colour::Red, true};
    QVector<CellStyle> platform(ExpectedValue + 1);
    platform[Platform] = {Colour::RoyalBlue, false};
    platform[PrincipalOut] = {Colour::DarkRed, true};
    platform[ConservativeRate] = {Colour::Green, true};
    table.kindStyles = {totals, platform};

    // One pass over the loans, one over their rows and one over the recoveries, each adding to
    // its platform and the totals.
    QStringList names;
    QHash<QString, int> rowOfName;
    QVector<Sums> sums;
    QHash<int, int> platformOfLoan;
    QSet<int> afterToday; // loans lent after today: no realized or conservative flows
    Sums all;
    // Each flow list gets its room at once: a loan brings up to two flows a basis, and each row
    // and recovery share at most one.
    QVector<qsizetype> flowCounts;
    for (const Loan& loan : input.loans) {
        auto found = rowOfName.constFind(loan.platform);
        if (found == rowOfName.cend()) {
            found = rowOfName.insert(loan.platform, int(names.size()));
            names << loan.platform;
            sums.append(Sums{});
            flowCounts.append(0);
        }
        platformOfLoan.insert(loan.id, *found);
        flowCounts[*found] += 2;
    }
    for (const Instalment& row : input.instalments) {
        if (const auto loan = platformOfLoan.constFind(row.loan); loan != platformOfLoan.cend())
            ++flowCounts[*loan];
    }
    for (const RecoveryShare& share : input.recoveries) {
        if (const auto loan = platformOfLoan.constFind(share.loan); loan != platformOfLoan.cend())
            ++flowCounts[*loan];
    }
    for (qsizetype i = 0; i < sums.size(); ++i)
        sums[i].reserve(flowCounts[i]);
    all.reserve(std::accumulate(flowCounts.cbegin(), flowCounts.cend(), qsizetype(0)));

    for (const Loan& loan : input.loans) {
        const int row = rowOfName.value(loan.platform); // every platform has its row by now
        const bool toDate = inFlowsToDate(loan, input.today);
        if (!toDate)
            afterToday.insert(loan.id);
        const qint64 rate = input.expectedRecovery.value(loan.platform);
        const qint64 days = loan.lentOn.isValid() && loan.dueOn.isValid() ? loan.lentOn.daysTo(loan.dueOn) : 0;
        for (Sums* s : {&sums[row], &all}) {
            s->lent += loan.lentCents;
            s->principalOut += outstanding(loan);
            s->lost += loan.lostCents;
            s->recovered += loan.recoveredCents;
            s->rateCents += loan.rateCents;
            s->count += 1;
            s->countToDate += toDate ? 1 : 0;
            if (days > 0 && loan.lentCents > 0) {
                const double weight = double(loan.lentCents) * double(days);
                s->weight += weight;
                s->weightedRate += weight * double(loan.rateCents) / 100.0;
            }
            for (const Basis basis : {Basis::Conservative, Basis::Expected})
                forLoanFlows(loan, basis, input.today, rate, [&](const CashFlow& f) { s->add(f, basis); });
        }
    }
    // What came back counts in every basis; 已收回 is all of it.
    auto addBack = [&](int loan, const std::optional<CashFlow>& toDate, const std::optional<CashFlow>& expected) {
        for (Sums* s : {&sums[loan], &all}) {
            if (toDate) {
                s->received += toDate->cents;
                s->add(*toDate, Basis::Conservative);
            }
            if (expected)
                s->add(*expected, Basis::Expected);
        }
    };
    for (const Instalment& row : input.instalments) {
        const auto loan = platformOfLoan.constFind(row.loan);
        if (loan == platformOfLoan.cend())
            continue;
        addBack(*loan, afterToday.contains(row.loan) ? std::nullopt : instalmentFlow(row, Basis::Conservative),
                instalmentFlow(row, Basis::Expected));
    }
    for (const RecoveryShare& share : input.recoveries) {
        const auto loan = platformOfLoan.constFind(share.loan);
        if (loan == platformOfLoan.cend())
            continue;
        const CashFlow flow{share.date, share.cents, FlowKind::Recovery, share.loan};
        addBack(*loan, afterToday.contains(share.loan) ? std::nullopt : std::optional(flow), flow);
    }

    // The chart compares the platforms with the most principal out, in the table's order.
    QVector<int> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return sums[a].principalOut != sums[b].principalOut ? sums[a].principalOut > sums[b].principalOut
                                                            : sums[a].lent > sums[b].lent;
    });
    order.resize(std::min<qsizetype>(ChartPlatforms, order.size()));
    std::sort(order.begin(), order.end());

    // Most of the time is the rates, and the totals row's flows are as many as all the
    // platforms' together: it is solved on a thread of its own beside them. Each row's figures
    // are its own, worked out as they would be one after the other.
    std::future<QStringList> totalsRow =
        std::async(std::launch::async, [&all] { return rowOf(QStringLiteral("合  计"), all); });
    QVector<QStringList> platformRows;
    platformRows.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QString note = noteOf(names[i], sums[i], input.expectedRecovery);
        if (!note.isEmpty())
            result.notes << note;
        platformRows << rowOf(names[i], sums[i]);
    }
    table.addRow(totalsRow.get(), TotalsRow);
    for (QStringList& row : platformRows)
        table.addRow(std::move(row), PlatformRow);

    BarChart& chart = result.chart;
    chart.label = QStringLiteral("待收本金最多的平台：保守年化与加权年利率");
    chart.unit = QStringLiteral("%");
    chart.series = {{basisName(Basis::Conservative), 0, {}}, {QStringLiteral("加权年利率"), 0, {}}};
    chart.values.resize(2);
    for (int k : std::as_const(order)) {
        const QStringList& row = table.rows.at(k + 1);
        chart.categories << row[Platform];
        // A platform without a rate shows no bar.
        chart.values[0] << NumberText::leadingNumber(row[ConservativeRate]);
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
