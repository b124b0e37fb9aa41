/*
 * Kills the database server at moments spread over a batch run and checks that the ledger then
 * holds exactly what the program's answers allow. A seed ledger is filled once; each mode, line by
 * line or whole file, first runs its batch undisturbed to learn its result and duration. Each kill
 * then works on a fresh copy of the seed: the program runs, the server dies and is started again,
 * and the stored rows are compared with those of undisturbed runs. Differences are collected as
 * texts in a KillTally, together with counts of how the runs ended.
 */
#include "BatchKills.h"

#include "support/LedgerBatch.h"
#include "support/LedgerInvariants.h"
#include "support/ThrowawayServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// kSeed is filled once and then only copied. kRun is the copy on which the kill happens,
// kReference the one where the batch runs undisturbed, and kReplay the one that rebuilds what an
// interrupted run should have stored.
const QString kSeed = QStringLiteral("faults_batch_seed");
const QString kRun = QStringLiteral("faults_batch_run");
const QString kReplay = QStringLiteral("faults_batch_replay");
const QString kReference = QStringLiteral("faults_batch_reference");
// Enough lines that most kills fall among them rather than on the program's start, few enough
// for a short run on two cores: the batch runs about twice per kill (killed, then replayed or
// resumed).
constexpr int kLines = 300;
constexpr int kSeedLoans = 80;
constexpr quint32 kSeedNumber = 20250618;

// What one run of the program gave.
struct Answer {
    int status = -1;
    QList<int> printed; // the numbers (in its file) of the lines whose answers it printed
    QStringList problems;
    bool finishedFirst = false; // it had ended before the kill
    QString failure;            // it could not be run, or did not end
};

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// One folder serves the runs of a Runner, and each run overwrites the files of the one before, so
// runs must follow one another and not overlap. The server must outlive the Runner.
class Runner {
public:
    explicit Runner(ThrowawayServer& server)
        : m_server(server)
    {
    }

    // lines as a batch file on ledger, printing JSON answers. With killAfter (µs from the start)
    // the server is killed then, and the program awaited.
    Answer run(const QString& ledger, const QList<QByteArray>& lines, bool atomic, std::optional<qint64> killAfter = {})
    {
        Answer answer;
        const QString batch = m_folder.filePath(QStringLiteral("batch.jsonl"));
        const QString out = m_folder.filePath(QStringLiteral("out.txt"));
        const QString err = m_folder.filePath(QStringLiteral("err.txt"));
        if (!m_folder.isValid() || !ledgerbatch::writeLines(batch, lines)) {
            answer.failure = QStringLiteral("cannot write the batch file");
            return answer;
        }
        QStringList arguments{QStringLiteral("--user"), ledger, QStringLiteral("--today"),
                              ledgerbatch::today().toString(Qt::ISODate), QStringLiteral("--json"),
                              QStringLiteral("--batch"), batch};
        if (atomic)
            arguments << QStringLiteral("--atomic");
        QProcess process;
        // Files, not pipes: a full pipe would stop the program while the harness waits.
        process.setStandardOutputFile(out);
        process.setStandardErrorFile(err);
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(CORVALT_LEDGER), arguments);
        if (killAfter) {
            // The time left in ms: with killAfter at 52300 µs and 2100 µs gone in starting, (52300
            // - 2100) / 1000 = 50. It is at least 1, because waitForFinished() takes -1 as no
            // limit.
            const qint64 left = (*killAfter - clock.nsecsElapsed() / 1000) / 1000;
            // The server is killed even if the program had already ended, so after a run with
            // killAfter the caller must start it again before reading a ledger.
            answer.finishedFirst = process.waitForFinished(int(std::max<qint64>(left, 1)));
            m_server.kill();
        }
        // The state is asked before waiting again, since waitForFinished() also returns false for
        // a process that has already ended. A program that never starts, crashes or outlasts ten
        // more minutes is a failure, and its status and answers are not read.
        if (process.error() == QProcess::FailedToStart
            || (process.state() != QProcess::NotRunning && !process.waitForFinished(600000))
            || process.exitStatus() != QProcess::NormalExit) {
            answer.failure = QStringLiteral("corvalt-ledger did not end normally: ") + process.errorString();
            process.kill();
            process.waitForFinished();
            return answer;
        }
        answer.status = process.exitCode();
        // A line that is not JSON or has no number gives 0. Batch lines count from 1, so such a
        // line shows up as a mismatch instead of being lost.
        for (const QString& line : readLines(out))
            answer.printed << QJsonDocument::fromJson(line.toUtf8()).object().value(QStringLiteral("line")).toInt();
        answer.problems = readLines(err);
        return answer;
    }

private:
    ThrowawayServer& m_server;
    QTemporaryDir m_folder;
};

// An empty list stays empty, so callers append the result without asking whether anything was
// wrong.
QStringList prefixed(const QString& prefix, QStringList breaks)
{
    for (QString& b : breaks)
        b.prepend(prefix);
    return breaks;
}

// What is wrong with the answer of lines from..to of batch run without a kill: each line that
// succeeds prints its answer, in order, and the status says whether a line was refused.
QStringList answerBreaks(const Answer& answer, const ledgerbatch::Batch& batch, int from, int to)
{
    if (!answer.failure.isEmpty())
        return {answer.failure};
    QList<int> expected;
    bool refused = false;
    for (int n = from; n <= to; ++n) {
        if (batch.succeeds(n))
            expected << n - from + 1;
        refused = refused || batch.refused.contains(n);
    }
    QStringList breaks;
    if (answer.printed != expected)
        breaks << QStringLiteral("%1 answers printed for %2 lines that succeed (%3)")
                      .arg(answer.printed.size())
                      .arg(expected.size())
                      .arg(answer.problems.value(0));
    if (answer.status != (refused ? 1 : 0))
        breaks << QStringLiteral("exit status %1").arg(answer.status);
    return breaks;
}

QString numbers(const QList<int>& list)
{
    QStringList texts;
    for (int n : list)
        texts << QString::number(n);
    return texts.join(u',');
}

// Without --atomic each line stands for itself, so a kill may cost no more than the line in
// flight. Each round finds that line from the printed answers, checks by replay that it is stored
// whole or not at all, and then runs the rest of the batch.
KillTally lineByLine(Runner& runner, ThrowawayServer& server, int runs, const QString& name)
{
    KillTally tally;
    tally.action = name;
    const ledgerbatch::Batch batch = ledgerbatch::mixedBatch(kSeed, kLines, kSeedNumber + 1, true);
    const int count = int(batch.lines.size());
    QList<int> succeeding;
    for (int n = 1; n <= count; ++n) {
        if (batch.succeeds(n))
            succeeding << n;
    }
    // The batch without a kill: what it stores, and its time, over which the moments are spread.
    ledgerbatch::copyLedger(kSeed, kReference);
    QElapsedTimer clock;
    clock.start();
    const Answer whole = runner.run(kReference, batch.lines, false);
    const qint64 duration = clock.nsecsElapsed() / 1000;
    tally.breaks << prefixed(QStringLiteral("the batch without a kill: "), answerBreaks(whole, batch, 1, count));
    // If the undisturbed run is already wrong there is nothing to compare with, so no kills are
    // made.
    if (!tally.breaks.isEmpty())
        return tally;
    const QStringList seedRows = ledgerbatch::ledgerRows(kSeed);
    const QStringList wholeRows = ledgerbatch::ledgerRows(kReference);

    for (int run = 0; run < runs; ++run) {
        ledgerbatch::copyLedger(kSeed, kRun);
        // Spreads the kills: with 10 runs, run 3 gets a share from 0.3 up to 0.4, so in a batch of
        // 2 s it falls between 0.6 and 0.8 s. The random part varies the moments from one test to
        // the next.
        const double share = (run + QRandomGenerator::global()->generateDouble()) / runs;
        const qint64 moment = qint64(share * double(duration));
        const Answer killed = runner.run(kRun, batch.lines, false, moment);
        if (!server.start()) {
            tally.breaks << QStringLiteral("the server did not start again");
            break;
        }
        ++tally.runs;
        tally.killedInside += killed.finishedFirst ? 0 : 1;
        tally.noteMoment(moment);
        const QString where = QStringLiteral("run %1, killed at %2 ms: ").arg(run + 1).arg(moment / 1000.0, 0, 'f', 2);
        if (!killed.failure.isEmpty()) {
            tally.breaks << where + killed.failure;
            continue;
        }
        // The answers are those of the lines done before the one in flight, in order.
        const qsizetype shown = killed.printed.size();
        // The printed numbers must be a beginning of succeeding: with 1,2,4,5 there, 1,2 passes
        // and 1,4 does not. Nor do more answers than lines that succeed, since mid() then returns
        // a shorter list.
        if (killed.printed != succeeding.mid(0, shown)) {
            tally.breaks << where + QStringLiteral("answers printed for lines %1, not the first %2 lines that succeed")
                                        .arg(numbers(killed.printed))
                                        .arg(shown);
            continue;
        }
        const int inFlight = shown < succeeding.size() ? succeeding[shown] : 0;
        if (inFlight > 0 && killed.status == 0)
            tally.breaks << where + QStringLiteral("exit status 0, but no answer from line %1 on").arg(inFlight);
        const QStringList rows = ledgerbatch::ledgerRows(kRun);
        bool inFlightStored = false;
        if (inFlight == 0) {
            ++tally.completed;
            if (rows != wholeRows)
                tally.breaks << where + QStringLiteral("every line printed its answer, but the ledger is not the batch's: ")
                                    + ledgerbatch::firstDifference(wholeRows, rows);
        } else {
            // The lines before the one in flight replayed on a copy of the seed, then that line.
            ledgerbatch::copyLedger(kSeed, kReplay);
            QStringList before = seedRows;
            if (inFlight > 1) {
                const Answer replay = runner.run(kReplay, batch.lines.mid(0, inFlight - 1), false);
                tally.breaks << prefixed(where + QStringLiteral("the replay: "), answerBreaks(replay, batch, 1, inFlight - 1));
                before = ledgerbatch::ledgerRows(kReplay);
            }
            if (rows == before) {
                ++tally.rolledBack;
            } else {
                // Run as a file of its own on top of the replayed lines. It has number 1 there, as
                // answerBreaks() expects when from and to are both inFlight.
                const Answer last = runner.run(kReplay, {batch.lines[inFlight - 1]}, false);
                tally.breaks << prefixed(where + QStringLiteral("the replay: "), answerBreaks(last, batch, inFlight, inFlight));
                const QStringList after = ledgerbatch::ledgerRows(kReplay);
                if (rows == after) {
                    // The line was stored but its answer was not printed. That is allowed, but the
                    // line must not be given again when the batch goes on, or it would be entered
                    // twice.
                    inFlightStored = true;
                    ++tally.committedUnseen;
                } else {
                    tally.breaks << where
                            + QStringLiteral("the ledger holds neither the lines before line %1, the one in flight (%2), "
                                             "nor those and line %1 whole (%3)")
                                  .arg(inFlight)
                                  .arg(ledgerbatch::firstDifference(before, rows), ledgerbatch::firstDifference(after, rows));
                }
            }
        }
        tally.breaks << prefixed(where, ledgerInvariantBreaks(kRun));
        // After the restart the rest of the batch does what it does without a kill.
        const int from = inFlightStored ? inFlight + 1 : inFlight;
        if (inFlight > 0 && from <= count) {
            const QString rest = where + QStringLiteral("lines %1 to %2 after the restart: ").arg(from).arg(count);
            const Answer resumed = runner.run(kRun, batch.lines.mid(from - 1), false);
            tally.breaks << prefixed(rest, answerBreaks(resumed, batch, from, count));
            tally.breaks << prefixed(rest, ledgerInvariantBreaks(kRun));
        }
    }
    return tally;
}

// With --atomic the file counts as one: after a kill the ledger must equal either the seed or the
// whole batch, so no replay is needed to judge it.
KillTally wholeFile(Runner& runner, ThrowawayServer& server, int runs, const QString& name)
{
    KillTally tally;
    tally.action = name;
    const ledgerbatch::Batch batch = ledgerbatch::mixedBatch(kSeed, kLines, kSeedNumber + 2, false);
    const int count = int(batch.lines.size());
    ledgerbatch::copyLedger(kSeed, kReference);
    QElapsedTimer clock;
    clock.start();
    const Answer whole = runner.run(kReference, batch.lines, true);
    const qint64 duration = clock.nsecsElapsed() / 1000;
    tally.breaks << prefixed(QStringLiteral("the batch without a kill: "), answerBreaks(whole, batch, 1, count));
    if (!tally.breaks.isEmpty())
        return tally;
    const QStringList seedRows = ledgerbatch::ledgerRows(kSeed);
    const QStringList wholeRows = ledgerbatch::ledgerRows(kReference);

    for (int run = 0; run < runs; ++run) {
        ledgerbatch::copyLedger(kSeed, kRun);
        const double share = (run + QRandomGenerator::global()->generateDouble()) / runs;
        const qint64 moment = qint64(share * double(duration));
        const Answer killed = runner.run(kRun, batch.lines, true, moment);
        if (!server.start()) {
            tally.breaks << QStringLiteral("the server did not start again");
            break;
        }
        ++tally.runs;
        tally.killedInside += killed.finishedFirst ? 0 : 1;
        tally.noteMoment(moment);
        const QString where = QStringLiteral("run %1, killed at %2 ms: ").arg(run + 1).arg(moment / 1000.0, 0, 'f', 2);
        if (!killed.failure.isEmpty()) {
            tally.breaks << where + killed.failure;
            continue;
        }
        if (!killed.printed.isEmpty() && killed.printed != whole.printed)
            tally.breaks << where + QStringLiteral("answers printed for lines %1 only").arg(numbers(killed.printed));
        const QStringList rows = ledgerbatch::ledgerRows(kRun);
        const bool nothing = rows == seedRows;
        const bool everything = rows == wholeRows;
        if (!nothing && !everything)
            tally.breaks << where + QStringLiteral("part of the file is stored: ") + ledgerbatch::firstDifference(wholeRows, rows);
        // Answers may be printed only once the file is stored. The opposite, stored but not
        // printed, is allowed and counted as committedUnseen.
        if (!killed.printed.isEmpty() && !everything)
            tally.breaks << where + QStringLiteral("the answers were printed, but the file is not stored");
        if (killed.printed.isEmpty() && killed.status == 0)
            tally.breaks << where + QStringLiteral("exit status 0 without the answers");
        // A ledger with part of the file falls into none of these three counts and shows up only
        // among the breaks.
        if (nothing)
            ++tally.rolledBack;
        else if (everything && killed.printed.isEmpty())
            ++tally.committedUnseen;
        else if (everything)
            ++tally.completed;
        tally.breaks << prefixed(where, ledgerInvariantBreaks(kRun));
        // Undone, it runs whole after the restart.
        if (nothing) {
            const QString again = where + QStringLiteral("the file again after the restart: ");
            tally.breaks << prefixed(again, answerBreaks(runner.run(kRun, batch.lines, true), batch, 1, count));
            tally.breaks << prefixed(again, ledgerInvariantBreaks(kRun));
        }
    }
    return tally;
}

} // namespace

// chosen is matched against the names that the tallies carry as their action, "batch, 300 lines"
// and "batch --atomic": the pattern --atomic picks the second, batch picks both. With neither
// chosen it returns before a ledger is made.
QList<KillTally> batchKillTallies(ThrowawayServer& server, int runs, const QRegularExpression& chosen)
{
    const QString lines = QStringLiteral("batch, %1 lines").arg(kLines);
    const QString atomic = QStringLiteral("batch --atomic");
    const bool byLine = chosen.match(lines).hasMatch();
    const bool whole = chosen.match(atomic).hasMatch();
    if (!byLine && !whole)
        return {};
    Runner runner(server);
    ledgerbatch::createLedger(kSeed);
    const QList<QByteArray> seedLines = ledgerbatch::seedLines(kSeedLoans, kSeedNumber);
    const Answer seeded = runner.run(kSeed, seedLines, false);
    // What follows works on copies of the seed, so a seed line that fails or prints no answer ends
    // the work with a single tally that says why.
    if (seeded.status != 0 || seeded.printed.size() != seedLines.size()) {
        KillTally tally;
        tally.action = QStringLiteral("batch seed");
        tally.breaks << QStringLiteral("the seed lines fail: ") + seeded.failure + seeded.problems.value(0);
        return {tally};
    }
    QList<KillTally> tallies;
    if (byLine)
        tallies << lineByLine(runner, server, runs, lines);
    if (whole)
        tallies << wholeFile(runner, server, runs, atomic);
    for (const QString& ledger : {kSeed, kRun, kReplay, kReference})
        ledgerbatch::dropLedger(ledger);
    return tallies;
}
