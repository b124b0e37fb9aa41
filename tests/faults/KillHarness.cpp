/*
 * Kills a database server at chosen moments while a ledger action runs, starts it again and checks
 * that the action was stored whole or not at all. For each action, three runs without a kill give
 * a typical duration, and the kills are then spread over it. A run goes through prepare, runAction
 * with its kill, a restart, applied and check, and lastly nextActionWorks, which writes to the
 * ledger and so has to come after the check. Results gather in one KillTally per action; the
 * batches' tallies join the same list, from which the table and the JSON are written.
 */
#include "KillHarness.h"

#include "BatchKills.h"
#include "KillActions.h"
#include "KillTally.h"
#include "support/ThrowawayServer.h"

#include "db/Conn.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace {

// Passed to createFaultLedger, killActions and check alike, so that rows are prepared and
// invariants read in the same database.
const QString kLedger = QStringLiteral("faults_ledger");

struct RunResult {
    bool threw = false;
    QString message;
};

// Runs the action on a thread of its own, so that the server can be killed while it works.
// The harness's own thread touches no connection meanwhile.
RunResult runAction(const KillAction& action, const KillTarget& target, qint64 killAfterMicros, ThrowawayServer* server,
                    bool& finishedFirst)
{
    RunResult result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // An exception leaving the thread function would end the whole process through
        // std::terminate, so a failed action is turned into data here.
        try {
            action.run(target);
        } catch (const DbError& e) {
            result.threw = true;
            result.message = e.message();
        } catch (const std::exception& e) {
            result.threw = true;
            result.message = QString::fromLocal8Bit(e.what());
        }
        // Runs after a failure as well. done is set only after the close, so an action that has
        // stored its rows but is still closing its connection counts as killed inside.
        conn::CloseConnection();
        done = true;
    });
    if (server) {
        // The wait ends early when the action finishes first. It yields instead of sleeping,
        // because a sleep could overshoot moments that are measured in microseconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(killAfterMicros);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // Read before the kill: afterwards the worker may end because of it, and done would no
        // longer tell which came first.
        finishedFirst = done;
        server->kill();
    }
    // The worker holds references to result, done and target, so it must end before this function
    // returns. The join also makes result readable without a lock.
    worker.join();
    return result;
}

// Text padded to width terminal columns; Chinese characters take two.
QString padded(const QString& text, int width)
{
    // "action" at width 20 counts 6 columns and gets 14 spaces; text wider than the column gets
    // none, where a bare subtraction would go negative.
    int columns = 0;
    for (QChar c : text)
        columns += c.unicode() >= 0x1100 ? 2 : 1;
    return text + QString(std::max(width - columns, 0), u' ');
}

QStringList check(const KillAction& action, const KillTarget& target, bool applied)
{
    QStringList breaks = ledgerInvariantBreaks(kLedger, action.expected(target, applied));
    breaks << action.extraBreaks(target, applied);
    return breaks;
}

// The action run once more with the server up: the target again when the killed run left it
// undone, a fresh one otherwise. It must complete and leave a sound ledger.
QStringList nextActionWorks(const KillAction& action, const KillTarget& killed, bool appliedBefore)
{
    const KillTarget target = appliedBefore ? action.prepare() : killed;
    bool unused = false;
    // With a null server nothing is killed and runAction just waits for the worker.
    const RunResult again = runAction(action, target, 0, nullptr, unused);
    if (again.threw)
        return {QStringLiteral("the next action after the restart failed: ") + again.message};
    if (!action.applied(target))
        return {QStringLiteral("the next action after the restart reported success but stored nothing")};
    return check(action, target, true);
}

} // namespace

int runKillHarness(const QString& home, int runs, const QString& jsonFile, const QString& only)
{
    ThrowawayServer server(home);
    // Returned as if it were one break, so a server that never came up is not taken for a sound
    // result.
    if (!server.start())
        return 1;
    createFaultLedger(kLedger);

    // An empty pattern matches each name. Any other may match anywhere inside a name unless it is
    // anchored with ^ or $.
    const QRegularExpression chosen(only);
    QList<KillTally> tallies;
    int breaks = 0;
    const auto finish = [&](const KillTally& tally) {
        breaks += int(tally.breaks.size());
        std::fprintf(stderr, "%s: %d runs, %d breaks\n", qPrintable(tally.action), tally.runs, int(tally.breaks.size()));
        for (const QString& b : tally.breaks)
            std::fprintf(stderr, "  %s\n", qPrintable(b));
        tallies << tally;
    };
    for (const KillAction& action : killActions(kLedger)) {
        if (!chosen.match(action.name).hasMatch())
            continue;
        KillTally tally;
        tally.action = action.name;
        // Measured without a kill (the median of three, the machine being shared): the moments
        // are spread over this duration.
        const qint64 lead = action.lead();
        RunResult measured;
        QList<qint64> times;
        for (int i = 0; i < 3 && !measured.threw; ++i) {
            const KillTarget warmUp = action.prepare();
            QElapsedTimer clock;
            clock.start();
            bool unused = false;
            measured = runAction(action, warmUp, 0, nullptr, unused);
            times << clock.nsecsElapsed() / 1000;
        }
        std::sort(times.begin(), times.end());
        // In microseconds: runs of 9000, 7000 and 30000 sort to a median of 9000, and a lead of
        // 2000 leaves 7000. The floor of 200 keeps a usable spread when the lead is as long as the
        // measured run or longer.
        const qint64 duration = std::max<qint64>(times.value(times.size() / 2) - lead, 200);
        if (measured.threw)
            tally.breaks << QStringLiteral("the action fails without a kill: ") + measured.message;

        // An action that fails without a kill is not killed at all; its row shows 0 runs and one
        // break.
        for (int run = 0; run < runs && measured.threw == false; ++run) {
            const KillTarget target = action.prepare();
            // Stratified: run k is killed in the k-th slice of the action's duration.
            const double share = (run + QRandomGenerator::global()->generateDouble()) / runs;
            // With 20 runs, run 3 and a random 0.5 the share is 3.5 / 20 = 0.175; a duration of
            // 7000 and a lead of 2000 then give 2000 + 1225 = 3225 µs.
            const qint64 moment = lead + qint64(share * double(duration));
            bool finishedFirst = false;
            const RunResult result = runAction(action, target, moment, &server, finishedFirst);
            // The server must be up again before applied and check can read the ledger. A run
            // whose restart fails is not counted.
            if (!server.start()) {
                tally.breaks << QStringLiteral("the server did not start again");
                break;
            }
            ++tally.runs;
            tally.killedInside += finishedFirst ? 0 : 1;
            tally.noteMoment(moment);

            const bool applied = action.applied(target);
            const QString where = QStringLiteral("run %1, killed at %2 ms: ").arg(run + 1).arg(moment / 1000.0, 0, 'f', 2);
            // Success without a stored effect is a break, while failure with a stored effect is
            // only counted, since a commit can outlive its lost answer. Each counted run lands in
            // exactly one of committedUnseen, rolledBack and completed, so these three add up to
            // runs.
            if (!result.threw && !applied)
                tally.breaks << where + QStringLiteral("the caller was told it was done, but nothing is stored");
            if (result.threw && applied)
                ++tally.committedUnseen;
            else if (result.threw)
                ++tally.rolledBack;
            else
                ++tally.completed;
            for (const QString& b : check(action, target, applied))
                tally.breaks << where + b;
            for (const QString& b : nextActionWorks(action, target, applied))
                tally.breaks << where + b;
        }
        finish(tally);
    }
    for (const KillTally& tally : batchKillTallies(server, runs, chosen))
        finish(tally);
    server.stop();

    std::printf("%s %5s  %s %s\n", qPrintable(padded(QStringLiteral("action"), 20)), "runs",
                qPrintable(padded(QStringLiteral("kill moments (ms; inside / failed / done / unseen)"), 52)),
                "breaks");
    QJsonArray json;
    for (const KillTally& t : tallies) {
        // Moments are kept in microseconds and shown in milliseconds, 2500 becoming 2.50. A tally
        // without a noted moment still has its firstMoment of -1, which the JSON gives as -0.001.
        const QString moments = QStringLiteral("%1–%2; %3 / %4 / %5 / %6")
                                    .arg(t.firstMoment / 1000.0, 0, 'f', 2)
                                    .arg(t.lastMoment / 1000.0, 0, 'f', 2)
                                    .arg(t.killedInside)
                                    .arg(t.rolledBack)
                                    .arg(t.completed)
                                    .arg(t.committedUnseen);
        std::printf("%s %5d  %s %lld\n", qPrintable(padded(t.action, 20)), t.runs,
                    qPrintable(padded(moments, 52)), qlonglong(t.breaks.size()));
        json.append(QJsonObject{{QStringLiteral("action"), t.action},
                                {QStringLiteral("runs"), t.runs},
                                {QStringLiteral("breaks"), int(t.breaks.size())},
                                {QStringLiteral("killed_inside"), t.killedInside},
                                {QStringLiteral("failed"), t.rolledBack},
                                {QStringLiteral("completed"), t.completed},
                                {QStringLiteral("committed_unseen"), t.committedUnseen},
                                {QStringLiteral("first_moment_ms"), t.firstMoment / 1000.0},
                                {QStringLiteral("last_moment_ms"), t.lastMoment / 1000.0}});
    }
    std::fflush(stdout);
    if (!jsonFile.isEmpty()) {
        QFile out(jsonFile);
        if (out.open(QIODevice::WriteOnly))
            out.write(QJsonDocument(QJsonObject{{QStringLiteral("actions"), json}}).toJson());
    }
    return breaks;
}
