/*
 * Adds up write-offs and recoveries per platform name and lists them under a totals row. The loans
 * decide which platforms appear and supply all the sums; the payouts only supply the latest
 * recovery. The loans must therefore be read first, since a payout is matched against the
 * platforms they created. rowOf formats the totals and the platforms alike.
 */
#include "views/RecoveryProgress.h"

#include "base/Money.h"
#include "base/NumberText.h"

namespace views::recovery {

namespace {

// These values index kindStyles in compute, totals first.
enum RowKind : quint8 { TotalsRow, PlatformRow };

struct Sums {
    qint64 writtenOff = 0, recovered = 0;
    // Points into the payouts of the input, so it holds only while that input lives and its list
    // is unchanged; compute uses it up before returning.
    const Payout* last = nullptr;
};

// On the same date the higher id wins, so the choice does not depend on the order of the payouts.
bool later(const Payout& a, const Payout& b) { return a.date != b.date ? a.date > b.date : a.id > b.id; }

QStringList rowOf(const QString& name, const QString& status, const Sums& s)
{
    QStringList row(LastRecoveryDate + 1);
    row[Platform] = name;
    row[Status] = status;
    row[WrittenOff] = Money::amount(s.writtenOff);
    row[Recovered] = Money::amount(s.recovered);
    // Nothing written off has no rate of recovery.
    row[RecoveryRate] = s.writtenOff > 0
        ? NumberText::amount(double(s.recovered) / double(s.writtenOff) * 100) + u'%'
        : QString();
    // The principal that is gone for good unless more comes back.
    row[NetLoss] = Money::amount(s.writtenOff - s.recovered);
    // Without a payout both cells stay empty, which tells no recovery from one of 0.00.
    if (s.last) {
        row[LastRecovery] = Money::amount(s.last->cents);
        row[LastRecoveryDate] = NumberText::dateText(s.last->date);
    }
    return row;
}

} // namespace

QVector<Column> columns()
{
    return {
        {QStringLiteral("平台名称"), 0.14}, {QStringLiteral("平台状态"), 0.10}, {QStringLiteral("核销本金"), 0.13},
        {QStringLiteral("已回收"), 0.13},   {QStringLiteral("回收率"), 0.10},   {QStringLiteral("净损失"), 0.13},
        {QStringLiteral("最近回收"), 0.12}, {QStringLiteral("最近回收日期"), 0.13},
    };
}

ViewTable compute(const Input& input)
{
    ViewTable table;
    table.columns = columns();
    QVector<CellStyle> totals(LastRecoveryDate + 1, CellStyle{Colour::Red, true});
    QVector<CellStyle> platform(LastRecoveryDate + 1);
    platform[Platform] = {Colour::RoyalBlue, false};
    platform[NetLoss] = {Colour::DarkRed, true};
    platform[Recovered] = {Colour::Green, true};
    table.kindStyles = {totals, platform};

    QHash<QString, int> rowOfName;
    QVector<Sums> sums;
    QStringList names;
    Sums all;
    for (const LoanTotals& t : input.loans) {
        // A platform whose loans all have zeros gets no row, and its payouts are passed over below
        // too.
        if (t.writtenOff == 0 && t.recovered == 0)
            continue;
        auto found = rowOfName.constFind(t.platform);
        if (found == rowOfName.cend()) {
            // names and sums grow together, so one index serves both, and rows keep the order in
            // which the platforms first appear.
            found = rowOfName.insert(t.platform, int(names.size()));
            names << t.platform;
            sums.append(Sums{});
        }
        // The pointer into sums is taken after any append, which could move the elements.
        for (Sums* s : {&sums[*found], &all}) {
            s->writtenOff += t.writtenOff;
            s->recovered += t.recovered;
        }
    }
    // Only the latest payout is picked here. Its cents are not added to recovered, which already
    // has the loans' figures and would count them twice.
    for (const Payout& p : input.payouts) {
        const auto found = rowOfName.constFind(p.platform);
        if (found == rowOfName.cend())
            continue;
        for (Sums* s : {&sums[*found], &all}) {
            if (!s->last || later(p, *s->last))
                s->last = &p;
        }
    }
    // The totals' rate comes from the summed amounts, not from the platforms' rates: 50 of 100 and
    // 30 of 300 recovered give 80 / 400 = 20 %, not the mean of 50 % and 10 %.
    table.addRow(rowOf(QStringLiteral("合  计"), {}, all), TotalsRow);
    for (int i = 0; i < names.size(); ++i) {
        // A platform no longer in the platform list was deleted with its claims open.
        const QString status = input.statuses.value(names[i], QStringLiteral("已删除"));
        table.addRow(rowOf(names[i], status, sums[i]), PlatformRow);
    }
    return table;
}

} // namespace views::recovery
