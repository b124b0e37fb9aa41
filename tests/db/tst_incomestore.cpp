/*
 * Tests the income records by writing through IncomeStore and reading back with plain SQL, or by
 * inserting rows with seed() and letting the store list, change or delete them. Each test opens
 * its own TestDatabase, so records do not carry over. The store functions take no database
 * argument, so that object has to stay in scope while they run. The date is pinned because added
 * and changed records are stamped with it.
 */
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "db/DbError.h"
#include "income/IncomeStore.h"

#include <QTest>

using namespace IncomeStore;

namespace {

const QDate Today(2016, 5, 20);

// Inserts past the store, so that a test can choose the id and the date, neither of which
// AddIncome() takes.
void seed(const TestDatabase& db, int dwid, const QString& category, const QString& amount, const QString& note,
          const QString& date)
{
    db.exec(u"insert into srtj (dwid, 类别, 金额, 备注, 时间) values (?, ?, ?, ?, ?)"_qs,
            {dwid, category, amount, note, date});
}

QStringList incomeRows(const TestDatabase& db)
{
    return db.rows(u"select dwid, 类别, 金额, 备注, date_format(时间, '%Y/%m/%d') from srtj order by dwid"_qs);
}

// The field order differs from incomeRows(): here the date comes second, before the category.
QStringList listed(const IncomeList& list)
{
    QStringList out;
    for (const IncomeRecord& r : list.records)
        out << QStringList{QString::number(r.id), r.date, r.category, r.amount, r.note}.join(u'|');
    return out;
}

} // namespace

class TestIncomeStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(Today);
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }

    void addedRecordsTakeTheStoredForms()
    {
        TestDatabase db;
        // An empty note is stored as 无. The expected order relies on the second record getting the
        // higher id, since incomeRows() sorts by id.
        const qint32 salary = AddIncome(salaryCategory(), 1, QString());
        const qint32 other = AddIncome(otherCategory(), 1234.5, u"年终奖"_qs);
        QCOMPARE(incomeRows(db), QStringList({QString::number(salary) + u"|工资收入|1.00|无|2016/05/20"_qs,
                                              QString::number(other) + u"|其他收入|1234.50|年终奖|2016/05/20"_qs}));
    }

    void listHoldsOneCategoryOfOneYearOldestFirst()
    {
        TestDatabase db;
        // Ids 1 and 2 run against their dates, so a list in id order would fail. Records 3 and 5
        // lie one day outside 2016 at either end.
        seed(db, 1, salaryCategory(), u"1500.00"_qs, u"三月"_qs, u"2016-03-01"_qs);
        seed(db, 2, salaryCategory(), u"200.50"_qs, u"无"_qs, u"2016-01-15"_qs);
        seed(db, 3, salaryCategory(), u"999.00"_qs, u"去年"_qs, u"2015-12-31"_qs);
        seed(db, 4, otherCategory(), u"50.00"_qs, u"无"_qs, u"2016-02-01"_qs);
        seed(db, 5, salaryCategory(), u"7.00"_qs, u"明年"_qs, u"2017-01-01"_qs);

        const IncomeList salary = ListIncome(salaryCategory(), 2016);
        QCOMPARE(listed(salary), QStringList({u"2|2016/01/15|工资收入|200.50|无"_qs,
                                              u"1|2016/03/01|工资收入|1500.00|三月"_qs}));
        // 1500.00 + 200.50: the total drops trailing zeros, while the records keep two decimals.
        QCOMPARE(salary.total, u"1700.5"_qs);
        QCOMPARE(ListIncome(salaryCategory(), 2015).total, u"999"_qs);
        QCOMPARE(listed(ListIncome(otherCategory(), 2016)), QStringList(u"4|2016/02/01|其他收入|50.00|无"_qs));
        const IncomeList none = ListIncome(otherCategory(), 2015);
        QVERIFY(none.records.isEmpty());
        QCOMPARE(none.total, u"0"_qs);
    }

    void totalIsExactToTheCent()
    {
        TestDatabase db;
        // 0.10 three times and 0.20 make 50 cents, so the text must be "0.5", without a binary
        // remainder from adding tenths.
        for (int i = 1; i <= 3; ++i)
            seed(db, i, salaryCategory(), u"0.10"_qs, u"无"_qs, u"2016-01-01"_qs);
        seed(db, 4, salaryCategory(), u"0.20"_qs, u"无"_qs, u"2016-01-01"_qs);
        QCOMPARE(ListIncome(salaryCategory(), 2016).total, u"0.5"_qs);
    }

    // Record numbers are not narrowed: a record past 32767 is found like any other.
    void changeMovesTheDateToToday()
    {
        TestDatabase db;
        seed(db, 40000, salaryCategory(), u"200.50"_qs, u"旧"_qs, u"2015-01-15"_qs);
        // An amount of 0 is accepted, and an empty note becomes 无 as it does on adding.
        QVERIFY(ChangeIncome(40000, otherCategory(), 0, QString()));
        QCOMPARE(incomeRows(db), QStringList(u"40000|其他收入|0.00|无|2016/05/20"_qs));
        // The same values again still find the record.
        QVERIFY(ChangeIncome(40000, otherCategory(), 0, QString()));
        QVERIFY(!ChangeIncome(40001, salaryCategory(), 5, u"x"_qs));
        QCOMPARE(incomeRows(db), QStringList(u"40000|其他收入|0.00|无|2016/05/20"_qs));
    }

    void deleteRemovesOnlyThatRecord()
    {
        TestDatabase db;
        seed(db, 70000, salaryCategory(), u"1.00"_qs, u"无"_qs, u"2016-01-01"_qs);
        seed(db, 70001, salaryCategory(), u"2.00"_qs, u"无"_qs, u"2016-01-01"_qs);
        // Deleting again returns false and does not throw. Record 70001 shows that the
        // neighbouring id is left alone.
        QVERIFY(DeleteIncome(70000));
        QVERIFY(!DeleteIncome(70000));
        QCOMPARE(db.rows(u"select dwid from srtj"_qs), QStringList(u"70001"_qs));
    }

    void unstorableNoteIsRefusedAndNothingWritten_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addRow("outside GB2312") << u"€"_qs;
        QTest::addRow("outside the BMP") << u"工资😀"_qs;
        // Eleven characters that GB2312 does hold, so length alone is the reason.
        QTest::addRow("too long") << QString(11, u'长');
    }
    void unstorableNoteIsRefusedAndNothingWritten()
    {
        QFETCH(QString, note);
        TestDatabase db;
        seed(db, 1, salaryCategory(), u"1.00"_qs, u"无"_qs, u"2016-01-01"_qs);
        const QStringList before = incomeRows(db);
        // Record 1 exists and the other arguments are acceptable, so the note alone can cause
        // either refusal. The comparison afterwards shows that neither call wrote anything before
        // it threw.
        QVERIFY_THROWS_EXCEPTION(DbError, AddIncome(salaryCategory(), 5, note));
        QVERIFY_THROWS_EXCEPTION(DbError, ChangeIncome(1, salaryCategory(), 5, note));
        QCOMPARE(incomeRows(db), before);
    }
};

QTEST_GUILESS_MAIN(TestIncomeStore)
#include "tst_incomestore.moc"
