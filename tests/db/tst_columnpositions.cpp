#include "support/TestDatabase.h"

#include "db/Conn.h"

#include <QTest>

#include <memory>

using namespace conn;

// The program reads and writes some columns by their position in "select *" results (the
// balance of month m at position m + 1, a loan's received interest at 6, ...). Every such
// position of the models in asjk, and of a user database cloned from them, in one table.
class TestColumnPositions : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_user;

    // The column names of "select * from table" on a connection of kind.
    static QStringList columns(ConnectionKind kind, const QString& table)
    {
        ScopedConnection connection(kind);
        OpenReadOnly(u"select * from "_qs + table);
        QStringList names;
        for (int i = 0; i < SharedRecordset().columnCount(); ++i)
            names << SharedRecordset().columnName(i);
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        m_user = std::make_unique<TestDatabase>();
    }
    void cleanupTestCase() { m_user.reset(); }

    void fixedPositions_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("column");
        const auto add = [](const char16_t* table, int position, const QString& column) {
            QTest::addRow("%s %d", QString::fromUtf16(table).toLatin1().constData(), position)
                << QString::fromUtf16(table) << position << column;
        };
        const char16_t* const platform[] = {u"ryid", u"平台名称", u"还款方式", u"利率", u"管理费", u"网址", u"可用余额"};
        for (int i = 0; i < 7; ++i)
            add(u"ptsz", i, QString::fromUtf16(platform[i]));
        const char16_t* const loan[] = {u"借出金额", u"待收利息", u"已收本金", u"已收利息"};
        for (int i = 0; i < 4; ++i)
            add(u"jcxq", 3 + i, QString::fromUtf16(loan[i]));
        add(u"dsmx", 7, u"到期时间"_qs);
        add(u"dsmx", 9, u"是否还款"_qs);
        add(u"kyye", 0, u"id"_qs);
        add(u"kyye", 1, u"ncye"_qs);
        for (int month = 1; month <= 12; ++month)
            add(u"kyye", month + 1, u"y%1"_qs.arg(month));
        const char16_t* const company[] = {u"公司名称", u"公司地址", u"邮政编码", u"负责人", u"联系电话", u"移动电话"};
        for (int i = 0; i < 6; ++i)
            add(u"gsxx", i, QString::fromUtf16(company[i]));
    }

    void fixedPositions()
    {
        QFETCH(QString, table);
        QFETCH(int, position);
        QFETCH(QString, column);
        try {
            QCOMPARE(columns(ConnectionKind::Template, table).value(position), column);
            QCOMPARE(columns(ConnectionKind::User, table).value(position), column);
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestColumnPositions)
#include "tst_columnpositions.moc"
