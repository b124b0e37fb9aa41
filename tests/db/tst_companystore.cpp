/*
 * Checks how the company record in gsxx is saved and read back. Each test makes its own
 * TestDatabase, and the functions under test find it without being handed it. companyRows reads
 * the table through the test database instead of ReadCompany, so a save is not judged only by its
 * own counterpart. The record travels as a list of six texts whose order is that of the columns
 * selected in companyRows.
 */
#include "support/TestDatabase.h"

#include "accounts/Login.h"
#include "db/DbError.h"
#include "income/CompanyStore.h"

#include <QTest>

using namespace CompanyStore;

namespace {

// Each row comes back as one text with its fields joined by bars, so a row with only a name ends
// in five bars. Ordering by gsid makes the first row a definite one.
QStringList companyRows(const TestDatabase& db)
{
    return db.rows(u"select 公司名称, 公司地址, 邮政编码, 负责人, 联系电话, 移动电话 from gsxx order by gsid"_qs);
}

} // namespace

class TestCompanyStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    void firstSaveAddsTheRowLaterSavesChangeIt()
    {
        TestDatabase db;
        // No row at all reads as no value, which callers can tell from a row whose fields are
        // empty.
        QVERIFY(!ReadCompany().has_value());
        QCOMPARE(Login::readCompanyName(), u"公司信息未知"_qs);

        SaveCompany({u"宏达贸易"_qs, QString(), QString(), QString(), QString(), QString()});
        QCOMPARE(companyRows(db), QStringList(u"宏达贸易|||||"_qs));
        const QStringList full = {u"宏达贸易有限公司"_qs, u"北京市海淀区"_qs, u"100080"_qs, u"张三"_qs,
                                  u"010-12345678"_qs, u"13800138000"_qs};
        SaveCompany(full);
        QCOMPARE(companyRows(db), QStringList(full.join(u'|')));
        QCOMPARE(ReadCompany(), std::optional<QStringList>(full));
        // What the next login shows.
        QCOMPARE(Login::readCompanyName(), full.first());
    }

    // Another row that got into the table is left alone; the first one is the record.
    void saveChangesTheFirstRowOnly()
    {
        TestDatabase db;
        // The ids start at 5, so a save that looked for a fixed id of 1 would miss both rows. The
        // lowest id is the one that must change.
        db.exec(u"insert into gsxx (gsid, 公司名称) values (5, '甲'), (9, '乙')"_qs);
        SaveCompany({u"丙"_qs, u"地址"_qs, QString(), QString(), QString(), QString()});
        QCOMPARE(companyRows(db), QStringList({u"丙|地址||||"_qs, u"乙|||||"_qs}));
    }

    void columnWithoutValueReadsAsEmptyText()
    {
        TestDatabase db;
        // Makes both columns accept null, which the insert below depends on.
        db.exec(u"alter table gsxx modify 公司地址 varchar(50) null, modify 移动电话 varchar(30) null"_qs);
        db.exec(u"insert into gsxx (公司名称, 公司地址, 移动电话) values ('宏达', null, null)"_qs);
        QCOMPARE(ReadCompany(), std::optional<QStringList>({u"宏达"_qs, QString(), QString(), QString(), QString(),
                                                            QString()}));
    }

    void unstorableTextIsRefusedAndNothingWritten_data()
    {
        // An index into the list of six fields: 0 is the name, 2 the postcode and 5 the mobile
        // number.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("text");
        QTest::addRow("name outside GB2312") << 0 << u"€公司"_qs;
        QTest::addRow("mobile outside the BMP") << 5 << u"138😀"_qs;
        QTest::addRow("postcode too long") << 2 << u"1000800"_qs;
    }
    void unstorableTextIsRefusedAndNothingWritten()
    {
        QFETCH(int, position);
        QFETCH(QString, text);
        TestDatabase db;
        QStringList fields = {u"宏达"_qs, u"北京"_qs, u"100080"_qs, u"张三"_qs, u"010"_qs, u"138"_qs};
        fields[position] = text;
        QVERIFY_THROWS_EXCEPTION(DbError, SaveCompany(fields));
        QCOMPARE(companyRows(db), QStringList());
        // The first refusal met an empty table, where a save adds a row. With this row in place
        // the second one takes the path that changes a row, and the old values must survive it.
        SaveCompany({u"旧"_qs, QString(), QString(), QString(), QString(), QString()});
        QVERIFY_THROWS_EXCEPTION(DbError, SaveCompany(fields));
        QCOMPARE(companyRows(db), QStringList(u"旧|||||"_qs));
    }
};

QTEST_GUILESS_MAIN(TestCompanyStore)
#include "tst_companystore.moc"
