/*
 * Drives PlatformWindow through its widgets and checks what it shows, which prompts it raises and
 * what the tables ptsz, jcxq and dsmx then hold. A test seeds its rows first, calls openWindow,
 * acts on controls found by object name, and compares the list and the stored rows as text joined
 * with bars. Answers to questions are queued in the scripted prompts before the click that raises
 * them. The helpers at the end share the database, prompts and window that init and cleanup renew
 * around every test.
 */
#include "support/LendingWindowInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "lending/ui/LoanEntryWindow.h"
#include "lending/ui/PlatformWindow.h"

#include <QPushButton>
#include <QTest>

#include <memory>

using namespace LendingInput;

// The platform window driven by keys and clicks against a fresh database per test.
class TestPlatformWindow : public QObject {
    Q_OBJECT
private slots:
    // A failure here makes QtTest skip all the tests, so a missing database gives one clear
    // message.
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    // QtTest calls this before every test function and again before every data row, so rows of one
    // table cannot affect each other.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        // The window goes first, while the database and prompts it works with still exist. A test
        // that stopped before opening a window leaves a null pointer here, which reset accepts.
        m_window.reset();
        m_prompts.reset();
        m_db.reset();
    }

    void addedPlatformIsListedAndOfferedToNewLoans()
    {
        openWindow();
        QCOMPARE(m_window->windowTitle(), u"Corvalt"_qs);
        QCOMPARE(m_window->size(), QSize(705, 472));
        typeOver(edit("txtBH"), u"人人贷"_qs);
        choose(combo("Combo1"), 2);
        typeOver(edit("txtHDSJ"), u"12.5"_qs);
        typeOver(edit("txtSHCH"), u"10"_qs);
        typeOver(edit("txtBFDW"), u"www.renrendai.com"_qs);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);

        QCOMPARE(m_prompts->count(), 0);
        // The line begins with the row's ryid, read back from the table. The list drops trailing
        // zeros, so the 12.50 stored in ptsz appears as 12.5%.
        QCOMPARE(lines(list()), QStringList(id(u"人人贷"_qs) + u"|人人贷|按月等额本息|12.5%|10%|www.renrendai.com"_qs));
        QCOMPARE(m_db->rows(u"select 平台名称, 还款方式, 利率, 管理费, 网址, 可用余额 from ptsz"_qs),
                 QStringList(u"人人贷|2|12.50|10.00|www.renrendai.com|0.00"_qs));
        expectEmptyAddMode();

        // This window is created after the save and never shown, so construction alone must load
        // the platform and offer its method, rate and fee.
        LoanEntryWindow loans;
        QCOMPARE(combo(&loans, "Combo1")->currentText(), u"人人贷"_qs);
        QCOMPARE(combo(&loans, "Combo2")->currentIndex(), 2);
        QCOMPARE(edit(&loans, "txtZW")->text(), u"12.5"_qs);
        QCOMPARE(edit(&loans, "Text3")->text(), u"10"_qs);
    }

    void decimalRulesOfRateAndFee_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // The last 0 is refused because it would make 150, so 15 stays in the field.
        QTest::addRow("150 into the rate") << u"txtHDSJ"_qs << u"150"_qs << u"15"_qs;
        QTest::addRow("150 into the fee") << u"txtSHCH"_qs << u"150"_qs << u"15"_qs;
        // The third decimal is dropped, not rounded: 8.126 gives 8.12, not 8.13.
        QTest::addRow("cut after two decimals") << u"txtHDSJ"_qs << u"8.126"_qs << u"8.12"_qs;
        QTest::addRow("letters refused") << u"txtSHCH"_qs << u"a1b"_qs << u"1"_qs;
        QTest::addRow("cleared shows 0") << u"txtHDSJ"_qs << u"\b"_qs << u"0"_qs;
    }
    void decimalRulesOfRateAndFee()
    {
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        openWindow();
        // The QByteArray from toLatin1 is a temporary that lives until the end of the full
        // statement, long enough for the lookup by name.
        typeOver(edit(field.toLatin1()), keys);
        QCOMPARE(edit(field.toLatin1())->text(), text);
    }

    void missingInputsAreNamed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The address is filled in for both name rows, so only the name can be what is missing.
        // The next row's two spaces must count as no name.
        QTest::addRow("no name") << QString() << u"a.cn"_qs << u"请先输入平台名称！"_qs << u"txtBH"_qs;
        QTest::addRow("blank name") << u"  "_qs << u"a.cn"_qs << u"请先输入平台名称！"_qs << u"txtBH"_qs;
        QTest::addRow("no address") << u"微贷"_qs << QString() << u"请填写平台网址！"_qs << u"txtBFDW"_qs;
    }
    void missingInputsAreNamed()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        openWindow();
        typeOver(edit("txtBH"), name);
        typeOver(edit("txtBFDW"), address);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        // A summary entry is the kind of prompt, its text, its title and its icon. Comparing the
        // whole list also proves that nothing else was shown.
        QCOMPARE(m_prompts->summary(), QStringList(u"message|"_qs + message + u"|提示|warning"_qs));
        // The focus must land on the field the message names, ready for typing.
        QCOMPARE(QApplication::focusWidget(), edit(focus.toLatin1()));
        QCOMPARE(m_db->scalar(u"select count(*) from ptsz"_qs), u"0"_qs);
    }

    void existingNameAsksBeforeOverwriting_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("stored");
        QTest::addRow("No keeps it") << false << u"人人贷|0|12.00|0.00|old.cn|500.00"_qs;
        // The form has no field for the balance, so the seeded 500 must survive while method,
        // rate, fee and address change.
        QTest::addRow("Yes overwrites, keeps the balance") << true << u"人人贷|1|9.50|5.00|new.cn|500.00"_qs;
    }
    void existingNameAsksBeforeOverwriting()
    {
        QFETCH(bool, yes);
        QFETCH(QString, stored);
        m_db->exec(u"insert into ptsz (平台名称, 还款方式, 利率, 管理费, 网址, 可用余额) "
                   "values ('人人贷', 0, 12, 0, 'old.cn', 500)"_qs);
        openWindow();
        fillRecord(u"人人贷"_qs, 1, u"9.5"_qs, u"5"_qs, u"new.cn"_qs);
        // The question comes up inside the click, so its answer has to be waiting beforehand.
        m_prompts->answerQuestions({yes});
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"question|已存在该记录,是否进行修改?|Corvalt|none"_qs));
        QCOMPARE(m_db->rows(u"select 平台名称, 还款方式, 利率, 管理费, 网址, 可用余额 from ptsz"_qs), QStringList(stored));
        // Both answers end with an empty form, so No also discards what was typed.
        expectEmptyAddMode();
    }

    void pickingALineChangesThatPlatform()
    {
        seedPlatform(u"人人贷"_qs, 2);
        seedPlatform(u"陆金所"_qs, 1);
        openWindow();
        // Lines count from 0, so this picks the second platform. Its method 1 differs from the
        // first one's 2, which shows that the right row was loaded.
        clickLine(list(), 1);
        QCOMPARE(button("cmdTJ")->text(), u"修改(&O)"_qs);
        QVERIFY(button("cmdSC")->isEnabled());
        QCOMPARE(edit("txtBH")->text(), u"陆金所"_qs);
        QCOMPARE(combo("Combo1")->currentIndex(), 1);
        QCOMPARE(edit("txtHDSJ")->text(), u"12.5"_qs);
        QCOMPARE(edit("txtSHCH")->text(), u"0"_qs);
        typeOver(edit("txtHDSJ"), u"9"_qs);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        // The name already exists, but it is the picked platform's own, so saving must not ask
        // about overwriting.
        QCOMPARE(m_prompts->count(), 0);
        QCOMPARE(m_db->rows(u"select 平台名称, 利率, 可用余额 from ptsz order by ryid"_qs),
                 QStringList({u"人人贷|12.50|100.00"_qs, u"陆金所|9.00|100.00"_qs}));
        expectEmptyAddMode();
    }

    void renamingCarriesTheNameIntoLoansAndInstalments()
    {
        seedPlatform(u"人人贷"_qs);
        seedLoan(u"人人贷"_qs, 7);
        openWindow();
        clickLine(list(), 0);
        typeOver(edit("txtBH"), u"人人贷二"_qs);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 0);
        QCOMPARE(m_db->scalar(u"select 平台名称 from ptsz"_qs), u"人人贷二"_qs);
        QCOMPARE(m_db->scalar(u"select 平台名称 from jcxq"_qs), u"人人贷二"_qs);
        // The seeded loan has four instalments. With distinct they collapse to one line, and a
        // single row left under the old name would add a second.
        QCOMPARE(m_db->rows(u"select distinct 平台名称 from dsmx"_qs), QStringList(u"人人贷二"_qs));
    }

    void renamingOntoAnotherPlatformIsRefused()
    {
        seedPlatform(u"人人贷"_qs);
        seedPlatform(u"陆金所"_qs);
        openWindow();
        clickLine(list(), 0);
        typeOver(edit("txtBH"), u"陆金所"_qs);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        // When adding, a name in use leads to a question; when changing a picked platform it is
        // refused outright.
        QCOMPARE(m_prompts->summary(),
                 QStringList(u"message|平台名称“陆金所”已被其他平台使用，请换一个名称！|提示|warning"_qs));
        QCOMPARE(m_db->rows(u"select 平台名称 from ptsz order by ryid"_qs),
                 QStringList({u"人人贷"_qs, u"陆金所"_qs}));
        // Still changing the picked platform, so the user can correct the name.
        QCOMPARE(button("cmdTJ")->text(), u"修改(&O)"_qs);
        QCOMPARE(edit("txtBH")->text(), u"陆金所"_qs);
    }

    void deletingRemovesOpenInstalmentsOfTheStoredName()
    {
        seedPlatform(u"人人贷"_qs);
        seedPlatform(u"陆金所"_qs);
        seedLoan(u"人人贷"_qs, 7);
        seedLoan(u"陆金所"_qs, 8);
        openWindow();
        clickLine(list(), 0);
        // An edited name box does not redirect the deletion to another platform's rows.
        typeOver(edit("txtBH"), u"陆金所"_qs);
        // Of the 10000 lent, 7500 is now received, leaving the 2500.00 that the question must
        // quote. The update comes after the line was picked, so the figures have to be current at
        // the click.
        m_db->exec(u"update jcxq set 已收本金=7500 where JLID=7"_qs);
        // The question names what goes; 否 keeps everything.
        const QStringList before = m_db->rows(u"select * from dsmx order by gjid"_qs);
        m_prompts->answerQuestions({false});
        QTest::mouseClick(button("cmdSC"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(),
                 QStringList(u"question|确定删除平台“人人贷”吗？\n它的 1 笔借款还有 1 期未收回款，未收本金 2500.00 元将计为坏账，"
                             "这些回款不再待收。\n它的可用余额 100.00 元将随平台一起删除。|提示|question"_qs));
        QCOMPARE(m_db->rows(u"select * from dsmx order by gjid"_qs), before);
        QCOMPARE(m_db->rows(u"select 平台名称 from ptsz order by ryid"_qs), QStringList({u"人人贷"_qs, u"陆金所"_qs}));
        // Forgets the first question, so the count of 1 below covers the second attempt alone.
        m_prompts->clear();
        m_prompts->answerQuestions({true});
        QTest::mouseClick(button("cmdSC"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_db->rows(u"select 平台名称 from ptsz"_qs), QStringList(u"陆金所"_qs));
        QCOMPARE(m_db->scalar(u"select 坏账本金 from jcxq where JLID=7"_qs), u"2500.00"_qs);
        QCOMPARE(m_db->scalar(u"select count(*) from jcxq"_qs), u"2"_qs);
        // Of eight seeded instalments only 7|否 is gone. The loan's other three states and
        // everything of loan 8 remain.
        QCOMPARE(m_db->rows(u"select jgid, 是否还款 from dsmx order by gjid"_qs),
                 QStringList({u"7|是"_qs, u"7|奖"_qs, u"7|转"_qs, u"8|否"_qs, u"8|是"_qs, u"8|奖"_qs, u"8|转"_qs}));
        // Passing 1 leaves out the leading ryid, so the line starts with the name.
        QCOMPARE(lines(list(), 1), QStringList(u"陆金所|按月每月付息|12.5%|0%|www.example.cn"_qs));
        QCOMPARE(button("cmdTJ")->text(), u"添加(&O)"_qs);
        QVERIFY(!button("cmdSC")->isEnabled());
        // Deletion returns to add mode but keeps the typed name, so expectEmptyAddMode does not
        // fit here.
        QCOMPARE(edit("txtBH")->text(), u"陆金所"_qs);
    }

    // Loans of a deleted platform of the name: the new platform takes them only when told so.
    void addingTheNameOfADeletedPlatformAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addRow("they belong to it") << true;
        QTest::addRow("they do not") << false;
    }
    void addingTheNameOfADeletedPlatformAsks()
    {
        QFETCH(bool, yes);
        // A loan without a row in ptsz is what a deleted platform leaves behind, so no platform is
        // seeded.
        seedLoan(u"速融网"_qs, 7);
        openWindow();
        fillRecord(u"速融网"_qs, 0, u"12"_qs, u"0"_qs, u"a.cn"_qs);
        m_prompts->answerQuestions({yes});
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 1);
        QVERIFY(m_prompts->last().text.startsWith(u"已删除的平台“速融网”还留有 1 笔借款记录"_qs));
        QCOMPARE(m_db->scalar(u"select count(*) from ptsz"_qs), yes ? u"1"_qs : u"0"_qs);
        // Nothing of the old loan is revived either way.
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx where 是否还款='否'"_qs), u"1"_qs);
    }

    void aFailingSaveShowsTheErrorAndKeepsTheInputs()
    {
        // The trigger makes the server reject every insert into ptsz, which forces a database
        // error at the save itself.
        m_db->exec(u"create trigger refuse before insert on ptsz for each row "
                   "signal sqlstate '45000' set message_text = 'refused'"_qs);
        openWindow();
        fillRecord(u"人人贷"_qs, 0, u"12"_qs, u"0"_qs, u"a.cn"_qs);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
        QCOMPARE(m_prompts->last().icon, Prompts::Icon::Stop);
        QVERIFY(m_window->isVisible());
        QCOMPARE(edit("txtBH")->text(), u"人人贷"_qs);
        QCOMPARE(m_db->scalar(u"select count(*) from ptsz"_qs), u"0"_qs);
    }

private:
    // Waits until the window is active, because keyboard focus, which missingInputsAreNamed
    // checks, depends on it.
    void openWindow()
    {
        m_window = std::make_unique<PlatformWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    QLineEdit* edit(const char* name) { return edit(m_window.get(), name); }
    QComboBox* combo(const char* name) { return combo(m_window.get(), name); }
    QPushButton* button(const char* name) { return m_window->findChild<QPushButton*>(QLatin1String(name)); }
    QTreeWidget* list() { return m_window->findChild<QTreeWidget*>(u"lvwZGXX"_qs); }
    // These overloads take the window to search, so the same lookup also serves LoanEntryWindow.
    static QLineEdit* edit(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QLatin1String(name)); }
    static QComboBox* combo(QWidget* w, const char* name) { return w->findChild<QComboBox*>(QLatin1String(name)); }

    QString id(const QString& name) const
    {
        return m_db->scalar(u"select ryid from ptsz where 平台名称=?"_qs, {name});
    }

    // Sets every input, so no default of the form slips into the saved record. The method is the
    // index in Combo1, which is also the number stored in 还款方式.
    void fillRecord(const QString& name, int method, const QString& rate, const QString& fee, const QString& address)
    {
        typeOver(edit("txtBH"), name);
        choose(combo("Combo1"), method);
        typeOver(edit("txtHDSJ"), rate);
        typeOver(edit("txtSHCH"), fee);
        typeOver(edit("txtBFDW"), address);
    }

    // The state after a finished save: adding again, nothing to delete, texts empty, numbers at 0
    // and the first method chosen.
    void expectEmptyAddMode()
    {
        QCOMPARE(button("cmdTJ")->text(), u"添加(&O)"_qs);
        QVERIFY(!button("cmdSC")->isEnabled());
        QCOMPARE(edit("txtBH")->text(), QString());
        QCOMPARE(combo("Combo1")->currentIndex(), 0);
        QCOMPARE(edit("txtHDSJ")->text(), u"0"_qs);
        QCOMPARE(edit("txtSHCH")->text(), u"0"_qs);
        QCOMPARE(edit("txtBFDW")->text(), QString());
    }

    // Rate 12.5, fee 0 and balance 100 are fixed here, and expected texts such as 12.50 and 100.00
    // rely on them.
    void seedPlatform(const QString& name, int method = 0)
    {
        m_db->exec(u"insert into ptsz (平台名称, 还款方式, 利率, 管理费, 网址, 可用余额) "
                   "values (?, ?, 12.5, 0, 'www.example.cn', 100)"_qs,
                   {name, method});
    }

    // One loan of the platform with an instalment in each state.
    void seedLoan(const QString& platform, int jlid)
    {
        // The caller's jlid ties the loan to its instalments through jgid. Nothing is written to
        // ptsz, so the platform need not exist.
        m_db->exec(u"insert into jcxq (JLID, 平台名称, 借出金额, 借出期限) values (?, ?, 10000, '4月')"_qs,
                   {jlid, platform});
        for (const QString& state : {u"否"_qs, u"是"_qs, u"奖"_qs, u"转"_qs})
            m_db->exec(u"insert into dsmx (jgid, 平台名称, 期号, 是否还款) values (?, ?, '1/4', ?)"_qs,
                       {jlid, platform, state});
    }

    // Members are destroyed in reverse order, so this order keeps the database alive longest, as
    // cleanup does.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<PlatformWindow> m_window;
};

// The macro supplies main with the QApplication that widgets need. The moc include follows because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPlatformWindow)
#include "tst_platformwindow.moc"
