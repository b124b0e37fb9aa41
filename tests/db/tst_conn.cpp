/*
 * Runs the database layer in conn against a live server: opening connections, editing rows,
 * transactions, text and value conversion, and error reports. The usual path is to make a
 * TestDatabase, open the user connection, which goes to the database named by
 * loginState().CurrentUser, work through the shared recordset, close, and then read the tables
 * back through the TestDatabase. That second reader shows what really reached the server.
 * Connection, recordset and login state are shared by the whole process, so a test that changes
 * the user name or the environment has to put it back for the tests after it.
 */
#include "support/TestDatabase.h"

#include "base/LoginState.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "db/DatabaseSettings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace conn;

// Fails the test with the database's message instead of an unexplained exception.
#define DB_TRY(statement)                                                                                            \
    do {                                                                                                             \
        try {                                                                                                        \
            statement;                                                                                               \
        } catch (const DbError& e) {                                                                                 \
            QFAIL(qPrintable(e.message()));                                                                          \
        }                                                                                                            \
    } while (false)

class TestConn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
    }

    void threeConnectionKindsOpen()
    {
        TestDatabase db;
        DB_TRY(OpenTemplateConnection(); OpenReadOnly(u"select count(*) from xtyh"_qs); CloseConnection());
        DB_TRY(OpenServerConnection(); OpenReadOnly(u"select database()"_qs));
        // A server connection selects no database, and MySQL then answers database() with null.
        QVERIFY(SharedRecordset().isNull(u"database()"_qs));
        // Opened while the server connection is still open; the database name read next shows that
        // the new connection has taken its place.
        DB_TRY(OpenUserConnection(); OpenReadOnly(u"select database()"_qs));
        QCOMPARE(SharedRecordset().text(0), db.name());
        CloseConnection();
        QVERIFY(!SharedConnection().isOpen());
    }

    void columnPositionsOfTheModels()
    {
        TestDatabase db;
        DB_TRY(OpenUserConnection());
        const struct {
            const char16_t* table;
            int position;
            const char16_t* column;
        } cases[] = {{u"ptsz", 6, u"可用余额"}, {u"ptsz", 1, u"平台名称"}, {u"jcxq", 3, u"借出金额"},
                     {u"jcxq", 6, u"已收利息"}, {u"dsmx", 7, u"到期时间"}, {u"dsmx", 9, u"是否还款"},
                     {u"gsxx", 0, u"公司名称"}};
        // Positions count from 0, as columnName() does, so 可用余额 at 6 is the seventh column of
        // ptsz.
        for (const auto& c : cases) {
            DB_TRY(OpenReadOnly(u"select * from "_qs + QString::fromUtf16(c.table)));
            QCOMPARE(SharedRecordset().columnName(c.position), QString::fromUtf16(c.column));
        }
        DB_TRY(OpenReadOnly(u"select * from kyye"_qs));
        // The id, the balance at the start of the year and one column for each of the twelve
        // months make 14.
        QCOMPARE(SharedRecordset().columnCount(), 14);
    }

    void rowCountIsExactAndMovingOffSaves()
    {
        TestDatabase db;
        for (int i = 1; i <= 5; ++i)
            db.exec(u"insert into srtj (类别, 金额, 备注, 时间) values ('工资收入', ?, '无', '2016-01-01')"_qs, {i});
        DB_TRY(OpenUserConnection(); OpenForEdit(u"select * from srtj order by dwid"_qs));
        // The full count has to be known before any row has been stepped over.
        QCOMPARE(SharedRecordset().recordCount(), 5);
        // Change every row without saving explicitly: moving on writes each one.
        DB_TRY(while (!SharedRecordset().eof()) {
            // The first row holds 1, which becomes 10 and is stored as 10.00. The fifth row is
            // written by the moveNext() that runs into the end, so the loop needs no save after
            // it.
            SharedRecordset().setValue(u"金额"_qs, NumberText::amount(SharedRecordset().number(u"金额"_qs) * 10));
            SharedRecordset().moveNext();
        });
        CloseConnection();
        QCOMPARE(db.rows(u"select 金额 from srtj order by dwid"_qs),
                 QStringList({u"10.00"_qs, u"20.00"_qs, u"30.00"_qs, u"40.00"_qs, u"50.00"_qs}));
    }

    void addedRowReadsBackItsIdAndValues()
    {
        TestDatabase db;
        // Declared outside DB_TRY because the checks below need the id after the macro's block has
        // ended. A comma outside parentheses would also split the macro's argument in two.
        QVariant firstId, secondId;
        DB_TRY(OpenUserConnection(); OpenForEdit(u"select * from jcxq"_qs); SharedRecordset().addNew();
               SharedRecordset().setValue(u"平台名称"_qs, u"人人贷"_qs);
               SharedRecordset().setValue(u"借出金额"_qs, u"10000.00"_qs);
               SharedRecordset().setValue(u"借出日期"_qs, u"2016-01-15"_qs); SharedRecordset().update();
               firstId = SharedRecordset().value(u"JLID"_qs); SharedRecordset().addNew();
               SharedRecordset().setValue(u"平台名称"_qs, u"陆金所"_qs); SaveAndClose());
        // The id was read after update() and before the second addNew(): the server assigns it on
        // insert, and addNew() makes another row the current one. The second row is written by
        // SaveAndClose() without an update() of its own.
        QVERIFY(firstId.toInt() > 0);
        QCOMPARE(db.rows(u"select JLID, 平台名称, 借出金额, 借出日期 from jcxq where JLID=?"_qs, {firstId}),
                 QStringList(firstId.toString() + u"|人人贷|10000.00|2016-01-15"_qs));
        QCOMPARE(db.scalar(u"select count(*) from jcxq"_qs), u"2"_qs);
    }

    void deleteRowsOneByOne()
    {
        TestDatabase db;
        for (const char16_t* state : {u"否", u"是", u"否"})
            db.exec(u"insert into dsmx (jgid, 平台名称, 期号, 是否还款) values (1, 'p', '1/1', ?)"_qs,
                    {QString::fromUtf16(state)});
        DB_TRY(OpenUserConnection(); OpenForEdit(u"select * from dsmx where 是否还款=?"_qs, {u"否"_qs});
               while (!SharedRecordset().eof()) {
                   // Deleting does not step to the next row, so moveNext() has to follow. Two of
                   // the three rows match the query; if a deletion made the walk skip a row, one 否
                   // would be left in the table.
                   SharedRecordset().deleteCurrent();
                   SharedRecordset().moveNext();
               } CloseConnection());
        QCOMPARE(db.rows(u"select 是否还款 from dsmx"_qs), QStringList(u"是"_qs));
    }

    // A row removed by someone else (another window, another copy of the program) between
    // reading and saving: the save fails instead of reporting success. A save that changes
    // no value still finds its row, on both kinds of connection that edit rows.
    void savingARowThatIsGoneFails_data()
    {
        QTest::addColumn<bool>("onTemplate");
        QTest::addColumn<bool>("deleting");
        QTest::addRow("user database, update") << false << false;
        QTest::addRow("user database, delete") << false << true;
        QTest::addRow("template database, update") << true << false;
        QTest::addRow("template database, delete") << true << true;
    }
    void savingARowThatIsGoneFails()
    {
        QFETCH(bool, onTemplate);
        QFETCH(bool, deleting);
        TestDatabase db;
        // A name derived from this test's database, so the row added to the shared table asjk.xtyh
        // does not collide with another test's.
        const QString user = db.name() + u"_user"_qs;
        db.exec(u"insert into asjk.xtyh (czy, pass, czyqx) values (?, 'p1', '111111')"_qs, {user});
        db.exec(u"insert into srtj (类别, 金额, 备注, 时间) values ('工资收入', 5, '无', '2016-01-01')"_qs);
        // The xtyh row lies outside the test's own database, so it is deleted by hand, also when a
        // check returns early. The guard is declared after db and therefore runs while db still
        // exists.
        const auto removeUser = qScopeGuard([&] { db.exec(u"delete from asjk.xtyh where czy=?"_qs, {user}); });
        // Kept in a variable because the second connection below must be of the same kind, or its
        // delete would look for the table in another database.
        const ConnectionKind kind = onTemplate ? ConnectionKind::Template : ConnectionKind::User;
        const QString select = onTemplate ? u"select * from xtyh where czy=?"_qs : u"select * from srtj"_qs;
        const QString column = onTemplate ? u"pass"_qs : u"金额"_qs;
        const QString remove = onTemplate ? u"delete from xtyh where czy=?"_qs : u"delete from srtj"_qs;
        const QVariantList params = onTemplate ? QVariantList{user} : QVariantList{};

        DB_TRY(onTemplate ? OpenTemplateConnection() : OpenUserConnection(); OpenForEdit(select, params));
        Recordset& rs = SharedRecordset();
        QCOMPARE(rs.recordCount(), 1);
        // Writes back the value already stored. By default MySQL counts only changed rows, so a
        // save that judged by that count would take this untouched row for a missing one.
        DB_TRY(rs.setValue(column, rs.text(column)); rs.update());

        // Plays the other window: it deletes the row on a connection of its own while the shared
        // recordset still holds the row as current.
        Connection other;
        DB_TRY(other.open(kind); conn::execute(other, remove, params));
        QString message;
        try {
            if (deleting) {
                rs.deleteCurrent();
            } else {
                // Differs from the stored value in both cases, 5 and p1, so this is a real change.
                rs.setValue(column, u"7"_qs);
                rs.update();
            }
        } catch (const DbError& e) {
            message = e.message();
        }
        CloseConnection();
        // If nothing was thrown the message is still empty, so this also fails when the save
        // wrongly reports success.
        QVERIFY2(message.contains(u"已不存在"_qs), qPrintable(message));
        // Only the table being edited has lost its row. The other one still has its single row,
        // which shows that the delete went to the intended database.
        QCOMPARE(db.scalar(u"select count(*) from srtj"_qs), onTemplate ? u"1"_qs : u"0"_qs);
        QCOMPARE(db.scalar(u"select count(*) from asjk.xtyh where czy=?"_qs, {user}), onTemplate ? u"0"_qs : u"1"_qs);
    }

    void createDatabaseThenOpenAgain()
    {
        TestDatabase db;
        const QString name = db.name() + u"_new"_qs;
        // The name is joined into the statement because a database name cannot be sent as a bound
        // value.
        DB_TRY(OpenServerConnection(); RunStatement(u"create database "_qs + name));
        // RunStatement() leaves no recordset open, not even an empty one.
        QVERIFY(!SharedRecordset().isOpen());
        // OpenUserConnection() takes its database from here, so this is what directs the next step
        // to the new database.
        loginState().CurrentUser = name;
        DB_TRY(OpenUserConnection(); RunStatement(u"create table ptsz like asjk.ptsz"_qs);
               OpenReadOnly(u"select * from ptsz"_qs));
        QCOMPARE(SharedRecordset().recordCount(), 0);
        // A new database takes the server's default character set, which must hold Chinese text.
        QCOMPARE(db.scalar(u"select default_character_set_name from information_schema.schemata "
                           "where schema_name=?"_qs, {name}),
                 u"utf8mb4"_qs);
        CloseConnection();
        execOnServer(u"drop database "_qs + name);
        // The new database is gone, so the login state must name the test's own one again.
        loginState().CurrentUser = db.name();
    }

    void chineseUserNameOpensItsDatabase()
    {
        // The last six digits of the clock in milliseconds keep runs from meeting the same name:
        // 1700000123456 gives 张三_123456.
        const QString name = u"张三_"_qs + QString::number(QDateTime::currentMSecsSinceEpoch() % 1000000);
        execOnServer(u"create database "_qs + name);
        // There is no TestDatabase in this test to take the name from, so the old value is kept
        // and put back.
        const QString saved = loginState().CurrentUser;
        loginState().CurrentUser = name;
        DB_TRY(OpenUserConnection(); OpenReadOnly(u"select database()"_qs));
        QCOMPARE(SharedRecordset().text(0), name);
        CloseConnection();
        loginState().CurrentUser = saved;
        execOnServer(u"drop database "_qs + name);
    }

    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addRow("chinese") << u"宜人贷平台"_qs;
        QTest::addRow("chinese the driver miscounts in UTF-16") << u"到期还本付息这"_qs;
        QTest::addRow("quote") << u"O'Brien's"_qs;
        QTest::addRow("backslash and percent") << u"a\\b%_c"_qs;
        // Lengths just below, at and just above 128, followed by 128 characters that each take
        // more than one byte in the database.
        QTest::addRow("127 chars") << QString(127, u'x');
        QTest::addRow("128 chars") << QString(128, u'y');
        QTest::addRow("129 chars") << QString(129, u'z');
        QTest::addRow("128 chinese") << QString(128, u'汉');
    }
    void textRoundTrip()
    {
        QFETCH(QString, text);
        TestDatabase db;
        // Widens the column so that the longest text, 129 characters, is not turned away for its
        // length.
        db.exec(u"alter table srtj modify 备注 varchar(200)"_qs);
        DB_TRY(OpenUserConnection(); OpenForEdit(u"select * from srtj"_qs); SharedRecordset().addNew();
               SharedRecordset().setValue(u"类别"_qs, u"其他收入"_qs); SharedRecordset().setValue(u"备注"_qs, text);
               SaveAndClose());
        // Read back through a second connection with another character set: identical text.
        QCOMPARE(db.scalar(u"select 备注 from srtj"_qs), text);
        // And through the program's own connection, found by a bound value.
        DB_TRY(OpenUserConnection(); OpenReadOnly(u"select 备注 from srtj where 备注=?"_qs, {text}));
        // Exactly one match means that the server, too, finds the bound text equal to the stored
        // one.
        QCOMPARE(SharedRecordset().recordCount(), 1);
        QCOMPARE(SharedRecordset().text(0), text);
        CloseConnection();
    }

    // Whole numbers and dates reach the lists as the same texts however the driver hands them
    // over, down to the odd ones a restored old ledger may hold (zero dates, year 999).
    void valueTextsOfEveryKind()
    {
        TestDatabase db;
        db.exec(u"create table forms (id int primary key, i int, t tinyint, b bigint, u bigint unsigned, d date, "
                "m decimal(16,2), v varchar(10))"_qs);
        // With an empty mode the server accepts zero dates and dates of month 0, which its strict
        // modes refuse. The setting belongs to the session, so the insert has to go through the
        // same db object.
        db.exec(u"set session sql_mode=''"_qs);
        // The first two rows hold limits of the integer types: -9223372036854775807 - 1 is the
        // smallest signed 64-bit number and 18446744073709551615 the largest unsigned one. Row 4
        // is null in every column but the id, and row 5 has a date of month 0.
        db.exec(u"insert into forms values (1, -5, -128, -9223372036854775807 - 1, 18446744073709551615, "
                "'0000-00-00', -0.50, '甲'), (2, 0, 127, 9223372036854775807, 0, '0999-12-31', 0.00, ''), "
                "(3, 2147483647, 0, 42, 7, '2026-02-28', 12345678901234.99, 'a'), "
                "(4, null, null, null, null, null, null, null), (5, 7, 1, 1, 1, '2026-00-00', 1, 'b')"_qs);
        QStringList texts;
        QStringList values;
        // Reads the same rows twice, once as ready texts and once as variants. Both queries are
        // ordered by id, so index 3 is row 4 in either list.
        DB_TRY(OpenUserConnection();
               const odbc::TextResult t = SharedConnection().executeTexts(u"select * from forms order by id"_qs);
               for (const QStringList& row : t.rows) texts << row.join(u'|');
               const odbc::Result r = SharedConnection().execute(u"select * from forms order by id"_qs);
               for (const auto& row : r.rows) {
                   QStringList cells;
                   // A variant can tell null from an empty text, so null is written out here. In
                   // the list of texts both are empty cells, which is why row 4 is just its id and
                   // seven bars there.
                   for (const QVariant& v : row)
                       cells << (v.isNull() ? u"NULL"_qs : v.toString());
                   values << cells.join(u'|');
               } CloseConnection());
        // A zero date or one of month 0 is an empty cell and an invalid date, not NULL.
        QCOMPARE(texts, (QStringList{u"1|-5|-128|-9223372036854775808|18446744073709551615||-0.50|甲"_qs,
                                     u"2|0|127|9223372036854775807|0|0999-12-31|0.00|"_qs,
                                     u"3|2147483647|0|42|7|2026-02-28|12345678901234.99|a"_qs, u"4|||||||"_qs,
                                     u"5|7|1|1|1||1.00|b"_qs}));
        // Sections 0 to 3 are id, i, t and b.
        QCOMPARE(values[0].section(u'|', 0, 3), u"1|-5|-128|-9223372036854775808"_qs);
        // From section 5 on come d, m and v. The zero date is an empty cell, so the text begins
        // with a bar.
        QCOMPARE(values[0].section(u'|', 5), u"|-0.50|甲"_qs);
        QCOMPARE(values[3], u"4|NULL|NULL|NULL|NULL|NULL|NULL|NULL"_qs);
        QCOMPARE(values[4], u"5|7|1|1|1||1.00|b"_qs);
    }

    // Tries both ways by which text gets into a statement, a field of the recordset and a bound
    // value, since each has to refuse on its own.
    void textOutsideGb2312IsRefusedAndNothingWritten()
    {
        TestDatabase db;
        bool refused = false;
        try {
            OpenUserConnection();
            OpenForEdit(u"select * from ptsz"_qs);
            SharedRecordset().addNew();
            SharedRecordset().setValue(u"平台名称"_qs, u"€平台"_qs);
            SaveAndClose();
        } catch (const DbError& e) {
            // The message must name the offending character, so that the user can find it in what
            // was typed.
            refused = e.message().contains(u"€"_qs);
        }
        // The exception may have left the connection open and the new row pending, so it is closed
        // here before the second attempt.
        CloseConnection();
        QVERIFY(refused);
        bool paramRefused = false;
        try {
            OpenUserConnection();
            ExecuteStatement(u"insert into ptsz (平台名称) values (?)"_qs, {u"😀"_qs});
        } catch (const DbError&) {
            paramRefused = true;
        }
        CloseConnection();
        QVERIFY(paramRefused);
        // Counted once for both attempts: neither may have left a row.
        QCOMPARE(db.scalar(u"select count(*) from ptsz"_qs), u"0"_qs);
    }

    void transactionRollsBackEverything()
    {
        TestDatabase db;
        bool failed = false;
        try {
            OpenUserConnection();
            // Declared inside the try block, so the exception from the second insert destroys it
            // before the handler runs. Without a commit the destructor rolls back, and the first
            // insert goes too.
            Transaction transaction;
            ExecuteStatement(u"insert into ptsz (平台名称) values (?)"_qs, {u"甲"_qs});
            ExecuteStatement(u"insert into ptsz (平台名称) values (?)"_qs, {u"甲"_qs}); // duplicate name
            transaction.commit();
        } catch (const DbError& e) {
            failed = !e.message().isEmpty();
        }
        CloseConnection();
        QVERIFY(failed);
        QCOMPARE(db.scalar(u"select count(*) from ptsz"_qs), u"0"_qs);

        // The same steps with a commit must leave one row; otherwise the count of 0 above could
        // come from inserts that never work.
        DB_TRY(OpenUserConnection(); Transaction transaction;
               ExecuteStatement(u"insert into ptsz (平台名称) values (?)"_qs, {u"乙"_qs}); transaction.commit();
               CloseConnection());
        QCOMPARE(db.scalar(u"select count(*) from ptsz"_qs), u"1"_qs);
    }

    // Actions inside an outer transaction: each action's own transaction is a savepoint, so an
    // action that gives up undoes only itself, and the outer one stores all or nothing.
    void outerTransactionHoldsTheActionsInside()
    {
        TestDatabase db;
        // Stands for one action of the program. With keep false it returns without a commit, and
        // the transaction's destructor undoes the insert. The transaction is declared after the
        // connection, so it ends before the connection is given up.
        const auto action = [](const QString& name, bool keep) {
            ScopedConnection connection(CommitMode::Manual);
            Transaction transaction;
            ExecuteStatement(u"insert into ptsz (平台名称) values (?)"_qs, {name});
            if (keep)
                transaction.commit();
        };
        // Reads through the test database's own connection, so it sees only what has been
        // committed.
        const auto platforms = [&db] { return db.rows(u"select 平台名称 from ptsz order by ryid"_qs); };
        DB_TRY({
            OuterTransaction outer;
            action(u"甲"_qs, true);
            action(u"乙"_qs, false);
            action(u"丙"_qs, true);
            QVERIFY(SharedConnection().isOpen()); // the actions' connections left it open
            QCOMPARE(platforms(), QStringList()); // nothing is visible outside before the commit
            outer.commit();
        });
        // 乙 was undone to its own savepoint while its neighbours stayed, and the outer commit
        // stored those two together.
        QCOMPARE(platforms(), (QStringList{u"甲"_qs, u"丙"_qs}));
        // The outer transaction opened the connection, so its end closes it.
        QVERIFY(!SharedConnection().isOpen());

        DB_TRY({
            OuterTransaction outer;
            action(u"丁"_qs, true);
            // Another kind of connection would end the transaction: refused.
            QVERIFY_THROWS_EXCEPTION(DbError, ScopedConnection(ConnectionKind::Server));
            outer.rollback();
        });
        DB_TRY({
            OuterTransaction outer;
            action(u"戊"_qs, true);
        }); // left without commit
        // 丁 went with the explicit rollback and 戊 with the destructor, so the list is still the
        // one from the first block.
        QCOMPARE(platforms(), (QStringList{u"甲"_qs, u"丙"_qs}));
    }

    void unsafeUserNameNeverReachesTheConnection()
    {
        const QString saved = loginState().CurrentUser;
        // In an ODBC connection string a semicolon separates the entries and a closing brace ends
        // a quoted value, so such a name could change the settings around it. mysql is the
        // server's own system database and must not be opened as a ledger.
        for (const char16_t* name : {u"a;b", u"x}y", u"bad name", u"", u"mysql"}) {
            loginState().CurrentUser = QString::fromUtf16(name);
            QVERIFY_THROWS_EXCEPTION(DbError, OpenUserConnection());
        }
        loginState().CurrentUser = saved;
    }

    void unreachableServerIsAnError()
    {
        QTemporaryDir dir;
        // A settings file of the test's own, so the one in use is not touched.
        const QString settings = dir.filePath(u"database.ini"_qs);
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The socket path does not exist, so connecting fails at once without the real server
        // being stopped.
        file.write("[database]\nserver=localhost\nsocket=/nonexistent/mysqld.sock\nuid=root\npwd=x\n");
        // Closing writes out the buffered text, which has to be in the file before the connection
        // code reads it.
        file.close();
        const QByteArray saved = qgetenv("CORVALT_DB_CONFIG");
        qputenv("CORVALT_DB_CONFIG", settings.toLocal8Bit());
        QString message;
        // Checked apart from the message, since callers can act on this flag without searching the
        // text.
        bool unreachable = false;
        try {
            OpenTemplateConnection();
        } catch (const DbError& e) {
            message = e.message();
            unreachable = e.serverUnreachable();
        }
        // Put back before the first check, because a failing check returns from the test and would
        // leave the tests after it with the broken settings.
        qputenv("CORVALT_DB_CONFIG", saved);
        // In the user's words, with what to do (a server the settings name, not the private one:
        // check that server), and the driver's text as the detail.
        QVERIFY(unreachable);
        QVERIFY2(message.startsWith(u"无法连接数据库服务器，它可能没有启动。"_qs), qPrintable(message));
        QVERIFY2(message.contains(settings), qPrintable(message));
        QVERIFY2(message.contains(u"详细信息："_qs) && message.contains(u"socket"_qs), qPrintable(message));
        QVERIFY(!SharedConnection().isOpen());
    }

    // Runs the start script against a server that is already up and checks that existing accounts
    // survive and that the model tables are complete.
    void provisioningIsIdempotent()
    {
        // The update on a duplicate key lets the test begin from the same row even if an earlier
        // run stopped before its cleanup.
        execOnServer(u"insert into asjk.xtyh (czy, pass, czyqx) values ('keepme', 'x', '111111') "
                     "on duplicate key update pass='x'"_qs);
        // The script works on the folder that holds the test server's settings.
        QProcess script;
        // A copy of the environment, changed for the script alone; this process keeps its own.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"CORVALT_HOME"_qs, QFileInfo(DatabaseSettings::filePath()).path());
        script.setProcessEnvironment(environment);
        // The adjacent literals join into one before the prefix and suffix apply, so the whole
        // path becomes a single QString.
        script.start(u"" CORVALT_SOURCE_DIR "/scripts/dbserver.sh"_qs, {u"start"_qs});
        QVERIFY(script.waitForFinished(60000));
        QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
        // Made only after the script has run, so it also shows that a test database can still be
        // created from what the script left.
        TestDatabase db;
        QCOMPARE(db.scalar(u"select pass from asjk.xtyh where czy='keepme'"_qs), u"x"_qs);
        // The user table, each ledger table's model, and the shared server's session table.
        QCOMPARE(db.scalar(u"select count(*) from information_schema.tables where table_schema='asjk'"_qs), u"16"_qs);
        // The row is in the shared asjk database, so it does not disappear with the test's own
        // one.
        execOnServer(u"delete from asjk.xtyh where czy='keepme'"_qs);
    }
};

QTEST_GUILESS_MAIN(TestConn)
#include "tst_conn.moc"
