#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What the copies of the two-copies worker (corvalt-faults --copy) reported: each action done
// ("done <ns> add|set <platform> <cents>") and each one refused ("failed <message>").
struct CopySteps {
    struct Step {
        qint64 at = 0; // steady clock, ns, when the copy had its commit back
        bool set = false; // 修改余额 (set) or an amount added (add)
        QString platform;
        qint64 cents = 0;
    };
    QList<Step> steps;
    QStringList failures;

    void read(const QByteArray& output);
    // The balance each platform must have: its start plus what was done. Steps close in time may
    // have happened either way round; of the balances that allows, the one stored when it is
    // among them (else the first, for the test's message).
    QMap<QString, qint64> expectedBalances(const QMap<QString, qint64>& start, const QMap<QString, qint64>& stored) const;
};

// What the copies act on, in the logged-in user's ledger: the platforms 甲 and 乙, each with a
// large balance and 15 loans of 5000. Returns each platform's balance after them.
QMap<QString, qint64> seedCopiesLedger();
