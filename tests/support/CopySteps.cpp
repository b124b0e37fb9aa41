#include "support/CopySteps.h"

#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"

#include <QDate>
#include <QSet>

#include <algorithm>

namespace {

// The balances a platform may end with after steps. Every write locks the platform's row, so
// its changes take effect one after the other, in the order the copies finished them, but a
// copy notes the time only after its commit returned: two steps closer than kSlack may have
// happened either way round. Additions commute; only where they fall around the last
// 修改余额 matters.
QList<qint64> possibleFinals(qint64 start, QList<CopySteps::Step> steps)
{
    constexpr qint64 kSlack = 20'000'000; // ns
    std::sort(steps.begin(), steps.end(), [](const CopySteps::Step& a, const CopySteps::Step& b) { return a.at < b.at; });
    qint64 lastSet = -1;
    for (const CopySteps::Step& s : steps)
        if (s.set)
            lastSet = s.at;
    QList<qint64> finals;
    if (lastSet < 0) {
        qint64 sum = start;
        for (const CopySteps::Step& s : steps)
            sum += s.cents;
        return {sum};
    }
    for (const CopySteps::Step& last : steps) {
        if (!last.set || last.at < lastSet - kSlack)
            continue;
        qint64 base = last.cents;
        QList<qint64> either;
        for (const CopySteps::Step& s : steps) {
            if (s.set)
                continue;
            if (s.at > last.at + kSlack)
                base += s.cents;
            else if (s.at >= last.at - kSlack)
                either << s.cents;
        }
        QSet<qint64> sums{base};
        for (qint64 c : std::as_const(either))
            for (qint64 sum : QSet<qint64>(sums))
                sums.insert(sum + c);
        finals += sums.values();
    }
    return finals;
}

} // namespace

void CopySteps::read(const QByteArray& output)
{
    for (const QByteArray& line : output.split('\n')) {
        const QStringList f = QString::fromUtf8(line).split(u' ');
        if (f.value(0) == u"done" && f.size() >= 5)
            steps.append({f[1].toLongLong(), f[2] == u"set", f[3], f[4].toLongLong()});
        else if (f.value(0) == u"failed")
            failures << QString::fromUtf8(line);
    }
}

QMap<QString, qint64> CopySteps::expectedBalances(const QMap<QString, qint64>& start,
                                                  const QMap<QString, qint64>& stored) const
{
    QMap<QString, qint64> expected;
    for (auto it = start.cbegin(); it != start.cend(); ++it) {
        QList<Step> own;
        for (const Step& s : steps)
            if (s.platform == it.key())
                own << s;
        const QList<qint64> finals = possibleFinals(it.value(), own);
        const qint64 now = stored.value(it.key());
        expected[it.key()] = finals.contains(now) ? now : finals.value(0);
    }
    return expected;
}

QMap<QString, qint64> seedCopiesLedger()
{
    QMap<QString, qint64> balances;
    for (const QString& name : {u"甲"_qs, u"乙"_qs}) {
        PlatformStore::AddPlatform({name, 0, 12, 0, {}});
        RowActions::setPlatformBalance(name, 10000000000);
        balances[name] = 10000000000;
        for (int i = 0; i < 15; ++i) {
            LoanTerms t;
            t.platform = name;
            t.amount = 5000;
            t.loanDate = QDate::currentDate().addMonths(-2);
            t.term = 12;
            t.method = RepayMethod::MonthlyInterestByMonth;
            t.rate = 12;
            t.fixedDay = 3;
            LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0);
            balances[name] -= 500000;
        }
    }
    return balances;
}
