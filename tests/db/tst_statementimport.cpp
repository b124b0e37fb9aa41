/*
 * Runs whole statement files through the import code against a seeded test database and checks the
 * ledger before, during and after. Setup lends the same number of loans on each of three platforms
 * and remembers their March instalments; the statements are then written from that list, so each
 * line's right match is known beforehand. A typical test writes a file, loads it, plans it,
 * applies the plan and undoes the import. The tests share one database and run in declaration
 * order, so those that import either put the ledger back or stand after the ones that need it
 * unchanged.
 */
#include "support/LedgerInvariants.h"
#include "support/StatementFiles.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "import/ImportApply.h"
#include "import/ImportPlanner.h"
#include "import/ImportProfiles.h"
#include "import/ImportUndo.h"
#include "import/StatementSource.h"
#include "lending/EarlyRepaymentAction.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace statement;

namespace {

// Fixed so that results don't depend on the day the tests run. The statement dates used below all
// fall on or before it, the latest being 6 April.
const QDate Today(2026, 4, 10);
// Positions matter: the statement gives the investment and fee lines to [0], the 红包 lines to [1]
// and the withdrawal to [2], and the balance checks rely on that.
const QStringList Platforms{u"甲贷"_qs, u"乙贷"_qs, u"丙贷"_qs};
constexpr int LoansPerPlatform = 175; // a month of receipts: 525 lines

// One receipt a statement reports: the instalment it pays, as the ledger stores it.
struct Receipt {
    // A real instalment's gjid must not be 0, because the expected lists use 0 for a line that
    // pays no instalment.
    int gjid = 0;
    QString platform;
    // The ledger's due date before any import; the statement line may carry a day up to two days
    // away from it.
    QDate due;
    // In cents, like the other qint64 amounts here.
    qint64 amount = 0;
};

// How a file kind writes a line's date and amount.
struct FileKind {
    // Becomes the start of the file name, so kinds with different names don't overwrite each other
    // in the shared directory.
    QString name;
    // Used for CSV only, as is bom; the xlsx branch of writeStatement reads neither.
    Encoding encoding = Encoding::Utf8;
    bool bom = false;
    bool xlsx = false;
    // Applied to a time of 09:30:05 on the line's day, so a format without time fields simply
    // drops it. Not read for xlsx, where it may stay empty.
    QString dateFormat;
    // Turns cents into the cell's text. It must be set, since calling an empty std::function
    // throws.
    std::function<QString(qint64)> amount;
};

// Replaces ASCII digits and the decimal point by their full-width forms and leaves other
// characters alone: "12.50" becomes "１２．５０".
QString fullWidth(const QString& text)
{
    QString out;
    // The digit's distance from '0' is added to the full-width zero, so '7' becomes '０' + 7, which
    // is '７'.
    for (QChar c : text)
        out += c.isDigit() ? QChar(u'０' + (c.unicode() - u'0')) : c == u'.' ? QChar(u'．') : c;
    return out;
}

// Writes cents with thousands separators and two decimals: 500000 gives "5,000.00". The English
// locale is named so that the machine's own settings can't change the separators.
QString grouped(qint64 cents)
{
    return QLocale(QLocale::English).toString(double(cents) / 100.0, 'f', 2);
}

} // namespace

// Statements imported into a seeded ledger: every file kind to the same matches, duplicates
// and overlapping statements, taking an import back to the byte, and what refuses it.
class TestStatementImport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Holds the statement files and is deleted with the test object.
    QTemporaryDir m_dir;
    QList<Receipt> m_march; // every instalment due in March, in due-date order

    QString scalar(const QString& sql, const QVariantList& params = {}) { return m_db->scalar(sql, params); }

    // Every table but the balance journal (which only grows), by its checksum.
    QStringList checksums()
    {
        // One entry per table in a fixed order, so comparing two lists also shows by its index
        // which table differs.
        QStringList out;
        for (const QString& t : {u"dsmx"_qs, u"jcxq"_qs, u"ptsz"_qs, u"kyye"_qs, u"srtj"_qs, u"drjl"_qs, u"drmx"_qs,
                                 u"hxjl"_qs, u"hsjl"_qs, u"hsmx"_qs})
            out << m_db->rows(u"checksum table "_qs + t);
        return out;
    }

    // The statement's lines: a title and an empty line above the header, then per platform
    // 充值 at the start, every March receipt (paid a day or two either side of its due date),
    // three alike 红包 lines on one day, an investment and a fee line to leave out, and a
    // withdrawal at the end. The rows of expected say which gjid each line must go to (0: none).
    QList<QStringList> statementRows(const FileKind& kind, const QDate& until, QList<int>* expected)
    {
        // These three rows get no entry in expected, which counts data lines only. Entry 0
        // therefore belongs to the fourth row of the file.
        QList<QStringList> rows{{u"账户资金流水"_qs}, {}, {u"交易时间"_qs, u"平台"_qs, u"交易类型"_qs, u"收入"_qs, u"支出"_qs, u"备注"_qs}};
        auto add = [&](const QDate& day, const QString& platform, const QString& type, qint64 in, qint64 out, int gjid) {
            // Row and expected entry are skipped together, which keeps the two lists in step for a
            // statement that ends early. The day until itself is still included.
            if (day > until)
                return;
            const QString date = kind.xlsx ? day.toString(u"yyyy-MM-dd"_qs) : QDateTime(day, QTime(9, 30, 5)).toString(kind.dateFormat);
            // A zero amount leaves its cell empty, so a line fills either 收入 or 支出 and not both.
            rows << QStringList{date, platform, type, in ? kind.amount(in) : QString(), out ? kind.amount(out) : QString(),
                                u"流水"_qs};
            expected->append(gjid);
        };
        for (const QString& p : Platforms)
            add(QDate(2026, 3, 1), p, u"充值"_qs, 500000, 0, 0);
        int k = 0;
        // k runs through the offsets -2, -1, 0, 1, 2 and starts again. It advances even for a line
        // that add() drops, so a receipt gets the same date in a short and a long statement;
        // otherwise the overlap test would find no duplicates. The first receipt, due 1 March, is
        // paid on 27 February, and one due 28 March is paid by 30 March at the latest, within the
        // full month.
        for (const Receipt& r : std::as_const(m_march))
            add(r.due.addDays((k++ % 5) - 2), r.platform, u"回款"_qs, r.amount, 0, r.gjid);
        // The three lines are equal in every cell, so the importer can't tell them apart by
        // content and has to count them.
        for (int i = 0; i < 3; ++i)
            add(QDate(2026, 3, 15), Platforms[1], u"红包"_qs, 500, 0, 0);
        add(QDate(2026, 3, 20), Platforms[0], u"投资"_qs, 0, 100000, 0);
        add(QDate(2026, 3, 21), Platforms[0], u"服务费"_qs, 0, 120, 0);
        add(QDate(2026, 3, 31), Platforms[2], u"提现"_qs, 0, 200000, 0);
        return rows;
    }

    // Writes one statement into m_dir and returns its path. The expected pointer must not be null,
    // because entries are appended to it unchecked.
    QString writeStatement(const FileKind& kind, const QDate& until, QList<int>* expected)
    {
        const QList<QStringList> rows = statementRows(kind, until, expected);
        // The last day is part of the name, as in overlap0316.csv and overlap0331.csv, so two
        // statements of one kind can exist side by side.
        const QString path = m_dir.filePath(kind.name + until.toString(u"MMdd"_qs) + (kind.xlsx ? u".xlsx"_qs : u".csv"_qs));
        if (kind.xlsx) {
            writeStatementXlsx(path, rows, {0}, true);
            return path;
        }
        QStringList lines;
        for (const QStringList& row : rows) {
            QStringList cells;
            // Grouped amounts such as 5,000.00 contain a comma and would split into two columns
            // without quotes. Quotes inside a cell are not doubled, which is enough for the texts
            // used here.
            for (const QString& c : row)
                cells << (c.contains(u',') ? u'"' + c + u'"' : c);
            lines << cells.join(u',');
        }
        QFile file(path);
        // QVERIFY can't be used in a function that returns a value, so a failure to open ends the
        // whole run.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(encodeStatement(lines.join(u"\r\n"_qs) + u"\r\n"_qs, kind.encoding, kind.bom));
        return path;
    }

    // Loads the file and plans its lines against the ledger as it stands now, so the plan has to
    // be made after any import it should know about. A load problem is only logged here; a caller
    // that must fail on it passes loaded and checks problem itself.
    Plan planFor(const QString& path, Source* loaded = nullptr)
    {
        SourceRequest request;
        request.path = path;
        const Source source = load(request);
        if (!source.problem.isEmpty())
            qWarning("%s", qPrintable(source.problem));
        if (loaded)
            *loaded = source;
        return prepare(source.lines, {QString(), 3, Today});
    }

private slots:
    void initTestCase()
    {
        // Checked before anything touches the database, since the later steps all need it.
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        QVERIFY(m_dir.isValid());
        Clock::setToday(Today);
        m_db = std::make_unique<TestDatabase>();
        for (const QString& p : Platforms) {
            QCOMPARE(PlatformStore::AddPlatform({p, 0, 12, 0, u"a.cn"_qs}), PlatformStore::Outcome::Done);
            // 100,000,000.00, far above the loans' principal, which comes to 327,250 on the first
            // platform.
            RowActions::setPlatformBalance(p, 100'000'000'00);
        }
        // Loans of distinct amounts lent on every day of January: the second instalment of
        // each falls due in March on the day the loan was lent.
        for (int p = 0; p < Platforms.size(); ++p) {
            for (int k = 0; k < LoansPerPlatform; ++k) {
                LoanTerms t;
                t.platform = Platforms[p];
                // p stays below the step of 10, so no two loans share an amount: k = 0 gives 1000,
                // 1001 and 1002 on the three platforms, and k = 174 gives up to 2742.
                t.amount = 1000 + 10 * k + p;
                // Days stay within 1 to 28, which exist in each month including February 2026. k =
                // 27 is lent on 28 January and k = 28 on 1 January again, so several loans share
                // each due date.
                t.loanDate = QDate(2026, 1, 1 + k % 28);
                t.term = 6;
                t.method = RepayMethod::MonthlyInterestByMonth;
                t.rate = 12;
                t.fixedDay = t.loanDate.day();
                QVERIFY(LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId > 0);
            }
        }
        // The sort puts an instalment due on 1 March first; later tests use m_march.first() as one
        // that even a statement ending early in March contains.
        for (const QString& row : m_db->rows(u"select gjid, 平台名称, 到期时间, 待收 from dsmx where 是否还款='否' and "
                                             "到期时间 between '2026-03-01' and '2026-03-31' order by 到期时间, gjid"_qs)) {
            const QStringList c = row.split(u'|');
            m_march.append({c[0].toInt(), c[1], QDate::fromString(c[2], Qt::ISODate), centsOf(c[3])});
        }
        // Exactly one open instalment per loan in March, 525 in all. More or fewer would make the
        // expected matches wrong from the start.
        QCOMPARE(m_march.size(), Platforms.size() * LoansPerPlatform);
    }
    void cleanupTestCase()
    {
        m_db.reset();
        Clock::setToday({});
    }

    // Each row changes encoding, date format and amount style together while the lines themselves
    // stay the same, so all kinds must lead to the same plan.
    void everyFileKindImportsTheMonth_data()
    {
        QTest::addColumn<FileKind>("kind");
        QTest::addRow("UTF-8 with BOM") << FileKind{u"bom"_qs, Encoding::Utf8, true, false, u"yyyy-MM-dd HH:mm:ss"_qs,
                                                    [](qint64 c) { return u"¥"_qs + grouped(c); }};
        QTest::addRow("UTF-8") << FileKind{u"utf8"_qs, Encoding::Utf8, false, false, u"yyyy/M/d"_qs,
                                           [](qint64 c) { return Money::amount(c) + u"元"_qs; }};
        QTest::addRow("UTF-16") << FileKind{u"utf16"_qs, Encoding::Utf16, true, false, u"yyyy年M月d日"_qs,
                                            [](qint64 c) { return fullWidth(Money::amount(c)); }};
        QTest::addRow("GB18030") << FileKind{u"gbk"_qs, Encoding::Gb18030, false, false, u"yyyyMMdd"_qs,
                                             [](qint64 c) { return grouped(c); }};
        // The date format is empty because statementRows writes xlsx dates as yyyy-MM-dd itself.
        QTest::addRow("xlsx") << FileKind{u"xlsx"_qs, Encoding::Auto, false, true, QString(),
                                          [](qint64 c) { return Money::plain(c); }};
    }
    // Imports the full month, checks the ledger, offers the file a second time and undoes the
    // import. The undo also serves the next data row: without it that row's lines would already be
    // known and its instalments paid.
    void everyFileKindImportsTheMonth()
    {
        QFETCH(FileKind, kind);
        const QStringList before = checksums();
        const QMap<QString, qint64> balances = platformBalances(m_db->name());
        QList<int> expected;
        const QString path = writeStatement(kind, QDate(2026, 3, 31), &expected);

        Source source;
        const Plan plan = planFor(path, &source);
        QVERIFY2(source.problem.isEmpty(), qPrintable(source.problem));
        // Equal sizes show that the title, the empty line and the header were not planned as
        // lines; only then may both lists be read with the same index.
        QCOMPARE(plan.lines.size(), expected.size());
        int receipts = 0;
        for (qsizetype i = 0; i < plan.lines.size(); ++i) {
            const PlannedLine& p = plan.lines[i];
            const QString where = QStringLiteral("line %1 (%2)").arg(p.line.lineNumber).arg(lineStateText(p.state));
            if (expected[i]) {
                ++receipts;
                QVERIFY2(p.state == LineState::Matched && p.target() && p.target()->instalmentId == expected[i],
                         qPrintable(where));
            } else if (p.line.kind == Kind::Investment || p.line.kind == Kind::Ignore) {
                // Lines left out on purpose must be reported as ignored and must not be ready to
                // apply.
                QVERIFY2(p.state == LineState::Ignored && !p.ready(), qPrintable(where));
            } else {
                QVERIFY2(p.state == LineState::Matched && p.ready(), qPrintable(where + p.note)); // 充值, 红包 ×3, 提现
            }
        }
        QCOMPARE(receipts, m_march.size());

        const ApplyResult applied = apply(plan, {u"march.csv"_qs, source.sha256}, Today);
        QVERIFY2(applied.done, qPrintable(applied.refusal));
        // Three 充值, three 红包 and one 提现 besides the receipts: 525 + 7 = 532. The investment and
        // fee lines are planned but not counted.
        QCOMPARE(applied.applied, receipts + 3 + 3 + 1);
        QCOMPARE(scalar(u"select count(*) from dsmx where 是否还款='否' and 到期时间 between '2026-03-01' and '2026-03-31'"_qs),
                 u"0"_qs);
        // Received on the statement's day, not today.
        QCOMPARE(scalar(u"select 到期时间 from dsmx where gjid=?"_qs, {m_march.first().gjid}),
                 m_march.first().due.addDays(-2).toString(Qt::ISODate));
        qint64 paid = 0;
        for (const Receipt& r : std::as_const(m_march))
            paid += r.platform == Platforms[1] ? r.amount : 0;
        // This platform has no withdrawal, investment or fee line, so its balance grows by a plain
        // sum: the deposit of 500000, its receipts, and 3 × 500 = 1500 for the 红包 lines.
        QCOMPARE(platformBalances(m_db->name()).value(Platforms[1]), balances.value(Platforms[1]) + 500000 + paid + 1500);
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());

        // The same file again adds nothing: each line is known, the alike ones each by itself.
        const Plan again = planFor(path);
        for (const PlannedLine& p : again.lines)
            QVERIFY2(p.state == LineState::Duplicate || p.state == LineState::Ignored, qPrintable(p.note));
        // A plan with nothing left to add is refused instead of being recorded as an empty import.
        QVERIFY(!apply(again, {u"march.csv"_qs, source.sha256}, Today).done);

        const UndoResult undone = undoImport(applied.importId);
        QVERIFY2(undone.done, qPrintable(undone.refusal));
        QCOMPARE(checksums(), before);
        QCOMPARE(platformBalances(m_db->name()), balances);
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());
    }

    // Imports the month up to 16 March, then the whole month. The second import must recognise
    // what the first applied and add the rest, and both must come off again in reverse order.
    void overlappingStatementsAddOnlyTheirNewLines()
    {
        const QStringList before = checksums();
        const FileKind kind{u"overlap"_qs, Encoding::Utf8, false, false, u"yyyy-MM-dd"_qs, [](qint64 c) { return Money::amount(c); }};
        QList<int> firstExpected, wholeExpected;
        const QString first = writeStatement(kind, QDate(2026, 3, 16), &firstExpected);
        const QString whole = writeStatement(kind, QDate(2026, 3, 31), &wholeExpected);
        const ApplyResult one = apply(planFor(first), {u"first.csv"_qs, u"1"_qs}, Today);
        QVERIFY2(one.done, qPrintable(one.refusal));

        // Planned only after the first import is applied, since duplicates are found against what
        // the ledger already holds.
        const Plan second = planFor(whole);
        int duplicates = 0, fresh = 0;
        for (const PlannedLine& p : second.lines) {
            // Counts by adding the comparison's result, 0 or 1.
            duplicates += p.state == LineState::Duplicate;
            fresh += p.ready();
            QVERIFY(p.state != LineState::Uncertain && p.state != LineState::Unmatched);
        }
        // Each line applied by the first statement must turn up exactly once as a duplicate, the
        // three alike 红包 lines of 15 March included.
        QCOMPARE(duplicates, one.applied);
        const ApplyResult two = apply(second, {u"whole.csv"_qs, u"2"_qs}, Today);
        QVERIFY2(two.done, qPrintable(two.refusal));
        QCOMPARE(two.applied, fresh);
        QCOMPARE(scalar(u"select count(*) from dsmx where 是否还款='否' and 到期时间 between '2026-03-01' and '2026-03-31'"_qs),
                 u"0"_qs);

        // Only the later import can be taken back first.
        const UndoResult early = undoImport(one.importId);
        QVERIFY(!early.done);
        // The refusal has to carry the id of the import that must be undone first.
        QVERIFY2(early.refusal.contains(QString::number(two.importId)), qPrintable(early.refusal));
        QVERIFY(undoImport(two.importId).done);
        QVERIFY(undoImport(one.importId).done);
        QCOMPARE(checksums(), before);
    }

    // 提前还款 goes to the loan whose principal out (and no more than the interest accrued) the
    // amount pays; 转让 to the loan its reference names. Both are taken back as well.
    void earlyRepaymentAndTransferLines()
    {
        // A platform of its own keeps the March loans out of the search, leaving two candidate
        // loans.
        const QString platform = u"丁贷"_qs;
        QCOMPARE(PlatformStore::AddPlatform({platform, 0, 12, 0, u"d.cn"_qs}), PlatformStore::Outcome::Done);
        RowActions::setPlatformBalance(platform, 100000'00);
        QList<int> loans;
        for (double amount : {1000.0, 5000.0}) {
            LoanTerms t;
            t.platform = platform;
            t.amount = amount;
            t.loanDate = QDate(2026, 1, 20);
            t.term = 6;
            t.method = RepayMethod::MonthlyInterestByMonth;
            t.rate = 12;
            t.fixedDay = 20;
            loans << LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
        }
        EarlyRepayment::Request whole;
        whole.date = QDate(2026, 4, 5);
        // Gives the amount that repays the first loan in full on 5 April. The file is written with
        // that figure, so the line fits the loan to the cent.
        const EarlyRepaymentAction::Result proposal = EarlyRepaymentAction::preview(loans[0], whole, Today);
        QCOMPARE(proposal.outcome, EarlyRepaymentAction::Outcome::Done);
        // Taken after both loans are saved, so undoing the import must leave them in place with
        // their schedules open.
        const QStringList before = checksums();
        const qint64 balance = platformBalances(m_db->name()).value(platform);

        const QString path = m_dir.filePath(u"early.csv"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // This header has a single 金额 column and a 借款编号 column. The first line leaves the
        // reference empty and has to be matched by its amount; the second names its loan.
        file.write(encodeStatement(u"交易时间,平台,交易类型,金额,借款编号\n2026-04-05,丁贷,提前还款,%1,\n2026-04-06,丁贷,债权转让,5100.00,%2\n"_qs
                                       .arg(Money::amount(proposal.plan.amount))
                                       .arg(loans[1]),
                                   Encoding::Utf8, false));
        // Closing writes out what QFile still buffers; planFor would otherwise read an incomplete
        // file.
        file.close();
        Source source;
        const Plan plan = planFor(path, &source);
        QCOMPARE(plan.lines.size(), 2);
        for (int k = 0; k < 2; ++k) {
            QCOMPARE(plan.lines[k].state, LineState::Matched);
            QCOMPARE(plan.lines[k].target()->loanId, loans[k]);
        }
        // A file name GB2312 cannot hold is kept with those characters replaced, not refused.
        const ApplyResult applied = apply(plan, {u"提前😀.csv"_qs, source.sha256}, Today);
        QVERIFY2(applied.done, qPrintable(applied.refusal));
        // The emoji takes two UTF-16 units but is replaced by a single underscore.
        QCOMPARE(scalar(u"select 文件名 from drjl where drid=?"_qs, {applied.importId}), u"提前_.csv"_qs);
        QCOMPARE(scalar(u"select 待收 from dsmx where jgid=? and 期号='提前还款'"_qs, {loans[0]}), Money::amount(proposal.plan.amount));
        // None of the second loan's six instalments was paid before the transfer, so all six are
        // marked.
        QCOMPARE(scalar(u"select count(*) from dsmx where jgid=? and 是否还款='转'"_qs, {loans[1]}), u"6"_qs);
        QCOMPARE(platformBalances(m_db->name()).value(platform), balance + proposal.plan.amount + 5100'00);
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());

        QVERIFY(undoImport(applied.importId).done);
        QCOMPARE(checksums(), before);
        QCOMPARE(platformBalances(m_db->name()).value(platform), balance);
    }

    // Runs last among the imports: it leaves the ledger changed.
    void undoIsRefusedWhenLaterActionsDependOnIt()
    {
        const FileKind kind{u"later"_qs, Encoding::Utf8, false, false, u"yyyy-MM-dd"_qs, [](qint64 c) { return Money::amount(c); }};
        QList<int> expected;
        // Ending on 5 March is enough: the first receipt, paid on 27 February, is included.
        const ApplyResult done = apply(planFor(writeStatement(kind, QDate(2026, 3, 5), &expected)), {u"a.csv"_qs, u"3"_qs}, Today);
        QVERIFY2(done.done, qPrintable(done.refusal));

        // A later receipt on a loan the import touched.
        const int loan = scalar(u"select jgid from dsmx where gjid=?"_qs, {m_march.first().gjid}).toInt();
        // Takes the open instalment with the lowest gjid. The imported one is already settled and
        // so can't be picked.
        const int next = scalar(u"select min(gjid) from dsmx where jgid=? and 是否还款='否'"_qs, {loan}).toInt();
        QCOMPARE(RowActions::confirmReceipt(next, Today, Today), RowActions::Outcome::Done);
        // Taken after the manual receipt, to show that a refused undo leaves both it and the
        // import untouched.
        const QStringList held = checksums();
        UndoResult undone = undoImport(done.importId);
        QVERIFY(!undone.done);
        QVERIFY2(undone.refusal.contains(u"借款#"_qs + QString::number(loan)), qPrintable(undone.refusal));
        QCOMPARE(checksums(), held);

        // A deposit already spent: the balance is below what the import put in.
        const QString path = m_dir.filePath(u"deposit.csv"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(encodeStatement(u"交易时间,平台,交易类型,金额\n2026-04-01,丙贷,充值,300.00\n"_qs, Encoding::Utf8, false));
        file.close();
        const ApplyResult deposit = apply(planFor(path), {u"deposit.csv"_qs, u"4"_qs}, Today);
        QVERIFY2(deposit.done, qPrintable(deposit.refusal));
        // The deposit was 300.00 and 100.00 is left, so taking it back would bring the balance to
        // -200.00.
        QVERIFY(RowActions::setPlatformBalance(Platforms[2], 100'00));
        undone = undoImport(deposit.importId);
        QVERIFY(!undone.done);
        QVERIFY2(undone.refusal.contains(u"可用余额"_qs), qPrintable(undone.refusal));
        QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList());
    }

    // Only loads files and never applies a plan, so it can run after the ledger has been changed.
    void profilesAreKeptPerPlatformAndHeader()
    {
        const QString path = m_dir.filePath(u"profile.csv"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // There is no type column, so the kind has to come from the text under 说明.
        file.write(encodeStatement(u"日期,说明,金额\n2026-03-02,本息到账,12.50\n2026-03-03,活动奖金,3.00\n"_qs, Encoding::Utf8, false));
        file.close();

        SourceRequest request;
        request.path = path;
        request.platform = Platforms[0];
        Source source = load(request);
        QVERIFY2(source.problem.isEmpty(), qPrintable(source.problem));
        QCOMPARE(classify(source.mapping, u"本息到账"_qs), Kind::Repayment);
        // The starting point for the rule below: without it this text is left out of an import.
        QCOMPARE(classify(source.mapping, u"活动奖金"_qs), Kind::Ignore);

        Mapping mine = source.mapping;
        mine.rules << Rule{true, u"活动奖金"_qs, Kind::Reward};
        // Stored under the platform and the header together; loading the same request again must
        // then pick it up without being told.
        saveProfile(Platforms[0], source.table.header, mine);
        source = load(request);
        QVERIFY(source.mappingFrom.contains(Platforms[0]));
        QCOMPARE(classify(source.mapping, u"活动奖金"_qs), Kind::Reward);
        // Another platform's file with this header is offered the profile too; its own wins once saved.
        request.platform = Platforms[1];
        QVERIFY(load(request).mappingFrom.contains(Platforms[0]));
        // Asking by name for the profile of a platform that has saved none is reported as a
        // problem, not quietly replaced by another profile.
        request.profileOf = Platforms[2];
        QVERIFY(!load(request).problem.isEmpty());
    }
};

// Runs the private slots in the order they are declared, with a QCoreApplication and no GUI.
// Moving a test can therefore change the ledger it starts from.
QTEST_GUILESS_MAIN(TestStatementImport)
#include "tst_statementimport.moc"
