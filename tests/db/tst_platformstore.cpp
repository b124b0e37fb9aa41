/*
 * Checks how platforms are added, changed, listed, found and deleted, by reading the tables
 * directly after each call. Every test creates its own TestDatabase, so rows and ids do not carry
 * over between tests. Loans are seeded with plain SQL, which lets a test see how a change to a
 * platform reaches jcxq and dsmx without going through the loan code. Expected refusals come back
 * as an Outcome, while text or writes the database rejects surface as DbError; in both cases the
 * tests compare the rows before and after to show that nothing was half written.
 */
#include "support/TestDatabase.h"

#include "db/DbError.h"
#include "lending/PlatformStore.h"

#include <QTest>

using namespace PlatformStore;

namespace {

// The defaults make a storable platform, so a test spells out just the values it is about. Rates
// and fees are stored with two decimals: 12.5 reads back as 12.50.
PlatformFields fields(const QString& name, int method = 0, double rate = 12.5, double fee = 0,
                      const QString& address = u"www.example.cn"_qs)
{
    return PlatformFields{name, method, rate, fee, address};
}

// One loan of the platform with an instalment in each state, written behind the store's back.
void seedLoan(const TestDatabase& db, const QString& platform, int jlid)
{
    // No ptsz row is written here, so the platform name may be one the store does not know. The
    // instalments differ in 是否还款 alone, which shows which states an operation touches.
    db.exec(u"insert into jcxq (JLID, 平台名称, 借出金额, 借出期限) values (?, ?, 10000, '4月')"_qs, {jlid, platform});
    const char16_t* states[] = {u"否", u"是", u"奖", u"转"};
    for (const char16_t* state : states)
        db.exec(u"insert into dsmx (jgid, 平台名称, 期号, 是否还款) values (?, ?, '1/4', ?)"_qs,
                {jlid, platform, QString::fromUtf16(state)});
}

// Insertion order, with the columns joined by a bar. The balance is included so that a test
// notices when an operation changes it; the id is left out, so expected rows need not know it.
QStringList platformRows(const TestDatabase& db)
{
    return db.rows(u"select 平台名称, 还款方式, 利率, 管理费, 网址, 可用余额 from ptsz order by ryid"_qs);
}

// Ordering by gjid keeps a seeded loan's rows in the order 否, 是, 奖, 转, which the expected lists
// rely on.
QStringList instalmentRows(const TestDatabase& db)
{
    return db.rows(u"select jgid, 平台名称, 是否还款 from dsmx order by gjid"_qs);
}

} // namespace

class TestPlatformStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    // The name holds a single quote and the address a quote, a backslash and both LIKE wildcards.
    // They must survive storing unchanged, and the quoted name must also work as a search key.
    void quotesAreStoredAsTyped()
    {
        TestDatabase db;
        QCOMPARE(AddPlatform(fields(u"O'Neil贷"_qs, 0, 12, 0, u"a'b\\c%_d"_qs)), Outcome::Done);
        QCOMPARE(platformRows(db), QStringList(u"O'Neil贷|0|12.00|0.00|a'b\\c%_d|0.00"_qs));
        QVERIFY(FindPlatform(u"O'Neil贷"_qs).has_value());
    }

    // The euro sign and the emoji have no GB2312 code. The other two rows use lengths that no
    // longer fit: 11 characters for a name and 51 for an address.
    void unstorableTextIsRefusedAndNothingWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addRow("name outside GB2312") << u"€贷"_qs << u"x.cn"_qs;
        QTest::addRow("address outside GB2312") << u"新平台"_qs << u"x😀.cn"_qs;
        QTest::addRow("name too long") << QString(11, u'长') << u"x.cn"_qs;
        QTest::addRow("address too long") << u"新平台"_qs << QString(51, u'a');
    }
    void unstorableTextIsRefusedAndNothingWritten()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        TestDatabase db;
        QCOMPARE(AddPlatform(fields(u"旧平台"_qs)), Outcome::Done);
        seedLoan(db, u"旧平台"_qs, 7);
        const QStringList platformsBefore = platformRows(db);
        const QStringList instalmentsBefore = instalmentRows(db);
        // Adding and renaming are tried with the same bad values, and the old platform and its
        // loan must be untouched after both.
        QVERIFY_THROWS_EXCEPTION(DbError, AddPlatform(fields(name, 0, 12, 0, address)));
        // A rename that cannot be stored must not leave the loans renamed either.
        QVERIFY_THROWS_EXCEPTION(DbError, ModifyPlatform(*FindPlatform(u"旧平台"_qs), fields(name, 0, 12, 0, address)));
        QCOMPARE(platformRows(db), platformsBefore);
        QCOMPARE(instalmentRows(db), instalmentsBefore);
        QCOMPARE(db.scalar(u"select 平台名称 from jcxq"_qs), u"旧平台"_qs);
    }

    void addedPlatformsListInOrderWithBalanceZero()
    {
        TestDatabase db;
        QCOMPARE(AddPlatform(fields(u"人人贷"_qs, 2, 12.5, 0)), Outcome::Done);
        QCOMPARE(AddPlatform(fields(u"陆金所"_qs, 1, 8, 10.25, u"lu.com"_qs)), Outcome::Done);
        QCOMPARE(platformRows(db), QStringList({u"人人贷|2|12.50|0.00|www.example.cn|0.00"_qs,
                                                u"陆金所|1|8.00|10.25|lu.com|0.00"_qs}));
        const QList<Platform> list = ListPlatforms();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].fields, fields(u"人人贷"_qs, 2, 12.5, 0));
        QCOMPARE(list[1].fields, fields(u"陆金所"_qs, 1, 8, 10.25, u"lu.com"_qs));
        QVERIFY(list[0].id > 0 && list[1].id > list[0].id);
        QCOMPARE(FindPlatform(u"陆金所"_qs), std::optional<int>(list[1].id));
        QCOMPARE(FindPlatform(u"微贷"_qs), std::nullopt);
    }

    void addingAnExistingNameWritesNothing()
    {
        TestDatabase db;
        QCOMPARE(AddPlatform(fields(u"Dianrong"_qs)), Outcome::Done);
        // The name key ignores letter case, so does the check.
        QCOMPARE(AddPlatform(fields(u"DIANRONG"_qs, 1, 9)), Outcome::NameTaken);
        // The row still shows method 0 and rate 12.50, so the refused call's 1 and 9 were not
        // merged into it.
        QCOMPARE(platformRows(db), QStringList(u"Dianrong|0|12.50|0.00|www.example.cn|0.00"_qs));
    }

    void modifyOverwritesFieldsAndKeepsBalance()
    {
        TestDatabase db;
        AddPlatform(fields(u"人人贷"_qs));
        const int id = *FindPlatform(u"人人贷"_qs);
        // The balance is not one of the PlatformFields, so it is written directly and must outlive
        // a modify that replaces the other columns.
        db.exec(u"update ptsz set 可用余额=3000.5"_qs);
        seedLoan(db, u"人人贷"_qs, 7);
        QCOMPARE(ModifyPlatform(id, fields(u"人人贷"_qs, 2, 9.9, 20, u"rrd.com"_qs)), Outcome::Done);
        QCOMPARE(platformRows(db), QStringList(u"人人贷|2|9.90|20.00|rrd.com|3000.50"_qs));
        QCOMPARE(db.scalar(u"select count(*) from dsmx where 平台名称='人人贷'"_qs), u"4"_qs);
    }

    // Loans and instalments hold the platform's name itself, so a rename has to rewrite both
    // tables. Instalments in each of the four states follow, settled ones included, and the other
    // platform's rows stay.
    void renameCarriesTheNameIntoLoansAndInstalments()
    {
        TestDatabase db;
        AddPlatform(fields(u"人人贷"_qs));
        AddPlatform(fields(u"陆金所"_qs));
        seedLoan(db, u"人人贷"_qs, 7);
        seedLoan(db, u"陆金所"_qs, 8);
        QCOMPARE(ModifyPlatform(*FindPlatform(u"人人贷"_qs), fields(u"人人贷新"_qs)), Outcome::Done);
        QCOMPARE(db.rows(u"select JLID, 平台名称 from jcxq order by JLID"_qs),
                 QStringList({u"7|人人贷新"_qs, u"8|陆金所"_qs}));
        QCOMPARE(instalmentRows(db),
                 QStringList({u"7|人人贷新|否"_qs, u"7|人人贷新|是"_qs, u"7|人人贷新|奖"_qs, u"7|人人贷新|转"_qs,
                              u"8|陆金所|否"_qs, u"8|陆金所|是"_qs, u"8|陆金所|奖"_qs, u"8|陆金所|转"_qs}));
    }

    void renameOntoAnotherPlatformsNameIsRefused()
    {
        TestDatabase db;
        AddPlatform(fields(u"人人贷"_qs));
        AddPlatform(fields(u"陆金所"_qs, 1));
        seedLoan(db, u"人人贷"_qs, 7);
        const QStringList before = platformRows(db);
        // The new method 2 is sent along with the taken name; comparing with before shows that the
        // whole change is dropped, not just the name.
        QCOMPARE(ModifyPlatform(*FindPlatform(u"人人贷"_qs), fields(u"陆金所"_qs, 2)), Outcome::NameTaken);
        QCOMPARE(platformRows(db), before);
        QCOMPARE(db.scalar(u"select count(*) from dsmx where 平台名称='人人贷'"_qs), u"4"_qs);
    }

    void changingOnlyTheLetterCaseIsARename()
    {
        TestDatabase db;
        AddPlatform(fields(u"dianrong"_qs));
        seedLoan(db, u"dianrong"_qs, 3);
        QCOMPARE(ModifyPlatform(*FindPlatform(u"dianrong"_qs), fields(u"Dianrong"_qs)), Outcome::Done);
        // Plain comparison ignores letter case and would accept the old spelling too. The binary
        // cast compares the stored bytes, and distinct then proves that the four instalments
        // agree.
        QCOMPARE(db.rows(u"select distinct cast(平台名称 as binary) from dsmx"_qs), QStringList(u"Dianrong"_qs));
        QCOMPARE(db.scalar(u"select cast(平台名称 as binary) from jcxq"_qs), u"Dianrong"_qs);
    }

    // No platform exists, so id 99 matches nothing. The loan rows carry a platform name all the
    // same and must not be renamed.
    void modifyOfAVanishedPlatformWritesNothing()
    {
        TestDatabase db;
        seedLoan(db, u"人人贷"_qs, 7);
        QCOMPARE(ModifyPlatform(99, fields(u"陆金所"_qs)), Outcome::Missing);
        QVERIFY(platformRows(db).isEmpty());
        QCOMPARE(db.scalar(u"select count(*) from dsmx where 平台名称='人人贷'"_qs), u"4"_qs);
    }

    void aRenameThatFailsHalfwayLeavesEverythingAsItWas()
    {
        TestDatabase db;
        AddPlatform(fields(u"人人贷"_qs));
        seedLoan(db, u"人人贷"_qs, 7);
        // The instalments refuse the change, after the platform and its loans have been written.
        db.exec(u"create trigger refuse before update on dsmx for each row "
                "signal sqlstate '45000' set message_text = 'refused'"_qs);
        // The trigger fires on updates of dsmx alone, so the writes to ptsz and jcxq succeed first
        // and have to be rolled back. The old name must therefore still be found afterwards.
        const QStringList before = platformRows(db);
        QVERIFY_THROWS_EXCEPTION(DbError, ModifyPlatform(*FindPlatform(u"人人贷"_qs), fields(u"人人贷新"_qs)));
        QCOMPARE(platformRows(db), before);
        QCOMPARE(db.scalar(u"select 平台名称 from jcxq"_qs), u"人人贷"_qs);
        // The store stays usable after the failure.
        db.exec(u"drop trigger refuse"_qs);
        QCOMPARE(ModifyPlatform(*FindPlatform(u"人人贷"_qs), fields(u"人人贷新"_qs)), Outcome::Done);
    }

    void textTheDatabaseCannotHoldIsRefusedWhole()
    {
        TestDatabase db;
        QVERIFY_THROWS_EXCEPTION(DbError, AddPlatform(fields(u"평台"_qs)));
        QVERIFY(platformRows(db).isEmpty());
    }

    // Deleting takes the platform's row and its 否 instalments. The loans and the 是, 奖 and 转
    // instalments stay under the old name, so of eight instalments seven remain.
    void deleteRemovesOpenInstalmentsOfTheStoredNameOnly()
    {
        TestDatabase db;
        AddPlatform(fields(u"人人贷"_qs));
        AddPlatform(fields(u"陆金所"_qs));
        seedLoan(db, u"人人贷"_qs, 7);
        seedLoan(db, u"陆金所"_qs, 8);
        QVERIFY(DeletePlatform(*FindPlatform(u"人人贷"_qs)));
        QCOMPARE(platformRows(db), QStringList(u"陆金所|0|12.50|0.00|www.example.cn|0.00"_qs));
        QCOMPARE(db.scalar(u"select count(*) from jcxq"_qs), u"2"_qs);
        QCOMPARE(instalmentRows(db),
                 QStringList({u"7|人人贷|是"_qs, u"7|人人贷|奖"_qs, u"7|人人贷|转"_qs, u"8|陆金所|否"_qs,
                              u"8|陆金所|是"_qs, u"8|陆金所|奖"_qs, u"8|陆金所|转"_qs}));
        // An unknown id reports false and removes nothing.
        QVERIFY(!DeletePlatform(99));
        QCOMPARE(db.scalar(u"select count(*) from dsmx"_qs), u"7"_qs);
    }
};

QTEST_GUILESS_MAIN(TestPlatformStore)
#include "tst_platformstore.moc"
