/*
 * Drives the row menus of the overview and of the loan list with scripted answers and checks both
 * what the view shows and what the database holds afterwards. Each test gets a new database with
 * one loan and three open instalments, opens a view, queues the answers, selects a row and
 * triggers a menu item by name. Answers must be queued before the item is triggered, because the
 * prompts are answered while it runs. Several tests change the tables behind an open view, to see
 * that an action goes by the stored rows or refuses, and that a failing action leaves the tables
 * as they were.
 */
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "base/AmountAnswer.h"
#include "base/Clock.h"
#include "base/LoginState.h"
#include "views/LoanList.h"
#include "views/Overview.h"
#include "views/ui/BarChartView.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/ViewTableModel.h"
#include "windowkit/MessageBoxPrompts.h"
#include "windowkit/RowMenus.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

namespace {

const QDate Today(2016, 11, 17);

// Sets the date alone and leaves the other fields of the answer at their defaults.
EarlyRepaymentAnswer wholeLoanToday()
{
    EarlyRepaymentAnswer answer;
    answer.date = Today;
    return answer;
}

namespace ov = views::overview;
namespace ll = views::loanlist;

} // namespace

// The hidden menus' actions on the overview (确定回款, 修改利息) and on loans by platform
// (债权转让), driven through the menu items with scripted answers; 提前还款 (on both) where they
// share a behaviour (its own cases: tst_earlyrepaywindows).
class TestRowActionWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<QWidget> m_top; // the window holding the view
    // Doesn't own the view: it points to m_top itself or, in the main window test, to a view
    // inside it.
    ListViewWindow* m_view = nullptr;
    // The id of the seeded loan, which ties the instalments to it and tells it from the second
    // loan in transferClaim.
    int m_loan = 0;

    // 人人贷 (balance 10) with a loan of 1000 (400 of principal and 30 of interest received)
    // whose three open instalments are all due this month or overdue.
    void seed()
    {
        // The starting balance of 10 is the base of the later sums: one receipt of 101.50 makes it
        // 111.50, a sale for 650 makes it 660.00.
        m_db->exec(u"insert into ptsz (平台名称, 网址, 可用余额) values ('人人贷', '', 10)"_qs);
        // 600 of principal is outstanding here, while the three instalments below carry only 300.
        // A sale that took its principal from the instalments would therefore give other figures
        // than the tests expect.
        m_db->exec(u"insert into jcxq (平台名称, 借出日期, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, 还款方式, 期号) "
                   "values ('人人贷', '2016-08-10', 1000, 60, 400, 30, '4月', 0, '0/4')"_qs);
        m_loan = m_db->scalar(u"select max(JLID) from jcxq"_qs).toInt();
        // Each row is period, due date, interest. The interest is bound twice below, once for the
        // sum 100 + 1.50 = 101.50 and once for its own column.
        const char16_t* const rows[][3] = {{u"2/4", u"2016-10-10", u"1.50"},
                                            {u"3/4", u"2016-11-10", u"1.50"},
                                            {u"4/4", u"2016-11-20", u"1.50"}};
        for (const auto& row : rows)
            m_db->exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                       "values (?, '人人贷', ?, 100 + ?, 100, ?, ?, '按月每月付息', '否')"_qs,
                       {m_loan, QString::fromUtf16(row[0]), QString::fromUtf16(row[2]), QString::fromUtf16(row[2]),
                        QString::fromUtf16(row[1])});
    }

    template <typename View>
    View* open()
    {
        auto* view = new View;
        m_view = view;
        // m_top takes ownership and has to be set before show(), which works on it and not on
        // m_view.
        m_top.reset(view);
        show();
        return view;
    }
    void show()
    {
        m_top->resize(1200, 700);
        m_top->show();
        // qFatal and not QVERIFY, which would leave only this helper and let the test go on with a
        // hidden window.
        if (!QTest::qWaitForWindowExposed(m_top.get()))
            qFatal("the window was not shown");
    }
    void trigger(const char* menu, const char* item)
    {
        // Looks the item up through the current view, so a view must have been opened first. A
        // wrong menu or item name stops the run instead of passing as an action that did nothing.
        QAction* action = RowMenus::item(m_view, QString::fromLatin1(menu), QString::fromLatin1(item));
        if (!action)
            qFatal("no menu item %s", item);
        action->trigger();
    }
    QStringList column(int c) const
    {
        QStringList cells;
        const views::ViewTable& t = m_view->model()->table();
        for (int r = 0; r < t.rowCount(); ++r)
            cells << t.cell(r, c);
        return cells;
    }
    // Every row of the tables the actions write.
    QStringList everything() const
    {
        QStringList all;
        // The table names keep the sections apart, and select * keeps working after
        // failureHalfWayChangesNothing has renamed a column.
        for (const QString& table : {u"dsmx"_qs, u"jcxq"_qs, u"ptsz"_qs})
            all << table << m_db->rows(u"select * from "_qs + table);
        return all;
    }
    QString loan() const
    {
        // Has no condition on the loan, so it suits only tests with a single loan; transferClaim
        // adds a second one and asks by id.
        return m_db->scalar(u"select concat_ws('|', 借出金额, 待收利息, 已收本金, 已收利息) from jcxq"_qs);
    }
    // The panel's labels (by objectName) and the chart's bars of a view.
    static QStringList figures(ListViewWindow* view)
    {
        QStringList shown;
        for (const QLabel* label : view->findChildren<QLabel*>())
            if (label->objectName().startsWith(u"lab"_qs) || label->objectName().startsWith(u"Label"_qs))
                shown << label->objectName() + u'=' + label->text();
        // Sorting makes the labels independent of the order in which the widgets were created. The
        // chart's labels are added afterwards, so the order of the bars still counts in a
        // comparison.
        shown.sort();
        if (auto* chart = view->findChild<BarChartView*>())
            shown << chart->valueLabels();
        return shown;
    }
    QString balance() const { return m_db->scalar(u"select 可用余额 from ptsz"_qs); }
    QStringList states() const { return m_db->rows(u"select 期号, 到期时间, 是否还款 from dsmx order by gjid"_qs); }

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
        loginState().CompanyName = u"测试公司"_qs;
        seed();
    }
    void cleanup()
    {
        // The view goes before the prompts and the database, and m_view is cleared because it
        // pointed into what was just deleted.
        m_top.reset();
        m_view = nullptr;
        m_prompts.reset();
        m_db.reset();
    }

    void confirmReceiptTakesTheRowOut()
    {
        open<OverviewWindow>();
        QCOMPARE(column(ov::Period), QStringList({u"2/4"_qs, u"3/4"_qs, u"4/4"_qs}));
        // Row 1 is instalment 3/4, the middle one, so that a row follows it when it is taken out.
        m_view->selectRow(1);
        // Cancelled: nothing happens.
        const QStringList before = everything();
        // No answer is queued, which the scripted prompts treat as a cancelled box; the summary
        // shows it as "none".
        trigger("XG1", "qdhk");
        QCOMPARE(m_prompts->summary(),
                 QStringList(u"date|确认平台“人人贷”第 3/4 期的 101.50 元已经收到？\n收款日期（不早于借出日期，不晚于今天）："
                             "|确定回款|none"_qs));
        QCOMPARE(m_prompts->last().initial, u"2016-11-17"_qs);
        QCOMPARE(everything(), before);

        // The money came a week ago: the instalment is dated that day.
        m_prompts->clear();
        m_prompts->answerDates({QDate(2016, 11, 10)});
        trigger("XG1", "qdhk");
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(column(ov::Period), QStringList({u"2/4"_qs, u"4/4"_qs}));
        QCOMPARE(column(ov::Number), QStringList({u"1"_qs, u"2"_qs}));
        QCOMPARE(m_view->selectedRow(), 1); // the row that took the received one's place
        QCOMPARE(states(), QStringList({u"2/4|2016-10-10|否"_qs, u"3/4|2016-11-10|是"_qs, u"4/4|2016-11-20|否"_qs}));
        // Principal received goes from 400 to 500 and interest received from 30 to 31.50, while
        // the outstanding interest of 60 is left alone.
        QCOMPARE(loan(), u"1000.00|60.00|500.00|31.50"_qs);
        QCOMPARE(balance(), u"111.50"_qs);

        // A day before the loan was made is refused, and the row stays.
        m_prompts->answerDates({QDate(2016, 8, 9)});
        // The selection is still on row 1, now instalment 4/4. The loan was made on 2016-08-10, so
        // August 9 is just outside the allowed range.
        trigger("XG1", "qdhk");
        QCOMPARE(m_prompts->last().text, u"收款日期不能早于借出日期，也不能晚于今天，未作任何更改。"_qs);
        QCOMPARE(column(ov::Period), QStringList({u"2/4"_qs, u"4/4"_qs}));
        QCOMPARE(balance(), u"111.50"_qs);

        // The last row, received today: the new last row is selected.
        m_prompts->answerDates({Today});
        trigger("XG1", "qdhk");
        QCOMPARE(column(ov::Period), QStringList{u"2/4"_qs});
        // Row 1 no longer exists, so the selection moves up to row 0. The balance is now 111.50 +
        // 101.50 = 213.00.
        QCOMPARE(m_view->selectedRow(), 0);
        QCOMPARE(balance(), u"213.00"_qs);
    }

    // After an action every label and the chart of the open view agree with the ledger: they
    // read as in the same view opened afresh.
    void panelsAndChartFollowAnAction_data()
    {
        QTest::addColumn<bool>("loanList");
        QTest::addColumn<QString>("item");
        // "date" and "early" name the kind of prompt to answer; other values are the text typed
        // into an input box.
        QTest::addColumn<QString>("answer");
        QTest::addRow("确定回款") << false << u"qdhk"_qs << u"date"_qs;
        QTest::addRow("修改利息") << false << u"XGLX"_qs << u"25"_qs;
        QTest::addRow("债权转让") << true << u"zqzr"_qs << u"250"_qs;
        QTest::addRow("提前还款, overview") << false << u"tqhk"_qs << u"early"_qs;
        QTest::addRow("提前还款, loans") << true << u"tqhk"_qs << u"early"_qs;
    }
    void panelsAndChartFollowAnAction()
    {
        QFETCH(bool, loanList);
        QFETCH(QString, item);
        QFETCH(QString, answer);
        if (loanList)
            open<LoanListWindow>();
        else
            open<OverviewWindow>();
        const QStringList before = figures(m_view);
        m_view->selectRow(0);
        if (answer == u"date")
            m_prompts->answerDates({Today});
        else if (answer == u"early")
            m_prompts->answerEarlyRepayments({wholeLoanToday()});
        else
            m_prompts->answerInputs({answer});
        trigger(loanList ? "XG3" : "XG1", item.toLatin1().constData());
        QCOMPARE(m_prompts->count(), 1);
        const QStringList after = figures(m_view);
        // Without this an action that changed nothing would pass, since an untouched view also
        // equals a fresh one.
        QVERIFY(after != before);
        std::unique_ptr<ListViewWindow> fresh;
        if (loanList)
            fresh = std::make_unique<LoanListWindow>();
        else
            fresh = std::make_unique<OverviewWindow>();
        // The fresh view is never shown, so its labels and chart must be filled by the time its
        // constructor returns.
        QCOMPARE(after, figures(fresh.get()));
    }

    void confirmReceiptWithoutSelectionOnlyRenumbers()
    {
        open<OverviewWindow>();
        // With no row selected the action has no instalment to work on, so the tables stay as they
        // are and the three rows keep the numbers 1 to 3.
        m_view->list()->clearSelection();
        const QStringList before = everything();
        trigger("XG1", "qdhk");
        QCOMPARE(column(ov::Number), QStringList({u"1"_qs, u"2"_qs, u"3"_qs}));
        QCOMPARE(everything(), before);
    }

    // The list is out of date: nothing is stored, a message says why, and the list is read again.
    void staleRowIsRefused_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        // Statements run after the view has read its list and before the action, as if another
        // window had changed the ledger.
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("message");
        QTest::addRow("确定回款, received elsewhere")
            << u"XG1"_qs << u"qdhk"_qs << QStringList{u"update dsmx set 是否还款='是' where 期号='2/4'"_qs}
            << u"这笔回款已经确认收回"_qs;
        QTest::addRow("确定回款, loan deleted")
            << u"XG1"_qs << u"qdhk"_qs << QStringList{u"delete from dsmx"_qs, u"delete from jcxq"_qs}
            << u"这笔回款（或它所属的借出、平台）已不在账上"_qs;
        QTest::addRow("修改利息, received elsewhere")
            << u"XG1"_qs << u"XGLX"_qs << QStringList{u"update dsmx set 是否还款='是' where 期号='2/4'"_qs}
            << u"这笔回款已经确认收回"_qs;
        QTest::addRow("债权转让, sold elsewhere")
            << u"XG3"_qs << u"zqzr"_qs
            << QStringList{u"update dsmx set 是否还款='转'"_qs, u"update jcxq set 已收本金=1000, 已收利息=80, 待收利息=80"_qs}
            << u"这笔债权已没有待收的回款"_qs;
    }
    void staleRowIsRefused()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, message);
        const bool loans = menu == u"XG3";
        if (loans)
            open<LoanListWindow>();
        else
            open<OverviewWindow>();
        for (const QString& statement : meanwhile)
            m_db->exec(statement);
        // Taken after those statements, so that the comparison below sees only what the action
        // itself writes.
        const QStringList before = everything();
        // One body serves receipts, interest changes and sales, so both kinds of answer are queued
        // and the one not asked for is left over.
        m_prompts->answerInputs({u"20"_qs});
        m_prompts->answerDates({Today});
        m_view->selectRow(0);
        trigger(menu.toLatin1().constData(), item.toLatin1().constData());

        QCOMPARE(everything(), before);
        const ScriptedPrompts::Shown said = m_prompts->last();
        QCOMPARE(said.kind, ScriptedPrompts::Kind::Message);
        // Compares only the beginning, so the message may go on after the reason.
        QVERIFY2(said.text.startsWith(message), qPrintable(said.text));
        QCOMPARE(said.icon, Prompts::Icon::Warning);
        // The list shows what a list read afresh shows.
        const views::ViewTable shown = m_view->model()->table();
        // The casts give both branches one type; pointers to two different window classes have no
        // common type in a conditional expression.
        std::unique_ptr<ListViewWindow> fresh(loans ? static_cast<ListViewWindow*>(new LoanListWindow)
                                                    : static_cast<ListViewWindow*>(new OverviewWindow));
        QCOMPARE(shown.rows, fresh->model()->table().rows);
    }

    // Whatever the list shows, an action writes with the stored rows: the platform's name as it is
    // now, the instalment's stored interest, the loan's stored outstanding principal.
    void actionsWriteWithTheStoredRows_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("answer");
        // Run after the action; its rows must equal the expected ones.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QStringList renamed = {u"update ptsz set 平台名称='新名'"_qs, u"update jcxq set 平台名称='新名'"_qs,
                                     u"update dsmx set 平台名称='新名'"_qs};
        const QString balances = u"select concat_ws('|', 平台名称, 可用余额) from ptsz"_qs;
        const QString sale = u"select concat_ws('|', 平台名称, 待收, 本金, 利息) from dsmx where 期号='0/0'"_qs;
        // The list still holds the old name, yet the 101.50 must reach the renamed platform: 10 +
        // 101.50 = 111.50.
        QTest::addRow("确定回款, platform renamed")
            << u"XG1"_qs << u"qdhk"_qs << renamed << QString() << balances << QStringList{u"新名|111.50"_qs};
        // The sale adds 650 to the balance of 10. Its own row splits 650 into the outstanding
        // principal of 600 and a gain of 50, under the new name.
        QTest::addRow("债权转让, platform renamed")
            << u"XG3"_qs << u"zqzr"_qs << renamed << u"650"_qs
            << (balances + u" union all "_qs + sale) << QStringList{u"新名|660.00"_qs, u"新名|650.00|600.00|50.00"_qs};
        // The stored principal due is now 1000 - 500 = 500, so a sale for 650 gains 150 and
        // interest received becomes 31.50 + 150 = 181.50. The 600 still in the list would give a
        // gain of only 50.
        QTest::addRow("债权转让, an instalment received meanwhile")
            << u"XG3"_qs << u"zqzr"_qs
            << QStringList{u"update dsmx set 是否还款='是' where 期号='2/4'"_qs,
                           u"update jcxq set 已收本金=500, 已收利息=31.50"_qs}
            << u"650"_qs << (u"select concat_ws('|', 已收本金, 已收利息) from jcxq union all "_qs + sale)
            << QStringList{u"1000.00|181.50"_qs, u"人人贷|650.00|500.00|150.00"_qs};
        // The stored interest of 2.50 is replaced by 2, so the loan's 61 becomes 61 - 2.50 + 2 =
        // 60.50. Starting from the 1.50 still listed would give 61.50.
        QTest::addRow("修改利息, interest changed meanwhile")
            << u"XG1"_qs << u"XGLX"_qs
            << QStringList{u"update dsmx set 利息=2.50, 待收=102.50 where 期号='2/4'"_qs,
                           u"update jcxq set 待收利息=61"_qs}
            << u"2"_qs << u"select 待收利息 from jcxq"_qs << QStringList{u"60.50"_qs};
    }
    void actionsWriteWithTheStoredRows()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, answer);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        if (menu == u"XG3")
            open<LoanListWindow>();
        else
            open<OverviewWindow>();
        for (const QString& statement : meanwhile)
            m_db->exec(statement);
        // An empty answer in the data means that the action asks for no text; queuing it anyway
        // would leave it over and fail the check for unanswered prompts.
        if (!answer.isEmpty())
            m_prompts->answerInputs({answer});
        if (item == u"qdhk")
            m_prompts->answerDates({Today});
        m_view->selectRow(0);
        trigger(menu.toLatin1().constData(), item.toLatin1().constData());
        // Shows that the action really asked, and so did not turn back before its prompt.
        QCOMPARE(m_prompts->unanswered(), 0);
        QCOMPARE(m_db->rows(query), expected);
    }

    // The box opens with the row's interest; an answer that is not a plain amount is refused.
    void changeInterest_data()
    {
        // An optional without a value is a cancelled box and an empty string is an empty box that
        // was accepted. Both leave the interest alone without a message.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("cells");    // 利  息|待收金额
        QTest::addColumn<QString>("interest"); // the loan's 待收利息
        QTest::addColumn<bool>("refused");
        // The instalment becomes 100 + 2 = 102.00 and the loan's outstanding interest 60 - 1.50 +
        // 2 = 60.50.
        QTest::addRow("2") << std::optional(u"2"_qs) << u"2.00|102.00"_qs << u"60.50"_qs << false;
        // Full-width digits and point are accepted and stored as 2.25, so the loan has 60 - 1.50 +
        // 2.25 = 60.75.
        QTest::addRow("full-width") << std::optional(u"２．２５"_qs) << u"2.25|102.25"_qs << u"60.75"_qs << false;
        QTest::addRow("cancel") << std::optional<QString>() << u"1.50|101.50"_qs << u"60.00"_qs << false;
        QTest::addRow("empty") << std::optional(QString()) << u"1.50|101.50"_qs << u"60.00"_qs << false;
        QTest::addRow("negative") << std::optional(u"-3"_qs) << u"1.50|101.50"_qs << u"60.00"_qs << true;
        QTest::addRow("not a number") << std::optional(u"abc"_qs) << u"1.50|101.50"_qs << u"60.00"_qs << true;
    }
    void changeInterest()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, cells);
        QFETCH(QString, interest);
        QFETCH(bool, refused);
        open<OverviewWindow>();
        m_prompts->answerInputs({answer});
        m_view->selectRow(1);
        trigger("XG1", "XGLX");

        // A refused answer brings up a message after the input box, which makes two prompts;
        // otherwise there is just the box.
        QCOMPARE(m_prompts->count(), refused ? 2 : 1);
        const ScriptedPrompts::Shown asked = m_prompts->shown().first();
        QCOMPARE(asked.text + u'|' + asked.title + u'|' + asked.initial, u"请输入修改后的回款利息|修改回款利息|1.50"_qs);
        if (refused)
            QCOMPARE(m_prompts->summary().last(),
                     u"message|"_qs + AmountAnswer::refusalMessage() + u"|修改回款利息|warning"_qs);
        const views::ViewTable& t = m_view->model()->table();
        QCOMPARE(t.cell(1, ov::Interest) + u'|' + t.cell(1, ov::Amount), cells);
        // The same text is expected from the view and from the table, so the list can't show a
        // value that was not stored.
        QCOMPARE(m_db->scalar(u"select concat_ws('|', 利息, 待收) from dsmx where 期号='3/4'"_qs), cells);
        QCOMPARE(m_db->scalar(u"select 待收利息 from jcxq"_qs), interest);
        QCOMPARE(column(ov::Period).size(), 3);
        QCOMPARE(m_view->selectedRow(), 1);
    }

    // The program's own input box opens with the current amount filled in and selected, so that
    // what is typed replaces it.
    void answerBoxOpensWithTheAmountSelected()
    {
        open<OverviewWindow>();
        MessageBoxPrompts boxes;
        // Keeps the scripted prompts so they can be put back below. That has to happen before this
        // test ends, because boxes is a local object.
        Prompts* scripted = setPrompts(&boxes);
        QString selected;
        QTimer poll;
        // The input box is modal and trigger() does not return until it is closed, so the typing
        // has to come from a timer that runs in the box's own event loop.
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            auto* line = box ? box->findChild<QLineEdit*>() : nullptr;
            // The box is not open yet or has no line edit; the next tick tries again.
            if (!line)
                return;
            // Stopped before typing, so that no further tick handles the same box a second time.
            poll.stop();
            selected = line->selectedText();
            QTest::keyClicks(line, u"2"_qs);
            QTest::keyClick(line, Qt::Key_Return);
        });
        // Must be running before the item is triggered, or nothing would ever close the box.
        poll.start(10);
        m_view->selectRow(1);
        trigger("XG1", "XGLX");
        setPrompts(scripted);
        QCOMPARE(selected, u"1.50"_qs);
        QCOMPARE(m_view->model()->table().cell(1, ov::Interest), u"2.00"_qs);
    }

    void transferClaim_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("loanRow");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("saleRow"); // 待收|本金|利息 of the sale's row; empty when not sold
        QTest::addColumn<bool>("refused");
        const QString unsold = u"1000.00|60.00|400.00|30.00"_qs;
        // Outstanding principal is 600, so 650 brings a gain of 50. Interest received becomes 30 +
        // 50 = 80, the outstanding interest is set to the same 80, the principal counts as fully
        // received and the balance grows from 10 to 660.
        QTest::addRow("650") << std::optional(u"650"_qs) << u"1000.00|80.00|1000.00|80.00"_qs << u"660.00"_qs
                             << u"650.00|600.00|50.00"_qs << false;
        // The comma is accepted: 1000.50 - 600 = 400.50 of gain, interest of 30 + 400.50 = 430.50
        // and a balance of 1010.50.
        QTest::addRow("thousands separator") << std::optional(u"1,000.50"_qs) << u"1000.00|430.50|1000.00|430.50"_qs
                                             << u"1010.50"_qs << u"1000.50|600.00|400.50"_qs << false;
        // Zero is a valid price, unlike an empty box: the gain is 0 - 600 = -600, interest becomes
        // 30 - 600 = -570 and the balance stays at 10.
        QTest::addRow("0") << std::optional(u"0"_qs) << u"1000.00|-570.00|1000.00|-570.00"_qs << u"10.00"_qs
                           << u"0.00|600.00|-600.00"_qs << false;
        // An empty sale row tells transferClaim that nothing may have been sold; the loan then
        // keeps its four seeded amounts.
        QTest::addRow("cancel") << std::optional<QString>() << unsold << u"10.00"_qs << QString() << false;
        QTest::addRow("empty") << std::optional(QString()) << unsold << u"10.00"_qs << QString() << false;
        QTest::addRow("negative") << std::optional(u"-650"_qs) << unsold << u"10.00"_qs << QString() << true;
        QTest::addRow("not a number") << std::optional(u"很多"_qs) << unsold << u"10.00"_qs << QString() << true;
    }
    void transferClaim()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, loanRow);
        QFETCH(QString, balance);
        QFETCH(QString, saleRow);
        QFETCH(bool, refused);
        // A second loan keeps its row.
        m_db->exec(u"insert into jcxq (平台名称, 借出日期, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, 还款方式, 期号) "
                   "values ('人人贷', '2016-09-10', 500, 15, 0, 0, '1月', 0, '0/1')"_qs);
        open<LoanListWindow>();
        QCOMPARE(column(ll::Id).size(), 2);
        // Proves that row 0 is the seeded loan, as the second one has 500 outstanding.
        QCOMPARE(m_view->model()->table().cell(0, ll::PrincipalDue), u"600.00元"_qs);
        m_prompts->answerInputs({answer});
        m_view->selectRow(0);
        trigger("XG3", "zqzr");

        QCOMPARE(m_prompts->count(), refused ? 2 : 1);
        const ScriptedPrompts::Shown asked = m_prompts->shown().first();
        // The box offers the outstanding principal, 1000 - 400, as the price.
        QCOMPARE(asked.text + u'|' + asked.title + u'|' + asked.initial, u"请输入该债权转出金额|债权转让|600.00"_qs);
        if (refused)
            QCOMPARE(m_prompts->summary().last(),
                     u"message|"_qs + AmountAnswer::refusalMessage() + u"|债权转让|warning"_qs);
        QCOMPARE(m_db->scalar(u"select concat_ws('|', 借出金额, 待收利息, 已收本金, 已收利息) from jcxq where JLID=?"_qs,
                              {m_loan}),
                 loanRow);
        // The fetched column named balance hides the method of that name, so the method needs
        // this->.
        QCOMPARE(this->balance(), balance);
        if (!saleRow.isEmpty()) {
            // The second loan was inserted right after the seeded one and has the next id. It is
            // the only row left and is numbered from 1 again.
            QCOMPARE(column(ll::Id), QStringList{QString::number(m_loan + 1)});
            QCOMPARE(column(ll::Number), QStringList{u"1"_qs});
            // The three open instalments are marked as transferred, not as received. The row with
            // period 0/0 is the sale itself and is checked below.
            QCOMPARE(m_db->rows(u"select 是否还款 from dsmx where 期号 <> '0/0' order by gjid"_qs),
                     QStringList({u"转"_qs, u"转"_qs, u"转"_qs}));
            // The sale is booked as one more row of the sold loan, dated today and already
            // received.
            QCOMPARE(m_db->rows(u"select concat_ws('|', jgid, 平台名称, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                                "from dsmx where 期号='0/0'"_qs),
                     QStringList{QString::number(m_loan) + u"|人人贷|"_qs + saleRow + u"|2016-11-17|按月每月付息|是"_qs});
        } else {
            QCOMPARE(column(ll::Number), QStringList({u"1"_qs, u"2"_qs}));
            // All three instalments are still open, so a cancelled or refused sale did not touch
            // them.
            QCOMPARE(m_db->scalar(u"select count(*) from dsmx where 是否还款='否'"_qs), u"3"_qs);
        }
    }

    // A step that fails half-way: a message, every table as it was, the row still listed.
    void failureHalfWayChangesNothing_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        // Renames a column that the action needs, so that one of its statements fails in the
        // database.
        QTest::addColumn<QString>("breaking");
        QTest::addColumn<QString>("action");
        QTest::addRow("确定回款") << u"XG1"_qs << u"qdhk"_qs << u"alter table ptsz rename column 可用余额 to 余额"_qs
                              << u"确定回款"_qs;
        QTest::addRow("修改利息") << u"XG1"_qs << u"XGLX"_qs << u"alter table dsmx rename column 待收 to 金额"_qs
                              << u"修改利息"_qs;
        QTest::addRow("债权转让") << u"XG3"_qs << u"zqzr"_qs << u"alter table dsmx rename column 还款方式 to 方式"_qs
                              << u"债权转让"_qs;
        QTest::addRow("提前还款, overview") << u"XG1"_qs << u"tqhk"_qs
                                        << u"alter table ptsz rename column 可用余额 to 余额"_qs << u"提前还款"_qs;
        QTest::addRow("提前还款, loans") << u"XG3"_qs << u"tqhk"_qs << u"alter table jcxq rename column 最近收款日 to 收款日"_qs
                                     << u"提前还款"_qs;
    }
    void failureHalfWayChangesNothing()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QString, breaking);
        QFETCH(QString, action);
        if (menu == u"XG3")
            open<LoanListWindow>();
        else
            open<OverviewWindow>();
        // The shown cells are kept from before the column is renamed, the tables from after it,
        // because only the action's own writes may not remain.
        const QStringList shown = column(1);
        const QStringList cells = m_view->model()->table().rows.value(0);
        m_db->exec(breaking);
        const QStringList before = everything();
        // Each kind of prompt gets an answer, so whichever item is triggered gets past its
        // question and on to the failing statement.
        m_prompts->answerInputs({u"20"_qs});
        m_prompts->answerDates({Today});
        m_prompts->answerEarlyRepayments({wholeLoanToday()});
        m_view->selectRow(0);
        trigger(menu.toLatin1().constData(), item.toLatin1().constData());

        // Holds only if whatever the action wrote before the failing statement was taken back.
        QCOMPARE(everything(), before);
        QCOMPARE(m_prompts->last().title + u'|' + ScriptedPrompts::iconName(m_prompts->last().icon), u"错误提示|stop"_qs);
        QVERIFY2(m_prompts->last().text.startsWith(action), qPrintable(m_prompts->last().text));
        QCOMPARE(column(1), shown);
        QCOMPARE(m_view->model()->table().rows.value(0), cells);
    }

    // A view made for the main window gets there after its constructor; the menus it pops up
    // are the main window's, and their items must reach the view.
    void actionsReachTheViewInsideTheMainWindow()
    {
        // Built by hand because open() would make the view a top-level window. m_top owns the main
        // window, which deletes the area and the view with it.
        auto* main = new QMainWindow;
        m_top.reset(main);
        auto* area = new QMdiArea(main);
        main->setCentralWidget(area);
        auto* view = new OverviewWindow;
        m_view = view;
        area->addSubWindow(view)->showMaximized();
        show();
        m_view->selectRow(0);
        // Fetched through the main window, as its menu would do, and compared with the view's own
        // item: both lookups must give the same action object.
        QAction* receipt = RowMenus::item(main, u"XG1"_qs, u"qdhk"_qs);
        QVERIFY(receipt == RowMenus::item(view, u"XG1"_qs, u"qdhk"_qs));
        m_prompts->answerDates({Today});
        receipt->trigger();
        // Row 0 was instalment 2/4; its 101.50 brings the balance from 10 to 111.50.
        QCOMPARE(column(ov::Period), QStringList({u"3/4"_qs, u"4/4"_qs}));
        QCOMPARE(balance(), u"111.50"_qs);
    }
};

QTEST_MAIN(TestRowActionWindows)
#include "tst_rowactionwindows.moc"
