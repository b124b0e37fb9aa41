#include "support/TestDatabase.h"
#include "support/WorkbookCells.h"

#include "base/Money.h"
#include "report/ReportCli.h"
#include "views/Overdue.h"
#include "views/ViewSources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <array>

using namespace views::overdue;

namespace {

const QDate Today(2016, 11, 17);

// One summed cell group of the hand count: count, 本金 and 待收 in cents.
struct Sums {
    qint64 count = 0, principal = 0, amount = 0;
};
using Buckets = std::array<Sums, 6>; // [0] every bucket, [1] to [5] the buckets

} // namespace

// 逾期账龄 on a seeded ledger: every figure that the view (and corvalt-report) shows is the one
// counted here by hand from the stored dsmx rows, with today on and around the bucket edges.
class TestOverdueReport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;

    void instalment(const QString& platform, const QVariant& due, const QString& principal, const QString& amount,
                    const QString& state = u"否"_qs)
    {
        m_db->exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                   "values (1, ?, '1/3', ?, ?, ?, ?, '按月每月付息', ?)"_qs,
                   {platform, amount, principal, QString(Money::amount(Money::cents(amount) - Money::cents(principal))),
                    due, state});
    }
    void dueDaysAgo(const QString& platform, int days, const QString& principal, const QString& amount,
                    const QString& state = u"否"_qs)
    {
        instalment(platform, Today.addDays(-days), principal, amount, state);
    }

    // The view's figures counted from the stored rows, on today, without the view's code: open
    // rows only, days overdue = today - due date, buckets 1-15, 16-30, 31-60, 61-90, over 90.
    QMap<QString, Buckets> countByHand(const QDate& today)
    {
        QMap<QString, Buckets> platforms;
        for (const QString& row :
             m_db->rows(u"select 平台名称, ifnull(到期时间, ''), 本金, 待收, 是否还款 from dsmx"_qs)) {
            const QStringList f = row.split(u'|');
            const QDate due = QDate::fromString(f[1], u"yyyy-MM-dd"_qs);
            if (f[4] != u"否" || !due.isValid())
                continue;
            const qint64 days = due.daysTo(today);
            if (days < 1)
                continue;
            const int bucket = days <= 15 ? 1 : days <= 30 ? 2 : days <= 60 ? 3 : days <= 90 ? 4 : 5;
            for (int b : {0, bucket}) {
                for (Sums* s : {&platforms[f[0]][b], &platforms[u"合  计"_qs][b]}) {
                    s->count += 1;
                    s->principal += Money::cents(f[2]);
                    s->amount += Money::cents(f[3]);
                }
            }
        }
        return platforms;
    }

    static QStringList cells(const Buckets& b)
    {
        QStringList out;
        for (int k = 0; k <= BucketCount; ++k)
            out << QString::number(b[k].count) << Money::amount(b[k].principal) << Money::amount(b[k].amount);
        return out;
    }

    QJsonObject report(const QDate& today)
    {
        const auto parsed = parseReportArguments(
            {u"--user"_qs, m_db->name(), u"--view"_qs, u"overdue"_qs, u"--today"_qs, today.toString(u"yyyy-MM-dd"_qs),
             u"--json"_qs},
            Today);
        if (!parsed.error.isEmpty())
            qFatal("%s", qPrintable(parsed.error));
        return QJsonDocument::fromJson(reportJson(produceReport(parsed.request)).toUtf8()).object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "the test database server is not configured");
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<TestDatabase>(u"od"_qs);
        m_db->exec(u"insert into ptsz (平台名称, 可用余额) values ('甲', 0), ('乙', 0), ('丙', 100), "
                   "('老王''s贷', 0), ('a', 0)"_qs);
        // 甲: an open instalment on each side of every edge, and rows that are not open.
        int cents = 100;
        for (int days : {0, 1, 14, 15, 16, 17, 29, 30, 31, 32, 59, 60, 61, 62, 89, 90, 91, 92, 400}) {
            dueDaysAgo(u"甲"_qs, days, Money::amount(cents * 100), Money::amount(cents * 101 + days));
            cents += 7;
        }
        for (const QString& state : {u"是"_qs, u"奖"_qs, u"转"_qs, u"提"_qs})
            dueDaysAgo(u"甲"_qs, 20, u"5000.00"_qs, u"5050.00"_qs, state);
        instalment(u"甲"_qs, QVariant(), u"700.00"_qs, u"707.00"_qs); // no due date: never overdue
        dueDaysAgo(u"甲"_qs, -1, u"800.00"_qs, u"808.00"_qs);          // due tomorrow
        // 乙: more overdue principal than 甲, in one bucket.
        dueDaysAgo(u"乙"_qs, 45, u"30000.00"_qs, u"30300.00"_qs);
        dueDaysAgo(u"乙"_qs, 45, u"0.01"_qs, u"0.02"_qs);
        // 丙: only rows due today and later, and a received one: not listed.
        dueDaysAgo(u"丙"_qs, 0, u"900.00"_qs, u"909.00"_qs);
        dueDaysAgo(u"丙"_qs, -10, u"900.00"_qs, u"909.00"_qs);
        dueDaysAgo(u"丙"_qs, 50, u"900.00"_qs, u"909.00"_qs, u"是"_qs);
        // Names the lists keep apart byte for byte, and a quote.
        dueDaysAgo(u"a"_qs, 100, u"12.34"_qs, u"12.50"_qs);
        dueDaysAgo(u"A "_qs, 100, u"12.34"_qs, u"12.40"_qs);
        dueDaysAgo(u"老王's贷"_qs, 3, u"1.00"_qs, u"1.10"_qs);
    }
    void cleanupTestCase() { m_db.reset(); }

    void figuresAgreeWithTheStoredRows_data()
    {
        QTest::addColumn<int>("shift");
        // Moving today moves every instalment across an edge: 甲 has one on each side of each.
        for (int shift : {0, 1, -1, 2})
            QTest::addRow("today %+d", shift) << shift;
    }
    void figuresAgreeWithTheStoredRows()
    {
        QFETCH(int, shift);
        const QDate today = Today.addDays(shift);
        const Result r = compute(views::readOverdue(today));
        const views::ViewTable& t = r.table;
        const QMap<QString, Buckets> byHand = countByHand(today);
        QCOMPARE(t.rowCount(), byHand.size());
        QCOMPARE(t.cell(0, Platform), u"合  计"_qs);
        QStringList listed;
        for (int row = 0; row < t.rowCount(); ++row) {
            const QString name = t.cell(row, Platform);
            listed << name;
            QVERIFY2(byHand.contains(name), qPrintable(name));
            QCOMPARE(t.rows[row].mid(Count), cells(byHand[name]));
            // The most overdue principal first.
            if (row > 1)
                QVERIFY(Money::cents(t.cell(row - 1, Principal)) >= Money::cents(t.cell(row, Principal)));
        }
        // 丙's first instalment falls due on the seeded day: overdue only from the day after.
        QCOMPARE(listed.contains(u"丙"_qs), shift > 0);
        QVERIFY(listed.contains(u"a"_qs) && listed.contains(u"A "_qs));
        QCOMPARE(listed.mid(0, 3), (QStringList{u"合  计"_qs, u"乙"_qs, u"甲"_qs}));
        QCOMPARE(r.chart.categories, listed.mid(1, ChartPlatforms));
    }

    // The edges on the seeded day, spelled out: 甲 has two instalments in each bucket but the
    // last, due 0 and -1 days ago are not overdue.
    void edgesOnTheDay()
    {
        const views::ViewTable t = compute(views::readOverdue(Today)).table;
        int row = 0;
        while (t.cell(row, Platform) != u"甲")
            ++row;
        QStringList counts;
        for (int b = 1; b <= BucketCount; ++b)
            counts << t.cell(row, countColumn(b));
        // 1, 14, 15 | 16, 17, 29, 30 | 31, 32, 59, 60 | 61, 62, 89, 90 | 91, 92, 400
        QCOMPARE(counts, (QStringList{u"3"_qs, u"4"_qs, u"4"_qs, u"4"_qs, u"3"_qs}));
        QCOMPARE(t.cell(row, Count), u"18"_qs);
    }

    // corvalt-report prints the view's rows, with its stacked chart.
    void reportPrintsTheView()
    {
        const QJsonObject printed = report(Today);
        QCOMPARE(printed.value(u"view"_qs).toString(), u"overdue"_qs);
        const views::ViewTable t = compute(views::readOverdue(Today)).table;
        const QJsonArray rows = printed.value(u"rows"_qs).toArray();
        QCOMPARE(rows.size(), t.rowCount());
        for (int r = 0; r < t.rowCount(); ++r)
            QCOMPARE(rows[r].toVariant().toStringList(), t.rows[r]);
        QCOMPARE(printed.value(u"columns"_qs).toArray().size(), ColumnCount);
        const QJsonObject chart = printed.value(u"chart"_qs).toObject();
        QVERIFY(chart.value(u"stacked"_qs).toBool());
        QCOMPARE(chart.value(u"categories"_qs).toArray().at(0).toString(), u"乙"_qs);
        QCOMPARE(chart.value(u"values"_qs).toArray().size(), BucketCount);
        // 乙's 45 days are in 31-60天.
        QCOMPARE(chart.value(u"values"_qs).toArray().at(2).toArray().at(0).toDouble(), 30000.01);

        const auto parsed = parseReportArguments(
            {u"--user"_qs, m_db->name(), u"--view"_qs, u"overdue"_qs, u"--today"_qs, u"2016-11-17"_qs}, Today);
        const ReportOutput output = produceReport(parsed.request);
        const QString text = reportTable(output);
        QVERIFY2(text.startsWith(u"平台名称"_qs), qPrintable(text));
        QVERIFY2(text.contains(u"截至2016-11-17逾期待收本金最多的5个平台"_qs), qPrintable(text));

        // --xlsx: the yqzl template's headings on row 3, the list from row 4, totals first.
        const QString file = m_dir.filePath(u"overdue.xlsx"_qs);
        QCOMPARE(writeReportWorkbook(output, file), QString());
        const auto sheet = readWorkbookCells(file);
        QVERIFY(sheet);
        QCOMPARE(sheet->cell(1, 1).value, u"逾期账龄"_qs);
        for (int c = 0; c < ColumnCount; ++c)
            QCOMPARE(sheet->cell(3, c + 1).value, t.columns[c].header);
        for (int r = 0; r < t.rowCount(); ++r) {
            for (int c = 0; c < ColumnCount; ++c)
                QCOMPARE(sheet->cell(4 + r, c + 1).value, t.cell(r, c));
        }
    }
};

QTEST_GUILESS_MAIN(TestOverdueReport)
#include "tst_overduereport.moc"
