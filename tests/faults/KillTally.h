#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>

// What the kills of one action (or one kind of batch) came to: one row of the harness's table.
struct KillTally {
    QString action;
    int runs = 0;
    int killedInside = 0;    // the kill came before the action (the batch) had finished
    int rolledBack = 0;      // reported as failed, nothing stored
    int completed = 0;
    int committedUnseen = 0; // the commit reached the disk, its answer did not reach the caller
    qint64 firstMoment = -1; // µs
    qint64 lastMoment = 0;
    QStringList breaks;

    void noteMoment(qint64 moment)
    {
        firstMoment = firstMoment < 0 ? moment : std::min(firstMoment, moment);
        lastMoment = std::max(lastMoment, moment);
    }
};
