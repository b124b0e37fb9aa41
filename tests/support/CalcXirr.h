#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

// Rates checked against LibreOffice Calc's XIRR: each list of dated flows becomes a flat
// OpenDocument sheet, and one headless conversion shows what Calc makes of them all.
namespace calcxirr {

struct Flow {
    QDate date;
    qint64 cents = 0; // negative for money out
};

struct Check {
    QString what;       // names the rate in a disagreement
    QVector<Flow> flows;
    double ours = 0;    // our rate; -1 when nothing came back
};

// The checks whose rate Calc does not confirm to within tolerance, one line each (empty: all
// agree), or error set when Calc could not be run. Same-day flows go in summed. Calc's XIRR
// starts its search at 10 %, and after a failure from -99 % upwards: for a rate below that its
// steps leave the domain (Err:502). Such a rate is confirmed by XIRR started between -100 %
// and our rate, from where its steps close in on the root from below. A total loss (-1) has no
// root: Calc must see money out and nothing back.
QStringList disagreements(const QVector<Check>& checks, const QString& scratchDir, QString* error,
                          double tolerance = 1e-6);

} // namespace calcxirr
