/*
 * Drives the platform window and the list views through the life of a failed platform: a status
 * change, a write-off, its undoing and a recovery. Each test starts from a new database filled by
 * seed() and from empty scripted prompts. The usual path is to open a view, select a row, queue
 * the answers and trigger a menu item; the answers must be queued first, because the action asks
 * for them while it runs. The results are then read from the prompts, the tables and the list, and
 * sound() checks the ledger as a whole after amounts have moved.
 */
#include "support/LedgerInvariants.h"
#include "support/LendingWindowInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "failure/PlatformStatus.h"
#include "failure/WriteOff.h"
#include "failure/ui/PlatformStatusPanel.h"
#include "lending/ui/PlatformWindow.h"
#include "views/LoanList.h"
#include "views/Overview.h"
#include "views/Returns.h"
#include "views/Statistics.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/ReturnsWindow.h"
#include "views/ui/StatisticsWindow.h"
#include "views/ui/ViewTableModel.h"
#include "windowkit/RowMenus.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace LendingInput;

namespace {

// Splits the seeded instalments into overdue and not yet due: 甲's last ones fall on 2016-12-10 and
// 2016-12-01. It is also the latest day the status dialog accepts.
const QDate Today(2016, 11, 17);

enum class View { Overview, Loans, Statistics, Returns };

} // namespace

// QTest::addColumn<View>() and QFETCH need the type known to Qt's meta-type system. The macro
// specialises a Qt template, so it has to stand outside the namespace.
Q_DECLARE_METATYPE(View)

// A failed platform in the windows: its status in the platform window, 核销, 撤销核销 and 回收
// from the lists' row menus (scripted answers), and its mark in every list that names it.
class TestFailureWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Owns the one view under test. open() replaces it and hands out a plain pointer, which is
    // good until the next open() or cleanup().
    std::unique_ptr<ListViewWindow> m_view;
    // Read back from the database by seed(), so the tests don't depend on particular id values.
    int m_loanA = 0, m_loanB = 0;

    // 甲 (balance 10): loan A of 1000 (one of four instalments received; 750 of principal and 30
    // of interest open) and loan B of 500 (two instalments open, 10 of interest); 乙 (balance 20):
    // one loan of 300, open.
    void seed()
    {
        m_db->exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('甲', '', 10), ('乙', '', 20)"_qs);
        // The loan's totals match its instalments: 4 x 250 = 1000 lent and 4 x 10 = 40 of
        // interest. The 250 and 10 already received are the first instalment, the one marked 是.
        m_loanA = loan(u"甲"_qs, u"2016-08-10"_qs, 1000, 40, 250, 10, 4);
        instalment(m_loanA, u"甲"_qs, u"1/4"_qs, u"2016-09-10"_qs, 250, 10, u"是"_qs);
        instalment(m_loanA, u"甲"_qs, u"2/4"_qs, u"2016-10-10"_qs, 250, 10);
        instalment(m_loanA, u"甲"_qs, u"3/4"_qs, u"2016-11-10"_qs, 250, 10);
        instalment(m_loanA, u"甲"_qs, u"4/4"_qs, u"2016-12-10"_qs, 250, 10);
        m_loanB = loan(u"甲"_qs, u"2016-10-01"_qs, 500, 10, 0, 0, 2);
        instalment(m_loanB, u"甲"_qs, u"1/2"_qs, u"2016-11-01"_qs, 250, 5);
        instalment(m_loanB, u"甲"_qs, u"2/2"_qs, u"2016-12-01"_qs, 250, 5);
        const int c = loan(u"乙"_qs, u"2016-10-05"_qs, 300, 3, 0, 0, 1);
        instalment(c, u"乙"_qs, u"1/1"_qs, u"2016-11-05"_qs, 300, 3);
    }
    // One term feeds three columns. A term of 4 from 2016-08-10 gives 4月, the count 0/4 and,
    // through date_add, the end date 2016-12-10.
    int loan(const QString& platform, const QString& date, int lent, int interest, int principalReceived,
             int interestReceived, int term)
    {
        m_db->exec(u"insert into jcxq (平台名称, 借出日期, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, 还款方式, 利率, "
                   "期号, 到期日期) values (?, ?, ?, ?, ?, ?, ?, 0, 12, ?, date_add(?, interval ? month))"_qs,
                   {platform, date, lent, interest, principalReceived, interestReceived, u"%1月"_qs.arg(term),
                    u"0/%1"_qs.arg(term), date, term});
        // The highest JLID is taken for the row just inserted. That holds while ids grow and
        // nothing else adds loans to this test's database.
        return m_db->scalar(u"select max(JLID) from jcxq"_qs).toInt();
    }
    // 待收 is worked out here, 250 + 10 = 260 for loan A, so a caller can't pass a total that
    // disagrees with its parts. The state is 否 while open, 是 once received; a write-off turns it
    // into 核.
    void instalment(int loan, const QString& platform, const QString& number, const QString& due, int principal,
                    int interest, const QString& state = u"否"_qs)
    {
        m_db->exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                   "values (?, ?, ?, ?, ?, ?, ?, '按月每月付息', ?)"_qs,
                   {loan, platform, number, principal + interest, principal, interest, due, state});
    }

    ListViewWindow* open(View view)
    {
        switch (view) {
        case View::Overview:
            m_view = std::make_unique<OverviewWindow>();
            break;
        case View::Loans:
            m_view = std::make_unique<LoanListWindow>();
            break;
        case View::Statistics:
            m_view = std::make_unique<StatisticsWindow>();
            break;
        case View::Returns:
            m_view = std::make_unique<ReturnsWindow>();
            break;
        }
        m_view->resize(1200, 700);
        m_view->show();
        // This helper returns a pointer and can't use the checks that leave a test with a plain
        // return, so a view that doesn't appear ends the whole run.
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            qFatal("the view was not shown");
        return m_view.get();
    }
    // The platform stands in a different column in each view. A new View value needs a case here
    // and in open(); without one this returns -1, which is no column.
    static int platformColumn(View view)
    {
        switch (view) {
        case View::Overview:
            return views::overview::Platform;
        case View::Loans:
            return views::loanlist::Platform;
        case View::Statistics:
            return views::statistics::Platform;
        case View::Returns:
            return views::returns::Platform;
        }
        return -1;
    }
    // Selects the first row whose column holds text.
    void selectWhere(int column, const QString& text)
    {
        const views::ViewTable& t = m_view->model()->table();
        for (int r = 0; r < t.rowCount(); ++r) {
            if (t.cell(r, column) == text) {
                m_view->selectRow(r);
                return;
            }
        }
        // QFAIL marks the test as failed but leaves just this helper; the calling test carries on
        // with whatever row was selected before.
        QFAIL(qPrintable(u"no row with "_qs + text));
    }
    // One column from top to bottom, with any totals row included, so two calls can be compared to
    // see whether rows came or went.
    QStringList column(int c) const
    {
        QStringList cells;
        const views::ViewTable& t = m_view->model()->table();
        for (int r = 0; r < t.rowCount(); ++r)
            cells << t.cell(r, c);
        return cells;
    }
    // Fires the action directly, with no menu popped up. The scripted prompts answer during the
    // call, so the results can be checked as soon as it returns.
    void trigger(const char* menu, const char* item)
    {
        QAction* action = RowMenus::item(m_view.get(), QString::fromLatin1(menu), QString::fromLatin1(item));
        if (!action)
            qFatal("no menu item %s", item);
        action->trigger();
    }
    // Every row of the tables the actions write.
    QStringList everything() const
    {
        // Each table's name goes in before its rows, which keeps equal-looking rows of two tables
        // apart. Equal snapshots before and after an action show that a refusal or a 否 changed
        // nothing in these seven tables.
        QStringList all;
        for (const QString& table : {u"dsmx"_qs, u"jcxq"_qs, u"ptsz"_qs, u"hxjl"_qs, u"hsjl"_qs, u"hsmx"_qs, u"yels"_qs})
            all << table << m_db->rows(u"select * from "_qs + table);
        return all;
    }
    // Gives lines such as "1 2/4 否". Ordering by gjid makes a list taken before a write-off
    // comparable with one taken after its undoing.
    QStringList states(const QString& platform) const
    {
        return m_db->rows(u"select concat(jgid, ' ', 期号, ' ', 是否还款) from dsmx where 平台名称=? order by gjid"_qs,
                          {platform});
    }
    // Reads as written-off principal, recovered amount and interest still expected. After its
    // write-off loan A gives 750.00|0.00|10.00: of the 40 of interest the open 30 is gone and the
    // 10 already received stays.
    QString lostOf(int loan) const
    {
        return m_db->scalar(u"select concat_ws('|', 坏账本金, 已回收, 待收利息) from jcxq where JLID=?"_qs, {loan});
    }
    void sound() const { QCOMPARE(ledgerInvariantBreaks(m_db->name()), QStringList()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(Today);
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }
    // QTest calls this before each data row as well, so the rows of one test don't see each
    // other's write-offs. The database has to exist before seed() fills it.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        loginState().CompanyName = u"测试公司"_qs;
        seed();
    }
    void cleanup()
    {
        // The view is destroyed while the prompts and the database it works with still exist.
        m_view.reset();
        m_prompts.reset();
        m_db.reset();
    }

    void statusChangeIsKeptAndShown()
    {
        PlatformWindow window;
        // The panel goes in before the window is shown, so the size check below holds for the
        // window with the panel in it.
        addStatusPanel(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.size(), QSize(705, 606));
        auto* list = window.findChild<QTreeWidget*>(u"lvwZGXX"_qs);
        auto* history = window.findChild<QTreeWidget*>(u"lvwZTLS"_qs);
        auto* current = window.findChild<QLabel*>(u"lblZT"_qs);
        auto* change = window.findChild<QPushButton*>(u"cmdZT"_qs);
        auto* statuses = window.findChild<QComboBox*>(u"cmbZT"_qs);
        auto* recovery = window.findChild<QLineEdit*>(u"txtHSL"_qs);
        QVERIFY(list && history && current && change && statuses && recovery);
        // Nothing picked: nothing to change.
        QVERIFY(!change->isEnabled());
        QCOMPARE(current->text(), u"请先在列表中选择平台"_qs);

        clickLine(list, 0);
        QCOMPARE(current->text(), u"正常"_qs);
        QCOMPARE(lines(history), QStringList());
        // Statuses are chosen by position, and the next line confirms that position 2 really is
        // 清退中 before anything is stored under that name.
        choose(statuses, 2);
        QCOMPARE(statuses->currentText(), u"清退中"_qs);
        m_prompts->answerDates({QDate(2016, 11, 1)});
        // The blanks around the note are there to be trimmed: the table and the history must both
        // show 停止兑付 without them.
        m_prompts->answerInputs({u"  停止兑付 "_qs});
        QTest::mouseClick(change, Qt::LeftButton);
        QCOMPARE(m_prompts->summary(),
                 QStringList({u"date|平台“甲”自哪一天起为“清退中”？（不晚于今天）|状态变更|none"_qs,
                              u"input|备注（可不填，最多 50 个字）：|状态变更|none"_qs}));
        QCOMPARE(m_db->rows(u"select concat_ws('|', 平台名称, 状态, 日期, 备注) from ptzt"_qs),
                 QStringList(u"甲|清退中|2016-11-01|停止兑付"_qs));
        QCOMPARE(current->text(), u"清退中（自 2016-11-01 起）"_qs);
        QCOMPARE(lines(history, 1), QStringList(u"2016-11-01|清退中|停止兑付"_qs));
        // The list marks it, and only it.
        QCOMPARE(list->topLevelItem(0)->toolTip(1), u"平台状态：清退中（自 2016-11-01 起）"_qs);
        QVERIFY(!list->topLevelItem(0)->icon(1).isNull());
        QCOMPARE(list->topLevelItem(1)->toolTip(1), QString());

        // A note too long is refused; the next change is listed first.
        m_prompts->clear();
        choose(statuses, 3);
        // Answers for two clicks. The first takes a note of 51 characters, one over the limit, and
        // must leave the single stored row alone; the second takes an empty note and goes through.
        m_prompts->answerDates({Today, Today});
        m_prompts->answerInputs({QString(51, u'注'), QString()});
        QTest::mouseClick(change, Qt::LeftButton);
        QCOMPARE(m_prompts->last().text, u"备注最多 50 个字（输入了 51 个），未作任何更改。"_qs);
        QCOMPARE(m_db->scalar(u"select count(*) from ptzt"_qs), u"1"_qs);
        QTest::mouseClick(change, Qt::LeftButton);
        QCOMPARE(lines(history, 1), QStringList({u"2016-11-17|已清退|"_qs, u"2016-11-01|清退中|停止兑付"_qs}));
        QCOMPARE(current->text(), u"已清退（自 2016-11-17 起）"_qs);

        // 预期回收率 is stored with its own button and shown again on the next pick.
        typeOver(recovery, u"35.5"_qs);
        QTest::mouseClick(window.findChild<QPushButton*>(u"cmdHSL"_qs), Qt::LeftButton);
        QCOMPARE(m_db->scalar(u"select 预期回收率 from ptsz where 平台名称='甲'"_qs), u"35.50"_qs);
        // Going to 乙 and back makes the field load again, so 35.5 comes from what was stored
        // (35.50) and not from the text typed above.
        clickLine(list, 1);
        QCOMPARE(current->text(), u"正常"_qs);
        QCOMPARE(recovery->text(), u"0"_qs);
        clickLine(list, 0);
        QCOMPARE(recovery->text(), u"35.5"_qs);
        // A queued answer left over would mean that a dialog expected by this test never appeared.
        QCOMPARE(m_prompts->unanswered(), 0);
    }

    // 核销 asks the day, shows the preview's figures and stores only after 是.
    void writeOffPreviewThenStore_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("lost");
        // Loan A's open part: three instalments of 250 make 750.00 of principal, and three of 10
        // make 30.00 of interest. The received first instalment is not counted.
        const QString loanFigures =
            u"1 笔借出的 3 期回款不再待收，未收本金 750.00 元计为坏账，利息 30.00 元不再待收。\n"
            "可用余额不变；在有回收款之前可以撤销核销。\n确定核销吗？"_qs;
        QTest::addRow("overview, a loan")
            << View::Overview << u"XG1"_qs
            << u"核销平台“甲”第 2/4 期（2016-10-10 到期）所属的借出（2016-11-17）：\n"_qs + loanFigures
            << QStringList{u"750.00|0.00|10.00"_qs, u"0.00|0.00|10.00"_qs};
        QTest::addRow("loans by platform, a loan")
            << View::Loans << u"XG3"_qs << u"核销平台“甲”于 2016-08-10 借出的 1000元（2016-11-17）：\n"_qs + loanFigures
            << QStringList{u"750.00|0.00|10.00"_qs, u"0.00|0.00|10.00"_qs};
        // Both loans of 甲 together: 3 + 2 instalments, 750 + 500 = 1250.00 of principal and 30 +
        // 10 = 40.00 of interest. In the two rows above, loan B keeps its figures because a single
        // loan is written off there.
        QTest::addRow("statistics, the platform")
            << View::Statistics << u"XG2"_qs
            << u"核销平台“甲”全部的借出（2016-11-17）：\n2 笔借出的 5 期回款不再待收，未收本金 1250.00 元计为坏账，"
               "利息 40.00 元不再待收。\n可用余额不变；在有回收款之前可以撤销核销。\n确定核销吗？"_qs
            << QStringList{u"750.00|0.00|10.00"_qs, u"500.00|0.00|0.00"_qs};
    }
    // Runs the same action twice, first answered with 否 and then with 是. The snapshot after the
    // first run shows that the preview by itself writes nothing.
    void writeOffPreviewThenStore()
    {
        QFETCH(View, view);
        QFETCH(QString, menu);
        QFETCH(QString, question);
        QFETCH(QStringList, lost);
        open(view);
        const int platform = platformColumn(view);
        // The column that identifies a loan in the list. For the statistics view the value goes
        // unused, since its rows stand for platforms and are found by name. The casts bring two
        // different enum types to one.
        const int key = view == View::Overview ? int(views::overview::LoanId) : int(views::loanlist::Id);
        const auto select = [&] {
            if (view == View::Statistics)
                selectWhere(platform, u"甲"_qs);
            else
                selectWhere(key, QString::number(m_loanA));
        };
        select();
        const QStringList before = everything();
        const QStringList listed = column(platform);
        m_prompts->answerDates({Today});
        m_prompts->answerQuestions({false});
        trigger(menu.toLatin1().constData(), "hx");
        QCOMPARE(m_prompts->count(), 2);
        QCOMPARE(m_prompts->shown().at(0).kind, ScriptedPrompts::Kind::Date);
        QCOMPARE(m_prompts->last().text, question);
        QCOMPARE(m_prompts->last().title, u"核销"_qs);
        QCOMPARE(everything(), before);

        m_prompts->clear();
        // Selected anew, so the second run doesn't rely on the list having kept its selection.
        select();
        m_prompts->answerDates({Today});
        m_prompts->answerQuestions({true});
        trigger(menu.toLatin1().constData(), "hx");
        QCOMPARE(m_prompts->count(), 2);
        QCOMPARE(QStringList({lostOf(m_loanA), lostOf(m_loanB)}), lost);
        // Holds for every data row, because writing off the whole platform takes in loan A's three
        // open instalments too.
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx where jgid=? and 是否还款='核'"_qs, {m_loanA}), u"3"_qs);
        // A write-off moves no money, so both balances must still be the seeded ones.
        QCOMPARE(m_db->rows(u"select 可用余额 from ptsz order by ryid"_qs), QStringList({u"10.00"_qs, u"20.00"_qs}));
        sound();
        // The list was read again: loan A has left the lists (nothing of it is due any more).
        if (view == View::Statistics)
            QCOMPARE(column(platform), listed);
        else
            QVERIFY(!column(key).contains(QString::number(m_loanA)));
    }

    void undoOfThePlatformMakesItsClaimsDueAgain()
    {
        // Taken before the write-off, with the received instalment 1/4 as 是 among the open ones,
        // so the undo has to restore exactly this mix.
        const QStringList due = states(u"甲"_qs);
        // Written off through the store with no window involved, on 2016-11-01. That day is the
        // lower limit for the undo, so 2016-10-31 below is the nearest date that must be refused.
        QCOMPARE(WriteOff::writeOffPlatform(u"甲"_qs, QDate(2016, 11, 1), Today).outcome, WriteOff::Outcome::Done);
        open(View::Statistics);
        selectWhere(views::statistics::Platform, u"甲"_qs);
        // A day before the write-off is refused in the store's words.
        m_prompts->answerDates({QDate(2016, 10, 31)});
        trigger("XG2", "cxhx");
        QCOMPARE(m_prompts->last().text, WriteOff::refusal(WriteOff::Outcome::DateOutOfRange));
        QCOMPARE(m_prompts->last().icon, Prompts::Icon::Warning);

        m_prompts->clear();
        m_prompts->answerDates({Today});
        m_prompts->answerQuestions({true});
        trigger("XG2", "cxhx");
        // The confirmation is the last prompt shown: an undo that succeeds adds no message after
        // it.
        QCOMPARE(m_prompts->last().text,
                 u"撤销平台“甲”全部的借出的核销（2016-11-17）：\n2 笔借出的 5 期回款重新待收，本金 1250.00 元不再计为坏账，"
                 "利息 40.00 元重新待收。\n确定撤销核销吗？"_qs);
        QCOMPARE(m_prompts->last().title, u"撤销核销"_qs);
        QCOMPARE(states(u"甲"_qs), due);
        // The open interest is back on top of what was left: 10 + 30 = 40.00 for loan A and 0 + 10
        // = 10.00 for loan B.
        QCOMPARE(QStringList({lostOf(m_loanA), lostOf(m_loanB)}),
                 QStringList({u"0.00|0.00|40.00"_qs, u"0.00|0.00|10.00"_qs}));
        sound();

        // Nothing left to undo.
        m_prompts->clear();
        m_prompts->answerDates({Today});
        trigger("XG2", "cxhx");
        // The day is still asked for, and the refusal comes after it, because the first undo left
        // no written-off claim.
        QCOMPARE(m_prompts->last().text, WriteOff::refusal(WriteOff::Outcome::Nothing));
    }

    void recoveryRefusesTooMuchAndSpreadsTheRest_data()
    {
        QTest::addColumn<bool>("toBalance");
        QTest::addColumn<QString>("balance");
        // The seeded balance of 10 plus the 500 recovered. Money paid out to the bank card leaves
        // the balance at 10.00.
        QTest::addRow("to 可用余额") << true << u"510.00"_qs;
        QTest::addRow("paid out") << false << u"10.00"_qs;
    }
    void recoveryRefusesTooMuchAndSpreadsTheRest()
    {
        QFETCH(bool, toBalance);
        QFETCH(QString, balance);
        QCOMPARE(WriteOff::writeOffPlatform(u"甲"_qs, QDate(2016, 11, 1), Today).outcome, WriteOff::Outcome::Done);
        open(View::Statistics);

        // 乙 has nothing written off: said before anything is asked.
        selectWhere(views::statistics::Platform, u"乙"_qs);
        trigger("XG2", "hs");
        QCOMPARE(m_prompts->summary(), QStringList(u"message|该平台没有待回收的坏账本金，未作任何更改。|回收|warning"_qs));

        // More than is outstanding is refused, and nothing is stored.
        m_prompts->clear();
        selectWhere(views::statistics::Platform, u"甲"_qs);
        const QStringList before = everything();
        // One cent more than the 750 + 500 = 1250.00 outstanding, the smallest amount that has to
        // be refused.
        m_prompts->answerInputs({u"1250.01"_qs, u"法院分配"_qs});
        m_prompts->answerDates({Today});
        m_prompts->answerQuestions({toBalance});
        trigger("XG2", "hs");
        QCOMPARE(m_prompts->shown().first().text, u"平台“甲”尚未收回的坏账本金 1250.00 元。\n回收金额（元）："_qs);
        QCOMPARE(m_prompts->last().text, u"回收金额大于尚未收回的坏账本金 1250.00 元，未作任何更改。"_qs);
        QCOMPARE(everything(), before);

        // 500 of 1250: 300 to A (750 outstanding), 200 to B (500).
        m_prompts->clear();
        m_prompts->answerInputs({u"500"_qs, u" 第一次分配 "_qs});
        m_prompts->answerDates({QDate(2016, 11, 15)});
        // The first answer picks where the money goes, the second declines to save. The same
        // entries are given again below with true as the second answer.
        m_prompts->answerQuestions({toBalance, false});
        trigger("XG2", "hs");
        // Kept as a copy because clear() empties the prompts; the second round must ask in exactly
        // the same words.
        const QString question = m_prompts->last().text;
        QCOMPARE(question,
                 u"平台“甲”于 2016-11-15 回收 500.00 元，%1。\n按尚未收回的坏账本金（共 1250.00 元）分到 2 笔借出，"
                 "回收后尚余 750.00 元。\n确定保存吗？"_qs
                     .arg(toBalance ? u"计入平台的可用余额"_qs : u"已提现到银行卡，可用余额不变"_qs));
        QCOMPARE(everything(), before);
        m_prompts->clear();
        m_prompts->answerInputs({u"500"_qs, u" 第一次分配 "_qs});
        m_prompts->answerDates({QDate(2016, 11, 15)});
        m_prompts->answerQuestions({toBalance, true});
        trigger("XG2", "hs");
        QCOMPARE(m_prompts->last().text, question);
        QCOMPARE(m_db->rows(u"select concat_ws('|', 平台名称, 日期, 金额, 去向, 备注) from hsjl"_qs),
                 QStringList(u"甲|2016-11-15|500.00|%1|第一次分配"_qs.arg(toBalance ? u"可用余额"_qs : u"已提现"_qs)));
        // The shares follow the outstanding principal: 500 x 750 / 1250 = 300.00 for loan A and
        // 500 x 500 / 1250 = 200.00 for loan B. The written-off principal itself stays, and the
        // recovered amount is kept beside it.
        QCOMPARE(QStringList({lostOf(m_loanA), lostOf(m_loanB)}),
                 QStringList({u"750.00|300.00|10.00"_qs, u"500.00|200.00|0.00"_qs}));
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz where 平台名称='甲'"_qs), balance);
        // The list shows the balance stored.
        QCOMPARE(m_view->model()->table().cell(m_view->selectedRow(), views::statistics::Balance),
                 m_db->scalar(u"select 可用余额 from ptsz where 平台名称='甲'"_qs));
        sound();
    }

    // A 清退中 platform is marked where a list names it; the cells' texts stay as they are.
    void failedPlatformIsMarkedInEveryList_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<bool>("tipsNormal");
        QTest::addRow("总体概况") << View::Overview << false;
        QTest::addRow("借出明细") << View::Loans << false;
        QTest::addRow("每站统计") << View::Statistics << true;
        QTest::addRow("收益分析") << View::Returns << true;
    }
    void failedPlatformIsMarkedInEveryList()
    {
        QFETCH(View, view);
        QFETCH(bool, tipsNormal);
        // A copy, not a reference, so it still holds the texts from before the refill below.
        const views::ViewTable before = open(view)->model()->table();
        // Changed through the store, which the open view takes no part in, hence the explicit
        // refill() before the marks are read.
        QCOMPARE(PlatformStatus::change(u"甲"_qs, u"清退中"_qs, QDate(2016, 11, 1), {}, Today),
                 PlatformStatus::Outcome::Done);
        m_view->refill();
        const ViewTableModel* model = m_view->model();
        // The mark lives in the decoration and tooltip roles. Texts that changed with the status
        // would also end up in whatever reads the table, such as an export.
        QCOMPARE(model->table().rows, before.rows);
        const int c = platformColumn(view);
        QStringList marks;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex cell = model->index(r, c);
            if (cell.data().toString() != u"甲" && cell.data().toString() != u"乙")
                continue; // a totals row
            const QIcon icon = model->data(cell, Qt::DecorationRole).value<QIcon>();
            marks << model->data(cell).toString() + u'|' + (icon.isNull() ? u"-"_qs : u"mark"_qs) + u'|'
                    + model->data(cell, Qt::ToolTipRole).toString();
        }
        // A platform can fill several rows, and identical marks fold into one. If a single row of
        // 甲 lacked its icon or tooltip, a second string for 甲 would remain and the comparison
        // would fail.
        marks.removeDuplicates();
        marks.sort();
        // Two views also give a tooltip to a platform in normal state, the other two leave it
        // empty; none of them gives 乙 an icon. Both lists are sorted because the views order their
        // rows differently.
        QStringList expected{u"甲|mark|平台状态：清退中（自 2016-11-01 起）"_qs,
                             tipsNormal ? u"乙|-|平台状态：正常"_qs : u"乙|-|"_qs};
        expected.sort();
        QCOMPARE(marks, expected);

        if (view == View::Loans) {
            // The platform tree of 平台导航 too.
            m_view->ledgerChanged();
            // The platforms hang below the tree's first top-level item, 甲 before 乙. The second
            // child without a tooltip shows that the mark doesn't spread to its neighbour.
            QTreeWidgetItem* root = m_view->findChild<QTreeWidget*>(u"TreeView1"_qs)->topLevelItem(0);
            QCOMPARE(root->child(0)->text(0), u"甲"_qs);
            QCOMPARE(root->child(0)->toolTip(0), u"平台状态：清退中（自 2016-11-01 起）"_qs);
            QCOMPARE(root->child(1)->toolTip(0), QString());
        }
    }
};

// Supplies main() with a QApplication, which has to exist before any of the windows is built.
QTEST_MAIN(TestFailureWindows)
#include "tst_failurewindows.moc"
