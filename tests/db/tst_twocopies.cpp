#include "support/LedgerInvariants.h"
#include "support/TestDatabase.h"

#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"

#include <QProcess>
#include <QSet>
#include <QTest>

#include <algorithm>

// Two copies of the program on one ledger at the same moment (two desktops of one household,
// or a window and a script): afterwards every balance is its start plus exactly what the
// copies reported as done, and the ledger is sound. What the server refused (a deadlock, a
// lock wait timeout) is reported as failed and must have stored nothing.
class TestTwoCopies : public QObject {
    Q_OBJECT

    struct Step {
        qint64 at = 0;
        bool set = false;
        QString platform;
        qint64 cents = 0;
    };

    // The balances a platform may end with after steps. Every write locks the platform's row, so
    // its changes take effect one after the other, in the order the copies finished them, but a
    // copy notes the time only after its commit returned: two steps closer than kSlack may have
    // happened either way round. Additions commute; only where they fall around the last
    // 修改余额 matters.
    static QList<qint64> possibleFinals(qint64 start, QList<Step> steps)
    {
        constexpr qint64 kSlack = 20'000'000; // ns
        std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
        qint64 lastSet = -1;
        for (const Step& s : steps)
            if (s.set)
                lastSet = s.at;
        QList<qint64> finals;
        if (lastSet < 0) {
            qint64 sum = start;
            for (const Step& s : steps)
                sum += s.cents;
            return {sum};
        }
        for (const Step& last : steps) {
            if (!last.set || last.at < lastSet - kSlack)
                continue;
            qint64 base = last.cents;
            QList<qint64> either;
            for (const Step& s : steps) {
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

private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    void balancesAddUpToWhatBothReported()
    {
        TestDatabase db;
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
        QCOMPARE(platformBalances(db.name()), balances);

        QList<QProcess*> copies;
        for (int seed : {11, 12}) {
            auto* copy = new QProcess(this);
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            copy->start(u"" CORVALT_FAULTS ""_qs, {u"--copy"_qs, db.name(), u"--seconds"_qs, u"12"_qs, u"--seed"_qs,
                                                  QString::number(seed)});
            copies << copy;
        }
        QList<Step> steps;
        int failed = 0;
        QStringList failures;
        for (QProcess* copy : copies) {
            QVERIFY(copy->waitForFinished(120000));
            QCOMPARE(copy->exitCode(), 0);
            for (const QByteArray& line : copy->readAllStandardOutput().split('\n')) {
                const QStringList f = QString::fromUtf8(line).split(u' ');
                if (f.value(0) == u"done") {
                    steps.append({f[1].toLongLong(), f[2] == u"set", f[3], f[4].toLongLong()});
                } else if (f.value(0) == u"failed") {
                    ++failed;
                    failures << QString::fromUtf8(line);
                }
            }
        }
        QMap<QString, qint64> expected;
        for (const QString& platform : balances.keys()) {
            QList<Step> own;
            for (const Step& s : std::as_const(steps))
                if (s.platform == platform)
                    own << s;
            const QList<qint64> finals = possibleFinals(balances[platform], own);
            const qint64 stored = platformBalances(db.name()).value(platform);
            expected[platform] = finals.contains(stored) ? stored : finals.value(0);
        }
        qInfo("%lld actions done, %d refused by the server", qlonglong(steps.size()), failed);
        for (const QString& f : failures.mid(0, 5))
            qInfo("%s", qPrintable(f));
        QVERIFY(steps.size() > 100);
        QCOMPARE(ledgerInvariantBreaks(db.name(), {expected, {}}), QStringList());
        // Deadlocks would be safe (nothing stored) but each one is an action the user must
        // repeat: every action takes its locks in the same order, loan before instalments
        // before platform, so there are none.
        QCOMPARE(failures, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "tst_twocopies.moc"
