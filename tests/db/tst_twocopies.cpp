#include "support/LedgerInvariants.h"
#include "support/TestDatabase.h"
#include "support/CopySteps.h"


#include <QProcess>
#include <QTest>


// Two copies of the program on one ledger at the same moment (two desktops of one household,
// or a window and a script): afterwards every balance is its start plus exactly what the
// copies reported as done, and the ledger is sound. What the server refused (a deadlock, a
// lock wait timeout) is reported as failed and must have stored nothing.
class TestTwoCopies : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    void balancesAddUpToWhatBothReported()
    {
        TestDatabase db;
        const QMap<QString, qint64> balances = seedCopiesLedger();
        QCOMPARE(platformBalances(db.name()), balances);

        QList<QProcess*> copies;
        for (int seed : {11, 12}) {
            auto* copy = new QProcess(this);
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            copy->start(u"" CORVALT_FAULTS ""_qs, {u"--copy"_qs, db.name(), u"--seconds"_qs, u"12"_qs, u"--seed"_qs,
                                                  QString::number(seed)});
            copies << copy;
        }
        CopySteps steps;
        for (QProcess* copy : copies) {
            QVERIFY(copy->waitForFinished(120000));
            QCOMPARE(copy->exitCode(), 0);
            steps.read(copy->readAllStandardOutput());
        }
        const QMap<QString, qint64> expected = steps.expectedBalances(balances, platformBalances(db.name()));
        const QStringList& failures = steps.failures;
        qInfo("%lld actions done, %lld refused by the server", qlonglong(steps.steps.size()), qlonglong(failures.size()));
        for (const QString& f : failures.mid(0, 5))
            qInfo("%s", qPrintable(f));
        QVERIFY(steps.steps.size() > 100);
        QCOMPARE(ledgerInvariantBreaks(db.name(), {expected, {}}), QStringList());
        // Deadlocks would be safe (nothing stored) but each one is an action the user must
        // repeat: every action takes its locks in the same order, loan before instalments
        // before platform, so there are none.
        QCOMPARE(failures, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTwoCopies)
#include "tst_twocopies.moc"
