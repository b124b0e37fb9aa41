/*
 * Checks how income records are listed, added, changed and deleted by typing and clicking in the
 * window, and compares what it shows with the rows in srtj. A test seeds its records first and
 * then calls openWindow, because the window fills its list while opening. Picking a line turns the
 * add button into a change button and enables deletion; expectAddMode checks the way back. Prompts
 * are recorded by m_prompts, and the date is fixed once for the whole run.
 */
#include "support/LendingWindowInput.h"
#include "support/ModalWindows.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "income/ui/IncomeWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace LendingInput;

namespace {

// Decides which records count as this year's and is the date expected on added and changed
// records.
const QDate Today(2016, 5, 20);
// The inner spaces belong to the captions, since the tests compare the whole text.
const QString AddCaption = u"添    加"_qs;
const QString ChangeCaption = u"修    改"_qs;

} // namespace

// The income window driven by keys and clicks against a fresh database per test.
class TestIncomeWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(Today);
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }

    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
    }

    void cleanup()
    {
        // The window goes first, while the prompts and the database it works with still exist.
        m_window.reset();
        m_prompts.reset();
        m_db.reset();
    }

    void listsThisYearsRecordsOfTheChosenCategoryWithTheirTotal()
    {
        // The first two records add up to 1500.00 + 200.50 = 1700.5. The third falls one day
        // before this year and the fourth is in the other category, so neither may enter the list
        // or the sum.
        seed(1, u"工资收入"_qs, u"1500.00"_qs, u"三月"_qs, u"2016-03-01"_qs);
        seed(2, u"工资收入"_qs, u"200.50"_qs, u"无"_qs, u"2016-01-15"_qs);
        seed(3, u"工资收入"_qs, u"999.00"_qs, u"去年"_qs, u"2015-12-31"_qs);
        seed(4, u"其他收入"_qs, u"50.00"_qs, u"红包"_qs, u"2016-02-01"_qs);
        openWindow();
        QCOMPARE(m_window->windowTitle(), u"Corvalt"_qs);
        QCOMPARE(m_window->size(), QSize(473, 371));
        // The total's whole text shows inside its frame, clear of the window's bottom edge.
        const QLabel* totalLabel = m_window->findChild<QLabel*>(u"Label5"_qs);
        const QWidget* frame = totalLabel->parentWidget();
        // A label lower than its size hint would cut the text off.
        QVERIFY(totalLabel->height() >= totalLabel->sizeHint().height());
        QVERIFY(totalLabel->geometry().bottom() + 4 <= frame->height());
        QVERIFY(frame->geometry().bottom() + 4 <= m_window->height());
        QCOMPARE(m_window->findChild<QLabel*>(u"Label3"_qs)->text(), u"新增收入"_qs);
        QCOMPARE(combo()->currentText(), u"工资收入"_qs);
        // Lines are sorted by date, so record 2 from January precedes record 1 from March. The
        // first column holds the record number and the second counts the lines.
        QCOMPARE(lines(list()), QStringList({u"2|1|2016/01/15|工资收入|200.50|无"_qs,
                                             u"1|2|2016/03/01|工资收入|1500.00|三月"_qs}));
        QCOMPARE(total(), u"    合计总金额： 1700.5 元"_qs);
        expectAddMode();

        choose(combo(), 1);
        // The second argument starts the comparison at column 1, leaving out the record number.
        QCOMPARE(lines(list(), 1), QStringList(u"1|2016/02/01|其他收入|50.00|红包"_qs));
        QCOMPARE(total(), u"    合计总金额： 50 元"_qs);

        // Choosing a category leaves a picked record.
        clickLine(list(), 0);
        QCOMPARE(button("cmdXZ")->text(), ChangeCaption);
        choose(combo(), 0);
        QCOMPARE(lines(list(), 1).size(), 2);
        expectAddMode();
    }

    // The rules apply to each key rather than to the finished text: in 1.2.3 only the second point
    // is dropped and the 3 still goes in, giving 1.23. With overwrite set, the keys replace the
    // field's content; without it they are typed next to the 0 already there.
    void amountRules_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addRow("a point over everything") << true << u"."_qs << u"0."_qs;
        QTest::addRow("then 5") << true << u".5"_qs << u"0.5"_qs;
        QTest::addRow("leading zeros") << true << u"007"_qs << u"7"_qs;
        QTest::addRow("two decimals at most") << true << u"1.239"_qs << u"1.23"_qs;
        QTest::addRow("one point only") << true << u"1.2.3"_qs << u"1.23"_qs;
        QTest::addRow("emptied shows 0") << true << u"\b"_qs << u"0"_qs;
        QTest::addRow("letters refused") << true << u"a1-b"_qs << u"1"_qs;
        QTest::addRow("nine characters at most") << true << u"1234567890"_qs << u"123456789"_qs;
        QTest::addRow("typed behind the refilled 0") << false << u"5"_qs << u"5"_qs;
    }
    void amountRules()
    {
        QFETCH(bool, overwrite);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        openWindow();
        if (overwrite) {
            typeOver(amount(), keys);
        } else {
            // QLineEdit selects its text when focus arrives by Tab but not by mouse. The mouse
            // reason therefore keeps the 0 unselected, and the 5 must displace it instead of
            // making 05.
            amount()->setFocus(Qt::MouseFocusReason);
            typeText(amount(), keys);
        }
        QCOMPARE(amount()->text(), text);
        // No rule on leaving the field.
        note()->setFocus(Qt::TabFocusReason);
        QCOMPARE(amount()->text(), text);
    }

    // Covers both sides of the limit: 0.5 and 0 are refused, 1 is the smallest amount accepted
    // here. An accepted amount is stored with two decimals but appears in the total without
    // trailing zeros, so 2500.50 is shown as 2500.5.
    void addRefusesAmountsBelowOne_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("noteTyped");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("shownTotal");
        QTest::addRow("0.5 refused") << u"0.5"_qs << u"奖金"_qs << QString() << QString();
        QTest::addRow("0 refused") << u"0"_qs << u"奖金"_qs << QString() << QString();
        QTest::addRow("1 stored as 1.00") << u"1"_qs << u"奖金"_qs << u"其他收入|1.00|奖金|2016/05/20"_qs << u"1"_qs;
        QTest::addRow("empty note stored as 无")
            << u"2500.5"_qs << QString() << u"其他收入|2500.50|无|2016/05/20"_qs << u"2500.5"_qs;
    }
    void addRefusesAmountsBelowOne()
    {
        QFETCH(QString, typed);
        QFETCH(QString, noteTyped);
        QFETCH(QString, stored);
        QFETCH(QString, shownTotal);
        openWindow();
        choose(combo(), 1);
        typeOver(amount(), typed);
        typeOver(note(), noteTyped);
        QTest::mouseClick(button("cmdXZ"), Qt::LeftButton);
        if (stored.isEmpty()) {
            // A refusal writes nothing and leaves the typed amount in place for correction.
            QCOMPARE(m_prompts->summary(), QStringList(u"message|请填写收入的金额！|提示|warning"_qs));
            QCOMPARE(m_db->scalar(u"select count(*) from srtj"_qs), u"0"_qs);
            QCOMPARE(amount()->text(), typed);
            return;
        }
        QCOMPARE(m_prompts->count(), 0);
        QCOMPARE(m_db->rows(u"select 类别, 金额, 备注, date_format(时间, '%Y/%m/%d') from srtj"_qs),
                 QStringList(stored));
        // The database row ends with the date while the list puts it in front:
        // 其他收入|1.00|奖金|2016/05/20 is expected as 1|2016/05/20|其他收入|1.00|奖金.
        const QStringList parts = stored.split(u'|');
        QCOMPARE(lines(list(), 1), QStringList(u"1|2016/05/20|"_qs + parts[0] + u'|' + parts[1] + u'|' + parts[2]));
        QCOMPARE(total(), u"    合计总金额： "_qs + shownTotal + u" 元"_qs);
        // The cursor stands behind the refilled 0, ready for the next amount, and the chosen
        // category is kept.
        QCOMPARE(amount()->cursorPosition(), 1);
        QCOMPARE(combo()->currentIndex(), 1);
        expectAddMode();
    }

    // Record numbers past 32767 are picked, changed and deleted like any other.
    void pickedRecordIsChangedAndDatedToday()
    {
        // 40000 is more than a signed 16-bit number can hold.
        seed(40000, u"其他收入"_qs, u"200.50"_qs, u"旧"_qs, u"2016-01-15"_qs);
        openWindow();
        choose(combo(), 1);
        clickLine(list(), 0);
        QCOMPARE(button("cmdXZ")->text(), ChangeCaption);
        QVERIFY(button("cmdSC")->isEnabled());
        QCOMPARE(combo()->currentIndex(), 1);
        QCOMPARE(amount()->text(), u"200.50"_qs);
        QCOMPARE(note()->text(), u"旧"_qs);

        // A change follows the rule of an addition: an emptied amount is refused.
        typeOver(amount(), u"\b"_qs);
        typeOver(note(), u"新"_qs);
        QTest::mouseClick(button("cmdXZ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|请填写收入的金额！|提示|warning"_qs));
        QCOMPARE(rows(), QStringList(u"40000|其他收入|200.50|旧|2016/01/15"_qs));
        // The refused change keeps the record picked and the new note in its field, so the next
        // attempt retypes only the amount and still stores 新.
        QCOMPARE(note()->text(), u"新"_qs);
        m_prompts->clear();

        typeOver(amount(), u"300.5"_qs);
        QTest::mouseClick(button("cmdXZ"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 0);
        // The date moves from 2016-01-15 to the fixed today along with the new values.
        const QStringList changed(u"40000|其他收入|300.50|新|2016/05/20"_qs);
        QCOMPARE(rows(), changed);
        QCOMPARE(lines(list()), QStringList(u"40000|1|2016/05/20|其他收入|300.50|新"_qs));
        QCOMPARE(total(), u"    合计总金额： 300.5 元"_qs);
        // Nothing is picked now: the window adds again.
        expectAddMode();
        typeOver(amount(), u"9"_qs);
        QTest::mouseClick(button("cmdXZ"), Qt::LeftButton);
        // A second row proves that this click added a record instead of changing the earlier one.
        // As rows() sorts by dwid, the changed record stays first only if the new one gets a
        // higher number.
        QCOMPARE(rows().size(), 2);
        QCOMPARE(rows().first(), changed.first());
    }

    void pickedRecordIsDeleted()
    {
        seed(70000, u"工资收入"_qs, u"100.00"_qs, u"一"_qs, u"2016-01-01"_qs);
        seed(70001, u"工资收入"_qs, u"200.00"_qs, u"二"_qs, u"2016-02-01"_qs);
        openWindow();
        clickLine(list(), 0);
        // Asked first: No keeps the record.
        m_prompts->answerQuestions({false, true});
        QTest::mouseClick(button("cmdSC"), Qt::LeftButton);
        QCOMPARE(rows().size(), 2);
        QTest::mouseClick(button("cmdSC"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(),
                 QStringList(2, u"question|确定删除 2016/01/01 的工资收入 100.00 元 这条收入记录吗？|提示|question"_qs));
        QCOMPARE(rows(), QStringList(u"70001|工资收入|200.00|二|2016/02/01"_qs));
        // The remaining record keeps its number 70001, but its line count moves up from 2 to 1.
        QCOMPARE(lines(list()), QStringList(u"70001|1|2016/02/01|工资收入|200.00|二"_qs));
        QCOMPARE(total(), u"    合计总金额： 200 元"_qs);
        expectAddMode();
        // The button is disabled by now, so the click must neither ask nor delete.
        QTest::mouseClick(button("cmdSC"), Qt::LeftButton);
        QCOMPARE(rows().size(), 1);
    }

    // After a failed read the total is that of the empty list, not of the category shown before.
    void failedRefillShowsNoStaleTotal()
    {
        seed(1, u"工资收入"_qs, u"100.00"_qs, u"一"_qs, u"2016-01-01"_qs);
        openWindow();
        QCOMPARE(total(), u"    合计总金额： 100 元"_qs);
        // Without the table the next read is certain to fail, and it stays missing for the
        // reopening further down.
        m_db->exec(u"drop table srtj"_qs);
        choose(combo(), 1);
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
        QCOMPARE(list()->topLevelItemCount(), 0);
        QCOMPARE(total(), u"    合计总金额： 0 元"_qs);

        // Opened when its records cannot be read, the window says so and is not shown empty.
        m_window.reset();
        m_prompts->clear();
        // Goes through open instead of openWindow, since it is open that has to hold back the
        // window after the failed read.
        QCOMPARE(modal::shownBy([] { IncomeWindow::open(nullptr); }), QString());
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
    }

    // The euro sign has no code in GB2312. The first click tries it while adding and the second
    // while changing a picked record; both amounts are valid, so the note alone causes the
    // refusal.
    void noteOutsideGb2312IsRefused()
    {
        seed(1, u"工资收入"_qs, u"100.00"_qs, u"一"_qs, u"2016-01-01"_qs);
        openWindow();
        typeOver(amount(), u"50"_qs);
        typeOver(note(), u"欧元€"_qs);
        QTest::mouseClick(button("cmdXZ"), Qt::LeftButton);
        clickLine(list(), 0);
        typeOver(note(), u"€"_qs);
        QTest::mouseClick(button("cmdXZ"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 2);
        for (const ScriptedPrompts::Shown& shown : m_prompts->shown()) {
            QCOMPARE(shown.title, u"错误提示"_qs);
            QCOMPARE(shown.icon, Prompts::Icon::Stop);
            QVERIFY2(shown.text.contains(u"€"_qs), qPrintable(shown.text));
        }
        QCOMPARE(rows(), QStringList(u"1|工资收入|100.00|一|2016/01/01"_qs));
        QCOMPARE(note()->text(), u"€"_qs);
    }

private:
    // Waits until the window is active, because keyboard focus and typed keys depend on it.
    void openWindow()
    {
        m_window = std::make_unique<IncomeWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Add mode means the add caption, a disabled delete button, and the fields back at their
    // defaults of 0 and 无.
    void expectAddMode()
    {
        QCOMPARE(button("cmdXZ")->text(), AddCaption);
        QVERIFY(!button("cmdSC")->isEnabled());
        QCOMPARE(amount()->text(), u"0"_qs);
        QCOMPARE(note()->text(), u"无"_qs);
    }

    // Writes straight to the table, past the window's own rules, so a test can choose record
    // numbers and past dates.
    void seed(int dwid, const QString& category, const QString& amount, const QString& note, const QString& date)
    {
        m_db->exec(u"insert into srtj (dwid, 类别, 金额, 备注, 时间) values (?, ?, ?, ?, ?)"_qs,
                   {dwid, category, amount, note, date});
    }

    // Reads the table itself, whatever year or category the window is showing.
    QStringList rows() const
    {
        return m_db->rows(u"select dwid, 类别, 金额, 备注, date_format(时间, '%Y/%m/%d') from srtj order by dwid"_qs);
    }

    // These helpers look a widget up by object name at each call, so they need an open window and
    // also work after it has been replaced.
    QLineEdit* amount() { return m_window->findChild<QLineEdit*>(u"Text1"_qs); }
    QLineEdit* note() { return m_window->findChild<QLineEdit*>(u"Text2"_qs); }
    QComboBox* combo() { return m_window->findChild<QComboBox*>(u"Combo1"_qs); }
    QTreeWidget* list() { return m_window->findChild<QTreeWidget*>(u"ListView1"_qs); }
    QString total() { return m_window->findChild<QLabel*>(u"Label5"_qs)->text(); }
    QPushButton* button(const char* name) { return m_window->findChild<QPushButton*>(QLatin1String(name)); }

    // Declared so that destruction, which runs in reverse order, also takes the window before the
    // prompts and the database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<IncomeWindow> m_window;
};

QTEST_MAIN(TestIncomeWindow)
#include "tst_incomewindow.moc"
