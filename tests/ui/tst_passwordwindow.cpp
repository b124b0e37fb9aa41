/*
 * Drives the password window by keyboard and mouse through registration and password change, then
 * checks the prompts shown, the stored password and the login state. The global login state
 * decides the mode: RegistrationMode makes it a new-user form, otherwise it changes the password
 * of CurrentUser, so tests set these before creating the window. A fresh fixture for each test
 * records prompts, keyring contents and requests to end the program. Success is judged from the
 * database as well as from the window, and failed attempts must leave both account and schema
 * untouched.
 */
#include "AccountsTestKit.h"

#include "accounts/ScramblePassword.h"
#include "accounts/ui/LoginWindow.h"
#include "accounts/ui/PasswordWindow.h"
#include "base/Profile.h"
#include "db/Schema.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <memory>

using kit::TestUser;

// frmMMXG in its two modes: registering a new user from the login window, and changing the
// logged-in user's password.
class TestPasswordWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<kit::Fixture> m_fixture;

    // Valid only between init() and cleanup(), as each test gets a new fixture.
    ScriptedPrompts& prompts() { return *m_fixture->prompts; }

    // findChild() gives null for an unknown name and the callers use the result unchecked, so a
    // renamed field crashes the test instead of failing a comparison.
    static QLineEdit* edit(QWidget* window, const QString& name) { return window->findChild<QLineEdit*>(name); }
    static QPushButton* confirmButton(QWidget* window) { return window->findChild<QPushButton*>(u"cmdQDXG"_qs); }
    // Clears the field first because several tests type into the same one repeatedly; the new text
    // then arrives as real key events.
    static void type(QWidget* window, const QString& name, const QString& text)
    {
        edit(window, name)->clear();
        QTest::keyClicks(edit(window, name), text);
    }

    // The change-mode window of a logged-in user, shown and active.
    std::unique_ptr<PasswordWindow> openChangeWindow(const QString& user)
    {
        // Set before construction, because the window takes the user it shows from the login
        // state.
        loginState().CurrentUser = user;
        loginState().OperatorName = user;
        auto window = std::make_unique<PasswordWindow>();
        // A failed load or a window that never becomes active comes back as null, which the
        // callers check with QVERIFY.
        if (!window->load())
            return nullptr;
        window->show();
        // Without an active window the focus checks in changeMode() could not succeed.
        if (!QTest::qWaitForWindowActive(window.get()))
            return nullptr;
        return window;
    }

private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }
    void init() { m_fixture = std::make_unique<kit::Fixture>(); }
    void cleanup() { m_fixture.reset(); }

    void registrationEndToEnd()
    {
        // The last login was someone else's; the registration names the new user only.
        WriteProfileValue(LoginProfile::section(), LoginProfile::userKey(), u"earlier"_qs);
        // This password belongs to the earlier user and should outlast the whole registration; it
        // is looked for again in the fresh login window.
        m_fixture->keyring.write(u"earlier pw"_qs);
        TestDatabase check(u"chk"_qs);
        // A unique name keeps the counts of 0 below true even on a server that already holds other
        // users.
        const kit::RegisteredName registered{kit::uniqueName(u"newuser_"_qs), check};
        const QString name = registered.name;

        // QPointer turns null when the window is deleted, which is how the test sees later that
        // the login window is gone.
        QPointer<LoginWindow> login = new LoginWindow;
        login->show();
        auto* user = login->findChild<QComboBox*>(u"Combo1"_qs);
        // Selecting everything first makes the typed name replace whatever the box already shows.
        user->lineEdit()->selectAll();
        QTest::keyClicks(user->lineEdit(), name);
        // The answer must be queued before the click, since the question is asked and answered
        // while the click is being handled.
        prompts().answerQuestions({true});
        QTest::mouseClick(login->findChild<QPushButton*>(u"cmdDL"_qs), Qt::LeftButton);
        // Windows removed through deleteLater() exist until deferred deletes are processed;
        // without this step the login pointer would not be null yet.
        kit::flushDeletes();

        QCOMPARE(prompts().summary(), QStringList(u"question|该用户名尚未注册，是否注册使用该软件？|注册|none"_qs));
        QVERIFY(!login);
        // This flag carries the choice from the login window to the password window, which opens
        // in new-user mode because of it.
        QVERIFY(loginState().RegistrationMode);
        QWidget* window = kit::window(u"frmMMXG"_qs);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u"创建新用户"_qs);
        QCOMPARE(window->size(), QSize(355, 266));
        QCOMPARE(edit(window, u"txtCZY"_qs)->text(), name);
        // The name was fixed at login and a new user has no old password, so only the two new
        // entries can be edited.
        QVERIFY(!edit(window, u"txtCZY"_qs)->isEnabled());
        QVERIFY(!edit(window, u"txtJMM"_qs)->isEnabled());
        QCOMPARE(confirmButton(window)->text(), u"确定新增"_qs);

        // Two different entries register nothing and are asked for again.
        type(window, u"txtXMM"_qs, u"pw 9"_qs);
        type(window, u"txtQDMM"_qs, u"pw 8"_qs);
        // Drops the registration question, so the summary below holds just what this click brings
        // up.
        prompts().clear();
        QTest::mouseClick(confirmButton(window), Qt::LeftButton);
        kit::flushDeletes();
        QCOMPARE(prompts().summary(), QStringList(u"message|两次输入的密码不一致！|提示|warning"_qs));
        QCOMPARE(edit(window, u"txtXMM"_qs)->text(), QString());
        QCOMPARE(edit(window, u"txtQDMM"_qs)->text(), QString());
        // A user consists of a row in asjk.xtyh and a schema of the same name; neither may exist
        // after a refused attempt.
        QCOMPARE(check.scalar(u"select count(*) from asjk.xtyh where czy=?"_qs, {name}), u"0"_qs);
        QCOMPARE(check.scalar(u"select count(*) from information_schema.schemata where schema_name=?"_qs, {name}),
                 u"0"_qs);

        type(window, u"txtXMM"_qs, u"pw 9"_qs);
        type(window, u"txtQDMM"_qs, u"pw 9"_qs);
        prompts().clear();
        QTest::mouseClick(confirmButton(window), Qt::LeftButton);
        kit::flushDeletes();

        // One message alone, so the registration asks nothing further once the entries match.
        QCOMPARE(prompts().summary(), QStringList(u"message|新用户注册成功，请重新登录使用！|Corvalt|none"_qs));
        // Leaving the window after a successful registration does not end the program, unlike
        // closing it unfinished in closingTheRegistrationEndsTheProgram().
        QCOMPARE(m_fixture->programEnds, 0);
        QVERIFY(!loginState().RegistrationMode);
        QVERIFY(!kit::window(u"frmMMXG"_qs));
        QCOMPARE(check.scalar(u"select count(*) from information_schema.schemata where schema_name=?"_qs, {name}),
                 u"1"_qs);
        // Compared as ordered lists, so Schema::userTables() has to be in the order the database
        // sorts table names. A missing table and an extra one both fail.
        QCOMPARE(check.rows(u"select table_name from information_schema.tables where table_schema=? "
                            "order by table_name"_qs,
                            {name}),
                 Schema::userTables());
        for (const QString& table : Schema::userTables())
            QCOMPARE(check.scalar(u"select count(*) from `%1`.%2"_qs.arg(name, table)), u"0"_qs);
        // rows() joins the columns of a row with |, which gives the name, the bar and 111111 as
        // one string.
        const QStringList row = check.rows(u"select czy, czyqx from asjk.xtyh where czy=?"_qs, {name});
        QCOMPARE(row, QStringList(name + u"|111111"_qs));
        const QString pass = check.scalar(u"select pass from asjk.xtyh where czy=?"_qs, {name});
        // The stored text is a hash, so it is verified against the password and not compared with
        // it.
        QCOMPARE(PasswordHash::check(pass, u"pw 9"_qs), PasswordHash::Check::Right);
        // Registration updates the remembered name but not the keyring, hence the mixed pair of
        // new name and earlier password below.
        QCOMPARE(ReadProfileValue(LoginProfile::section(), LoginProfile::userKey()), name);

        // A fresh login window names the new user and still offers the last login's password.
        auto* fresh = qobject_cast<LoginWindow*>(kit::window(u"frmLogin"_qs));
        QVERIFY(fresh);
        user = fresh->findChild<QComboBox*>(u"Combo1"_qs);
        auto* password = fresh->findChild<QLineEdit*>(u"txtPass"_qs);
        QCOMPARE(user->currentText(), name);
        QCOMPARE(password->text(), u"earlier pw"_qs);

        // ... and the new user logs in with the new password.
        password->clear();
        // The offered password is the earlier user's and was cleared above; typed after it, the
        // new one would be part of a wrong entry.
        QTest::keyClicks(password, u"pw 9"_qs);
        QTest::keyClick(password, Qt::Key_Return);
        kit::flushDeletes();
        // Still the one success message from the registration: prompts were not cleared since, so
        // the login itself showed none.
        QCOMPARE(prompts().count(), 1);
        QVERIFY(kit::window(u"MDIfrm"_qs));
        QCOMPARE(loginState().CurrentUser, name);
    }

    void closingTheRegistrationEndsTheProgram_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addRow("close box") << false;
        QTest::addRow("escape key") << true;
    }

    // Escape reaches QDialog through reject(), the close box through a close event. Both ways must
    // end the program exactly once and without asking.
    void closingTheRegistrationEndsTheProgram()
    {
        QFETCH(bool, escape);
        loginState().CurrentUser = u"someone"_qs;
        loginState().RegistrationMode = true;
        auto* window = new PasswordWindow;
        // The window deletes itself on closing, so the test holds only a plain pointer and does
        // not touch it afterwards.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(window->isNewUserMode());
        if (escape)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            window->close();
        // The fixture counts the request to end, which lets the test run on and check it.
        QCOMPARE(m_fixture->programEnds, 1);
        QCOMPARE(prompts().count(), 0);
    }

    // Three attempts in one window, each building on the text the previous one left in the fields,
    // so their order matters.
    void changeMode()
    {
        TestUser account(TestUser::hashOf(u"old 1"_qs));
        const auto window = openChangeWindow(account.name());
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), u"密码修改"_qs);
        QCOMPARE(confirmButton(window.get())->text(), u"确定修改"_qs);
        QCOMPARE(edit(window.get(), u"txtCZY"_qs)->text(), account.name());
        QVERIFY(edit(window.get(), u"txtJMM"_qs)->isEnabled());
        // Kept to show that the two refused attempts leave the stored text exactly as it was.
        const QString before = account.storedPass();

        // Wrong old password: it is emptied and gets the focus.
        type(window.get(), u"txtJMM"_qs, u"old 2"_qs);
        type(window.get(), u"txtXMM"_qs, u"new 1"_qs);
        type(window.get(), u"txtQDMM"_qs, u"new 1"_qs);
        QTest::mouseClick(confirmButton(window.get()), Qt::LeftButton);
        QCOMPARE(prompts().summary(), QStringList(u"message|您输入的旧密码不对！|提示|warning"_qs));
        QCOMPARE(edit(window.get(), u"txtJMM"_qs)->text(), QString());
        // A wrong old password costs only that field; the new entries stay for the next try.
        QCOMPARE(edit(window.get(), u"txtXMM"_qs)->text(), u"new 1"_qs);
        // Focus can arrive later through the event loop, so the check is repeated until it holds
        // or times out.
        QTRY_VERIFY(edit(window.get(), u"txtJMM"_qs)->hasFocus());
        QCOMPARE(account.storedPass(), before);

        // The two entries differ: both are emptied, the first gets the focus.
        prompts().clear();
        type(window.get(), u"txtJMM"_qs, u"old 1"_qs);
        // txtXMM still holds "new 1" from the first attempt, so typing "new 2" here alone makes
        // the entries differ.
        type(window.get(), u"txtQDMM"_qs, u"new 2"_qs);
        QTest::mouseClick(confirmButton(window.get()), Qt::LeftButton);
        QCOMPARE(prompts().summary(), QStringList(u"message|两次输入的密码不一致！|提示|warning"_qs));
        QCOMPARE(edit(window.get(), u"txtXMM"_qs)->text(), QString());
        QCOMPARE(edit(window.get(), u"txtQDMM"_qs)->text(), QString());
        QCOMPARE(edit(window.get(), u"txtJMM"_qs)->text(), u"old 1"_qs);
        QTRY_VERIFY(edit(window.get(), u"txtXMM"_qs)->hasFocus());
        QCOMPARE(account.storedPass(), before);

        // Success: stored as a new hash, the window closes, the remembered login stays.
        prompts().clear();
        // txtJMM kept the correct "old 1", so only the two emptied fields are filled again.
        type(window.get(), u"txtXMM"_qs, u"new 1"_qs);
        type(window.get(), u"txtQDMM"_qs, u"new 1"_qs);
        QTest::mouseClick(confirmButton(window.get()), Qt::LeftButton);
        QCOMPARE(prompts().summary(), QStringList(u"message|密码修改成功！|提示|information"_qs));
        // The test owns the window, so it can still be asked for its state and result after
        // closing.
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Accepted));
        QCOMPARE(PasswordHash::check(account.storedPass(), u"new 1"_qs), PasswordHash::Check::Right);
        // The old password must stop working, not merely the new one start.
        QCOMPARE(PasswordHash::check(account.storedPass(), u"old 1"_qs), PasswordHash::Check::Wrong);
        // Nothing was in the keyring before, and changing the password must not put anything
        // there.
        QCOMPARE(m_fixture->keyring.read(), std::nullopt);
        QCOMPARE(m_fixture->programEnds, 0);
    }

    void changeFromAnOldScrambledPassword()
    {
        // The account starts with its password in the ScramblePassword() form. The window has to
        // accept that as the old password and store the new one as a PasswordHash.
        TestUser account(ScramblePassword(u"old 12"_qs));
        const auto window = openChangeWindow(account.name());
        QVERIFY(window);
        type(window.get(), u"txtJMM"_qs, u"old 12"_qs);
        type(window.get(), u"txtXMM"_qs, u"new"_qs);
        type(window.get(), u"txtQDMM"_qs, u"new"_qs);
        QTest::mouseClick(confirmButton(window.get()), Qt::LeftButton);
        QCOMPARE(prompts().summary(), QStringList(u"message|密码修改成功！|提示|information"_qs));
        QCOMPARE(PasswordHash::check(account.storedPass(), u"new"_qs), PasswordHash::Check::Right);
    }

    // A password that cannot be hashed (libsodium out of memory) is reported; the window stays
    // and nothing is stored.
    void hashingFailureIsReported_data()
    {
        QTest::addColumn<bool>("registering");
        QTest::addRow("password change") << false;
        QTest::addRow("registration") << true;
    }
    void hashingFailureIsReported()
    {
        QFETCH(bool, registering);
        // Created for both rows: the change works on it, and the registration uses its database
        // connection for the checks.
        TestUser account(TestUser::hashOf(u"old 1"_qs));
        const kit::RegisteredName registered{kit::uniqueName(u"newuser_"_qs), account.db()};
        std::unique_ptr<PasswordWindow> window;
        if (registering) {
            loginState().CurrentUser = registered.name;
            loginState().RegistrationMode = true;
            window = std::make_unique<PasswordWindow>();
            window->show();
        } else {
            window = openChangeWindow(account.name());
        }
        QVERIFY(window);
        const QString before = account.storedPass();
        // Switched on only now, because hashOf() above needs working hashing to create the
        // account.
        PasswordHash::simulateFailure(true);
        // The switch is global and a failing QCOMPARE returns at once; the guard turns it off on
        // that path too, sparing later tests.
        const auto restore = qScopeGuard([] { PasswordHash::simulateFailure(false); });
        type(window.get(), u"txtJMM"_qs, u"old 1"_qs);
        type(window.get(), u"txtXMM"_qs, u"new 1"_qs);
        type(window.get(), u"txtQDMM"_qs, u"new 1"_qs);
        QTest::mouseClick(confirmButton(window.get()), Qt::LeftButton);
        QCOMPARE(prompts().summary(),
                 QStringList(u"message|内存不足，无法处理密码，请关闭其他程序后再试。|错误提示|stop"_qs));
        // The window stays open so the user can try again after freeing memory.
        QVERIFY(window->isVisible());
        QCOMPARE(account.storedPass(), before);
        // Schema and user row are both checked, so a registration that created one of them before
        // hashing failed would show up here. In the change row this name is never used and both
        // counts are 0 anyway.
        QCOMPARE(account.db().scalar(u"select count(*) from information_schema.schemata where schema_name=?"_qs,
                                     {registered.name}),
                 u"0"_qs);
        QCOMPARE(account.db().scalar(u"select count(*) from asjk.xtyh where czy=?"_qs, {registered.name}), u"0"_qs);
        QCOMPARE(m_fixture->programEnds, 0);
        loginState().RegistrationMode = false;
    }

    void menuOpensTheChangeModeModal()
    {
        TestUser account(TestUser::hashOf(u"pw"_qs));
        loginState().CurrentUser = account.name();
        loginState().OperatorName = account.name();
        auto* main = new MainWindow;
        main->show();
        QString seen;
        // Queued before trigger(), which does not return while the modal window is open. The timer
        // fires inside that window's event loop, notes what it sees and closes it; started
        // afterwards it would never run.
        QTimer::singleShot(0, main, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // With no modal window seen stays empty and the comparison below fails.
            if (!modal)
                return;
            seen = modal->objectName() + u'|' + modal->windowTitle() + u'|'
                + (modal->parentWidget() == main ? u"over the main window"_qs : u"elsewhere"_qs);
            modal->close();
        });
        main->findChild<QAction*>(u"munMMXG"_qs)->trigger();
        QCOMPARE(seen, u"frmMMXG|密码修改|over the main window"_qs);
        // Closing the window in change mode just returns to the main window, where in registration
        // it would end the program.
        QVERIFY(main->isVisible());
        QCOMPARE(prompts().count(), 0);
        QCOMPARE(m_fixture->programEnds, 0);
    }
};

// Supplies a main() with a QApplication, which the windows and simulated input need.
QTEST_MAIN(TestPasswordWindow)
#include "tst_passwordwindow.moc"
