#include "support/LedgerBatch.h"
#include "support/LedgerInvariants.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "commands/CommandSpec.h"
#include "commands/LedgerCli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// corvalt-ledger's batches at length, in the process: a seeded ledger and a thousand and more
// lines of mixed commands, each line in its own transaction, the whole file in one, and the
// whole file as a trial run. The ledger stays sound and every line is answered exactly once.
namespace {

constexpr int SeedLoans = 300;
constexpr quint32 Seed = 20250618;

struct Run {
    int status = -1;
    QStringList results;
    QStringList problems;
};

Run runBatch(const QString& user, const QList<QByteArray>& lines, const QStringList& options)
{
    const LedgerParseResult parsed = parseLedgerArguments(
        QStringList{u"--user"_qs, user, u"--today"_qs, ledgerbatch::today().toString(Qt::ISODate), u"--batch"_qs, u"-"_qs}
        + options);
    Run run;
    if (!parsed.error.isEmpty()) {
        run.problems << parsed.error;
        return run;
    }
    qsizetype next = 0;
    run.status = runLedger(parsed.request,
                           {[&run](const QString& line) { run.results << line; },
                            [&run](const QString& problem) { run.problems << problem; }},
                           [&]() -> std::optional<QByteArray> {
                               if (next >= lines.size())
                                   return std::nullopt;
                               return lines[next++];
                           });
    Clock::setToday({});
    return run;
}

// A ledger filled by the seed lines; false (with the reason) when a seed line failed.
bool seed(const QString& user)
{
    const QList<QByteArray> lines = ledgerbatch::seedLines(SeedLoans, Seed);
    const Run run = runBatch(user, lines, {});
    if (run.status != 0 || run.results.size() != lines.size()) {
        qWarning("seed: status %d, %lld results, problems: %s", run.status, qlonglong(run.results.size()),
                 qPrintable(run.problems.join(u'\n')));
        return false;
    }
    return true;
}

// The number N of a line that begins "第 N 行：", else 0.
int labelled(const QString& text)
{
    static const QRegularExpression label(QStringLiteral("^第 (\\d+) 行："));
    const QRegularExpressionMatch m = label.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The numbers of the labelled output lines, in their order; a preview's table follows its label.
QList<int> labelledLines(const QStringList& output)
{
    QList<int> numbers;
    for (const QString& text : output) {
        for (const QString& line : text.split(u'\n')) {
            if (const int n = labelled(line))
                numbers << n;
        }
    }
    return numbers;
}

QList<int> succeeding(const ledgerbatch::Batch& batch)
{
    QList<int> lines;
    for (int n = 1; n <= batch.lines.size(); ++n) {
        if (batch.succeeds(n))
            lines << n;
    }
    return lines;
}

QMap<int, qint64> balancesById(const TestDatabase& db)
{
    QMap<int, qint64> balances;
    for (const QString& row : db.rows(u"select ryid, 可用余额 from ptsz"_qs))
        balances.insert(row.section(u'|', 0, 0).toInt(), centsOf(row.section(u'|', 1, 1)));
    return balances;
}

} // namespace

class TestLedgerBatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    // 1,200 lines, some refused: each done line prints one JSON answer with its number, each
    // refused one one problem with its number, and the balances the answers report chain
    // from the ledger's balances before to those after.
    void eachLineAnsweredOnce()
    {
        TestDatabase db(u"lb"_qs);
        QVERIFY(seed(db.name()));
        const ledgerbatch::Batch batch = ledgerbatch::mixedBatch(db.name(), 1200, Seed + 1, true);
        QVERIFY(batch.refused.size() >= 20);
        QMap<int, qint64> balances = balancesById(db);

        const Run run = runBatch(db.name(), batch.lines, {u"--json"_qs});
        QCOMPARE(run.status, 1);
        QList<int> done;
        QMap<QString, int> commands;
        for (const QString& text : run.results) {
            const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
            const int line = answer.value(u"line"_qs).toInt();
            done << line;
            ++commands[answer.value(u"command"_qs).toString()];
            const QJsonObject asked = QJsonDocument::fromJson(batch.lines.value(line - 1)).object();
            QCOMPARE(answer.value(u"command"_qs), asked.value(u"command"_qs));
            if (asked.value(u"preview"_qs).toBool())
                continue;
            QVERIFY2(answer.value(u"stored"_qs).toBool(), qPrintable(text));
            for (const QJsonValue move : answer.value(u"balances"_qs).toArray()) {
                const int ryid = move[u"ryid"_qs].toInt();
                // A platform the batch added starts at 0.
                QVERIFY2(centsOf(move[u"before"_qs].toString()) == balances.value(ryid, 0), qPrintable(text));
                balances.insert(ryid, centsOf(move[u"after"_qs].toString()));
            }
        }
        QCOMPARE(done, succeeding(batch));
        // Every command the batch asks for was done at least once.
        QStringList missing;
        for (const QByteArray& line : batch.lines) {
            const QString name = QJsonDocument::fromJson(line).object().value(u"command"_qs).toString();
            if (!name.isEmpty() && !commands.contains(name) && !missing.contains(name))
                missing << name;
        }
        QCOMPARE(missing, QStringList());
        QList<int> refused;
        for (const QString& problem : run.problems)
            refused << labelled(problem);
        std::sort(refused.begin(), refused.end());
        QList<int> expected = batch.refused.values();
        std::sort(expected.begin(), expected.end());
        QCOMPARE(refused, expected);
        const QMap<int, qint64> after = balancesById(db);
        for (auto [ryid, cents] : after.asKeyValueRange())
            QCOMPARE(cents, balances.value(ryid));
        QCOMPARE(ledgerInvariantBreaks(db.name()).join(u'\n'), QString());
    }

    // The same 1,000 lines line by line, as one transaction (--atomic) and as a trial run: the
    // trial run answers as the line-by-line run does and leaves the ledger as it was; the
    // atomic run stores exactly what the line-by-line run stored.
    void wholeFileStoresWhatTheLinesStore()
    {
        TestDatabase lines(u"lb"_qs);
        TestDatabase whole(u"lb"_qs);
        TestDatabase trial(u"lb"_qs);
        for (const TestDatabase* db : {&lines, &whole, &trial})
            QVERIFY(seed(db->name()));
        const ledgerbatch::Batch batch = ledgerbatch::mixedBatch(lines.name(), 1000, Seed + 2, false);
        QList<int> every;
        for (int n = 1; n <= batch.lines.size(); ++n)
            every << n;

        const Run byLine = runBatch(lines.name(), batch.lines, {});
        QCOMPARE(byLine.problems, QStringList());
        QCOMPARE(byLine.status, 0);
        QCOMPARE(labelledLines(byLine.results), every);

        const QStringList before = ledgerbatch::ledgerRows(trial.name());
        const Run dry = runBatch(trial.name(), batch.lines, {u"--dry-run"_qs});
        QCOMPARE(dry.problems, QStringList());
        QCOMPARE(dry.status, 0);
        QStringList answers = dry.results;
        answers.replaceInStrings(QStringLiteral("行：试运行，未保存："), QStringLiteral("行："));
        QCOMPARE(answers, byLine.results);
        QCOMPARE(ledgerbatch::firstDifference(before, ledgerbatch::ledgerRows(trial.name())), QString());

        const Run atomic = runBatch(whole.name(), batch.lines, {u"--atomic"_qs});
        QCOMPARE(atomic.problems, QStringList());
        QCOMPARE(atomic.status, 0);
        QCOMPARE(atomic.results, byLine.results);
        QCOMPARE(ledgerbatch::firstDifference(ledgerbatch::ledgerRows(lines.name()), ledgerbatch::ledgerRows(whole.name())),
                 QString());
        QCOMPARE(ledgerInvariantBreaks(whole.name()).join(u'\n'), QString());
    }

    // A preview in a batch says which line it answers, as every other line's answer does.
    void previewInBatchNamesItsLine()
    {
        TestDatabase db(u"lb"_qs);
        const QList<QByteArray> lines = {
            R"({"command": "platform-add", "name": "甲", "rate": "12", "address": "https://a.example"})",
            R"({"command": "loan-add", "platform": "甲", "amount": "1000", "term": "3", "date": "2025-01-10", "preview": true})",
        };
        for (const QStringList& options : {QStringList(), QStringList{u"--atomic"_qs}, QStringList{u"--dry-run"_qs}}) {
            const Run run = runBatch(db.name(), lines, options);
            QCOMPARE(run.status, 0);
            QCOMPARE(run.results.size(), 2);
            QCOMPARE(labelled(run.results[1]), 2);
            QVERIFY2(run.results[1].contains(u"2025-04-10"_qs), qPrintable(run.results[1]));
            db.exec(u"delete from ptsz"_qs);
        }
    }
};

QTEST_GUILESS_MAIN(TestLedgerBatch)
#include "tst_ledgerbatch.moc"
