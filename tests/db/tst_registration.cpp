/*
 * Runs Registration against a real database server and reads back what it left there: a database
 * named after the user, its tables, the row in asjk.xtyh and the remembered login name.
 * Registration does the writing, while the checks go through m_check, a TestDatabase that lives
 * for the whole run. A test that may create something first hands the name to forgetAfterwards,
 * and cleanup() then removes the database and the row even when a check failed. A refusal is
 * tested twice, since problem() and the DbError thrown by registerUser() must carry the same text.
 */
#include "support/TestDatabase.h"

#include "accounts/PasswordHash.h"
#include "accounts/Registration.h"
#include "base/LoginState.h"
#include "base/Profile.h"
#include "base/ProgramFolder.h"
#include "db/Conn.h"
#include "db/DatabaseSettings.h"
#include "db/Schema.h"

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The upper bound of bounded() is exclusive, so the number runs from 10000000 to 99999998 and has
// eight digits whatever is drawn. A name such as reg_ plus the number is 12 characters long, well
// inside the limit of 32. The random part keeps runs that share a server from meeting in the same
// names.
QString uniqueName(const QString& prefix)
{
    return prefix + QString::number(QRandomGenerator::global()->bounded(10000000, 99999999));
}

// Points the program at the same server under another account while it lives.
class OtherAccount {
public:
    // Works on a copy of the settings file, so the file in use stays as it is. The variable is
    // saved before the body runs and is changed last, when the copy is complete.
    OtherAccount(const QString& uid, const QString& pwd)
        : m_previous(qgetenv("CORVALT_DB_CONFIG"))
    {
        const QString path = m_dir.filePath(u"database.ini"_qs);
        {
            const QSettings current(DatabaseSettings::filePath(), QSettings::IniFormat);
            // QSettings may hold its changes back until it is destroyed. The inner block ends
            // before the variable is set, so the file is fully written by the time its path is
            // published.
            QSettings copy(path, QSettings::IniFormat);
            for (const QString& key : current.allKeys())
                copy.setValue(key, current.value(key));
            // These two come after the loop, which would otherwise put the copied account back
            // over them.
            copy.setValue(u"database/uid"_qs, uid);
            copy.setValue(u"database/pwd"_qs, pwd);
        }
        qputenv("CORVALT_DB_CONFIG", path.toLocal8Bit());
    }
    // The body runs before the members are destroyed, so the variable stops naming the copy before
    // m_dir deletes it.
    ~OtherAccount() { qputenv("CORVALT_DB_CONFIG", m_previous); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

} // namespace

class TestRegistration : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // A connection for checking what reached the server (its own scratch database is unused).
    std::unique_ptr<TestDatabase> m_check;
    // Names waiting for cleanup(), which empties the list so that the next test starts with none.
    QStringList m_names;

    // Removes what a registration of name made, whatever the test's outcome.
    void forgetAfterwards(const QString& name) { m_names << name; }

    int count(const QString& sql, const QVariantList& params = {}) const
    {
        return m_check->scalar(sql, params).toInt();
    }
    // The name is bound, not pasted into the statement, so names holding quotes or backticks from
    // refusesNames_data() can be looked up as they are.
    bool databaseExists(const QString& name) const
    {
        return count(u"select count(*) from information_schema.schemata where schema_name=?"_qs, {name}) == 1;
    }
    int userRows(const QString& name) const { return count(u"select count(*) from asjk.xtyh where czy=?"_qs, {name}); }

private slots:
    // A failed check here makes Qt Test skip the test functions, so none of them runs without a
    // server. The program folder is redirected before the first registration takes place.
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        ProgramFolder::setPath(m_folder.path());
        m_check = std::make_unique<TestDatabase>(u"regcheck"_qs);
    }

    // Qt Test calls this after each data row, also after a failed one. The program's connection is
    // closed first because a test may leave it open on the very database that is dropped here.
    void cleanup()
    {
        conn::CloseConnection();
        for (const QString& name : std::as_const(m_names)) {
            // Not every name got a database, hence "if exists". The backticks are needed for the
            // digits-only name, which the server does not take as a bare identifier.
            execOnServer(u"drop database if exists `%1`"_qs.arg(name));
            m_check->exec(u"delete from asjk.xtyh where czy=?"_qs, {name});
        }
        m_names.clear();
    }

    void cleanupTestCase() { m_check.reset(); }

    // Three kinds of name that must be accepted. The last is a 9 followed by eight digits, which
    // works in SQL only while the name is quoted everywhere.
    void registersDatabaseTablesAndUser_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("latin") << uniqueName(u"reg_"_qs);
        QTest::addRow("chinese") << uniqueName(u"注册用户"_qs);
        QTest::addRow("digits only") << uniqueName(u"9"_qs);
    }

    void registersDatabaseTablesAndUser()
    {
        QFETCH(QString, name);
        // Noted before registering, so that a registration which fails or a check which returns
        // early still gets cleaned up.
        forgetAfterwards(name);
        QCOMPARE(Registration::problem(name), QString());
        Registration::registerUser(name, u"pw 12"_qs);

        QCOMPARE(loginState().CurrentUser, name);
        QVERIFY(databaseExists(name));
        // The server's list is sorted by name and compared as a list, so Schema::userTables() has
        // to be in the same alphabetical order.
        QCOMPARE(m_check->rows(
                     u"select table_name from information_schema.tables where table_schema=? order by table_name"_qs,
                     {name}),
                 Schema::userTables());
        for (const QString& table : Schema::userTables()) {
            QCOMPARE(count(u"select count(*) from `%1`.%2"_qs.arg(name, table)), 0);
            // Same columns as the model in asjk.
            const QString columns = u"select group_concat(column_name, ':', column_type order by ordinal_position) "
                                    "from information_schema.columns where table_schema=? and table_name=?"_qs;
            // Both sides become one text of name:type pairs in column order, so a column that is
            // missing, retyped or moved makes them differ.
            QCOMPARE(m_check->scalar(columns, {name, table}), m_check->scalar(columns, {u"asjk"_qs, table}));
        }
        // A row arrives as one text with its columns joined by bars. The split below relies on the
        // stored password text holding no bar itself; otherwise czyqx would not be at index 2.
        const QStringList row = m_check->rows(u"select czy, pass, czyqx from asjk.xtyh where czy=?"_qs, {name});
        QCOMPARE(row.size(), 1);
        const QStringList fields = row.first().split(u'|');
        QCOMPARE(fields.value(0), name);
        // The stored text is judged by PasswordHash::check() and not compared with the password,
        // which must not be expected to stand there in plain form.
        QCOMPARE(PasswordHash::check(fields.value(1), u"pw 12"_qs), PasswordHash::Check::Right);
        QCOMPARE(fields.value(2), u"111111"_qs);
        QCOMPARE(ReadProfileValue(LoginProfile::section(), LoginProfile::userKey()), name);

        // The user's own connection now opens the new database.
        conn::OpenUserConnection();
        conn::OpenReadOnly(u"select database()"_qs);
        QCOMPARE(conn::SharedRecordset().text(0), name);
    }

    void refusesNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        const QString characters = u"用户名只能由字母、数字、下划线和汉字组成！"_qs;
        QTest::addRow("empty") << QString() << u"用户名不能为空！"_qs;
        // 33 characters, one more than the longest name allowed.
        QTest::addRow("too long") << QString(33, u'a') << u"用户名不能超过32个字符！"_qs;
        QTest::addRow("quote") << u"a'b"_qs << characters;
        QTest::addRow("double quote") << u"a\"b"_qs << characters;
        QTest::addRow("backtick") << u"a`b"_qs << characters;
        QTest::addRow("semicolon") << u"a;drop"_qs << characters;
        QTest::addRow("opening brace") << u"a{b"_qs << characters;
        QTest::addRow("closing brace") << u"a}b"_qs << characters;
        QTest::addRow("slash") << u"a/b"_qs << characters;
        QTest::addRow("backslash") << u"a\\b"_qs << characters;
        QTest::addRow("dot") << u"a.b"_qs << characters;
        QTest::addRow("blank inside") << u"a b"_qs << characters;
        QTest::addRow("blank outside") << u" ab"_qs << characters;
        // The spelling MySQL shows that reserved names are matched without regard to case, while
        // the message repeats the name as it was typed.
        for (const char16_t* reserved : {u"asjk", u"mysql", u"MySQL", u"information_schema", u"performance_schema",
                                         u"sys"}) {
            const QString name = QString::fromUtf16(reserved);
            QTest::addRow("reserved %s", qPrintable(name))
                << name << u"“%1”是数据库服务器自用的名称，不能作为用户名！"_qs.arg(name);
        }
    }

    void refusesNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Reserved names such as mysql belong to databases that exist already, so the test
        // compares before with after and does not demand absence.
        const bool existed = databaseExists(name);
        QCOMPARE(Registration::problem(name), message);
        try {
            Registration::registerUser(name, u"pw"_qs);
            // QFAIL records the failure and returns; it throws nothing, so the catch below does
            // not swallow it.
            QFAIL("registered a refused name");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), message);
        }
        // Only this name is looked for: other tests create and drop databases at the same time.
        QCOMPARE(databaseExists(name), existed);
        QCOMPARE(count(u"select count(*) from asjk.xtyh where czy=?"_qs, {name}), 0);
    }

    // A name can be taken in two independent ways: by a database without a user row (the scratch
    // database) or by a user row without a database (the ghost). Both are also asked for in
    // capitals, which must not get round the refusal.
    void refusesExistingDatabasesAndUsers()
    {
        const QString existing = m_check->name();
        const QString ghost = uniqueName(u"ghost_"_qs);
        forgetAfterwards(ghost);
        // The row alone is planted, so the refusal of this name can come from asjk.xtyh and not
        // from an existing database.
        m_check->exec(u"insert into asjk.xtyh (czy, pass, czyqx) values (?, '', '111111')"_qs, {ghost});
        const struct {
            QString name;
            QString message;
        } cases[] = {
            {existing, u"数据库服务器上已有名为“%1”的数据库，请换一个用户名！"_qs.arg(existing)},
            {existing.toUpper(), u"数据库服务器上已有名为“%1”的数据库，请换一个用户名！"_qs.arg(existing.toUpper())},
            {ghost.toUpper(), u"用户名“%1”已经注册！"_qs.arg(ghost.toUpper())},
        };
        for (const auto& c : cases) {
            QCOMPARE(Registration::problem(c.name), c.message);
            try {
                Registration::registerUser(c.name, u"pw"_qs);
                QFAIL("registered a name that is taken");
            } catch (const DbError& e) {
                QCOMPARE(e.message(), c.message);
            }
        }
        // Both spellings are looked for, so the check holds whether or not the server tells upper
        // from lower case in database names.
        QVERIFY(!databaseExists(ghost.toUpper()) && !databaseExists(ghost));
        QCOMPARE(userRows(ghost), 1);
    }

    // A real failure half-way: an account that may create the database but not read the last
    // model table, or not add the user row. Whatever was created is removed again.
    void failureHalfWayLeavesNothing_data()
    {
        // The two lists differ in yels alone. Without it, copying the tables stops at the last
        // one; with it, all 14 can be read and the registration gets as far as the user row, which
        // the account may read but not insert.
        QTest::addColumn<QString>("modelGrants");
        QTest::addColumn<QString>("failingTable");
        QTest::addRow("last table") << u"drjl,drmx,drpz,dsmx,gsxx,hsjl,hsmx,hxjl,jcxq,kyye,ptsz,ptzt,srtj"_qs << u"`asjk`.`yels`"_qs;
        QTest::addRow("user row") << u"drjl,drmx,drpz,dsmx,gsxx,hsjl,hsmx,hxjl,jcxq,kyye,ptsz,ptzt,srtj,yels"_qs << u"`asjk`.`xtyh`"_qs;
    }

    void failureHalfWayLeavesNothing()
    {
        QFETCH(QString, modelGrants);
        QFETCH(QString, failingTable);
        const QString name = uniqueName(u"limreg"_qs);
        forgetAfterwards(name);
        const QString account = uniqueName(u"limited"_qs);
        const QString password = uniqueName(u"pw"_qs);
        const QString grantee = u"'%1'@'localhost'"_qs.arg(account);
        execOnServer(u"create user %1 identified by '%2'"_qs.arg(grantee, password));
        // Runs on any way out of the test, including the early return of a failed check, so the
        // account does not stay on the server.
        const auto dropAccount = qScopeGuard([&] { execOnServer(u"drop user if exists "_qs + grantee); });
        // The database does not exist yet, but a grant may name it in advance. An underscore in a
        // grant's database name matches any character; this name has none.
        execOnServer(u"grant all privileges on `%1`.* to %2"_qs.arg(name, grantee));
        for (const QString& table : modelGrants.split(u','))
            execOnServer(u"grant select on asjk.%1 to %2"_qs.arg(table, grantee));
        // Lets the check for existing users succeed, so that the failure comes later, at the
        // insert.
        execOnServer(u"grant select on asjk.xtyh to %1"_qs.arg(grantee));
        const QString before = ReadProfileValue(LoginProfile::section(), LoginProfile::userKey());

        {
            OtherAccount limited(account, password);
            try {
                Registration::registerUser(name, u"pw"_qs);
                QFAIL("the limited account registered a user");
            } catch (const DbError& e) {
                // The table in the message proves that the registration broke at the intended step
                // and not at an earlier one, where there would have been nothing to remove.
                QVERIFY2(e.message().startsWith(u"数据库操作失败："_qs) && e.message().contains(failingTable),
                         qPrintable(e.message()));
            }
        }
        QVERIFY(!databaseExists(name));
        QCOMPARE(userRows(name), 0);
        // The login name is remembered for a completed registration only; a failed one must leave
        // the former value.
        QCOMPARE(ReadProfileValue(LoginProfile::section(), LoginProfile::userKey()), before);

        // Nothing is in the way of registering the same name afterwards.
        QCOMPARE(Registration::problem(name), QString());
        // The block above has ended, so this registration runs under the usual account again.
        Registration::registerUser(name, u"pw"_qs);
        QVERIFY(databaseExists(name));
        QCOMPARE(userRows(name), 1);
    }

    // A server that went down half-way through a registration could not be told to remove the
    // database: the next registration of the name takes that database back and completes. A
    // database that no registration marked stays refused (refusesExistingDatabasesAndUsers).
    void registrationCutShortByTheServerIsTakenBack()
    {
        const QString name = uniqueName(u"cutreg"_qs);
        forgetAfterwards(name);
        Registration::registerUser(name, u"pw"_qs);
        // A completed registration must leave no comment on the database, because the comment is
        // what marks it as unfinished.
        const QString comment = m_check->scalar(
            u"select schema_comment from information_schema.schemata where schema_name=?"_qs, {name});
        QCOMPARE(comment, QString());
        // What the server keeps when it dies after the third table.
        execOnServer(u"drop database `%1`"_qs.arg(name));
        m_check->exec(u"delete from asjk.xtyh where czy=?"_qs, {name});
        // The comment has to match the mark that Registration looks for; without it the database
        // would count as somebody else's and the name would be refused.
        execOnServer(u"create database `%1` character set utf8mb4 comment 'corvalt: registration unfinished'"_qs.arg(name));
        for (const QString& table : {u"dsmx"_qs, u"gsxx"_qs, u"jcxq"_qs})
            execOnServer(u"create table `%1`.%2 like asjk.%2"_qs.arg(name, table));

        QCOMPARE(Registration::problem(name), QString());
        Registration::registerUser(name, u"pw"_qs);
        // Three tables were there already, so the full number shows that the second registration
        // coped with them and added the rest.
        QCOMPARE(count(u"select count(*) from information_schema.tables where table_schema=?"_qs, {name}), int(Schema::userTables().size()));
        QCOMPARE(userRows(name), 1);
        // Registered: the name is taken from now on.
        QCOMPARE(Registration::problem(name), u"数据库服务器上已有名为“%1”的数据库，请换一个用户名！"_qs.arg(name));
    }
};

QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"
