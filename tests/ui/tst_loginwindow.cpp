/*
 * Drives the login window with simulated keys and clicks against a test database server, then
 * checks the messages, the saved name and password, the login state and the main window that
 * opens. A new fixture is made before each test; accounts, profile entries and prompt answers are
 * put in place first, then openLogin shows the window and logInAs types into it. Messages go to
 * scripted prompts, so no test waits for a person. The helpers share m_login, a weak pointer that
 * is null once a login has succeeded, so the control lookups work only while the login window
 * exists.
 */
#include "AccountsTestKit.h"

#include "accounts/ScramblePassword.h"
#include "accounts/ui/LoginWindow.h"
#include "base/Profile.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

using kit::TestUser;

namespace {

// A keyring that runs an event loop while it stores the password, as the desktop's does.
class SlowKeyring : public MemorySecretStore {
public:
    std::function<void()> whileWriting; // runs once, inside that event loop

    // The zero timer fires inside loop.exec(), so the hook runs while the caller is still waiting
    // in write(). The password reaches the base class only after that loop has ended, which means
    // that anything the hook does happens before the password is stored.
    bool write(const QString& password) override
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            // The member is emptied before the hook is called. If the hook causes another write(),
            // that inner call finds no hook and just ends its own loop, instead of running the
            // hook again without end.
            if (const std::function<void()> once = std::exchange(whileWriting, nullptr))
                once();
            loop.quit();
        });
        loop.exec();
        return MemorySecretStore::write(password);
    }
};

} // namespace

// The login window against the test server: what it offers, the three messages, the
// registration offer, and the main window that a right password opens.
class TestLoginWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<kit::Fixture> m_fixture;
    // Becomes null by itself when the window is deleted, so a test can ask whether the login
    // window is still there without touching freed memory.
    QPointer<LoginWindow> m_login;

    ScriptedPrompts& prompts() { return *m_fixture->prompts; }
    // The three lookups search the window afresh at each call and go through m_login, so they need
    // openLogin() first and cannot be used after a login that closed the window.
    QComboBox* user() { return m_login->findChild<QComboBox*>(u"Combo1"_qs); }
    QLineEdit* password() { return m_login->findChild<QLineEdit*>(u"txtPass"_qs); }
    QPushButton* button(const QString& name) { return m_login->findChild<QPushButton*>(name); }

    // A failed QVERIFY or QCOMPARE in a helper returns from the helper, not from the test that
    // called it. The failure is recorded, but the calling test carries on with its next line.
    void openLogin()
    {
        m_login = new LoginWindow;
        m_login->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_login));
    }

    // Types name and password as a person would and presses Enter in the password box.
    void logInAs(const QString& name, const QString& typedPassword)
    {
        // The box already holds an offered name such as admin. Selecting it makes the first key
        // replace it; otherwise the typed letters would be mixed with the old text and the
        // comparison below would fail.
        user()->lineEdit()->selectAll();
        QTest::keyClicks(user()->lineEdit(), name);
        QCOMPARE(user()->currentText(), name);
        password()->setFocus();
        QTest::keyClicks(password(), typedPassword);
        QTest::keyClick(password(), Qt::Key_Return);
        // The login window may be deleted a little later than it closes. The pending deletions are
        // carried out here, so that callers can judge by m_login right after this helper.
        kit::flushDeletes();
    }

    // Describes the state after a successful login: the frame exists, the login window is deleted,
    // frmGK is the one open child, the status bar shows company and operator, and the splash is
    // gone. Callers pass the names as stored, not as typed.
    void expectMainWindow(const QString& company, const QString& operatorName)
    {
        QWidget* main = kit::window(u"MDIfrm"_qs);
        QVERIFY(main);
        QVERIFY(!m_login);
        // The maximised child's caption joins the frame's, as in any MDI frame.
        QCOMPARE(main->windowTitle(), u"Corvalt - [Corvalt]"_qs);
        auto* area = main->findChild<QMdiArea*>();
        QCOMPARE(area->subWindowList().size(), 1);
        QCOMPARE(area->subWindowList().first()->widget()->objectName(), u"frmGK"_qs);
        QCOMPARE(main->findChild<QLabel*>(u"Panel1"_qs)->text(), company);
        QCOMPARE(main->findChild<QLabel*>(u"Panel4"_qs)->text(), u"操作员： "_qs + operatorName);
        QVERIFY(!kit::window(u"frmLoading"_qs));
    }

private slots:
    // When initTestCase fails, Qt Test skips the test functions, so a run without the test
    // database gives one clear message instead of a failure per test.
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }
    // The assignment alone would build the new fixture before destroying the old one. Because
    // cleanup has already reset the pointer, two fixtures do not exist at the same time.
    void init() { m_fixture = std::make_unique<kit::Fixture>(); }
    void cleanup() { m_fixture.reset(); }

    void firstRunOffersAdminAndFadesIn()
    {
        openLogin();
        QCOMPARE(m_login->objectName(), u"frmLogin"_qs);
        QCOMPARE(m_login->windowTitle(), u"用户登陆"_qs);
        QCOMPARE(m_login->size(), QSize(500, 393));
        // The list is empty although a name is shown: admin is only text in the edit field here,
        // whereas a remembered user is a real list entry, as the next test checks.
        QCOMPARE(user()->count(), 0);
        QCOMPARE(user()->currentText(), u"admin"_qs);
        QCOMPARE(password()->text(), QString());
        QCOMPARE(password()->echoMode(), QLineEdit::Password);
        QCOMPARE(button(u"cmdDL"_qs)->text(), u"登陆(&O)"_qs);
        QCOMPARE(button(u"cmdTC"_qs)->text(), u"退出(&X)"_qs);
        QCOMPARE(ReadProfileValue(LoginProfile::section(), LoginProfile::userKey()), u"admin"_qs);
        QVERIFY(QFileInfo(ProgramFolder::file(u"bg/bg1.jpg"_qs)).isFile());
        QVERIFY(QFileInfo(ProgramFolder::file(u"xlt"_qs)).isDir());

        auto* timer = m_login->findChild<QTimer*>(u"Timer1"_qs);
        QCOMPARE(timer->interval(), 20);
        // This has to be read early in the fade. The timer ticks every 20 ms, and the wait below
        // allows 5000 ms, which is room for about 250 ticks, before it must have stopped at full
        // opacity.
        QVERIFY(m_login->windowOpacity() < 0.5);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
        QCOMPARE(m_login->windowOpacity(), 1.0);
        QCOMPARE(prompts().count(), 0);
    }

    void offersTheRememberedLogin()
    {
        WriteProfileValue(LoginProfile::section(), LoginProfile::userKey(), u"bob"_qs);
        m_fixture->keyring.write(u"pw 1"_qs);
        openLogin();
        QCOMPARE(user()->count(), 1);
        QCOMPARE(user()->currentIndex(), 0);
        QCOMPARE(user()->currentText(), u"bob"_qs);
        QCOMPARE(password()->text(), u"pw 1"_qs);
        // "pw 1" has four characters, so position 4 is behind the last one.
        QCOMPARE(password()->cursorPosition(), 4);
        // Typing in the user box forgets the password shown.
        QTest::keyClicks(user()->lineEdit(), u"x"_qs);
        QCOMPARE(user()->currentText(), u"bobx"_qs);
        QCOMPARE(password()->text(), QString());
    }

    void emptyUserName()
    {
        openLogin();
        user()->lineEdit()->clear();
        QTest::mouseClick(button(u"cmdDL"_qs), Qt::LeftButton);
        // A summary entry is kind, text, title and icon joined by bars. Comparing the whole list
        // also proves that no second message was shown.
        QCOMPARE(prompts().summary(), QStringList(u"message|请选择登陆用户！|错误提示|warning"_qs));
        QVERIFY(m_login && m_login->isVisible());
    }

    void rightPasswordOpensTheMainWindow()
    {
        TestUser account(TestUser::hashOf(u"secret 1"_qs));
        openLogin();
        logInAs(account.name(), u"secret 1"_qs);
        QCOMPARE(prompts().count(), 0);
        expectMainWindow(u"公司信息未知"_qs, account.name());
        QCOMPARE(loginState().CurrentUser, account.name());
        QCOMPARE(loginState().OperatorName, account.name());
        QCOMPARE(loginState().OperatorRights, u"111111"_qs);
        QCOMPARE(loginState().CompanyName, u"公司信息未知"_qs);
        QCOMPARE(ReadProfileValue(LoginProfile::section(), LoginProfile::userKey()), account.name());
        // The password is expected in the keyring alone; the profile entry for it stays empty even
        // after a successful login.
        QCOMPARE(ReadProfileValue(LoginProfile::section(), LoginProfile::passwordKey()), QString());
        QCOMPARE(m_fixture->keyring.read(), std::optional<QString>(u"secret 1"_qs));
    }

    void wrongPasswordStays()
    {
        TestUser account(TestUser::hashOf(u"secret 1"_qs));
        openLogin();
        logInAs(account.name(), u"secret 2"_qs);
        QCOMPARE(prompts().summary(), QStringList(u"message|密码错误！|错误提示|warning"_qs));
        QVERIFY(m_login && m_login->isVisible());
        QCOMPARE(user()->currentText(), account.name());
        QCOMPARE(password()->text(), u"secret 2"_qs);
        QVERIFY(!kit::window(u"MDIfrm"_qs));
        // The state already carries the name that was tried, although the login failed. The
        // profile and the keyring are different: they are written only on success, so admin is
        // still remembered and no password is stored.
        QCOMPARE(loginState().CurrentUser, account.name());
        QCOMPARE(ReadProfileValue(LoginProfile::section(), LoginProfile::userKey()), u"admin"_qs);
        QCOMPARE(m_fixture->keyring.read(), std::nullopt);
    }

    void legacyPasswordIsUpgradedAtLogin_data()
    {
        // The stored value is a QVariant so that a row can carry a database null, which a plain
        // text column could not tell apart from an empty string.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addRow("scrambled, with blanks around") << QVariant(u" "_qs + ScramblePassword(u"abcd1234"_qs) + u" "_qs)
                                                       << u"abcd1234"_qs;
        QTest::addRow("short, as typed") << QVariant(u"ab1"_qs) << u"ab1"_qs;
        QTest::addRow("null is the empty password") << QVariant() << QString();
    }

    void legacyPasswordIsUpgradedAtLogin()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        TestUser account(stored);
        // With a row in gsxx the status bar and the login state show its company name. The tests
        // that insert none expect 公司信息未知 instead.
        account.db().exec(u"insert into gsxx (公司名称) values ('测试公司')"_qs);
        openLogin();
        logInAs(account.name(), typed);
        QCOMPARE(prompts().summary(), QStringList());
        expectMainWindow(u"测试公司"_qs, account.name());
        QCOMPARE(loginState().CompanyName, u"测试公司"_qs);
        // Read back after the login: the old value must have been replaced by a hash, and that
        // hash must accept the same password the user typed.
        const QString upgraded = account.storedPass();
        QVERIFY(PasswordHash::isHash(upgraded));
        QCOMPARE(PasswordHash::check(upgraded, typed), PasswordHash::Check::Right);
    }

    void userNameInAnotherCaseOpensTheStoredUser()
    {
        TestUser account(TestUser::hashOf(u"pw"_qs));
        openLogin();
        logInAs(account.name().toUpper(), u"pw"_qs);
        QCOMPARE(prompts().count(), 0);
        expectMainWindow(u"公司信息未知"_qs, account.name());
        QCOMPARE(loginState().CurrentUser, account.name());
        QCOMPARE(ReadProfileValue(LoginProfile::section(), LoginProfile::userKey()), account.name());
        // Asks the server which database the user connection selected. Database names can be
        // case-sensitive in MySQL, so the stored spelling has to be used and not the upper-case
        // one that was typed.
        conn::OpenUserConnection();
        conn::OpenReadOnly(u"select database()"_qs);
        QCOMPARE(conn::SharedRecordset().text(0), account.name());
    }

    void unregisteredNameAnsweredNo()
    {
        openLogin();
        const QString name = kit::uniqueName(u"nobody_"_qs);
        // The answer is queued beforehand because the question comes up inside the Return key
        // press in logInAs, where the test has no chance to step in.
        prompts().answerQuestions({false});
        logInAs(name, u"pw"_qs);
        QCOMPARE(prompts().summary(), QStringList(u"question|该用户名尚未注册，是否注册使用该软件？|注册|none"_qs));
        QVERIFY(m_login && m_login->isVisible());
        QCOMPARE(user()->currentText(), name);
        QVERIFY(!loginState().RegistrationMode);
        QVERIFY(!kit::window(u"frmMMXG"_qs));
    }

    void unregisteredNameThatCannotNameADatabase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addRow("blank") << u"new user"_qs << u"用户名只能由字母、数字、下划线和汉字组成！"_qs;
        QTest::addRow("quote") << u"o'neil"_qs << u"用户名只能由字母、数字、下划线和汉字组成！"_qs;
        QTest::addRow("reserved") << u"mysql"_qs << u"“mysql”是数据库服务器自用的名称，不能作为用户名！"_qs;
    }

    void unregisteredNameThatCannotNameADatabase()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        openLogin();
        // Refused at once: registration is not offered for a name that cannot be registered.
        logInAs(name, u"pw"_qs);
        QCOMPARE(prompts().summary(), QStringList(u"message|"_qs + message + u"|提示|warning"_qs));
        QVERIFY(m_login && m_login->isVisible());
        QVERIFY(!loginState().RegistrationMode);
        QVERIFY(!kit::window(u"frmMMXG"_qs));
    }

    void unreachableServerIsReportedAndTheWindowStaysUsable()
    {
        TestUser account(TestUser::hashOf(u"pw"_qs));
        openLogin();
        {
            // The changed setting lasts as long as this object, hence the inner block. It points
            // to a socket file that does not exist. The account is created before it, while the
            // server can still be reached.
            kit::ChangedDatabaseSettings down({{u"database/socket"_qs, m_fixture->folder.filePath(u"no.sock"_qs)}});
            logInAs(account.name(), u"pw"_qs);
        }
        QCOMPARE(prompts().count(), 1);
        QVERIFY2(prompts().last().text.startsWith(u"无法连接数据库服务器，它可能没有启动。"_qs), qPrintable(prompts().last().text));
        QCOMPARE(prompts().last().title, u"错误提示"_qs);
        QCOMPARE(prompts().last().icon, Prompts::Icon::Stop);
        QVERIFY(m_login && m_login->isVisible() && m_login->isEnabled());

        // With the server back, the same window logs in.
        QTest::mouseClick(button(u"cmdDL"_qs), Qt::LeftButton);
        kit::flushDeletes();
        // Still the one message from the failed attempt, so the retry added none. The name and
        // password were not typed again; the window had kept them.
        QCOMPARE(prompts().count(), 1);
        expectMainWindow(u"公司信息未知"_qs, account.name());
    }

    // The keyring may take a while to store the password (it can ask to be unlocked) and
    // runs an event loop meanwhile; the person presses 登陆 and Return again in that time.
    void aSecondLoginWhileTheFirstIsPendingIsIgnored()
    {
        TestUser account(TestUser::hashOf(u"pw"_qs));
        openLogin();
        // Both controls are looked up before the login starts, as the hook runs in the middle of
        // it. The hook tests m_login before it uses the password box again, since the click could
        // have led to the window's deletion.
        QPushButton* logInButton = button(u"cmdDL"_qs);
        QLineEdit* passwordBox = password();
        QStringList seen;
        SlowKeyring keyring;
        keyring.whileWriting = [&] {
            seen << u"controls %1"_qs.arg(logInButton->isEnabled() || passwordBox->isEnabled() ? u"on"_qs : u"off"_qs);
            QTest::mouseClick(logInButton, Qt::LeftButton);
            if (m_login)
                QTest::keyClick(passwordBox, Qt::Key_Return);
            kit::flushDeletes();
            seen << u"login window %1"_qs.arg(m_login ? u"alive"_qs : u"deleted"_qs);
        };
        SecretStore* previous = setSecretStore(&keyring);
        // Declared after the keyring, so it runs before the keyring is destroyed and the global
        // store does not keep a pointer to a dead object.
        const auto restore = qScopeGuard([&] { setSecretStore(previous); });

        logInAs(account.name(), u"pw"_qs);
        QCOMPARE(seen, QStringList({u"controls off"_qs, u"login window alive"_qs}));
        QCOMPARE(prompts().count(), 0);
        // If the click or the Return had started a second login, there would be two frames.
        // expectMainWindow looks up one window by name and would not notice, so they are counted
        // here.
        int mainWindows = 0;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows)
            mainWindows += w->objectName() == u"MDIfrm" ? 1 : 0;
        QCOMPARE(mainWindows, 1);
        expectMainWindow(u"公司信息未知"_qs, account.name());
        QCOMPARE(keyring.read(), std::optional<QString>(u"pw"_qs));
    }

    // After a failed attempt the controls are back, with the focus where it was.
    void controlsComeBackAfterAFailedAttempt()
    {
        TestUser account(TestUser::hashOf(u"pw"_qs));
        openLogin();
        bool offWhileAsking = false;
        // Runs at the moment the message is shown, which is the only time to see that the controls
        // are still off while the user reads it.
        prompts().setOnShown(
            [&](const ScriptedPrompts::Shown&) { offWhileAsking = !button(u"cmdDL"_qs)->isEnabled(); });
        logInAs(account.name(), u"wrong"_qs);
        QCOMPARE(prompts().summary(), QStringList(u"message|密码错误！|错误提示|warning"_qs));
        QVERIFY(offWhileAsking);
        for (QWidget* control : {static_cast<QWidget*>(user()), static_cast<QWidget*>(password()),
                                 static_cast<QWidget*>(button(u"cmdDL"_qs))})
            QVERIFY(control->isEnabled());
        // Qt moves the focus away from a control that is disabled, so enabling it again is not
        // enough; the window has to give the focus back.
        QCOMPARE(m_login->focusWidget(), password());
    }

    void aPasswordThatCannotBeCheckedIsReported()
    {
        TestUser account(TestUser::hashOf(u"pw"_qs));
        openLogin();
        // Switched on after the account's hash has been made, so that just the check during login
        // fails. The switch is global, and the guard resets it even when a comparison ends the
        // test early.
        PasswordHash::simulateFailure(true);
        const auto restore = qScopeGuard([] { PasswordHash::simulateFailure(false); });
        logInAs(account.name(), u"pw"_qs);
        QCOMPARE(prompts().summary(),
                 QStringList(u"message|内存不足，无法处理密码，请关闭其他程序后再试。|错误提示|stop"_qs));
        QVERIFY(m_login && m_login->isVisible() && button(u"cmdDL"_qs)->isEnabled());
        QVERIFY(!kit::window(u"MDIfrm"_qs));
    }

    void exitButtonEndsTheProgramWithoutAQuestion()
    {
        openLogin();
        QTest::mouseClick(button(u"cmdTC"_qs), Qt::LeftButton);
        // The fixture counts requests to end the program, so the test process itself keeps
        // running.
        QCOMPARE(m_fixture->programEnds, 1);
        QCOMPARE(prompts().count(), 0);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestLoginWindow)
#include "tst_loginwindow.moc"
