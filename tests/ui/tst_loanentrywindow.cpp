/*
 * Drives the loan entry window mostly through simulated keys and clicks, then checks its fields,
 * its schedule preview, the prompts it raised and the database rows it left. For each test or data
 * row a new database, scripted prompts and a blank shared edit state are set up; the test seeds
 * platforms, may store a loan, and then builds the window, which learns its loan from
 * loanEditState(). Seeding has to come first because the platforms are read as the window opens.
 * Many tests compare the preview with ComputeSchedule() run on the inputs as they now read, which
 * shows that the preview is current; the written-out figures in other tests check the computation
 * itself.
 */
#include "support/LendingWindowInput.h"
#include "support/ModalWindows.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "base/NumberText.h"
#include "lending/LoanStore.h"
#include "lending/ui/LoanEntryWindow.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace LendingInput;

namespace {

// Expected dates and day numbers hang on this value: a new loan gets 15 as its fixed day, and one
// month runs to 2016-02-15, which is 31 days.
const QDate Today(2016, 1, 15);

// The order matters: the values serve as indexes into Combo2, as the numbers
// repayMethodFromNumber() takes, and as the method stored with a platform. Moving an entry would
// make the tests choose and expect other methods.
enum Method { ByMonth, ByDay, Equal, AtMaturity };

} // namespace

// The loan entry window driven by keys and clicks against a fresh database per test.
class TestLoanEntryWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. A failed check here makes Qt Test skip the test functions, so a
    // missing database gives one clear message instead of a failure per test.
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(Today);
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }

    // Qt Test calls this before each test function and again for each data row, so rows of one
    // table cannot see each other's loans, balances or prompts.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        // The edit state outlives the window, so an id left behind by a failed test would
        // otherwise make the next window open for changing.
        loanEditState() = LoanEditState{};
    }

    // Also runs after a failed test. The window goes first, while the prompts and the database it
    // may still use on closing exist.
    void cleanup()
    {
        m_window.reset();
        m_prompts.reset();
        m_db.reset();
    }

    void opensForAddingWithThePlatformsDefaults()
    {
        seedPlatform(u"人人贷"_qs, 1, u"9.5"_qs, u"10"_qs);
        openWindow();
        QCOMPARE(m_window->size(), QSize(705, 499));
        QCOMPARE(combo("Combo1")->currentText(), u"人人贷"_qs);
        QCOMPARE(combo("Combo2")->currentText(), u"按日每月付息"_qs);
        QCOMPARE(text("txtZW"), u"9.5"_qs);
        QCOMPARE(text("Text3"), u"10"_qs);
        QCOMPARE(text("txtZGXM"), u"10000"_qs);
        QCOMPARE(text("txtJSSJ"), u"1"_qs);
        QCOMPARE(text("txtZMR"), u"15"_qs);
        QCOMPARE(text("Text2"), u"0"_qs);
        QCOMPARE(date("DTPicker1")->date(), Today);
        QCOMPARE(date("DTPicker2")->date(), QDate(2016, 2, 15));
        QCOMPARE(button("cmdTJ")->text(), u"添加(&O)"_qs);
        QVERIFY(!button("cmdSC")->isEnabled());
        // The interest is 10000 × 9.5% × 31/365 = 80.68, and the 10 percent fee leaves 72.61. The
        // cells are number, instalment, total, principal, interest, due date, days, method and
        // platform; other tests pick cells by these positions.
        QCOMPARE(preview(), QStringList(u"1|1/1|10072.61|10000.00|72.61|2016-02-15|31|按日每月付息|人人贷"_qs));
    }

    // Each row types keys over one field and gives the text that must remain and the number of
    // preview rows that follow from it. The method is part of the row because the same keys can be
    // judged differently: a rate of 0 stays with monthly interest but becomes 1 with equal
    // instalments.
    void typingKeepsEachFieldInRange_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        // 15 is accepted, and the final 0 would make 150, so the text stays at 15. The rows for
        // 150 in the fee, 365 months and day 45 work the same way.
        QTest::addRow("150 into the rate") << int(ByMonth) << u"txtZW"_qs << u"150"_qs << u"15"_qs << 1;
        QTest::addRow("rate 0 with equal instalments") << int(Equal) << u"txtZW"_qs << u"0"_qs << u"1"_qs << 1;
        QTest::addRow("rate cleared with equal instalments") << int(Equal) << u"txtZW"_qs << u"\b"_qs << u"1"_qs << 1;
        QTest::addRow("rate 0 otherwise") << int(ByMonth) << u"txtZW"_qs << u"0"_qs << u"0"_qs << 1;
        QTest::addRow("150 into the fee") << int(ByMonth) << u"Text3"_qs << u"150"_qs << u"15"_qs << 1;
        QTest::addRow("365 months") << int(ByMonth) << u"txtJSSJ"_qs << u"365"_qs << u"36"_qs << 36;
        QTest::addRow("term cleared") << int(ByMonth) << u"txtJSSJ"_qs << u"\b"_qs << u"1"_qs << 1;
        QTest::addRow("letters in the term") << int(ByMonth) << u"txtJSSJ"_qs << u"1a2"_qs << u"12"_qs << 12;
        // Day 4 is what remains of 45. For a loan from January 15 to February 15 it adds a due
        // date on February 4 before the end date, hence two preview rows instead of one.
        QTest::addRow("day 45") << int(ByDay) << u"txtZMR"_qs << u"45"_qs << u"4"_qs << 2;
        // An emptied fixed day falls back to the day of the loan date, the 15th, and not to 1 as
        // the emptied term does.
        QTest::addRow("day cleared") << int(ByDay) << u"txtZMR"_qs << u"\b"_qs << u"15"_qs << 1;
        QTest::addRow("amount 007") << int(ByMonth) << u"txtZGXM"_qs << u"007"_qs << u"7"_qs << 1;
    }
    void typingKeepsEachFieldInRange()
    {
        QFETCH(int, method);
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, rows);
        seedPlatform(u"人人贷"_qs);
        openWindow();
        // The method has to be chosen before typing, since it decides which inputs are enabled and
        // which values they accept.
        choose(combo("Combo2"), method);
        typeOver(edit(field), keys);
        QCOMPARE(edit(field)->text(), text);
        // The preview follows the corrected text.
        QCOMPARE(list()->topLevelItemCount(), rows);
        // ComputeSchedule() is called here on what the fields show after correction. A preview
        // still computed from the rejected keys, such as 365 months, would differ from it.
        QCOMPARE(previewRows(), ComputeSchedule(terms()).rows);
    }

    // A large loan's figures are shown whole in the preview.
    void previewColumnsFitTheirText()
    {
        seedPlatform(u"人人贷"_qs);
        openWindow();
        choose(combo("Combo2"), ByMonth);
        QTreeWidget* preview = list();
        QFont large = preview->font(); // as on a desktop with larger fonts
        large.setPointSize(14);
        preview->setFont(large);
        // The amount is typed after the font was enlarged, so the columns have to be fitted again
        // when the preview is refilled. Ten digits make the total, principal and interest cells
        // wide.
        typeOver(edit("txtZGXM"), u"1234567890"_qs);
        QVERIFY(preview->topLevelItemCount() > 0);
        const QFontMetrics metrics(preview->font());
        for (int row = 0; row < preview->topLevelItemCount(); ++row)
            for (int column = 1; column <= 5; ++column) {
                const QString text = preview->topLevelItem(row)->text(column);
                // The width must exceed the text, not just equal it, because a cell needs some
                // room around its text before it is drawn without being cut.
                QVERIFY2(preview->columnWidth(column) > metrics.horizontalAdvance(text),
                         qPrintable(text + u" in column "_qs + QString::number(column)));
            }
    }

    // The same digits are checked against a different limit once the unit changes, so switching
    // from days to months has to correct a term that was fine before.
    void unitsHaveTheirOwnTermLimits()
    {
        seedPlatform(u"人人贷"_qs);
        openWindow();
        choose(combo("Combo2"), ByDay);
        // The day unit can be clicked only because the by-day method was chosen above; with
        // monthly interest Op1 is disabled and the click would do nothing.
        QTest::mouseClick(radio("Op1"), Qt::LeftButton);
        QVERIFY(radio("Op1")->isChecked());
        typeOver(edit("txtJSSJ"), u"1825"_qs);
        QCOMPARE(text("txtJSSJ"), u"1825"_qs);
        QCOMPARE(date("DTPicker2")->date(), Today.addDays(1825));
        QTest::mouseClick(radio("Op0"), Qt::LeftButton);
        // 1825 is cut from the end until it fits a term in months: 182 is still too many, 18 is
        // accepted. Eighteen months from 2016-01-15 end on 2017-07-15, which the date check below
        // expects.
        QCOMPARE(text("txtJSSJ"), u"18"_qs);
        QCOMPARE(list()->topLevelItemCount(), 18);
        QCOMPARE(date("DTPicker2")->date(), QDate(2017, 7, 15));
    }

    // Walks through three methods in one window, so each step also shows what the previous method
    // left behind: a day unit and a fixed day of 20 must not survive the move to monthly interest.
    void methodsEnableTheirInputs()
    {
        seedPlatform(u"人人贷"_qs);
        openWindow();
        QVERIFY(!edit("txtZMR")->isEnabled());
        QVERIFY(!radio("Op1")->isEnabled());
        choose(combo("Combo2"), ByDay);
        QVERIFY(edit("txtZMR")->isEnabled());
        QVERIFY(radio("Op1")->isEnabled());
        QTest::mouseClick(radio("Op1"), Qt::LeftButton);
        typeOver(edit("txtZMR"), u"20"_qs);
        choose(combo("Combo2"), ByMonth);
        QVERIFY(!edit("txtZMR")->isEnabled());
        QVERIFY(!radio("Op1")->isEnabled());
        QVERIFY(radio("Op0")->isChecked());
        // The typed 20 is replaced by the day of the loan date, since monthly interest has no
        // fixed day of its own.
        QCOMPARE(text("txtZMR"), u"15"_qs);
        choose(combo("Combo2"), AtMaturity);
        QVERIFY(!edit("txtZMR")->isEnabled());
        QVERIFY(radio("Op1")->isEnabled());
        QVERIFY(radio("Op0")->isChecked());
        // At maturity a term in months earns interest by the month: 10000 × 12% / 12 = 100.00.
        // Counting the 31 days would give about 101.91 instead, so the figure tells the two
        // computations apart.
        QCOMPARE(preview(), QStringList(u"1|1/1|10100.00|10000.00|100.00|2016-02-15|31|到期还本付息|人人贷"_qs));
    }

    void aNewLoanDateMovesTheFixedDay()
    {
        seedPlatform(u"人人贷"_qs);
        openWindow();
        choose(combo("Combo2"), ByDay);
        typeOver(edit("txtZMR"), u"20"_qs);
        // Setting the loan date overwrites a fixed day typed earlier: 20 becomes 9 with March 9. A
        // test that needs both must therefore set the date first and type the day afterwards.
        date("DTPicker1")->setDate(QDate(2016, 3, 9));
        QCOMPARE(text("txtZMR"), u"9"_qs);
        QCOMPARE(date("DTPicker2")->date(), QDate(2016, 4, 9));
        QCOMPARE(previewRows(), ComputeSchedule(terms()).rows);
    }

    void theRewardDoesNotTouchThePreview()
    {
        seedPlatform(u"人人贷"_qs);
        openWindow();
        // The item's address is kept, because a preview rebuilt with the same figures would pass a
        // comparison of texts alone. The same item still in place shows that the list was left as
        // it was.
        QTreeWidgetItem* first = list()->topLevelItem(0);
        const QStringList before = preview();
        typeOver(edit("Text2"), u"50.5"_qs);
        QCOMPARE(text("Text2"), u"50.5"_qs);
        QCOMPARE(list()->topLevelItem(0), first);
        QCOMPARE(preview(), before);
    }

    // Two refusals are told apart. Input that amounts to zero, a lone minus included, counts as
    // not filled in, while anything below zero gets the message that the amount must be greater
    // than 0.
    void anAmountOfZeroOrLessIsRefused_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("message");
        // A prompt's summary is its kind, text, title and icon joined by bars, so comparing it
        // checks all four at once and also that no other prompt appeared.
        const QString missing = u"message|请填写借出金额！|提示|warning"_qs;
        const QString negative = u"message|借出金额必须大于0！|提示|warning"_qs;
        QTest::addRow("0") << u"0"_qs << missing;
        QTest::addRow("0.00") << u"0.00"_qs << missing;
        QTest::addRow("a lone minus") << u"-"_qs << missing;
        QTest::addRow("-5000") << u"-5000"_qs << negative;
        QTest::addRow("-0.5") << u"-0.5"_qs << negative;
    }
    void anAmountOfZeroOrLessIsRefused()
    {
        QFETCH(QString, keys);
        QFETCH(QString, message);
        // A balance of 3000 is seeded so that a refused loan can be seen to have taken nothing;
        // with the default balance of 0 a wrong deduction could go unnoticed.
        seedPlatform(u"人人贷"_qs, 0, u"12"_qs, u"0"_qs, u"3000"_qs);
        openWindow();
        typeOver(edit("txtZGXM"), keys);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(message));
        // After the refusal the cursor is back in the amount, ready for a new value.
        QCOMPARE(QApplication::focusWidget(), edit(u"txtZGXM"_qs));
        QCOMPARE(m_db->scalar(u"select count(*) from jcxq"_qs), u"0"_qs);
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx"_qs), u"0"_qs);
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz"_qs), u"3000.00"_qs);
    }

    // Digits, a point and digits, typed as anyone types a number: the loan is saved with it.
    void anAmountTypedAsUsualIsSavedAsTyped_data()
    {
        // These amounts pass through unfinished texts while being typed, such as 0 and 0. on the
        // way to 0.5, or 1.0 on the way to 1.05. Correcting those too early would lose the point
        // or a zero, unlike 007, whose leading zeros must go.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("stored");
        QTest::addRow("1234.5") << u"1234.5"_qs << u"1234.50"_qs;
        QTest::addRow("8.88") << u"8.88"_qs << u"8.88"_qs;
        QTest::addRow("0.5") << u"0.5"_qs << u"0.50"_qs;
        QTest::addRow("1.05") << u"1.05"_qs << u"1.05"_qs;
        QTest::addRow("20000") << u"20000"_qs << u"20000.00"_qs;
    }
    void anAmountTypedAsUsualIsSavedAsTyped()
    {
        QFETCH(QString, keys);
        QFETCH(QString, stored);
        seedPlatform(u"人人贷"_qs);
        openWindow();
        // Repaid at maturity, the loan has a single row whose principal, column 3, is the whole
        // amount, so the preview can be compared directly with the stored figure.
        choose(combo("Combo2"), AtMaturity);
        typeOver(edit("txtZGXM"), keys);
        QCOMPARE(text("txtZGXM"), keys);
        QCOMPARE(list()->topLevelItem(0)->text(3), stored);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|债权信息已添加成功！|恭喜|information"_qs));
        QCOMPARE(m_db->scalar(u"select 借出金额 from jcxq"_qs), stored);
    }

    // Follows one loan from the inputs through the preview into the three tables. The loan begins
    // on the 10th but pays on the 20th, so three months give four instalments: a short first one,
    // two full ones and a remainder up to April 10.
    void aLoanLandsExactlyAsThePreviewShowedIt()
    {
        seedPlatform(u"人人贷"_qs, 0, u"12"_qs, u"0"_qs, u"12000.50"_qs);
        openWindow();
        // The order of the inputs counts: the loan date resets the fixed day, and the by-day
        // method enables the field for it, so the 20 can be typed only after both.
        date("DTPicker1")->setDate(QDate(2016, 1, 10));
        choose(combo("Combo2"), ByDay);
        typeOver(edit("txtJSSJ"), u"3"_qs);
        typeOver(edit("txtZMR"), u"20"_qs);
        typeOver(edit("Text2"), u"50"_qs);
        // Taken before the click, because a successful save puts the inputs back to their defaults
        // and the preview with them.
        const QStringList shown = preview();
        // Interest is counted by days and cut to cents, not rounded: 10000 × 12% × 10/365 = 32.876
        // becomes 32.87, and 31 days give 101.91. The four interest figures add up to 299.16, the
        // amount the loan row must hold as outstanding interest.
        QCOMPARE(shown, QStringList({u"1|1/4|32.87|0.00|32.87|2016-01-20|10|按日每月付息|人人贷"_qs,
                                     u"2|2/4|101.91|0.00|101.91|2016-02-20|31|按日每月付息|人人贷"_qs,
                                     u"3|3/4|95.34|0.00|95.34|2016-03-20|29|按日每月付息|人人贷"_qs,
                                     u"4|4/4|10069.04|10000.00|69.04|2016-04-10|21|按日每月付息|人人贷"_qs}));
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|债权信息已添加成功！|恭喜|information"_qs));

        const QString id = m_db->scalar(u"select JLID from jcxq"_qs);
        QCOMPARE(m_db->rows(u"select 平台名称, 借出金额, 借出日期, 借出期限, 还款方式, 利率, 管理费, 固定还款日, 待收利息, "
                            "已收本金, 已收利息, 奖励金额, 期号, 到期日期, 最近收款日 from jcxq"_qs),
                 QStringList(u"人人贷|10000.00|2016-01-10|3月|1|12.00|0.00|20|299.16|0.00|0.00|50.00|0/4|2016-04-10|"
                             "2016-01-20"_qs));
        // The reward is stored ahead of the schedule as a row of its own, numbered 0/0, dated on
        // the loan date and marked 奖. It counts neither towards the four instalments nor towards
        // the outstanding interest of 299.16.
        QStringList expected{id + u"|人人贷|0/0|50.00|0.00|50.00|2016-01-10|按日每月付息|奖"_qs};
        for (const QString& line : shown) {
            const QStringList c = line.split(u'|');
            // Puts a preview line into the column order of dsmx: the platform, last in the
            // preview, moves to the front, the day count in c[6] is not stored, and 否 marks the
            // instalment as not yet received.
            expected << QStringList{id, c[8], c[1], c[2], c[3], c[4], c[5], c[7], u"否"_qs}.join(u'|');
        }
        QCOMPARE(m_db->rows(u"select jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款 from dsmx "
                            "order by gjid"_qs),
                 expected);
        // 12000.50 less the amount, plus the reward.
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz"_qs), u"2050.50"_qs);

        // Ready for the next loan on the same platform and terms.
        QCOMPARE(text("txtZGXM"), u"10000"_qs);
        QCOMPARE(date("DTPicker1")->date(), Today);
        QCOMPARE(text("txtZMR"), u"15"_qs);
        QCOMPARE(text("txtJSSJ"), u"1"_qs);
        QCOMPARE(text("Text2"), u"0"_qs);
        // The method stays with the next loan, while the amount, date, term, fixed day and reward
        // return to their defaults.
        QCOMPARE(combo("Combo2")->currentIndex(), int(ByDay));
        QCOMPARE(button("cmdTJ")->text(), u"添加(&O)"_qs);
        QCOMPARE(previewRows(), ComputeSchedule(terms()).rows);
    }

    void theAmountComesOffThePlatformBalance_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reward");
        QTest::addColumn<QString>("after");
        QTest::addRow("more than the balance") << u"3000"_qs << u"10000"_qs << u"0"_qs << u"0.00"_qs;
        QTest::addRow("less than the balance") << u"12000.50"_qs << u"10000"_qs << u"0"_qs << u"2000.50"_qs;
        // The balance stops at zero before the reward is added: 3000 less 10000 gives 0, plus 50
        // gives 50.00. Applied in the other order, 3000 − 10000 + 50 is negative and would end at
        // 0.00.
        QTest::addRow("never below the reward") << u"3000"_qs << u"10000"_qs << u"50"_qs << u"50.00"_qs;
    }
    void theAmountComesOffThePlatformBalance()
    {
        QFETCH(QString, balance);
        QFETCH(QString, amount);
        QFETCH(QString, reward);
        QFETCH(QString, after);
        seedPlatform(u"人人贷"_qs, 0, u"12"_qs, u"0"_qs, balance);
        openWindow();
        typeOver(edit("txtZGXM"), amount);
        QCOMPARE(text("txtZGXM"), amount);
        typeOver(edit("Text2"), reward);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|债权信息已添加成功！|恭喜|information"_qs));
        QCOMPARE(m_db->scalar(u"select 借出金额 from jcxq"_qs), NumberText::amount(amount.toDouble()));
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz"_qs), after);
    }

    // With no platform there is no method or rate to compute with, yet the preview still shows one
    // row with the due date and the 31 days, its money cells left empty.
    void withoutPlatformsOnlyDatesAreShown()
    {
        openWindow();
        QCOMPARE(m_prompts->summary(), QStringList(u"message|未有平台数据，请先添加！|Corvalt|none"_qs));
        QCOMPARE(combo("Combo1")->count(), 0);
        QCOMPARE(combo("Combo2")->currentIndex(), -1);
        QCOMPARE(preview(), QStringList(u"1|1/1||||2016-02-15|31||"_qs));
        // Emptying the record lets the next comparison see just the prompt raised by the click.
        m_prompts->clear();
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|请先选择平台！|提示|warning"_qs));
        QCOMPARE(m_db->scalar(u"select count(*) from jcxq"_qs), u"0"_qs);
    }

    void pickingAPlatformTakesItsDefaults()
    {
        seedPlatform(u"人人贷"_qs, 0, u"12"_qs);
        seedPlatform(u"陆金所"_qs, 2, u"8.4"_qs, u"10"_qs);
        openWindow();
        // The amount is typed before the platform changes, to show that picking a platform
        // replaces method, rate and fee but leaves the amount at 5000.
        typeOver(edit("txtZGXM"), u"5000"_qs);
        choose(combo("Combo1"), 1);
        QCOMPARE(combo("Combo2")->currentIndex(), int(Equal));
        QCOMPARE(text("txtZW"), u"8.4"_qs);
        QCOMPARE(text("Text3"), u"10"_qs);
        QCOMPARE(text("txtZGXM"), u"5000"_qs);
        QCOMPARE(list()->topLevelItem(0)->text(8), u"陆金所"_qs);
        QCOMPARE(previewRows(), ComputeSchedule(terms()).rows);
    }

    // The stored values differ from what a new loan on this platform would show, so a field that
    // was not loaded stands out: 90 days instead of 1 month, 12345.6 instead of 10000, 9.5 instead
    // of 12.
    void aStoredLoanReopensWithItsTerms()
    {
        seedPlatform(u"人人贷"_qs, 0);
        seedPlatform(u"陆金所"_qs, 1);
        LoanTerms t = storedTerms(u"陆金所"_qs);
        t.method = RepayMethod::PayAtMaturity;
        t.unit = TermUnit::Days;
        t.term = 90;
        t.amount = 12345.6;
        t.rate = 9.5;
        t.fee = 5;
        t.reward = 20;
        const int id = store(t);
        openWindow(id);
        // The request to open a loan is used up by opening it, while EditLoanId goes on naming the
        // loan the window works on.
        QCOMPARE(loanEditState().LoanOpenedForEdit, false);
        QCOMPARE(combo("Combo1")->currentText(), u"陆金所"_qs);
        QVERIFY(!combo("Combo1")->isEnabled());
        QCOMPARE(combo("Combo2")->currentIndex(), int(AtMaturity));
        QVERIFY(radio("Op1")->isChecked());
        QCOMPARE(text("txtJSSJ"), u"90"_qs);
        QCOMPARE(text("txtZGXM"), u"12345.6"_qs);
        QCOMPARE(text("txtZW"), u"9.5"_qs);
        QCOMPARE(text("Text3"), u"5"_qs);
        QCOMPARE(text("Text2"), u"20"_qs);
        QCOMPARE(date("DTPicker1")->date(), t.loanDate);
        QCOMPARE(date("DTPicker2")->date(), t.loanDate.addDays(90));
        QCOMPARE(button("cmdTJ")->text(), u"修改(&O)"_qs);
        QVERIFY(button("cmdSC")->isEnabled());
        // Compared with the schedule of the stored terms and not of the inputs, because a field
        // loaded wrongly would otherwise change both sides alike.
        QCOMPARE(previewRows(), ComputeSchedule(t).rows);
    }

    // Saved and opened again, a loan shows what was saved: the fixed day stays 20 although the
    // loan date (the 10th) moves it while the loan is loaded.
    void aReopenedLoanShowsItsFixedDayAndItsSavedSchedule()
    {
        seedPlatform(u"人人贷"_qs);
        openWindow();
        date("DTPicker1")->setDate(QDate(2016, 1, 10));
        choose(combo("Combo2"), ByDay);
        typeOver(edit("txtJSSJ"), u"3"_qs);
        typeOver(edit("txtZMR"), u"20"_qs);
        const QStringList saved = preview();
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|债权信息已添加成功！|恭喜|information"_qs));
        const int id = m_db->scalar(u"select JLID from jcxq"_qs).toInt();
        // The first window must be gone before the second is built. openWindow() constructs the
        // new window before it releases the old one, and closing the old one then would reset the
        // EditLoanId just set for the new one.
        m_window.reset();

        openWindow(id);
        // The one prompt is the message from saving; loading the loan again raised none.
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(combo("Combo2")->currentIndex(), int(ByDay));
        QCOMPARE(date("DTPicker1")->date(), QDate(2016, 1, 10));
        QCOMPARE(text("txtZMR"), u"20"_qs);
        QVERIFY(edit("txtZMR")->isEnabled());
        QCOMPARE(preview(), saved);
        QStringList stored;
        for (const QString& line : saved) {
            const QStringList c = line.split(u'|');
            stored << QStringList{c[1], c[2], c[3], c[4], c[5]}.join(u'|');
        }
        QCOMPARE(m_db->rows(u"select 期号, 待收, 本金, 利息, 到期时间 from dsmx order by gjid"_qs), stored);
    }

    // What choosing a method does to the fixed day, the units and the term, from a state where
    // the previous method left its own marks (a day count, a fixed day of 20).
    void methodRules_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("inDays");
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("dayEnabled");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("daysEnabled");
        QTest::addColumn<bool>("daysChecked");
        QTest::addColumn<QString>("termAfter");
        // from, 天?, term → to: fixed day enabled, its text, 天 enabled, 天 checked, term
        QTest::addRow("按日, 90 天 → 按月每月付息")
            << int(ByDay) << true << u"90"_qs << int(ByMonth) << false << u"15"_qs << false << false << u"9"_qs;
        QTest::addRow("按日, 90 天 → 按月等额本息")
            << int(ByDay) << true << u"90"_qs << int(Equal) << false << u"15"_qs << false << false << u"9"_qs;
        // Repayment at maturity leaves the fixed day at 20 although its field is disabled, whereas
        // the two monthly methods put it back to 15. All three switch to months, where 90 is too
        // long and is cut to 9.
        QTest::addRow("按日, 90 天 → 到期还本付息")
            << int(ByDay) << true << u"90"_qs << int(AtMaturity) << false << u"20"_qs << true << false << u"9"_qs;
        // 30 is a valid number of months too, so the digits stay and just the unit changes,
        // turning 30 days into 30 months.
        QTest::addRow("按日, 30 天 → 到期还本付息")
            << int(ByDay) << true << u"30"_qs << int(AtMaturity) << false << u"20"_qs << true << false << u"30"_qs;
        QTest::addRow("按日, 12 月 → 按月等额本息")
            << int(ByDay) << false << u"12"_qs << int(Equal) << false << u"15"_qs << false << false << u"12"_qs;
        // Both methods allow a term in days, so the unit and the 90 stay as they are.
        QTest::addRow("到期还本付息, 90 天 → 按日每月付息")
            << int(AtMaturity) << true << u"90"_qs << int(ByDay) << true << u"15"_qs << true << true << u"90"_qs;
        QTest::addRow("按月每月付息, 12 月 → 按日每月付息")
            << int(ByMonth) << false << u"12"_qs << int(ByDay) << true << u"15"_qs << true << false << u"12"_qs;
        QTest::addRow("按月等额本息, 12 月 → 到期还本付息")
            << int(Equal) << false << u"12"_qs << int(AtMaturity) << false << u"15"_qs << true << false << u"12"_qs;
    }
    void methodRules()
    {
        QFETCH(int, from);
        QFETCH(bool, inDays);
        QFETCH(QString, term);
        QFETCH(int, to);
        QFETCH(bool, dayEnabled);
        QFETCH(QString, day);
        QFETCH(bool, daysEnabled);
        QFETCH(bool, daysChecked);
        QFETCH(QString, termAfter);
        seedPlatform(u"人人贷"_qs);
        openWindow();
        choose(combo("Combo2"), from);
        // Only rows that start from the by-day or the maturity method ask for days, as the other
        // two keep Op1 disabled. The next line confirms the unit, so a wrong start is not mistaken
        // for a wrong result.
        if (inDays)
            QTest::mouseClick(radio("Op1"), Qt::LeftButton);
        QCOMPARE(radio("Op1")->isChecked(), inDays);
        typeOver(edit("txtJSSJ"), term);
        // The fixed day accepts typing with the by-day method alone; rows starting elsewhere keep
        // the 15 taken from the loan date.
        if (from == ByDay)
            typeOver(edit("txtZMR"), u"20"_qs);
        // Picked from the list with the mouse: no method in between is chosen on the way.
        combo("Combo2")->setCurrentIndex(to);
        QCOMPARE(edit("txtZMR")->isEnabled(), dayEnabled);
        QCOMPARE(text("txtZMR"), day);
        QCOMPARE(radio("Op1")->isEnabled(), daysEnabled);
        QCOMPARE(radio("Op1")->isChecked(), daysChecked);
        QCOMPARE(radio("Op0")->isChecked(), !daysChecked);
        QCOMPARE(text("txtJSSJ"), termAfter);
        QCOMPARE(previewRows(), ComputeSchedule(terms()).rows);
    }

    // The loan names a platform that has no row in ptsz. Its stored name must be shown and written
    // back on saving; falling back to the platform in the list would move the loan to 人人贷.
    void aLoanOfAVanishedPlatformShowsItsStoredName()
    {
        seedPlatform(u"人人贷"_qs);
        const int id = store(storedTerms(u"旧平台"_qs));
        openWindow(id);
        QCOMPARE(combo("Combo1")->currentText(), u"旧平台"_qs);
        QVERIFY(!combo("Combo1")->isEnabled());
        QCOMPARE(list()->topLevelItem(0)->text(8), u"旧平台"_qs);
        typeOver(edit("txtZGXM"), u"20000"_qs);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|债权信息已修改成功！|恭喜|information"_qs));
        QCOMPARE(m_db->rows(u"select 平台名称, 借出金额 from jcxq"_qs), QStringList(u"旧平台|20000.00"_qs));
        // A single distinct name means the instalments rewritten by the save carry the old
        // platform too, not just the loan row.
        QCOMPARE(m_db->rows(u"select distinct 平台名称 from dsmx"_qs), QStringList(u"旧平台"_qs));
    }

    // Once money came in on a loan, the window shows its terms and does not offer to change them.
    void aLoanThatMoneyCameInOnOpensWithItsTermsFixed_data()
    {
        QTest::addColumn<QString>("history"); // state given to instalment 1/3, "" for none
        QTest::addRow("nothing came in") << QString();
        QTest::addRow("an instalment received") << u"是"_qs;
        QTest::addRow("the claim transferred") << u"转"_qs;
    }
    void aLoanThatMoneyCameInOnOpensWithItsTermsFixed()
    {
        QFETCH(QString, history);
        seedPlatform(u"人人贷"_qs);
        LoanTerms t = storedTerms(u"人人贷"_qs);
        // By-day interest is the method with both the fixed day and the day unit enabled. Under
        // any other method some inputs would be disabled anyway, and the row where nothing came in
        // could not expect them all to be enabled.
        t.method = RepayMethod::MonthlyInterestByDay;
        const int id = store(t);
        if (!history.isEmpty())
            m_db->exec(u"update dsmx set 是否还款=? where 期号='1/3'"_qs, {history});
        openWindow(id);
        QCOMPARE(m_prompts->count(), 0);
        const bool fixed = !history.isEmpty();
        for (const char* name : {"txtZGXM", "txtJSSJ", "txtZW", "txtZMR", "Text3", "Text2"})
            QVERIFY2(edit(name)->isEnabled() != fixed, name);
        QCOMPARE(date("DTPicker1")->isEnabled(), !fixed);
        QCOMPARE(combo("Combo2")->isEnabled(), !fixed);
        QCOMPARE(radio("Op0")->isEnabled(), !fixed);
        QCOMPARE(radio("Op1")->isEnabled(), !fixed);
        QCOMPARE(button("cmdTJ")->isEnabled(), !fixed);
        // Deleting stays possible for a loan whose terms are fixed.
        QVERIFY(button("cmdSC")->isEnabled());
        QLabel* note = m_window->findChild<QLabel*>(u"LabelLocked"_qs);
        QVERIFY(note);
        QCOMPARE(note->isVisible(), fixed);
        // The note's text is checked in every row, even while it is hidden, for both the reason
        // and the hint at 债权转让.
        QVERIFY(note->text().contains(u"不能再修改"_qs));
        QVERIFY(note->text().contains(u"债权转让"_qs));
        QCOMPARE(text("txtZGXM"), u"10000"_qs);
        QCOMPARE(previewRows(), ComputeSchedule(t).rows);
    }

    // 修改 on a loan: what is written, what the user is told, and where the window goes next.
    // Money that comes in after the window opened (from another copy of the program) is seen
    // by the store itself.
    void modifyingALoan_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QString>("comesIn"); // state given to instalment 1/3 after opening
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("written");
        const QString saved = u"message|债权信息已修改成功！|恭喜|information"_qs;
        const QString unchanged = u"message|债权信息没有改动，无须修改。|提示|information"_qs;
        const QString locked = u"message|该借款已有收回或转让的还款，借款条件不能再修改，修改未保存。|提示|warning"_qs;
        QTest::addRow("nothing changed") << false << QString() << unchanged << false;
        QTest::addRow("amount changed") << true << QString() << saved << true;
        // Whether anything changed is settled first: without a change the user is told so, even
        // though an instalment has come in meanwhile. The refusal appears only when there is a
        // change to refuse.
        QTest::addRow("nothing changed, received meanwhile") << false << u"是"_qs << unchanged << false;
        QTest::addRow("amount changed, received meanwhile") << true << u"是"_qs << locked << false;
        QTest::addRow("amount changed, transferred meanwhile") << true << u"转"_qs << locked << false;
    }
    void modifyingALoan()
    {
        QFETCH(bool, change);
        QFETCH(QString, comesIn);
        QFETCH(QString, message);
        QFETCH(bool, written);
        seedPlatform(u"人人贷"_qs, 0, u"12"_qs, u"0"_qs, u"20000"_qs);
        const int id = store(storedTerms(u"人人贷"_qs));
        // 修改利息 on an open instalment, which only a new schedule may replace.
        m_db->exec(u"update dsmx set 利息=80, 待收=80 where 期号='2/3'"_qs);
        openWindow(id);
        if (change)
            typeOver(edit("txtZGXM"), u"20000"_qs);
        if (!comesIn.isEmpty())
            m_db->exec(u"update dsmx set 是否还款=? where 期号='1/3'"_qs, {comesIn});
        const QStringList tables{u"jcxq"_qs, u"dsmx"_qs, u"ptsz"_qs};
        QStringList before;
        // The snapshot is taken after the simulated receipt, so that update does not count as a
        // difference. ptsz is included because a refused change must leave the balance alone as
        // well.
        for (const QString& table : tables)
            before << m_db->rows(u"select * from %1 order by 1"_qs.arg(table));

        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(message));
        QStringList after;
        for (const QString& table : tables)
            after << m_db->rows(u"select * from %1 order by 1"_qs.arg(table));
        // Covers two outcomes, nothing to change and change refused. In both the tables must be
        // identical and the window must still hold the same loan for changing.
        if (!written) {
            QCOMPARE(after, before);
            // Refused: the inputs show the loan as stored, and its terms stay fixed.
            const bool fixed = message.contains(u"不能再修改"_qs);
            // After a refusal the typed 20000 gives way to the stored 10000. Keeping it would show
            // an amount the loan does not have, in a field that can no longer be edited.
            QCOMPARE(text("txtZGXM"), fixed || !change ? u"10000"_qs : u"20000"_qs);
            QCOMPARE(edit("txtZGXM")->isEnabled(), !fixed);
            QCOMPARE(button("cmdTJ")->isEnabled(), !fixed);
            QCOMPARE(button("cmdTJ")->text(), u"修改(&O)"_qs);
            QCOMPARE(loanEditState().EditLoanId, id);
            return;
        }
        QCOMPARE(m_db->rows(u"select JLID, 借出金额 from jcxq"_qs), QStringList(QString::number(id) + u"|20000.00"_qs));
        // The 80 was set by hand on an open instalment, so its absence shows that the schedule was
        // written anew for the new amount and not patched.
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx where 利息=80"_qs), u"0"_qs);
        // The loan is saved as it was shown; the window now adds loans, from the default entry.
        QCOMPARE(button("cmdTJ")->text(), u"添加(&O)"_qs);
        QVERIFY(!button("cmdSC")->isEnabled());
        QVERIFY(combo("Combo1")->isEnabled());
        QCOMPARE(loanEditState().EditLoanId, 0);
        QCOMPARE(text("txtZGXM"), u"10000"_qs);
        QCOMPARE(date("DTPicker1")->date(), Today);
        m_prompts->clear();
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|债权信息已添加成功！|恭喜|information"_qs));
        // The second click has to add a separate loan with the default entry, leaving the changed
        // one from 2015-11-20 untouched.
        QCOMPARE(m_db->rows(u"select 借出金额, 借出日期 from jcxq order by JLID"_qs),
                 QStringList({u"20000.00|2015-11-20"_qs, u"10000.00|2016-01-15"_qs}));
    }

    // Deleting a mistyped loan asks whether the platform gets back what saving it took.
    void deletingAsksToGiveTheAmountBack_data()
    {
        // Answers are used in the order the questions come: first whether to delete, then whether
        // to give the amount back. Declining the first ends the dialogue, so that row supplies one
        // answer.
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("loansLeft");
        QTest::addColumn<QString>("balance");
        QTest::addRow("not deleted") << QList<bool>{false} << 1 << u"2050.00"_qs;
        QTest::addRow("deleted, given back") << QList<bool>{true, true} << 0 << u"12050.00"_qs;
        QTest::addRow("deleted, kept") << QList<bool>{true, false} << 0 << u"2050.00"_qs;
    }
    void deletingAsksToGiveTheAmountBack()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(int, loansLeft);
        QFETCH(QString, balance);
        seedPlatform(u"安心宝"_qs, 0, u"12"_qs, u"0"_qs, u"12050"_qs);
        const int id = store(storedTerms(u"安心宝"_qs));
        // Storing the loan already took its 10000 from the seeded 12050. Giving it back must
        // restore exactly 12050.00, and keeping it must leave 2050.00.
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz"_qs), u"2050.00"_qs);
        openWindow(id);
        m_prompts->answerQuestions(answers);
        QTest::mouseClick(button("cmdSC"), Qt::LeftButton);
        QStringList expected{u"question|确定删除平台“安心宝”于 2015-11-20 借出的 10000.00 元借款及其全部还款记录吗？|提示|question"_qs};
        if (loansLeft == 0)
            expected << u"question|保存该借款时从平台“安心宝”的可用余额中扣除了 10000.00 元。"
                        "删除借款时是否把这笔钱退回到可用余额？|提示|question"_qs
                     << u"message|债权信息删除成功！|恭喜|information"_qs;
        QCOMPARE(m_prompts->summary(), expected);
        QCOMPARE(m_db->scalar(u"select count(*) from jcxq"_qs), QString::number(loansLeft));
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz"_qs), balance);
    }

    void afterDeletingTheWindowAddsLoans()
    {
        seedPlatform(u"人人贷"_qs, 2, u"10"_qs);
        // The loan's platform is not in ptsz, so there is no balance to give the amount back to,
        // and one scripted answer is enough: the second question must not appear.
        const int id = store(storedTerms(u"旧平台"_qs));
        openWindow(id);
        m_prompts->answerQuestions({true});
        QTest::mouseClick(button("cmdSC"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(),
                 QStringList({u"question|确定删除平台“旧平台”于 2015-11-20 借出的 10000.00 元借款及其全部还款记录吗？|提示|question"_qs,
                              u"message|债权信息删除成功！|恭喜|information"_qs}));
        QCOMPARE(m_db->scalar(u"select count(*) from jcxq"_qs), u"0"_qs);
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx"_qs), u"0"_qs);
        QCOMPARE(button("cmdTJ")->text(), u"添加(&O)"_qs);
        QVERIFY(!button("cmdSC")->isEnabled());
        QVERIFY(combo("Combo1")->isEnabled());
        QCOMPARE(combo("Combo1")->count(), 1);
        QCOMPARE(combo("Combo1")->currentText(), u"人人贷"_qs);
        // The first method, not the platform's default (按月等额本息 here).
        QCOMPARE(combo("Combo2")->currentIndex(), int(ByMonth));
        QCOMPARE(text("txtZGXM"), u"10000"_qs);
        QCOMPARE(date("DTPicker1")->date(), Today);
        QCOMPARE(date("DTPicker2")->date(), QDate(2016, 2, 15));
        QCOMPARE(text("txtZMR"), u"15"_qs);
        QCOMPARE(loanEditState().EditLoanId, 0);

        m_prompts->clear();
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|债权信息已添加成功！|恭喜|information"_qs));
        const QString newId = m_db->scalar(u"select JLID from jcxq"_qs);
        QVERIFY(newId != QString::number(id));
        // The new loan gets an id of its own and all instalments belong to it, so nothing of the
        // deleted loan can be mistaken for part of the new one.
        QCOMPARE(m_db->rows(u"select distinct jgid from dsmx"_qs), QStringList(newId));
    }

    // A loan that cannot be read for changing must not turn into a new one: saving it would
    // store it twice and take its amount from the platform again.
    void aLoanThatCannotBeReadIsNotOpened_data()
    {
        QTest::addColumn<bool>("gone");
        QTest::addRow("the loan is gone") << true;
        QTest::addRow("reading fails") << false;
    }
    void aLoanThatCannotBeReadIsNotOpened()
    {
        QFETCH(bool, gone);
        seedPlatform(u"人人贷"_qs, 0, u"12"_qs, u"0"_qs, u"20000"_qs);
        // An id that no row has in a fresh database stands for a loan deleted before it was
        // opened.
        int id = 4711;
        if (!gone) {
            id = store(storedTerms(u"人人贷"_qs));
            // With its table renamed the query itself fails, which must be reported as an error
            // and not as a missing loan.
            m_db->exec(u"rename table jcxq to jcxq_away"_qs);
        }
        // open() takes no loan argument, so the test sets the shared state by hand, the way
        // openWindow() does for a window built directly.
        loanEditState().EditLoanId = id;
        loanEditState().LoanOpenedForEdit = true;
        // An empty result means that no window was shown; the prompt alone tells the user what
        // happened.
        QCOMPARE(modal::shownBy([] { LoanEntryWindow::open(nullptr); }), QString());
        QCOMPARE(m_prompts->count(), 1);
        if (gone) {
            QCOMPARE(m_prompts->summary(), QStringList(u"message|要修改的借款记录已不存在！|提示|warning"_qs));
        } else {
            QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
            QCOMPARE(m_prompts->last().icon, Prompts::Icon::Stop);
        }
        QCOMPARE(loanEditState().EditLoanId, 0);

        // Built without open(), the window could not save or delete either.
        m_prompts->clear();
        openWindow(id);
        QVERIFY(m_window->loadFailed());
        // The button still reads 修改 though the load failed. Switching to 添加 would invite a press
        // that stores the loan a second time.
        QCOMPARE(button("cmdTJ")->text(), u"修改(&O)"_qs);
        QVERIFY(!button("cmdTJ")->isEnabled());
        QVERIFY(!button("cmdSC")->isEnabled());
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx"_qs), gone ? u"0"_qs : u"3"_qs);
        // Where reading failed, the earlier store took 10000 of the 20000 and left three
        // instalments. Both figures must stay as they were after the click on the disabled button.
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz"_qs), gone ? u"20000.00"_qs : u"10000.00"_qs);
    }

    void deletingALoanThatIsAlreadyGone()
    {
        seedPlatform(u"人人贷"_qs, 1);
        openWindow(store(storedTerms(u"人人贷"_qs)));
        m_db->exec(u"delete from jcxq"_qs);
        m_prompts->answerQuestions({true});
        QTest::mouseClick(button("cmdSC"), Qt::LeftButton);
        QCOMPARE(m_prompts->last().text, u"该借款记录已不存在，无须删除。"_qs);
        // The single answer was used for the delete question and no further one was asked: with
        // the loan gone there is no amount to offer back.
        QCOMPARE(m_prompts->unanswered(), 0);
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx"_qs), u"0"_qs);
        QCOMPARE(button("cmdTJ")->text(), u"添加(&O)"_qs);
        QCOMPARE(combo("Combo2")->currentIndex(), int(ByMonth));
    }

    void aFailedPlatformReadShowsOnlyTheError()
    {
        seedPlatform(u"人人贷"_qs);
        m_db->exec(u"rename table ptsz to ptsz_away"_qs);
        openWindow();
        // One prompt only: a failed read must not also be reported as having no platforms, which
        // is what an empty list would suggest.
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
        QCOMPARE(m_prompts->last().icon, Prompts::Icon::Stop);
        QCOMPARE(combo("Combo1")->count(), 0);
        QVERIFY(m_window->loadFailed());
        QVERIFY(!button("cmdTJ")->isEnabled());

        // Opened from a menu, the window does not show itself as if there were no platforms.
        m_prompts->clear();
        QCOMPARE(modal::shownBy([] { LoanEntryWindow::open(nullptr); }), QString());
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
    }

    void aLoanGoneWhileOpenGetsNoInstalments()
    {
        seedPlatform(u"人人贷"_qs);
        const int id = store(storedTerms(u"人人贷"_qs));
        openWindow(id);
        // The row disappears behind the window's back. Saving must notice that, since writing the
        // new schedule regardless would leave instalments without a loan.
        m_db->exec(u"delete from jcxq"_qs);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->summary(), QStringList(u"message|该借款记录已不存在，修改未保存。|提示|warning"_qs));
        QCOMPARE(m_db->scalar(u"select count(*) from jcxq"_qs), u"0"_qs);
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx"_qs), u"0"_qs);
        // A second press must not add the loan anew.
        QCOMPARE(button("cmdTJ")->text(), u"修改(&O)"_qs);
        QVERIFY(!button("cmdTJ")->isEnabled());
        QVERIFY(!button("cmdSC")->isEnabled());
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_db->scalar(u"select count(*) from jcxq"_qs), u"0"_qs);
    }

    void aFailingSaveShowsTheErrorAndWritesNothing()
    {
        seedPlatform(u"人人贷"_qs, 0, u"12"_qs, u"0"_qs, u"20000"_qs);
        // The last instalment is refused, after the loan and the first instalments were written.
        m_db->exec(u"create trigger refuse before insert on dsmx for each row begin "
                   "if new.期号 = '3/3' then signal sqlstate '45000' set message_text = 'refused'; end if; end"_qs);
        openWindow();
        // Three months are needed to reach instalment 3/3, the one the trigger refuses.
        typeOver(edit("txtJSSJ"), u"3"_qs);
        QTest::mouseClick(button("cmdTJ"), Qt::LeftButton);
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
        QCOMPARE(m_prompts->last().icon, Prompts::Icon::Stop);
        QVERIFY(m_window->isVisible());
        QCOMPARE(text("txtJSSJ"), u"3"_qs);
        // Loan, instalments and balance are saved together or not at all. The loan row and two
        // instalments were written before the refusal, so finding none of them shows that the
        // whole save was undone.
        QCOMPARE(m_db->scalar(u"select count(*) from jcxq"_qs), u"0"_qs);
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx"_qs), u"0"_qs);
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz"_qs), u"20000.00"_qs);
    }

    void closingForgetsTheLoan()
    {
        seedPlatform(u"人人贷"_qs);
        openWindow(store(storedTerms(u"人人贷"_qs)));
        m_window.reset();
        QCOMPARE(loanEditState().EditLoanId, 0);
    }

    void thePreviewKeepsUpWithTyping()
    {
        seedPlatform(u"人人贷"_qs);
        openWindow();
        choose(combo("Combo2"), ByDay);
        QTest::mouseClick(radio("Op1"), Qt::LeftButton);
        typeOver(edit("txtJSSJ"), u"1825"_qs);
        // 1825 days from 2016-01-15 end on 2021-01-13. The 15th falls 59 times from February 2016
        // to December 2020, and the end date adds the 60th row.
        QCOMPARE(list()->topLevelItemCount(), 60);
        edit(u"txtZGXM"_qs)->setFocus();
        // Puts the cursor behind the last digit without selecting, so that Backspace removes one
        // digit and not the whole amount.
        edit(u"txtZGXM"_qs)->end(false);
        QElapsedTimer timer;
        timer.start();
        // Each round goes to 1000 and on to 10005, so every key changes the amount and forces a
        // new schedule. The limit below allows 50 ms on average for each of the twenty changes.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(edit(u"txtZGXM"_qs), Qt::Key_Backspace);
            QTest::keyClick(edit(u"txtZGXM"_qs), Qt::Key_5);
        }
        // Twenty recomputed and redrawn previews; a person notices a delay from about 100 ms each.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(text("txtZGXM"), u"10005"_qs);
        QCOMPARE(previewRows(), ComputeSchedule(terms()).rows);
    }

private:
    // Opens the window for a new loan with id 0, or for changing the loan with the given id. The
    // state has to be set before the constructor runs, since that is where the window reads it.
    void openWindow(int loanId = 0)
    {
        loanEditState().EditLoanId = loanId;
        loanEditState().LoanOpenedForEdit = loanId > 0;
        m_window = std::make_unique<LoanEntryWindow>();
        m_window->show();
        // Keys and focus checks depend on the window being active, so the tests wait for that
        // before going on.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Finds the field by its object name. findChild() returns null for a name that does not exist,
    // so a renamed field shows up as a crash in the test and not as a failed comparison.
    QLineEdit* edit(const QString& name) { return m_window->findChild<QLineEdit*>(name); }
    QLineEdit* edit(const char* name) { return edit(QString::fromLatin1(name)); }
    QString text(const char* name) { return edit(name)->text(); }
    QComboBox* combo(const char* name) { return m_window->findChild<QComboBox*>(QLatin1String(name)); }
    QDateEdit* date(const char* name) { return m_window->findChild<QDateEdit*>(QLatin1String(name)); }
    QRadioButton* radio(const char* name) { return m_window->findChild<QRadioButton*>(QLatin1String(name)); }
    QPushButton* button(const char* name) { return m_window->findChild<QPushButton*>(QLatin1String(name)); }
    QTreeWidget* list() { return m_window->findChild<QTreeWidget*>(u"lvwZGXX"_qs); }
    QStringList preview() { return lines(list()); }

    // The preview's lines read back as schedule rows.
    QList<ScheduleRow> previewRows()
    {
        QList<ScheduleRow> rows;
        for (const QString& line : preview()) {
            // split() keeps empty parts, so blank money cells, as shown without a platform, do not
            // shift the cells after them. The positions hold as long as no cell contains a bar
            // itself.
            const QStringList c = line.split(u'|');
            rows << ScheduleRow{c[0].toInt(), c[1], c[2], c[3], c[4], c[5], c[6].toInt(), c[7], c[8]};
        }
        return rows;
    }

    // The terms the window's inputs show, read independently of the window's own code.
    LoanTerms terms()
    {
        LoanTerms t;
        t.platform = combo("Combo1")->currentText();
        t.amount = text("txtZGXM").toDouble();
        t.loanDate = date("DTPicker1")->date();
        t.term = text("txtJSSJ").toInt();
        t.unit = radio("Op1")->isChecked() ? TermUnit::Days : TermUnit::Months;
        t.method = repayMethodFromNumber(combo("Combo2")->currentIndex());
        t.rate = text("txtZW").toDouble();
        t.fee = text("Text3").toDouble();
        t.fixedDay = text("txtZMR").toInt();
        return t;
    }

    // The terms of a loan stored before a test opens it. Its date, 2015-11-20, differs from Today,
    // so a window that has gone back to adding loans can be told from one still showing this loan.
    static LoanTerms storedTerms(const QString& platform)
    {
        LoanTerms t;
        t.platform = platform;
        t.amount = 10000;
        t.loanDate = QDate(2015, 11, 20);
        t.term = 3;
        t.method = RepayMethod::MonthlyInterestByMonth;
        t.rate = 12;
        // Equal to the day of the loan date, so by-day interest also gives exactly three
        // instalments. With another day there would be four, numbered 1/4 and so on, and the
        // updates that look for 1/3 would match no row.
        t.fixedDay = 20;
        return t;
    }

    // Saves through the store without a window and returns the new loan's id. It has the same
    // effects as saving in the window: the schedule is written and the amount comes off the
    // platform's balance.
    static int store(const LoanTerms& t)
    {
        return LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
    }

    // The default rate of 12 percent keeps figures simple: 1 percent a month, or 100.00 on 10000.
    // The default balance of 0 is enough where a test does not look at the balance; others pass
    // one.
    void seedPlatform(const QString& name, int method = 0, const QString& rate = u"12"_qs,
                      const QString& fee = u"0"_qs, const QString& balance = u"0"_qs)
    {
        m_db->exec(u"insert into ptsz (平台名称, 还款方式, 利率, 管理费, 网址, 可用余额) values (?, ?, ?, ?, 'a.cn', ?)"_qs,
                   {name, method, rate, fee, balance});
    }

    // Members are destroyed in reverse order, so even without cleanup() the window would go before
    // the prompts and the database.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<LoanEntryWindow> m_window;
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLoanEntryWindow)
#include "tst_loanentrywindow.moc"
