/*
 * Runs the statistics and monthly windows end to end: a test opens a window, selects a row, queues
 * the answers for the input box, triggers a menu action, then compares the stored rows, the table
 * cells and the log of prompts. Qt Test calls init() and cleanup() around each data row, so no
 * balance or prompt carries over from one case to the next. Rows the first list must show are
 * inserted before the window opens; a change made afterwards plays the part of something happening
 * behind an open list. The fixed date decides which year and months the expected rows hold.
 */
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/ViewWindowKit.h"

#include "base/AmountAnswer.h"
#include "base/Clock.h"
#include "base/LoginState.h"
#include "views/Monthly.h"
#include "views/Statistics.h"
#include "views/ui/MonthlyWindow.h"
#include "views/ui/StatisticsWindow.h"
#include "views/ui/ViewTableModel.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {
// The expected texts depend on this date: year 2016 names the kyye row, and May decides which
// months a changed balance spreads to.
const QDate Today(2016, 5, 17);
}

// The statistics and the monthly overview with their balance actions, against a fresh database.
class TestBalanceWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Declared last, so it is destroyed first, while the prompts and the database still exist;
    // cleanup() keeps the same order.
    std::unique_ptr<ListViewWindow> m_window;

    // Fills m_window, which cell() and item() read, so a test calls this before either of them.
    template <typename Window>
    Window* open()
    {
        return viewkit::show<Window>(m_window);
    }
    QString cell(int row, int column) { return m_window->model()->table().cell(row, column); }
    // Looks up by object name, first the menu and then the action beneath it, starting from the
    // top-level window. The result is null when either is absent, and callers trigger it without a
    // check.
    QAction* item(const char* menu, const char* name)
    {
        auto* m = m_window->window()->findChild<QMenu*>(QString::fromLatin1(menu));
        return m ? m->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
    }
    // The balances of the year's kyye row, positions 1 to 13, as stored.
    QStringList yearRow() { return m_db->rows(u"select * from kyye where id=2016"_qs); }

    // The two balances add up to the 15.00 that row 0 shows. Only 甲 has a loan, and the apostrophe
    // in the second name would end an SQL string early if it were not escaped.
    void seedStatistics()
    {
        viewkit::seedPlatform(*m_db, u"甲"_qs, u"10.00"_qs);
        viewkit::seedPlatform(*m_db, u"O'乙"_qs, u"5.00"_qs);
        viewkit::seedLoan(*m_db, u"甲"_qs, u"1000"_qs, u"12"_qs, u"0"_qs);
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip every test function, so nothing runs without a
        // database.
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
        // One test moves the clock to 2017. The date is put back here because a failed QCOMPARE
        // leaves the test function at once and would skip a reset at its end.
        Clock::setToday(Today);
        m_window.reset();
        m_prompts.reset();
        m_db.reset();
    }

    void statisticsListsPlatformsUnderTheTotals()
    {
        seedStatistics();
        open<StatisticsWindow>();
        auto* combo = m_window->findChild<QComboBox*>(u"Combo1"_qs);
        QCOMPARE(combo->itemText(0), u"全    部"_qs);
        // The entry for all platforms plus the two seeded ones; the table has three rows for the
        // same reason, with the totals as row 0.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(m_window->model()->rowCount(), 3);
        QCOMPARE(cell(0, views::statistics::Outstanding), u"1030.00"_qs);
        QCOMPARE(cell(0, views::statistics::Balance), u"15.00"_qs);
        // The balance of a name holding an apostrophe is found.
        QCOMPARE(cell(2, views::statistics::Platform), u"O'乙"_qs);
        QCOMPARE(cell(2, views::statistics::Balance), u"5.00"_qs);
        QVERIFY(m_window->list()->isColumnHidden(views::statistics::LoanCount));
    }

    void balanceMenuNeverOverTheTotals()
    {
        seedStatistics();
        open<StatisticsWindow>();
        m_window->selectRow(0);
        // Emitting the signal stands in for a right click, so the selected row, not a mouse
        // position, decides whether the menu opens.
        emit m_window->list()->customContextMenuRequested(QPoint(5, 5));
        auto* menu = m_window->window()->findChild<QMenu*>(u"XG2"_qs);
        // The menu may not exist yet at this point, so absent and hidden both pass. It is looked
        // up again after the second request for the same reason.
        QVERIFY(!menu || !menu->isVisible());
        m_window->selectRow(1);
        emit m_window->list()->customContextMenuRequested(QPoint(5, 5));
        menu = m_window->window()->findChild<QMenu*>(u"XG2"_qs);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        menu->close();
    }

    // The box opens with the row's balance; an answer that is not a plain amount is refused.
    void changeBalance_data()
    {
        // An optional without a value is a cancelled box; an empty string is a box confirmed with
        // nothing in it. Both keep 10.00 and bring no refusal.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("stored");
        // The stored balance plus the other platform's 5.00, for example 20.50 + 5.00 = 25.50.
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("refused");
        QTest::addRow("amount") << std::optional(u"20.5"_qs) << u"20.50"_qs << u"25.50"_qs << false;
        QTest::addRow("thousands separators") << std::optional(u"1,000.50"_qs) << u"1000.50"_qs << u"1005.50"_qs
                                              << false;
        QTest::addRow("full-width digits") << std::optional(u"２８０"_qs) << u"280.00"_qs << u"285.00"_qs << false;
        QTest::addRow("zero") << std::optional(u"0"_qs) << u"0.00"_qs << u"5.00"_qs << false;
        QTest::addRow("letters") << std::optional(u"abc"_qs) << u"10.00"_qs << u"15.00"_qs << true;
        QTest::addRow("negative") << std::optional(u"-50"_qs) << u"10.00"_qs << u"15.00"_qs << true;
        // 309 nines exceed the largest double, about 1.8e308, so digits alone do not make an
        // answer acceptable.
        QTest::addRow("309 digits") << std::optional(QString(309, u'9')) << u"10.00"_qs << u"15.00"_qs << true;
        QTest::addRow("empty answer") << std::optional(QString()) << u"10.00"_qs << u"15.00"_qs << false;
        QTest::addRow("cancel") << std::optional<QString>() << u"10.00"_qs << u"15.00"_qs << false;
    }
    void changeBalance()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, stored);
        QFETCH(QString, total);
        QFETCH(bool, refused);
        seedStatistics();
        open<StatisticsWindow>();
        m_window->selectRow(1);
        // The answer has to be queued first, because trigger() runs the action, box included,
        // before it returns.
        m_prompts->answerInputs({answer});
        item("XG2", "xgye")->trigger();
        QStringList said{u"input|请输入该平台可用余额|修改余额|none"_qs};
        if (refused)
            said << u"message|"_qs + AmountAnswer::refusalMessage() + u"|修改余额|warning"_qs;
        QCOMPARE(m_prompts->summary(), said);
        // The input box is the first prompt; in the refused cases the last one is the warning,
        // which has no balance to compare.
        QCOMPARE(m_prompts->shown().first().initial, u"10.00"_qs);
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz where 平台名称='甲'"_qs), stored);
        QCOMPARE(cell(1, views::statistics::Balance), stored);
        QCOMPARE(cell(0, views::statistics::Balance), total);
        // The list has been checked for its new figures by now; the selection must still be on the
        // platform that was edited.
        QCOMPARE(m_window->selectedRow(), 1);
    }

    // The platform was renamed after the list was read: nothing is stored under either name,
    // a message says so, and the list is read again.
    void changeBalanceOfAPlatformRenamedMeanwhile()
    {
        seedStatistics();
        open<StatisticsWindow>();
        m_db->exec(u"update ptsz set 平台名称='新甲' where 平台名称='甲'"_qs);
        // Both tables take the new name, so the list read again shows 新甲 in the old row and not a
        // second platform.
        m_db->exec(u"update jcxq set 平台名称='新甲' where 平台名称='甲'"_qs);
        // Taken after the rename, so any difference later can only come from the balance action.
        const QStringList before = m_db->rows(u"select * from ptsz"_qs);
        m_window->selectRow(1);
        m_prompts->answerInputs({u"20"_qs});
        item("XG2", "xgye")->trigger();
        QCOMPARE(m_db->rows(u"select * from ptsz"_qs), before);
        // The input box and then the message about the missing platform.
        QCOMPARE(m_prompts->count(), 2);
        QVERIFY2(m_prompts->last().text.startsWith(u"平台“甲”已不在账上"_qs), qPrintable(m_prompts->last().text));
        QCOMPARE(cell(1, views::statistics::Platform) + u'|' + cell(1, views::statistics::Balance), u"新甲|10.00"_qs);
        QCOMPARE(cell(0, views::statistics::Balance), u"15.00"_qs);
    }

    void monthlyCreatesTheYearsRowOnce()
    {
        // The 2015 row falls in March too, so counting by month without the year would add 800 to
        // the expected figures.
        m_db->exec(u"insert into srtj (类别, 金额, 备注, 时间) values ('工资收入', 1500.6, '无', '2016/03/02'), "
                   "('其他收入', 99.3, '无', '2016/03/09'), ('工资收入', 800, '无', '2015/03/02')"_qs);
        // Only the item marked 是 counts: one 20.2 reaches March, not two.
        m_db->exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) values "
                   "(1, '甲', '1/3', 20.2, 0, 20.2, '2016-03-20', '按月每月付息', '是'), "
                   "(1, '甲', '2/3', 20.2, 0, 20.2, '2016-03-25', '按月每月付息', '否')"_qs);
        open<MonthlyWindow>();
        QCOMPARE(m_db->scalar(u"select count(*) from kyye"_qs), u"1"_qs);
        QCOMPARE(m_window->model()->rowCount(), 12);
        // Row 2 is March. Amounts show rounded to whole numbers: 1500.6 as 1501, 99.3 as 99, 20.2
        // as 20, and their sum 1620.1 as 1620.
        QCOMPARE(m_window->model()->table().rows[2],
                 (QStringList{u"3"_qs, u"2016年3月"_qs, u"1620"_qs, u"1501"_qs, u"99"_qs, u"20"_qs, u"0"_qs, u"0"_qs,
                              u"0"_qs, u"0"_qs}));
        static_cast<MonthlyWindow*>(m_window.get())->Tubiao();
        // The second window finds the row that the first one created and must not insert another.
        open<MonthlyWindow>();
        QCOMPARE(m_db->scalar(u"select count(*) from kyye"_qs), u"1"_qs);
    }

    void monthBalance_data()
    {
        QTest::addColumn<int>("month");
        // The id, the year-start balance, then January to December, so month m stands at position
        // m + 1 counting the id as 0. May is position 6, and eight values of 3000.00 run from
        // there to December.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("initial"); // the month's balance before, which the box shows
        // Today is in May: May and April set the rest of the year; February only itself.
        // February's balance is 1.50 before.
        QTest::addRow("current month") << 5 << u"2016|0.00|0.00|1.50|0.00|0.00|3000.00|3000.00|3000.00|3000.00|"
                                              "3000.00|3000.00|3000.00|3000.00"_qs << u"0.00"_qs;
        QTest::addRow("previous month") << 4 << u"2016|0.00|0.00|1.50|0.00|3000.00|3000.00|3000.00|3000.00|3000.00|"
                                               "3000.00|3000.00|3000.00|3000.00"_qs << u"0.00"_qs;
        QTest::addRow("earlier month") << 2 << u"2016|0.00|0.00|3000.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|"
                                              "0.00|0.00"_qs << u"1.50"_qs;
    }
    void monthBalance()
    {
        QFETCH(int, month);
        QFETCH(QString, row);
        QFETCH(QString, initial);
        // Opening creates the 2016 row, which the update below needs in order to change anything.
        open<MonthlyWindow>();
        m_window->selectRow(month - 1);
        m_db->exec(u"update kyye set y2=1.5 where id=2016"_qs);
        // Reads the 1.50 into the list, so that the box can open with it. The row was selected
        // before, so the selection has to survive the refill.
        m_window->refill();
        m_prompts->answerInputs({u"3000"_qs});
        item("XG4", "xgbyye")->trigger();
        QCOMPARE(m_prompts->last().initial, initial);
        QCOMPARE(yearRow(), QStringList{row});
        // Column 6 shows the balance without decimals, while the database keeps 3000.00.
        QCOMPARE(cell(month - 1, 6), u"3000"_qs);
        QCOMPARE(m_window->selectedRow(), month - 1);
    }

    // The balance actions store into the year the list shows: a window left open over New Year
    // still changes the year it shows; a year whose row has gone is reported, not passed over.
    void balanceActionsStoreIntoTheShownYear_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("rows"); // every kyye row afterwards
        QTest::addColumn<bool>("reported");
        const QString zeros = u"2016|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"_qs;
        // Only the 2016 row may exist afterwards: the action neither writes to 2017 nor creates a
        // row for it.
        QTest::addRow("修改本月余额, a new year begun")
            << u"xgbyye"_qs << u"new year"_qs
            << QStringList{u"2016|0.00|0.00|3000.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"_qs} << false;
        QTest::addRow("修改年初余额, a new year begun")
            << u"xgncye"_qs << u"new year"_qs
            << QStringList{u"2016|3000.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00"_qs} << false;
        // Drawn again, the list creates the year's row with zeros.
        QTest::addRow("修改本月余额, the row deleted") << u"xgbyye"_qs << u"delete"_qs << QStringList{zeros} << true;
        QTest::addRow("修改年初余额, the row deleted") << u"xgncye"_qs << u"delete"_qs << QStringList{zeros} << true;
    }
    void balanceActionsStoreIntoTheShownYear()
    {
        QFETCH(QString, item);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, rows);
        QFETCH(bool, reported);
        open<MonthlyWindow>();
        // The change comes after open(), so the list still shows 2016 when the action runs.
        if (meanwhile == u"new year")
            Clock::setToday(QDate(2017, 1, 2));
        else
            m_db->exec(u"delete from kyye"_qs);
        m_window->selectRow(1);
        m_prompts->answerInputs({u"3000"_qs});
        // The fetched variable item hides the method of that name, hence this->.
        this->item("XG4", item.toLatin1().constData())->trigger();

        QCOMPARE(m_db->rows(u"select * from kyye"_qs), rows);
        // Both actions ask with the same text and title, so one expected line serves all four
        // cases.
        QStringList said{u"input|请输入修改后的本月余额|修改本月余额|none"_qs};
        if (reported)
            said << u"message|2016年的余额记录不存在，修改未能保存。列表重新读取后请再试一次。|修改本月余额|warning"_qs;
        QCOMPARE(m_prompts->summary(), said);
        QCOMPARE(cell(1, views::monthly::Name), u"2016年2月"_qs);
        QCOMPARE(m_window->selectedRow(), 1);
    }

    // Inside the main window the menus are the main window's: their items reach the view.
    void balanceActionsFromTheMainWindowsMenus()
    {
        seedStatistics();
        QMainWindow main;
        auto* area = new QMdiArea(&main);
        main.setCentralWidget(area);
        for (int k = 0; k < 2; ++k) {
            ListViewWindow* view = k == 0 ? static_cast<ListViewWindow*>(new StatisticsWindow)
                                          : static_cast<ListViewWindow*>(new MonthlyWindow);
            // The subwindow becomes the view's parent. m_window stays empty in this test, so the
            // view is released through that parent at the end of each round.
            area->addSubWindow(view)->showMaximized();
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            view->selectRow(1);
            m_prompts->answerInputs({u"7"_qs});
            // Searched from the main window, not from the view, since the menus belong to it here.
            main.findChild<QMenu*>(k == 0 ? u"XG2"_qs : u"XG4"_qs)
                ->findChild<QAction*>(k == 0 ? u"xgye"_qs : u"xgbyye"_qs)
                ->trigger();
            // The prompts are shared by both rounds, so the count grows by one in each.
            QCOMPARE(m_prompts->count(), k + 1);
            QCOMPARE(view->model()->table().cell(1, k == 0 ? int(views::statistics::Balance) : 6),
                     k == 0 ? u"7.00"_qs : u"7"_qs);
            delete view->parentWidget();
        }
    }

    void yearStartBalance()
    {
        open<MonthlyWindow>();
        m_window->selectRow(0);
        // The second entry is a cancelled box, used up by the second trigger below.
        m_prompts->answerInputs({u"10000"_qs, std::nullopt});
        item("XG4", "xgncye")->trigger();
        QCOMPARE(m_prompts->summary(), QStringList(u"input|请输入修改后的本月余额|修改本月余额|none"_qs));
        QCOMPARE(m_prompts->last().initial, u"0.00"_qs);
        // Positions 1 and 2 are the year start and January: the first changes and January stays as
        // it was. value(0) gives an empty string if the row is missing, so the comparison fails
        // without reading past the list.
        QCOMPARE(yearRow().value(0).section(u'|', 1, 2), u"10000.00|0.00"_qs);
        // January's balance is still 0 while the year now starts at 10000, which leaves -10000 in
        // column 7.
        QCOMPARE(cell(0, 7), u"-10000"_qs);
        // No answer: nothing is stored. The box opened with the balance as stored.
        item("XG4", "xgncye")->trigger();
        QCOMPARE(m_prompts->last().initial, u"10000.00"_qs);
        QCOMPARE(yearRow().value(0).section(u'|', 1, 1), u"10000.00"_qs);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestBalanceWindows)
#include "tst_balancewindows.moc"
