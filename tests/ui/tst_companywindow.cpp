/*
 * Checks that the company window adds one record on the first save, changes that record on later
 * saves, and leaves the table alone when input is refused or the read fails. The tests open the
 * window, work it through viewing and editing, and compare the prompts recorded, the rows of gsxx
 * and the state of the controls. The database and the prompt recorder are made before the window
 * and outlive it.
 */
#include "support/LendingWindowInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "base/LoginState.h"
#include "income/ui/CompanyWindow.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace LendingInput;

namespace {

// The caption of cmdBJ tells whether a record is stored: this one without, the next one with a
// record. The two blanks inside are part of the text compared.
const QString NewCaption = u"新  增"_qs;
const QString EditCaption = u"编  辑"_qs;
// One entry of ScriptedPrompts::summary(): kind, text, title and icon, joined by bars.
const QString Saved = u"message|公司信息已保存！|提示|information"_qs;

} // namespace

// The company window driven by keys and clicks against a fresh database per test.
class TestCompanyWindow : public QObject {
    Q_OBJECT
private slots:
    // When this check fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }

    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        // Reverse order of creation: the window goes while its prompts and database still exist.
        m_window.reset();
        m_prompts.reset();
        m_db.reset();
    }

    void firstSaveAddsTheRecordLaterSavesChangeIt()
    {
        // loginState() outlives the window, so it starts from a name other than the one saved
        // below; otherwise the check on it could pass with nothing changed.
        loginState().CompanyName = u"公司信息未知"_qs;
        openWindow();
        QCOMPARE(m_window->windowTitle(), u"Corvalt"_qs);
        QCOMPARE(m_window->size(), QSize(464, 305));
        // Six null strings, which compare equal to six empty boxes.
        QCOMPARE(texts(), QStringList(6));
        expectViewing(NewCaption);

        QTest::mouseClick(button("cmdBJ"), Qt::LeftButton);
        expectEditing();
        typeOver(box(0), u"宏达贸易"_qs);
        QTest::mouseClick(button("cmdBC"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(Saved));
        // Six columns give five bars: the name has text and the other five are empty.
        QCOMPARE(companyRows(), QStringList(u"宏达贸易|||||"_qs));
        expectViewing(EditCaption);
        // The name the windows show is the new one at once.
        QCOMPARE(loginState().CompanyName, u"宏达贸易"_qs);

        // The save went back to viewing, so editing has to be started again.
        QTest::mouseClick(button("cmdBJ"), Qt::LeftButton);
        typeOver(box(1), u"北京市海淀区"_qs);
        typeOver(box(5), u"13800138000"_qs);
        QTest::mouseClick(button("cmdBC"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList({Saved, Saved}));
        // Still one row: the second save changed the record and kept the name from the first.
        QCOMPARE(companyRows(), QStringList(u"宏达贸易|北京市海淀区||||13800138000"_qs));

        // A new window has to read the table, so this shows stored values and not text left over
        // in the boxes.
        openWindow();
        QCOMPARE(texts(), QStringList({u"宏达贸易"_qs, u"北京市海淀区"_qs, QString(), QString(), QString(),
                                       u"13800138000"_qs}));
        expectViewing(EditCaption);
    }

    void companyNameIsRequired_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("empty") << QString();
        // A name of blanks counts as no name.
        QTest::addRow("blanks") << u"   "_qs;
    }
    void companyNameIsRequired()
    {
        QFETCH(QString, name);
        openWindow();
        QTest::mouseClick(button("cmdBJ"), Qt::LeftButton);
        typeOver(box(0), name);
        // Filled so that the last check can show that a refused save keeps what was typed.
        typeOver(box(1), u"北京"_qs);
        QTest::mouseClick(button("cmdBC"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|请填写公司名称！|提示|warning"_qs));
        QCOMPARE(companyRows(), QStringList());
        expectEditing();
        QCOMPARE(box(1)->text(), u"北京"_qs);
    }

    void boxesStopAtTheirLongestText_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("longest");
        QTest::addRow("name") << 0 << 50;
        QTest::addRow("address") << 1 << 50;
        QTest::addRow("postcode") << 2 << 6;
        QTest::addRow("person in charge") << 3 << 10;
        QTest::addRow("telephone") << 4 << 30;
        QTest::addRow("mobile") << 5 << 30;
    }
    void boxesStopAtTheirLongestText()
    {
        QFETCH(int, index);
        QFETCH(int, longest);
        openWindow();
        QTest::mouseClick(button("cmdBJ"), Qt::LeftButton);
        // Three characters too many are typed. The postcode, for example, is sent nine digits and
        // keeps six.
        typeOver(box(index), QString(longest + 3, u'8'));
        QCOMPARE(box(index)->text(), QString(longest, u'8'));
    }

    void columnsWithoutValueShowEmpty()
    {
        // The columns must accept null before the insert below can store it.
        m_db->exec(u"alter table gsxx modify 公司地址 varchar(50) null, modify 负责人 varchar(10) null"_qs);
        m_db->exec(u"insert into gsxx (公司名称, 公司地址, 邮政编码, 负责人) values ('宏达', null, '100080', null)"_qs);
        openWindow();
        QCOMPARE(texts(), QStringList({u"宏达"_qs, QString(), u"100080"_qs, QString(), QString(), QString()}));
        expectViewing(EditCaption);
    }

    void textOutsideGb2312IsRefused()
    {
        openWindow();
        QTest::mouseClick(button("cmdBJ"), Qt::LeftButton);
        typeOver(box(0), u"宏达"_qs);
        // GB2312 has no ë, while the name in box 0 lies within it, so the refusal comes from this
        // box. The message has to show the character.
        typeOver(box(3), u"Zoë"_qs);
        QTest::mouseClick(button("cmdBC"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
        QCOMPARE(m_prompts->last().icon, Prompts::Icon::Stop);
        QVERIFY2(m_prompts->last().text.contains(u"ë"_qs), qPrintable(m_prompts->last().text));
        QCOMPARE(companyRows(), QStringList());
        expectEditing();
    }

    // After a failed read nothing can be edited or saved over what is stored.
    void failedReadLeavesTheWindowReadOnly()
    {
        m_db->exec(u"insert into gsxx (公司名称, 公司地址) values ('宏达', '北京')"_qs);
        // With the table renamed away, the read made by openWindow() fails.
        m_db->exec(u"alter table gsxx rename to gsxx_away"_qs);
        openWindow();
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
        QVERIFY(!frame()->isEnabled());
        QVERIFY(!button("cmdBJ")->isEnabled());
        QVERIFY(!button("cmdBC")->isEnabled());
        // The table is back before the clicks, so a save that got through would succeed and show
        // in the rows below. Disabled buttons ignore clicks, hence no second prompt.
        m_db->exec(u"alter table gsxx_away rename to gsxx"_qs);
        QTest::mouseClick(button("cmdBJ"), Qt::LeftButton);
        QTest::mouseClick(button("cmdBC"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(companyRows(), QStringList(u"宏达|北京||||"_qs));
    }

private:
    void openWindow()
    {
        // The new window is built before the assignment destroys the one held so far.
        m_window = std::make_unique<CompanyWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void expectViewing(const QString& caption)
    {
        // Viewing enables cmdBJ and editing enables cmdBC, one at a time; after a failed read both
        // are off.
        QVERIFY(!frame()->isEnabled());
        QVERIFY(!box(0)->isEnabled());
        QCOMPARE(button("cmdBJ")->text(), caption);
        QVERIFY(button("cmdBJ")->isEnabled());
        QVERIFY(!button("cmdBC")->isEnabled());
    }

    void expectEditing()
    {
        QVERIFY(frame()->isEnabled());
        QVERIFY(box(0)->isEnabled());
        QVERIFY(!button("cmdBJ")->isEnabled());
        QVERIFY(button("cmdBC")->isEnabled());
    }

    QStringList companyRows() const
    {
        // The columns are in the order of the boxes Text1_0 to Text1_5, so rows and texts() can be
        // compared by position.
        return m_db->rows(u"select 公司名称, 公司地址, 邮政编码, 负责人, 联系电话, 移动电话 from gsxx"_qs);
    }

    QStringList texts()
    {
        QStringList out;
        for (int i = 0; i < 6; ++i)
            out << box(i)->text();
        return out;
    }

    // Takes 0 to 5. findChild() returns null for an unknown name and callers use the pointer at
    // once, so these object names must match those in the window.
    QLineEdit* box(int index) { return m_window->findChild<QLineEdit*>(u"Text1_%1"_qs.arg(index)); }
    QGroupBox* frame() { return m_window->findChild<QGroupBox*>(u"Frame1"_qs); }
    QPushButton* button(const char* name) { return m_window->findChild<QPushButton*>(QLatin1String(name)); }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<CompanyWindow> m_window;
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output is included after it.
QTEST_MAIN(TestCompanyWindow)
#include "tst_companywindow.moc"
