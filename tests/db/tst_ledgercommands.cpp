/*
 * Drives the ledger's command line in the process and compares the database before and after.
 * Arguments pass through parseLedgerArguments() to runLedger(), whose answers and problems are
 * collected in a Run. For each test and data row, init() pins the clock, creates a database and
 * seeds it with ledger commands, so the ids and amounts in the data are fixed. tables() takes a
 * snapshot, difference() turns two of them into created, changed and deleted keys, and these are
 * held against the keys in the JSON answer. Refusals, trial runs and previews must leave the
 * snapshot as it was.
 */
#include "support/LedgerInvariants.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "commands/LedgerCli.h"
#include "db/Schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Date limits in the data are counted from this day: 2026-06-16 is refused as later than today.
const QDate Today(2026, 6, 15);

// status is 0 on success and 1 for a refusal or a batch with a bad line; ledger() itself sets 2
// when the arguments do not parse.
struct Run {
    int status = 0;
    QStringList out;
    QStringList err;
};

using Keys = QMap<QString, QSet<qint64>>; // table -> keys

// Every user table's rows by key, each row as text.
QMap<QString, QMap<qint64, QString>> tables(const TestDatabase& db)
{
    // The key is selected once more in front of t.*, so the first field is the key whatever the
    // column order, and the rest is the row's text. A table without rows gets no entry.
    QMap<QString, QMap<qint64, QString>> all;
    for (const QString& table : Schema::userTables()) {
        const QString key = Schema::keyColumn(table);
        for (const QString& row : db.rows(u"select %1, t.* from %2 t order by %1"_qs.arg(key, table)))
            all[table].insert(row.section(u'|', 0, 0).toLongLong(), row.section(u'|', 1));
    }
    return all;
}

// The keys of the rows that appeared, changed and went between two readings.
struct Difference {
    Keys created, changed, deleted;
};
Difference difference(const QMap<QString, QMap<qint64, QString>>& before, const QMap<QString, QMap<qint64, QString>>& after)
{
    Difference d;
    for (const QString& table : Schema::userTables()) {
        // value() returns a copy, or an empty map for a table without an entry; the const
        // reference keeps it alive through both loops.
        const auto& was = before.value(table);
        const auto& is = after.value(table);
        // The first loop walks the new rows for created and changed keys, the second walks the old
        // rows for those that are gone. A row whose key changed would count as one deletion and
        // one creation.
        for (auto it = is.begin(); it != is.end(); ++it) {
            if (!was.contains(it.key()))
                d.created[table].insert(it.key());
            else if (was.value(it.key()) != it.value())
                d.changed[table].insert(it.key());
        }
        for (auto it = was.begin(); it != was.end(); ++it) {
            if (!is.contains(it.key()))
                d.deleted[table].insert(it.key());
        }
    }
    return d;
}

// Turns the answer's object of table names and key arrays into Keys. A table with an empty array
// is dropped, because difference() makes no entry for an untouched table and the two maps are
// compared whole.
Keys keysOf(const QJsonObject& object)
{
    Keys keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        for (const QJsonValue& key : it.value().toArray())
            keys[it.key()].insert(key.toInteger());
        if (keys.value(it.key()).isEmpty())
            keys.remove(it.key());
    }
    return keys;
}

} // namespace

// corvalt-ledger's commands against a fresh ledger per test: what each stores, that --json
// names exactly the rows it touched, that refusals store nothing, and how batches commit.
class TestLedgerCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Lives as long as the test object, so the statement file is written once and shared by the
    // tests that need it.
    QTemporaryDir m_dir;

    // A statement of 甲平台: loan 1's 2/3 interest on its due day and a deposit ("{file}" in arguments).
    QString statementFile()
    {
        // The 100.00 is a month's interest on loan 1, 10000 at 12% a year, which lets the import
        // match it to instalment 2/3.
        const QString path = m_dir.filePath(u"甲平台.csv"_qs);
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write(u"交易日期,类型,金额\n2026-06-10,回款,100.00\n2026-06-12,充值,50.00\n"_qs.toUtf8());
        return path;
    }
    // Fills in what the data tables cannot know: Qt Test calls a _data function before init(),
    // when there is no seeded ledger yet. {row} is looked up at the moment of the call, so call
    // this after the seed, and again after a command that may have closed the row.
    QStringList withFiles(QStringList arguments)
    {
        arguments.replaceInStrings(u"{row}"_qs, openRow(1, u"2/3"_qs));
        return arguments.replaceInStrings(u"{file}"_qs, statementFile());
    }

    // Runs one command, or a batch when the arguments hold --batch, against the current database.
    // Batch lines are handed over one at a time until nullopt marks the end; a plain command
    // leaves the list empty.
    Run ledger(QStringList arguments, const QList<QByteArray>& batch = {})
    {
        arguments.prepend(m_db->name());
        arguments.prepend(u"--user"_qs);
        const LedgerParseResult parsed = parseLedgerArguments(arguments);
        Run run;
        // The refusal tests expect status 1, so an option misspelt in their data shows up here as
        // 2 and does not pass for a refusal.
        if (!parsed.error.isEmpty()) {
            run.status = 2;
            run.err << parsed.error;
            return run;
        }
        qsizetype next = 0;
        run.status = runLedger(parsed.request,
                               {[&run](const QString& line) { run.out << line; },
                                [&run](const QString& message) { run.err << message; }},
                               [&]() -> std::optional<QByteArray> {
                                   if (next >= batch.size())
                                       return std::nullopt;
                                   return batch[next++];
                               });
        return run;
    }
    // QVERIFY2 returns from this helper alone: after a failure seed() still goes on to its next
    // command.
    void mustRun(const QStringList& arguments)
    {
        const Run run = ledger(arguments);
        QVERIFY2(run.status == 0, qPrintable(arguments.join(u' ') + u": "_qs + run.err.join(u'\n')));
    }
    QString scalar(const QString& sql, const QVariantList& params = {}) { return m_db->scalar(sql, params); }

    // Two platforms, a balance, three loans (one of each kind of schedule), one receipt, an
    // income record and the company: every command below has something to act on.
    void seed()
    {
        // The order matters: platform ids 1 and 2 and loan ids 1 to 3 follow from it, and the data
        // tables use those numbers directly.
        mustRun({u"platform-add"_qs, u"--name"_qs, u"甲平台"_qs, u"--rate"_qs, u"12"_qs, u"--address"_qs, u"a.cn"_qs});
        mustRun({u"platform-add"_qs, u"--name"_qs, u"乙平台"_qs, u"--rate"_qs, u"9.6"_qs, u"--fee"_qs, u"10"_qs,
                 u"--method"_qs, u"2"_qs, u"--address"_qs, u"b.cn"_qs});
        // 甲平台 ends the seed at 38100.00: 50000 less the loans of 10000 and 2000, plus 100 of
        // interest received. The expected balances below build on that figure.
        mustRun({u"balance"_qs, u"甲平台"_qs, u"50000"_qs});
        mustRun({u"balance"_qs, u"乙平台"_qs, u"20000"_qs});
        // Loan 1: 甲平台, 3 months of interest then the principal; loan 2: 乙平台, equal instalments
        // with a reward; loan 3: 甲平台, paid at maturity.
        mustRun({u"loan-add"_qs, u"--platform"_qs, u"甲平台"_qs, u"--amount"_qs, u"10000"_qs, u"--term"_qs, u"3"_qs,
                 u"--date"_qs, u"2026-04-10"_qs});
        mustRun({u"loan-add"_qs, u"--platform"_qs, u"乙平台"_qs, u"--amount"_qs, u"6000"_qs, u"--term"_qs, u"6"_qs,
                 u"--date"_qs, u"2026-05-02"_qs, u"--reward"_qs, u"30"_qs});
        // Nothing is received on this loan, so its terms can still be changed, unlike those of
        // loan 1.
        mustRun({u"loan-add"_qs, u"--platform"_qs, u"甲平台"_qs, u"--amount"_qs, u"2000"_qs, u"--term"_qs, u"40"_qs,
                 u"--unit"_qs, u"day"_qs, u"--method"_qs, u"3"_qs, u"--date"_qs, u"2026-06-01"_qs});
        // Closes 1/3 and leaves 2/3 and 3/3 open. The refusal tests also need this received row.
        mustRun({u"receive"_qs, openRow(1, u"1/3"_qs)});
        mustRun({u"income-add"_qs, u"--amount"_qs, u"8000"_qs, u"--note"_qs, u"六月"_qs});
        mustRun({u"company-set"_qs, u"--name"_qs, u"某某投资"_qs});
    }
    // Period numbers repeat across loans, hence the loan id. A period that has been received or
    // closed is no longer found.
    QString openRow(int loan, const QString& period)
    {
        return scalar(u"select gjid from dsmx where jgid=? and 期号=? and 是否还款='否'"_qs, {loan, period});
    }

    // A trial run stores nothing; the real run's --json names exactly the rows that changed.
    void namesExactlyTheRowsItStored(const QStringList& arguments)
    {
        // Both runs are compared with this one snapshot, so it has to be taken before the trial
        // run.
        const auto before = tables(*m_db);
        const Run trial = ledger(QStringList{u"--dry-run"_qs, u"--json"_qs} + arguments);
        QCOMPARE(trial.err, QStringList());
        QCOMPARE(trial.status, 0);
        // value(0) gives an empty string when nothing was printed, so the comparison fails without
        // indexing past the end.
        QCOMPARE(QJsonDocument::fromJson(trial.out.value(0).toUtf8()).object().value(u"stored"_qs), QJsonValue(false));
        QCOMPARE(tables(*m_db), before);

        const Run run = ledger(QStringList{u"--json"_qs} + arguments);
        QCOMPARE(run.err, QStringList());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.size(), 1);
        const QJsonObject answer = QJsonDocument::fromJson(run.out.first().toUtf8()).object();
        QCOMPARE(answer.value(u"stored"_qs), QJsonValue(true));
        // Not const, because take() below removes the yels rows from created: the answer reports
        // them as balances, not under created. The counts must agree, so a command that writes no
        // journal row must report no balance.
        Difference d = difference(before, tables(*m_db));
        // The journal's rows are the balances moved.
        QCOMPARE(d.created.take(u"yels"_qs).size(), answer.value(u"balances"_qs).toArray().size());
        QCOMPARE(keysOf(answer.value(u"created"_qs).toObject()), d.created);
        // A command may name a row it rewrote with the same values (a rename carries a name
        // into rows that already had it); every row that did change must be named.
        const Keys named = keysOf(answer.value(u"changed"_qs).toObject());
        // A one-way check: contains() asks whether the changed keys are a subset of the named
        // ones. Created and deleted keys must match exactly.
        for (auto it = d.changed.begin(); it != d.changed.end(); ++it) {
            if (it.key() == u"yels")
                continue;
            QVERIFY2(named.value(it.key()).contains(it.value()), qPrintable(it.key()));
        }
        QCOMPARE(keysOf(answer.value(u"deleted"_qs).toObject()), d.deleted);
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());
    }

private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }
    // Runs before every data row as well, so no case sees another's changes. The clock comes first
    // because the seed commands take the current day from it.
    void init()
    {
        Clock::setToday(Today);
        m_db = std::make_unique<TestDatabase>();
        seed();
    }
    void cleanup()
    {
        m_db.reset();
        Clock::setToday({});
    }

    // Each case runs on a fresh seed. "receive" adds 100.00 to the seeded 38100.00, hence
    // 38200.00.
    void eachCommandNamesExactlyTheRowsItStored_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // A check is split at its first bar, so the SQL itself must not contain one.
        QTest::addColumn<QStringList>("expect"); // "sql|value" checks after the real run
        // {row} stands for loan 1's open 2/3 instalment, whose key the seed decides.
        QTest::newRow("receive") << QStringList{u"receive"_qs, u"{row}"_qs, u"--date"_qs, u"2026-06-11"_qs}
                                 << QStringList{u"select 可用余额 from ptsz where ryid=1|38200.00"_qs};
        // The loan's total still counts the received 1/3: 100.00 + 88.80 + 100.00.
        QTest::newRow("interest") << QStringList{u"interest"_qs, u"{row}"_qs, u"88.8"_qs}
                                  << QStringList{u"select 待收利息 from jcxq where JLID=1|288.80"_qs};
        QTest::newRow("transfer") << QStringList{u"transfer"_qs, u"2"_qs, u"6100"_qs}
                                  << QStringList{u"select count(*) from dsmx where jgid=2 and 是否还款='转'|6"_qs};
        // A thousands comma is accepted, and the amount replaces the old balance; it is not added
        // to it.
        QTest::newRow("balance") << QStringList{u"balance"_qs, u"乙平台"_qs, u"1,234.5"_qs}
                                 << QStringList{u"select 可用余额 from ptsz where ryid=2|1234.50"_qs};
        // The value set for May carries forward to December, while April stays at 0.00.
        QTest::newRow("month-balance") << QStringList{u"month-balance"_qs, u"2026"_qs, u"5"_qs, u"300"_qs}
                                       << QStringList{u"select concat(y4, '/', y5, '/', y12) from kyye where id=2026|0.00/300.00/300.00"_qs};
        // Full-width digits are read like ordinary ones.
        QTest::newRow("year-balance") << QStringList{u"year-balance"_qs, u"2025"_qs, u"１００"_qs}
                                      << QStringList{u"select ncye from kyye where id=2025|100.00"_qs};
        QTest::newRow("platform-add") << QStringList{u"platform-add"_qs, u"--name"_qs, u"丙平台"_qs, u"--rate"_qs,
                                                     u"10"_qs, u"--address"_qs, u"c.cn"_qs}
                                      << QStringList{u"select count(*) from ptsz|3"_qs};
        // Just the fee is given, so the rate must keep its seeded 12.00.
        QTest::newRow("platform-change") << QStringList{u"platform-change"_qs, u"甲平台"_qs, u"--fee"_qs, u"5"_qs}
                                         << QStringList{u"select concat(利率, '/', 管理费) from ptsz where ryid=1|12.00/5.00"_qs};
        // Three rows of loan 1, the received one included, and one of loan 3.
        QTest::newRow("platform-rename") << QStringList{u"platform-rename"_qs, u"甲平台"_qs, u"丁平台"_qs}
                                         << QStringList{u"select count(*) from dsmx where 平台名称='丁平台'|4"_qs};
        // Loan 1's record outlives its platform and carries the whole 10000 as 坏账本金.
        QTest::newRow("platform-delete") << QStringList{u"platform-delete"_qs, u"甲平台"_qs}
                                         << QStringList{u"select 坏账本金 from jcxq where JLID=1|10000.00"_qs};
        // Method, rate and fee are left out and come from 乙平台 (2, 9.6 and 10); the date falls back
        // to Today. The highest JLID is the loan just added.
        QTest::newRow("loan-add") << QStringList{u"loan-add"_qs, u"--platform"_qs, u"乙平台"_qs, u"--amount"_qs,
                                                 u"1200"_qs, u"--term"_qs, u"2"_qs}
                                  << QStringList{u"select concat(还款方式, '/', 利率, '/', 管理费, '/', 借出日期) from jcxq "
                                                 "order by JLID desc limit 1|2/9.60/10.00/2026-06-15"_qs};
        // 2000 x 15% x 40 / 365 = 32.876..., rounded to 32.88.
        QTest::newRow("loan-change") << QStringList{u"loan-change"_qs, u"3"_qs, u"--rate"_qs, u"15"_qs}
                                     << QStringList{u"select 待收利息 from jcxq where JLID=3|32.88"_qs};
        // The refund gives loan 3's principal back: 38100 + 2000.
        QTest::newRow("loan-delete") << QStringList{u"loan-delete"_qs, u"3"_qs, u"--refund"_qs}
                                     << QStringList{u"select 可用余额 from ptsz where ryid=1|40100.00"_qs};
        // 1/3 is already received and stays so; 2/3 and 3/3 are closed as '提'.
        QTest::newRow("early-repay") << QStringList{u"early-repay"_qs, u"1"_qs, u"--date"_qs, u"2026-06-12"_qs}
                                     << QStringList{u"select count(*) from dsmx where jgid=1 and 是否还款='提'"_qs
                                                    u"|2"_qs};
        QTest::newRow("platform-status") << QStringList{u"platform-status"_qs, u"甲平台"_qs, u"清退中"_qs, u"--date"_qs,
                                                        u"2026-06-01"_qs}
                                         << QStringList{u"select 状态 from ptzt|清退中"_qs};
        QTest::newRow("expected-recovery") << QStringList{u"expected-recovery"_qs, u"甲平台"_qs, u"35.5"_qs}
                                           << QStringList{u"select 预期回收率 from ptsz where ryid=1|35.50"_qs};
        // Both loans of 甲平台, 10000 + 2000; loan 2 belongs to the other platform.
        QTest::newRow("write-off") << QStringList{u"write-off"_qs, u"--platform"_qs, u"甲平台"_qs, u"--date"_qs, u"2026-06-01"_qs}
                                   << QStringList{u"select sum(坏账本金) from jcxq|12000.00"_qs};
        // The statement carries no row key: the repayment has to find 2/3 by itself. The deposit
        // counts as well, so the balance is 38100 + 100 + 50.
        QTest::newRow("import") << QStringList{u"import"_qs, u"{file}"_qs, u"--platform"_qs, u"甲平台"_qs}
                                << QStringList{u"select concat(是否还款, '/', 到期时间) from dsmx where jgid=1 and 期号='2/3'|是/2026-06-10"_qs,
                                               u"select 可用余额 from ptsz where ryid=1|38250.00"_qs};
        QTest::newRow("income-add") << QStringList{u"income-add"_qs, u"--amount"_qs, u"300"_qs, u"--category"_qs,
                                                   u"其他收入"_qs}
                                    << QStringList{u"select 类别 from srtj order by dwid desc limit 1|其他收入"_qs};
        // No note is given, so the seeded one must survive.
        QTest::newRow("income-change") << QStringList{u"income-change"_qs, u"1"_qs, u"--amount"_qs, u"8100"_qs}
                                       << QStringList{u"select concat(金额, '/', 备注) from srtj where dwid=1|8100.00/六月"_qs};
        QTest::newRow("income-delete") << QStringList{u"income-delete"_qs, u"1"_qs}
                                       << QStringList{u"select count(*) from srtj|0"_qs};
        QTest::newRow("company-set") << QStringList{u"company-set"_qs, u"--phone"_qs, u"010-1234"_qs}
                                     << QStringList{u"select concat(公司名称, '/', 联系电话) from gsxx|某某投资/010-1234"_qs};
    }
    void eachCommandNamesExactlyTheRowsItStored()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expect);
        // The placeholders are filled in here because init() has by now seeded this row's
        // database. The SQL checks that follow read what the real run stored.
        namesExactlyTheRowsItStored(withFiles(arguments));
        for (const QString& check : expect)
            QCOMPARE(scalar(check.section(u'|', 0, 0)), check.section(u'|', 1));
    }

    // Commands that act on what an earlier one stored.
    void afterAnotherCommand_data()
    {
        // first merely prepares the ledger; arguments is the command whose answer is checked.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("arguments");
        // The first step of three cases: loan 1 is written off on 1 June, so the commands dated 2
        // June have something to undo or recover.
        const QStringList writeOff{u"write-off"_qs, u"--loan"_qs, u"1"_qs, u"--date"_qs, u"2026-06-01"_qs};
        QTest::newRow("write-off-undo") << writeOff
                                        << QStringList{u"write-off-undo"_qs, u"--loan"_qs, u"1"_qs, u"--date"_qs, u"2026-06-02"_qs};
        QTest::newRow("recover") << writeOff
                                 << QStringList{u"recover"_qs, u"--platform"_qs, u"甲平台"_qs, u"--date"_qs, u"2026-06-02"_qs,
                                                u"--amount"_qs, u"2500"_qs, u"--note"_qs, u"第一批"_qs};
        // Recovers loan 1's 10000 in full, where the case above takes 2500, and adds --withdrawn.
        QTest::newRow("recover, paid out") << writeOff
                                           << QStringList{u"recover"_qs, u"--platform"_qs, u"甲平台"_qs, u"--date"_qs,
                                                          u"2026-06-02"_qs, u"--amount"_qs, u"10000"_qs, u"--withdrawn"_qs};
        QTest::newRow("import-undo") << QStringList{u"import"_qs, u"{file}"_qs, u"--platform"_qs, u"甲平台"_qs}
                                     << QStringList{u"import-undo"_qs, u"--platform"_qs, u"甲平台"_qs};
        // Receiving 2/3 first leaves 3/3 as loan 1's one open instalment when 4000 of its
        // principal is repaid.
        QTest::newRow("early-repay, part") << QStringList{u"receive"_qs, u"{row}"_qs}
                                           << QStringList{u"early-repay"_qs, u"1"_qs, u"--date"_qs, u"2026-06-01"_qs,
                                                          u"--partial"_qs, u"4000"_qs, u"--compensation"_qs, u"20"_qs};
    }
    void afterAnotherCommand()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, arguments);
        mustRun(withFiles(first));
        // {row} is resolved again, as the first command may have closed it. The snapshot is taken
        // inside this call, so the first command's rows do not count as changes.
        namesExactlyTheRowsItStored(withFiles(arguments));
    }

    // message is a fragment that the error line must contain, which ties each case to its own
    // reason for refusal.
    void refusalsStoreNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("gone row") << QStringList{u"receive"_qs, u"99999"_qs} << u"已不在账上"_qs;
        QTest::newRow("received row") << QStringList{u"receive"_qs, u"{received}"_qs} << u"已经确认收回"_qs;
        // One day before loan 1 was lent.
        QTest::newRow("before the loan") << QStringList{u"receive"_qs, u"{row}"_qs, u"--date"_qs, u"2026-04-09"_qs}
                                         << u"不能早于借出日期"_qs;
        QTest::newRow("after today") << QStringList{u"receive"_qs, u"{row}"_qs, u"--date"_qs, u"2026-06-16"_qs}
                                     << u"不能晚于今天"_qs;
        // Well formed, but February has no 30th.
        QTest::newRow("not a date") << QStringList{u"receive"_qs, u"{row}"_qs, u"--date"_qs, u"2026-02-30"_qs}
                                    << u"yyyy-mm-dd"_qs;
        QTest::newRow("amount with a unit") << QStringList{u"interest"_qs, u"{row}"_qs, u"88元"_qs} << u"有效的金额"_qs;
        QTest::newRow("negative amount") << QStringList{u"balance"_qs, u"甲平台"_qs, u"-5"_qs} << u"有效的金额"_qs;
        // A third decimal is refused, not rounded to 6100.00.
        QTest::newRow("third decimal") << QStringList{u"transfer"_qs, u"2"_qs, u"6100.001"_qs} << u"有效的金额"_qs;
        QTest::newRow("missing platform") << QStringList{u"balance"_qs, u"无此平台"_qs, u"5"_qs} << u"已不在账上"_qs;
        QTest::newRow("loan on missing platform")
            << QStringList{u"loan-add"_qs, u"--platform"_qs, u"无此平台"_qs, u"--amount"_qs, u"1"_qs, u"--term"_qs, u"1"_qs}
            << u"不存在"_qs;
        // Here -5 meets the loan's own rule, while the balance command refuses the same text as no
        // valid amount.
        QTest::newRow("loan below 0") << QStringList{u"loan-add"_qs, u"--platform"_qs, u"甲平台"_qs, u"--amount"_qs,
                                                     u"-5"_qs, u"--term"_qs, u"1"_qs}
                                      << u"借出金额必须大于0！"_qs;
        QTest::newRow("loan without amount")
            << QStringList{u"loan-add"_qs, u"--platform"_qs, u"甲平台"_qs, u"--term"_qs, u"1"_qs} << u"请填写借出金额！"_qs;
        QTest::newRow("zero rate, equal instalments")
            << QStringList{u"loan-add"_qs, u"--platform"_qs, u"甲平台"_qs, u"--amount"_qs, u"100"_qs, u"--term"_qs,
                           u"2"_qs, u"--method"_qs, u"2"_qs, u"--rate"_qs, u"0"_qs}
            << u"读作 1"_qs;
        // Loan 1 has a received instalment. The same option on loan 3 succeeds in the
        // "loan-change" case.
        QTest::newRow("terms locked") << QStringList{u"loan-change"_qs, u"1"_qs, u"--rate"_qs, u"5"_qs}
                                      << u"借款条件不能再修改"_qs;
        // Whether to refund has to be stated; leaving out both options is an error, not a default.
        QTest::newRow("refund undecided") << QStringList{u"loan-delete"_qs, u"3"_qs} << u"--no-refund"_qs;
        // --no-refund is given so that the missing loan stops the command, not the open question
        // of the refund.
        QTest::newRow("gone loan") << QStringList{u"loan-delete"_qs, u"99"_qs, u"--no-refund"_qs} << u"已不存在"_qs;
        QTest::newRow("platform twice") << QStringList{u"platform-add"_qs, u"--name"_qs, u"甲平台"_qs, u"--rate"_qs,
                                                       u"1"_qs, u"--address"_qs, u"x"_qs}
                                        << u"已存在"_qs;
        QTest::newRow("platform without rate")
            << QStringList{u"platform-add"_qs, u"--name"_qs, u"丙平台"_qs, u"--address"_qs, u"x"_qs} << u"请填写平台利率！"_qs;
        // Eleven characters, one over the limit.
        QTest::newRow("name too long") << QStringList{u"platform-rename"_qs, u"甲平台"_qs, u"一二三四五六七八九十一"_qs}
                                       << u"最多 10 个字"_qs;
        QTest::newRow("rename onto another") << QStringList{u"platform-rename"_qs, u"甲平台"_qs, u"乙平台"_qs}
                                             << u"已被其他平台使用"_qs;
        QTest::newRow("outside GB2312") << QStringList{u"income-add"_qs, u"--amount"_qs, u"5"_qs, u"--note"_qs, u"𠀀"_qs}
                                        << u"无法保存的字符"_qs;
        // Positive, but below the smallest income accepted.
        QTest::newRow("income below 1") << QStringList{u"income-add"_qs, u"--amount"_qs, u"0.5"_qs} << u"请填写收入的金额！"_qs;
        QTest::newRow("no such month") << QStringList{u"month-balance"_qs, u"2026"_qs, u"13"_qs, u"5"_qs} << u"1 到 12"_qs;
        // A name made of blanks counts as missing.
        QTest::newRow("company without name") << QStringList{u"company-set"_qs, u"--name"_qs, u"  "_qs} << u"请填写公司名称！"_qs;
        QTest::newRow("no statement") << QStringList{u"import"_qs, u"/nonexistent/a.csv"_qs} << u"无法打开文件"_qs;
        QTest::newRow("statement of no platform") << QStringList{u"import"_qs, u"{file}"_qs} << u"没有勾选"_qs;
        QTest::newRow("nothing to undo") << QStringList{u"import-undo"_qs, u"--platform"_qs, u"甲平台"_qs} << u"没有导入记录"_qs;
    }
    void refusalsStoreNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        arguments = withFiles(arguments);
        // The seed receives a single instalment, so the query needs no loan id.
        arguments.replaceInStrings(u"{received}"_qs, scalar(u"select gjid from dsmx where 是否还款='是'"_qs));
        const auto before = tables(*m_db);
        const Run run = ledger(arguments);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QStringList());
        QCOMPARE(run.err.size(), 1);
        QVERIFY2(run.err.first().contains(message), qPrintable(run.err.first()));
        QVERIFY(!run.err.first().contains(u'\n'));
        QCOMPARE(tables(*m_db), before);
    }

    void batchLinesCommitOneByOneOrAllTogether()
    {
        const QList<QByteArray> lines = {
            R"({"command": "platform-add", "name": "丙平台", "rate": 8, "address": "c.cn"})",
            R"({"command": "balance", "platform": "丙平台", "amount": 1000.1})",
            "",
            R"({"command": "receive", "row": "99999"})",
            R"({"command": "income-add", "amount": "20", "note": "利息"})",
        };
        const auto before = tables(*m_db);

        // --atomic: one bad line, nothing stored.
        Run run = ledger({u"--batch"_qs, u"-"_qs, u"--atomic"_qs}, lines);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QStringList());
        QVERIFY2(run.err.first().startsWith(u"第 4 行："_qs), qPrintable(run.err.join(u'\n')));
        QCOMPARE(tables(*m_db), before);

        // A trial run goes on past the bad line; later lines see what earlier ones did.
        run = ledger({u"--batch"_qs, u"-"_qs, u"--dry-run"_qs}, lines);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out.size(), 3);
        QVERIFY2(run.out[1].contains(u"丙平台 可用余额 0.00 → 1000.10"_qs), qPrintable(run.out[1]));
        QCOMPARE(tables(*m_db), before);

        // Line by line: the good lines are stored, the bad one named.
        run = ledger({u"--batch"_qs, u"-"_qs}, lines);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out.size(), 3);
        // The third answer belongs to the fifth line: labels follow the input, not the count of
        // answers.
        QVERIFY(run.out[2].startsWith(u"第 5 行："_qs));
        QCOMPARE(run.err.size(), 1);
        QVERIFY(run.err.first().startsWith(u"第 4 行："_qs));
        QCOMPARE(scalar(u"select 可用余额 from ptsz where 平台名称='丙平台'"_qs), u"1000.10"_qs);
        QCOMPARE(scalar(u"select count(*) from srtj"_qs), u"2"_qs);

        // --atomic without a bad line stores every line.
        const QByteArray added = scalar(u"select max(dwid) from srtj"_qs).toUtf8();
        // Builds on the run above: 丙平台 is stored by now, and added is the id of the newest income
        // record, spliced in as a bare JSON number. Deleting it leaves the seed's record, hence
        // 5.00/1.
        run = ledger({u"--batch"_qs, u"-"_qs, u"--atomic"_qs},
                     {R"({"command": "balance", "platform": "丙平台", "amount": "5"})",
                      R"({"command": "income-delete", "id": )" + added + "}"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.size(), 2);
        QCOMPARE(scalar(u"select concat((select 可用余额 from ptsz where 平台名称='丙平台'), '/', (select count(*) from srtj))"_qs),
                 u"5.00/1"_qs);
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());
    }

    void previewPrintsTheScheduleAndStoresNothing()
    {
        const auto before = tables(*m_db);
        // The rate is left out and comes from 甲平台: 10000 at 12% a year is 100.00 a month, 300.00
        // over three. --preview alone, without --dry-run, must keep the ledger unchanged.
        const Run run = ledger({u"--json"_qs, u"loan-add"_qs, u"--platform"_qs, u"甲平台"_qs, u"--amount"_qs,
                                u"10000"_qs, u"--term"_qs, u"3"_qs, u"--date"_qs, u"2026-06-15"_qs, u"--preview"_qs});
        QCOMPARE(run.status, 0);
        const QJsonObject schedule = QJsonDocument::fromJson(run.out.value(0).toUtf8()).object();
        QCOMPARE(schedule.value(u"interest_total"_qs).toString(), u"300.00"_qs);
        QCOMPARE(schedule.value(u"rows"_qs).toArray().size(), 3);
        QCOMPARE(tables(*m_db), before);
    }
};

QTEST_GUILESS_MAIN(TestLedgerCommands)
#include "tst_ledgercommands.moc"
