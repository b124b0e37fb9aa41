#include "AccountsTestKit.h"
#include "support/BadInputs.h"
#include "support/TableSnapshot.h"

#include "accounts/PasswordHash.h"
#include "accounts/ui/LoginWindow.h"
#include "accounts/ui/PasswordWindow.h"
#include "backup/ui/BackupActions.h"
#include "base/Clock.h"
#include "db/Schema.h"
#include "failure/WriteOff.h"
#include "failure/ui/PlatformStatusPanel.h"
#include "income/ui/CompanyWindow.h"
#include "income/ui/IncomeWindow.h"
#include "lending/ui/LoanEntryWindow.h"
#include "lending/ui/PlatformWindow.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/MonthlyWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/StatisticsWindow.h"
#include "windowkit/RowMenus.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

using badinput::Delivery;
using kit::TestUser;

namespace {

const QDate Today(2016, 11, 17);

// What a fed input may leave in the ledger: nothing (then the window said why), or the value
// the box showed, in the one place it belongs.
struct Expectation {
    QStringList tables = {};  // the tables the action may write
    QString storedQuery = {}; // the stored value, after a write
    QString expected = {};    // what it must be then
    bool number = false; // compared as decimal numbers ("12.5" is "12.50")
    bool silentRefusal = false; // nothing stored and nothing said is right (a blank answer is Cancel)
    bool writes = true;         // false: the action never writes to these tables (a message is no refusal)
};

// A decimal text without sign noise, leading zeros or trailing fractional zeros: "012.50" -> "12.5".
QString canonicalNumber(QString text)
{
    text = text.trimmed();
    bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text.remove(0, 1);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    while (text.size() > 1 && text.startsWith(u'0') && text.at(1) != u'.')
        text.remove(0, 1);
    if (text.isEmpty() || text == u"0")
        return QStringLiteral("0");
    return negative ? u'-' + text : text;
}

// Types text into the focused widget key by key; a character outside the BMP goes as one key.
void typeText(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString key(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            key += text.at(++i);
        const char16_t u = key.at(0).unicode();
        const Qt::Key code = u < 0x7f && u >= 0x20 ? Qt::Key(QChar(u).toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, code, key, Qt::NoModifier);
    }
}

// Puts text into a box as the input says: typed over what it holds, or pasted over it.
void feed(QLineEdit* edit, const badinput::Input& input)
{
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    if (input.delivery == Delivery::Pasted) {
        QGuiApplication::clipboard()->setText(input.text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        return;
    }
    if (input.text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, input.text);
}

template <typename T = QLineEdit>
T* child(QWidget* window, const QString& name)
{
    auto* found = window->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

void click(QWidget* window, const QString& button)
{
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

// Moves the focus out of a box, so that its rules finish the text as leaving it does.
void leave(QLineEdit* edit, QWidget* next)
{
    next->setFocus(Qt::TabFocusReason);
    if (edit->hasFocus())
        edit->clearFocus();
}

void showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the window did not become active");
}

} // namespace

// Every text box and answer box of the windows fed with hostile text: each input is refused
// with a message and nothing stored, or stored exactly as the box showed it, in its own place.
class TestBadInput : public QObject {
    Q_OBJECT

    using Target = std::function<Expectation(TestBadInput&, const badinput::Input&)>;
    struct Field {
        const char* name;
        Target run;
        // What the ledger needs before the box is fed (not counted as its changes).
        std::function<void(TestBadInput&)> prepare = {};
    };

    std::unique_ptr<kit::Fixture> m_fixture;
    std::unique_ptr<TestDatabase> m_db;
    int m_loan = 0;
    QStringList m_faults; // what a target found wrong beyond the tables
    QString m_oldHash;    // of the password "old" (hashing is slow on purpose: made once)

    ScriptedPrompts& said() { return *m_fixture->prompts; }

    // 甲 (balance 10) with a loan of 1000 whose open instalments are due this month or overdue,
    // an income record, the company and this year's balances.
    void seed()
    {
        const TestDatabase& db = *m_db;
        db.exec(u"insert into ptsz (平台名称, 还款方式, 利率, 管理费, 网址, 可用余额) values ('甲', 0, 12, 0, 'www.jia.cn', 10)"_qs);
        db.exec(u"insert into jcxq (平台名称, 借出日期, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, 还款方式, 利率, 期号, "
                "到期日期) values ('甲', '2016-08-10', 1000, 4.50, 700, 30, '4月', 0, 12, '1/4', '2016-11-20')"_qs);
        m_loan = db.scalar(u"select max(JLID) from jcxq"_qs).toInt();
        const QStringList instalments{u"2/4|2016-10-10"_qs, u"3/4|2016-11-10"_qs, u"4/4|2016-11-20"_qs};
        for (const QString& instalment : instalments)
            db.exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                    "values (?, '甲', ?, 101.50, 100, 1.50, ?, '按月每月付息', '否')"_qs,
                    {m_loan, instalment.section(u'|', 0, 0), instalment.section(u'|', 1)});
        db.exec(u"insert into srtj (类别, 金额, 备注, 时间) values ('工资收入', 3000, '十一月', '2016-11-05')"_qs);
        db.exec(u"insert into gsxx (公司名称, 公司地址, 邮政编码, 负责人, 联系电话, 移动电话) "
                "values ('宏达', '北京', '100000', '张三', '010-1', '139')"_qs);
        db.exec(u"insert into kyye (id) values (2016)"_qs);
    }

    static QList<Field> fields();

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(Today);
        m_db = std::make_unique<TestDatabase>(u"bad"_qs);
        // Passwords are fed by the dozen; what is judged is which text opens the account.
        PasswordHash::useCheapHashing(true);
        m_oldHash = PasswordHash::hash(u"old"_qs);
        m_db->exec(u"insert into asjk.xtyh (czy, pass, czyqx) values (?, ?, '111111')"_qs,
                   {m_db->name(), PasswordHash::hash(u"pw"_qs)});
    }
    void cleanupTestCase()
    {
        PasswordHash::useCheapHashing(false);
        Clock::setToday(QDate());
        m_db->exec(u"delete from asjk.xtyh where czy=?"_qs, {m_db->name()});
        m_db.reset();
    }
    // Each input meets the same small ledger.
    void init()
    {
        m_fixture = std::make_unique<kit::Fixture>();
        m_faults.clear();
        loginState().CurrentUser = m_db->name();
        loginState().OperatorName = m_db->name();
        // One commit: the server writes its log to disk once, not once a row.
        m_db->exec(u"start transaction"_qs);
        for (const QString& table : Schema::userTables())
            m_db->exec(u"delete from "_qs + table);
        seed();
        m_db->exec(u"commit"_qs);
    }
    void cleanup() { m_fixture.reset(); }

    void everyBoxRefusesOrStoresExactly_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("input");
        const QList<Field> all = fields();
        const QList<badinput::Input> inputs = badinput::all();
        for (int f = 0; f < all.size(); ++f) {
            for (int i = 0; i < inputs.size(); ++i)
                QTest::addRow("%s: %s", all[f].name, inputs[i].name) << f << i;
        }
    }
    void everyBoxRefusesOrStoresExactly()
    {
        QFETCH(int, field);
        QFETCH(int, input);
        const badinput::Input fed = badinput::all().at(input);
        // A copy: a reference into the temporary list would dangle.
        const Field chosen = fields().at(field);
        if (chosen.prepare)
            chosen.prepare(*this);
        const tablesnapshot::Snapshot before = tablesnapshot::take(*m_db, {m_db->name()});
        const Expectation expectation = chosen.run(*this, fed);
        kit::flushDeletes();
        const QStringList changes = tablesnapshot::changes(before, tablesnapshot::take(*m_db, {m_db->name()}));
        const QString said = this->said().summary().join(u" / "_qs);
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(u'\n')));

        if (changes.isEmpty()) {
            QVERIFY2(expectation.silentRefusal || this->said().count() > 0,
                     "nothing stored and nothing said");
            if (expectation.writes)
                QVERIFY2(!said.contains(u"成功"_qs) && !said.contains(u"已保存"_qs),
                         qPrintable(u"success reported, nothing stored: "_qs + said));
            return;
        }
        for (const QString& table : tablesnapshot::changedTables(changes))
            QVERIFY2(expectation.tables.contains(table), qPrintable(changes.join(u'\n')));
        QVERIFY2(!said.contains(u"|stop"_qs), qPrintable(u"an error reported, yet stored: "_qs + said));
        const QString stored = m_db->scalar(expectation.storedQuery);
        if (expectation.number)
            QCOMPARE(canonicalNumber(stored), canonicalNumber(expectation.expected));
        else
            QCOMPARE(stored, expectation.expected);
    }

public:
    // ---- the platform window
    Expectation platform(const badinput::Input& input, const QString& box)
    {
        PlatformWindow window;
        showActive(&window);
        const QStringList names{u"txtBH"_qs, u"txtHDSJ"_qs, u"txtSHCH"_qs, u"txtBFDW"_qs};
        const QStringList usual{u"乙"_qs, u"10"_qs, u"1"_qs, u"www.yi.cn"_qs};
        for (int i = 0; i < names.size(); ++i) {
            if (names[i] != box) {
                badinput::Input plain{"usual", usual[i], Delivery::Typed};
                feed(child(&window, names[i]), plain);
            }
        }
        feed(child(&window, box), input);
        leave(child(&window, box), child(&window, box == names[0] ? names[3] : names[0]));
        const QString shown = child(&window, box)->text();
        said().answerQuestions({true});
        click(&window, u"cmdTJ"_qs);
        const QString column = box == u"txtBH" ? u"平台名称"_qs
            : box == u"txtHDSJ"                 ? u"利率"_qs
            : box == u"txtSHCH"                 ? u"管理费"_qs
                                                : u"网址"_qs;
        const bool number = box == u"txtHDSJ" || box == u"txtSHCH";
        return {{u"ptsz"_qs}, u"select %1 from ptsz order by ryid desc limit 1"_qs.arg(column),
                number ? shown : shown.trimmed(), number};
    }

    // ---- the platform window's 平台状态 frame: 预期回收率, and the note of a status change
    Expectation expectedRecovery(const badinput::Input& input)
    {
        const QString previous = u"12.5"_qs; // as prepared
        PlatformWindow window;
        addStatusPanel(&window);
        showActive(&window);
        auto* list = child<QTreeWidget>(&window, u"lvwZGXX"_qs);
        emit list->itemActivated(list->topLevelItem(0), 1);
        auto* box = child(&window, u"txtHSL"_qs);
        feed(box, input);
        leave(box, child(&window, u"txtBH"_qs));
        const QString shown = box->text();
        click(&window, u"cmdHSL"_qs);
        // A paste the box undid leaves the stored value: nothing changes, and rightly nothing is said.
        return {{u"ptsz"_qs}, u"select 预期回收率 from ptsz"_qs, shown, true,
                canonicalNumber(shown) == canonicalNumber(previous)};
    }
    Expectation statusNote(const badinput::Input& input)
    {
        PlatformWindow window;
        addStatusPanel(&window);
        showActive(&window);
        auto* list = child<QTreeWidget>(&window, u"lvwZGXX"_qs);
        emit list->itemActivated(list->topLevelItem(0), 1);
        child<QComboBox>(&window, u"cmbZT"_qs)->setCurrentIndex(1);
        said().answerDates({Today});
        said().answerInputs({input.text});
        click(&window, u"cmdZT"_qs);
        return {{u"ptzt"_qs}, u"select 备注 from ptzt order by ztid desc limit 1"_qs, input.text.trimmed()};
    }

    // ---- 回收 on 每站统计: its amount and its note, for 甲's written-off claims
    void writeOffJia() { WriteOff::writeOffPlatform(u"甲"_qs, Today, Today); }
    void setExpectedRecovery() { m_db->exec(u"update ptsz set 预期回收率=12.5"_qs); }
    Expectation recovery(const badinput::Input& input, bool amount)
    {
        StatisticsWindow view;
        view.resize(1200, 700);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qWarning("the view was not shown");
        view.selectRow(1);
        said().answerInputs({amount ? std::optional<QString>(input.text) : u"100"_qs,
                             amount ? std::optional<QString>(u"分配"_qs) : input.text});
        said().answerDates({Today});
        said().answerQuestions({true, true});
        RowMenus::item(&view, u"XG2"_qs, u"hs"_qs)->trigger();
        const QStringList tables{u"hsjl"_qs, u"hsmx"_qs, u"jcxq"_qs, u"ptsz"_qs, u"yels"_qs};
        if (!amount)
            return {tables, u"select 备注 from hsjl"_qs, input.text.trimmed()};
        QString meant = input.text.trimmed();
        meant.remove(u',');
        return {tables, u"select 金额 from hsjl"_qs, meant, true, input.text.trimmed().isEmpty()};
    }

    // ---- the loan window
    Expectation loan(const badinput::Input& input, const QString& box)
    {
        LoanEntryWindow window;
        showActive(&window);
        feed(child(&window, box), input);
        leave(child(&window, box), child(&window, box == u"txtZGXM" ? u"Text2"_qs : u"txtZGXM"_qs));
        const QString shown = child(&window, box)->text();
        said().answerQuestions({true});
        click(&window, u"cmdTJ"_qs);
        const QMap<QString, QString> columns{{u"txtZGXM"_qs, u"借出金额"_qs}, {u"txtJSSJ"_qs, u"借出期限"_qs},
                                             {u"txtZW"_qs, u"利率"_qs},      {u"txtZMR"_qs, u"固定还款日"_qs},
                                             {u"Text3"_qs, u"管理费"_qs},    {u"Text2"_qs, u"奖励金额"_qs}};
        const bool term = box == u"txtJSSJ";
        // A new loan takes its amount from the platform's balance, and the journal says so.
        return {{u"jcxq"_qs, u"dsmx"_qs, u"ptsz"_qs, u"yels"_qs},
                u"select %1 from jcxq order by JLID desc limit 1"_qs.arg(columns.value(box)),
                term ? shown + u"月"_qs : shown, !term};
    }

    // ---- income
    Expectation income(const badinput::Input& input, bool amount)
    {
        IncomeWindow window;
        showActive(&window);
        auto* amountBox = child(&window, u"Text1"_qs);
        auto* note = child(&window, u"Text2"_qs);
        if (amount) {
            feed(amountBox, input);
            leave(amountBox, note);
        } else {
            feed(amountBox, {"usual", u"250"_qs, Delivery::Typed});
            feed(note, input);
        }
        const QString shown = amount ? amountBox->text() : note->text();
        click(&window, u"cmdXZ"_qs);
        return {{u"srtj"_qs},
                u"select %1 from srtj order by dwid desc limit 1"_qs.arg(amount ? u"金额"_qs : u"备注"_qs),
                !amount && shown.isEmpty() ? u"无"_qs : shown, amount};
    }

    // ---- the company
    Expectation company(const badinput::Input& input, int box)
    {
        CompanyWindow window;
        showActive(&window);
        click(&window, u"cmdBJ"_qs);
        auto* edit = child(&window, u"Text1_%1"_qs.arg(box));
        feed(edit, input);
        const QString shown = edit->text();
        click(&window, u"cmdBC"_qs);
        const QStringList columns{u"公司名称"_qs, u"公司地址"_qs, u"邮政编码"_qs,
                                  u"负责人"_qs,   u"联系电话"_qs, u"移动电话"_qs};
        return {{u"gsxx"_qs}, u"select %1 from gsxx order by gsid desc limit 1"_qs.arg(columns[box]), shown};
    }

    // ---- the login window: a user name is refused, offered registration (declined) or its
    // password asked for; it never writes.
    Expectation loginName(const badinput::Input& input)
    {
        QPointer<LoginWindow> login = new LoginWindow;
        showActive(login);
        feed(login->findChild<QComboBox*>(u"Combo1"_qs)->lineEdit(), input);
        said().answerQuestions({false});
        click(login, u"cmdDL"_qs);
        delete login.data();
        return {.writes = false};
    }

    // Logs in through the login window, the password fed as input is; true when the main window
    // would open.
    bool logsIn(const QString& user, const badinput::Input& input)
    {
        QPointer<LoginWindow> login = new LoginWindow;
        showActive(login);
        login->findChild<QComboBox*>(u"Combo1"_qs)->setEditText(user);
        feed(child(login, u"txtPass"_qs), input);
        int opened = 0;
        dialogOpeners().mainWindow = [&opened] { ++opened; };
        click(login, u"cmdDL"_qs);
        dialogOpeners().mainWindow = {};
        if (login)
            delete login.data();
        return opened == 1;
    }

    // A new password (typed twice) is stored so that the same typing at the login opens the
    // account: the new password boxes and the login's password box take text alike.
    Expectation newPassword(const badinput::Input& input, bool registration)
    {
        std::unique_ptr<TestUser> user;
        std::unique_ptr<kit::RegisteredName> registered;
        if (registration) {
            registered.reset(new kit::RegisteredName{kit::uniqueName(u"badreg_"_qs), *m_db});
            loginState().RegistrationMode = true;
            loginState().CurrentUser = registered->name;
        } else {
            user = std::make_unique<TestUser>(m_oldHash);
            loginState().CurrentUser = user->name();
            loginState().OperatorName = user->name();
        }
        const QString name = registration ? registered->name : user->name();
        auto window = std::make_unique<PasswordWindow>();
        if (!window->load())
            return {.writes = false};
        showActive(window.get());
        if (!registration)
            feed(child(window.get(), u"txtJMM"_qs), {"usual", u"old"_qs, Delivery::Typed});
        feed(child(window.get(), u"txtXMM"_qs), input);
        feed(child(window.get(), u"txtQDMM"_qs), input);
        click(window.get(), u"cmdQDXG"_qs);
        loginState().RegistrationMode = false;
        window.reset();
        kit::deleteAllWindows();
        const QString stored = m_db->scalar(u"select pass from asjk.xtyh where czy=?"_qs, {name});
        const bool changed = registration ? !stored.isEmpty() : stored != m_oldHash;
        if (changed && !logsIn(name, input))
            m_faults << u"the new password, typed the same way at the login, does not open the account: "_qs
                    + said().summary().join(u" / "_qs);
        // The users come and go with the test; nothing else is written.
        return {.writes = false};
    }

    // ---- the answer boxes of the row actions
    Expectation answer(const badinput::Input& input, const char* menu, const char* item)
    {
        std::unique_ptr<ListViewWindow> view;
        QString query;
        QStringList tables{u"dsmx"_qs, u"jcxq"_qs, u"ptsz"_qs, u"yels"_qs};
        const QString menuName = QString::fromLatin1(menu);
        if (menuName == u"XG1") {
            view = std::make_unique<OverviewWindow>();
            query = u"select 利息 from dsmx where 期号='2/4'"_qs;
        } else if (menuName == u"XG3") {
            view = std::make_unique<LoanListWindow>();
            query = u"select 待收 from dsmx where 期号='0/0'"_qs;
        } else if (menuName == u"XG2") {
            view = std::make_unique<StatisticsWindow>();
            query = u"select 可用余额 from ptsz"_qs;
        } else {
            view = std::make_unique<MonthlyWindow>();
            query = QString::fromLatin1(item) == u"xgncye" ? u"select ncye from kyye where id=2016"_qs
                                                             : u"select y11 from kyye where id=2016"_qs;
            tables = QStringList{u"kyye"_qs};
        }
        view->resize(1200, 700);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qWarning("the view was not shown");
        view->selectRow(menuName == u"XG2" ? 1 : menuName == u"XG4" ? 10 : 0);
        said().answerInputs({input.text});
        QAction* action = RowMenus::item(view.get(), menuName, QString::fromLatin1(item));
        if (!action)
            qFatal("no menu item %s", item);
        action->trigger();
        // What a person would mean by the answer: the amount with blanks and grouping commas gone.
        QString meant = input.text.trimmed();
        meant.remove(u',');
        return {tables, query, meant, true, input.text.trimmed().isEmpty()};
    }

    // ---- backup and restore: the file names answered in the file dialogs
    Expectation backupFile(const badinput::Input& input, QTemporaryDir& folder)
    {
        const QString file = input.text.isEmpty() ? QString() : folder.filePath(input.text);
        said().answerFiles({file});
        BackupActions::backUpLedger(nullptr);
        // A backup said to be made is in the file the message names.
        for (const ScriptedPrompts::Shown& shown : said().shown()) {
            const QString named = shown.text.section(u'\n', 1);
            if (shown.text.startsWith(u"数据已备份到"_qs) && !QFileInfo(named).isFile())
                m_faults << u"reported as backed up, but there is no file "_qs + named;
        }
        return {.writes = false};
    }
    Expectation restoreFile(const badinput::Input& input, QTemporaryDir& folder)
    {
        said().answerFiles({input.text.isEmpty() ? QString() : folder.filePath(input.text)});
        said().answerQuestions({true});
        BackupActions::restoreLedger(nullptr);
        return {.writes = false};
    }
};

QList<TestBadInput::Field> TestBadInput::fields()
{
    using T = TestBadInput;
    using I = badinput::Input;
    QList<Field> all;
    for (const char* box : {"txtBH", "txtHDSJ", "txtSHCH", "txtBFDW"})
        all << Field{box, [box](T& t, const I& i) { return t.platform(i, QString::fromLatin1(box)); }};
    for (const char* box : {"txtZGXM", "txtJSSJ", "txtZW", "txtZMR", "Text3", "Text2"})
        all << Field{box, [box](T& t, const I& i) { return t.loan(i, QString::fromLatin1(box)); }};
    all << Field{"income amount", [](T& t, const I& i) { return t.income(i, true); }};
    all << Field{"income note", [](T& t, const I& i) { return t.income(i, false); }};
    for (int box = 0; box < 6; ++box) {
        static const char* const names[] = {"Text1_0", "Text1_1", "Text1_2", "Text1_3", "Text1_4", "Text1_5"};
        all << Field{names[box], [box](T& t, const I& i) { return t.company(i, box); }};
    }
    all << Field{"login name", [](T& t, const I& i) { return t.loginName(i); }};
    all << Field{"registration password, then login", [](T& t, const I& i) { return t.newPassword(i, true); }};
    all << Field{"new password, then login", [](T& t, const I& i) { return t.newPassword(i, false); }};
    all << Field{"修改利息", [](T& t, const I& i) { return t.answer(i, "XG1", "XGLX"); }};
    all << Field{"债权转让", [](T& t, const I& i) { return t.answer(i, "XG3", "zqzr"); }};
    all << Field{"修改余额", [](T& t, const I& i) { return t.answer(i, "XG2", "xgye"); }};
    all << Field{"修改本月余额", [](T& t, const I& i) { return t.answer(i, "XG4", "xgbyye"); }};
    all << Field{"修改年初余额", [](T& t, const I& i) { return t.answer(i, "XG4", "xgncye"); }};
    all << Field{"预期回收率", [](T& t, const I& i) { return t.expectedRecovery(i); }, &T::setExpectedRecovery};
    all << Field{"状态变更的备注", [](T& t, const I& i) { return t.statusNote(i); }};
    all << Field{"回收金额", [](T& t, const I& i) { return t.recovery(i, true); }, &T::writeOffJia};
    all << Field{"回收的备注", [](T& t, const I& i) { return t.recovery(i, false); }, &T::writeOffJia};
    all << Field{"backup file", [](T& t, const I& i) {
                     QTemporaryDir folder;
                     return t.backupFile(i, folder);
                 }};
    all << Field{"restore file", [](T& t, const I& i) {
                     QTemporaryDir folder;
                     return t.restoreFile(i, folder);
                 }};
    return all;
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
