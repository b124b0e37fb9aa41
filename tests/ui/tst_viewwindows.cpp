/*
 * Exercises the ledger's list views (overview, loans by platform, statistics, monthly) by writing
 * rows into a new database, opening a view on them and comparing cells, labels, filters, chart and
 * layout with values worked out by hand. Other tests run the command-line report on the same
 * database and compare its JSON with the window, or its tables before and after. Later tests drive
 * the views through the main window's menus, with dialogs replaced by stubs in the global openers.
 * Expected values depend on the clock being pinned for the whole run. The fixture makes the
 * database and scripted prompts before each test and releases the window ahead of them afterwards,
 * while the global login, edit and opener state is put back between tests.
 */
#include "AccountsTestKit.h"
#include "support/LendingWindowInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/ViewWindowKit.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "db/Conn.h"
#include "shell/MainWindow.h"
#include "views/Monthly.h"
#include "views/ui/BarChartView.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/MonthlyWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/RegisterViews.h"
#include "views/ui/StatisticsWindow.h"
#include "views/ui/ViewTableModel.h"
#include "windowkit/DialogOpeners.h"
#include "windowkit/ViewMakers.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

using namespace LendingInput;

namespace {

// The seeded due dates are chosen around this day: 2016-10-31 lies 17 days before it and
// 2016-11-20 three days after, which gives the -17 and 3 in the days-left column. Moving it
// changes the expected rows, labels and chart months.
const QDate Today(2016, 11, 17);
// A platform name holding an apostrophe must list its rows like any other.
const QString Quoted = u"老王's贷"_qs;

} // namespace

// The overview and the loans-by-platform windows against a fresh database per test.
class TestViewWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Owns the window opened by openOverview, openLoans or open. child, label and column
    // dereference it unchecked, so a test opens a window before calling them. Tests that build a
    // MainWindow leave this empty.
    std::unique_ptr<ListViewWindow> m_window;

    // The sample ledger: two platforms, instalments overdue, due this month and later.
    void seedOverview()
    {
        // Two platforms hold a balance of 10.00 together. Three instalments are unpaid, with
        // amounts 1100.50 + 100.55 + 200.00 = 1401.05, principal 1290.00 and interest 111.05; the
        // fourth, 50.00 due 2016-11-05, is marked 是 and counts as received. Expected labels and
        // rows in several tests are worked out from these figures, so a changed row here has to be
        // followed through them.
        seedPlatform(u"人人贷"_qs, u"10.00"_qs);
        seedPlatform(Quoted, u"0.00"_qs);
        seedInstalment(1, u"人人贷"_qs, u"2016-10-31"_qs, u"1100.50"_qs, u"1000.00"_qs, u"100.50"_qs);
        seedInstalment(2, Quoted, u"2016-11-20"_qs, u"100.55"_qs, u"100.00"_qs, u"0.55"_qs);
        seedInstalment(1, u"人人贷"_qs, u"2016-12-20"_qs, u"200.00"_qs, u"190.00"_qs, u"10.00"_qs);
        seedInstalment(2, Quoted, u"2016-11-05"_qs, u"50.00"_qs, u"48.00"_qs, u"2.00"_qs, u"是"_qs);
    }

    static ListViewWindow* openedView(MainWindow& main)
    {
        // Takes the first sub-window, so it suits tests that keep a single view open. The cast
        // gives null when that sub-window holds some other kind of widget, just as an empty area
        // does.
        const QList<QMdiSubWindow*> children = main.mdiArea()->subWindowList();
        return children.isEmpty() ? nullptr : qobject_cast<ListViewWindow*>(children.first()->widget());
    }
    OverviewWindow* openOverview() { return viewkit::show<OverviewWindow>(m_window); }
    LoanListWindow* openLoans() { return viewkit::show<LoanListWindow>(m_window); }
    template <typename Window>
    Window* open()
    {
        return viewkit::show<Window>(m_window);
    }

    template <typename T>
    T* child(const char* name)
    {
        // A missing widget ends the whole run through qFatal instead of failing one test. That is
        // why callers can chain on the result without a null check; the message gives the name
        // that was looked up.
        T* widget = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no %s", name);
        return widget;
    }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    QStringList column(int c) { return viewkit::column(m_window.get(), c); }
    void seedPlatform(const QString& name, const QString& balance) { viewkit::seedPlatform(*m_db, name, balance); }
    void seedLoan(const QString& platform, const QString& lent, const QString& rate, const QString& fee)
    {
        viewkit::seedLoan(*m_db, platform, lent, rate, fee);
    }
    // The state defaults to 否, an instalment still to be received; pass 是 for one already paid.
    // The loan number is given by the caller and need not match a row made by seedLoan.
    void seedInstalment(int loan, const QString& platform, const QString& due, const QString& amount,
                        const QString& principal, const QString& interest, const QString& state = u"否"_qs)
    {
        viewkit::seedInstalment(*m_db, loan, platform, due, amount, principal, interest, state);
    }

    // Runs corvalt-report --json for view on this ledger; printed gets what it printed.
    void runReport(const QString& view, const QString& today, const QStringList& options, QJsonObject& printed)
    {
        // The QtTest macros leave a function with a plain return, so this one is void and hands
        // its result back through printed. A failure here does not stop the caller, which has to
        // ask QTest::currentTestFailed() before using printed.
        QProcess report;
        report.start(QStringLiteral(CORVALT_REPORT),
                     QStringList{u"--user"_qs, m_db->name(), u"--view"_qs, view, u"--today"_qs, today, u"--json"_qs}
                         + options);
        QVERIFY(report.waitForFinished(30000));
        // Checked ahead of the exit code so that a failing report shows its own error text in the
        // test log, not just a number.
        QCOMPARE(QString::fromUtf8(report.readAllStandardError()), QString());
        QCOMPARE(report.exitCode(), 0);
        printed = QJsonDocument::fromJson(report.readAllStandardOutput()).object();
        QCOMPARE(printed.value(u"view"_qs).toString(), view);
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes QtTest skip the test functions, so a run without a
        // database gives this one message rather than a failure for every test.
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(Today);
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }

    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        loginState().CompanyName = u"测试公司"_qs;
        // Login and edit state are global and outlive a test. Starting from a default
        // LoanEditState keeps a loan number left by an earlier double-click from leaking into the
        // next test.
        loanEditState() = LoanEditState{};
    }
    void cleanup()
    {
        // The window goes first, while the database and prompts it may still use exist. The
        // openers are cleared next because a stub can capture a test's local variables by
        // reference, and those are gone once the test function has returned.
        m_window.reset();
        dialogOpeners() = DialogOpeners{};
        m_prompts.reset();
        m_db.reset();
    }

    void overviewOpensOnThisMonth()
    {
        seedOverview();
        openOverview();
        QCOMPARE(child<QComboBox>("Combo1")->count(), 3);
        QCOMPARE(child<QComboBox>("Combo1")->itemText(2), Quoted);
        QVERIFY(child<QCheckBox>("Check1")->isChecked());
        // With Check1 on, the list holds what is unpaid up to the end of this month: the overdue
        // October instalment and the one due on the 20th. The December instalment is too late, and
        // the one due 2016-11-05 is already paid.
        QCOMPARE(column(views::overview::Due), (QStringList{u"2016-10-31"_qs, u"2016-11-20"_qs}));
        QCOMPARE(column(views::overview::DaysLeft), (QStringList{u"-17"_qs, u"3"_qs}));
        QCOMPARE(column(views::overview::Number), (QStringList{u"1"_qs, u"2"_qs}));
        QVERIFY(m_window->list()->isColumnHidden(views::overview::Id));
        QVERIFY(m_window->list()->isColumnHidden(views::overview::LoanId));
        QCOMPARE(m_window->model()->headerData(6, Qt::Horizontal).toString(), u"本  金"_qs);
        // The overdue row is red through the model.
        QCOMPARE(m_window->model()->index(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        // ... and its 剩余天数 carries the mark of its age, 17 days; a row not yet due has none.
        const QModelIndex days = m_window->model()->index(0, views::overview::DaysLeft);
        // Row 0 is 17 days late, which falls in the 16-30 day band named by the tooltip. The two
        // checks after the tooltip pin the mark to that one cell: neither the row due in three
        // days nor another column of the overdue row has a decoration.
        QVERIFY(!days.data(Qt::DecorationRole).value<QIcon>().isNull());
        QCOMPARE(days.data(Qt::ToolTipRole).toString(), u"逾期16-30天"_qs);
        QVERIFY(!m_window->model()->index(1, views::overview::DaysLeft).data(Qt::DecorationRole).isValid());
        QVERIFY(!m_window->model()->index(0, views::overview::Due).data(Qt::DecorationRole).isValid());
        QVERIFY(m_window->model()->index(1, 2).data(Qt::FontRole).value<QFont>().bold());

        // The count and sum take the instalments due in November whether paid or not: 100.55 +
        // 50.00 = 150.55. The overdue October amount is left out, although the list above shows
        // it.
        QCOMPARE(label("labCONUT"), u"本月共有 2 笔回款，总待收 150.55 元。"_qs);
        QCOMPARE(label("Label6"), u"已收回 50 元，其中利息 2 元。"_qs);
        // Expected assets are the unpaid amounts plus the platform balance, 1401.05 + 10.00 =
        // 1411.05. Total assets on the next label use principal instead of full amounts, 1290.00 +
        // 10.00 = 1300.00. The paid instalment is in neither sum.
        QCOMPARE(label("labDQJL"), u"预期资产 1411.05 元，待收利息 111.05 元。"_qs);
        QCOMPARE(label("Label7"), u"资产总额 1300.00 元，可用余额 10 元。"_qs);
        QCOMPARE(label("Label8"), u"已赚利息 2 元，其中奖励 0 元。"_qs);

        auto* chart = child<QChartView>("MSChart1")->chart();
        auto* series = qobject_cast<QBarSeries*>(chart->series().value(0));
        QVERIFY(series);
        // Five months from November to March, with one bar set per month rather than one set of
        // five bars. That is why the months are read from the labels of the sets and a bar's value
        // is at position 0 of its set.
        QCOMPARE(series->count(), 5);
        // The legend names the month (with its amount where there is room), the bar carries the value.
        QCOMPARE(series->barSets().at(0)->label().section(u' ', 0, 0), u"11月"_qs);
        QCOMPARE(series->barSets().at(1)->label().section(u' ', 0, 0), u"12月"_qs);
        QCOMPARE(series->barSets().at(4)->label().section(u' ', 0, 0), u"3月"_qs);
        QCOMPARE(child<BarChartView>("MSChart1")->valueLabels(),
                 QStringList({u"2"_qs, u"10"_qs, u"0"_qs, u"0"_qs, u"0"_qs}));
        QCOMPARE(chart->legend()->alignment(), Qt::AlignTop);
    }

    // In a narrow window a column is never narrower than its widest text; the list scrolls.
    void narrowWindowKeepsEveryCellWhole()
    {
        seedOverview();
        // A seven-digit amount makes the texts of three columns much wider than in the sample
        // ledger, so the column widths are really put to the test at 640 pixels.
        seedInstalment(1, u"人人贷"_qs, u"2016-11-25"_qs, u"1847790.53"_qs, u"1800000.00"_qs, u"47790.53"_qs);
        // Built by hand instead of through openOverview so that the size is set before the window
        // is first shown. The fixture takes ownership at once, so a failed check below does not
        // leak it.
        auto* view = new OverviewWindow;
        m_window.reset(view);
        view->resize(640, 420);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // The model gives some cells a bold font, and bold text is the wider one. Measuring with
        // it gives a bound that also holds for cells drawn in the normal weight.
        QFont bold = view->list()->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        const views::ViewTable& t = view->model()->table();
        for (int c = 0; c < t.columnCount(); ++c) {
            // A hidden column reports a width of 0 and would fail the comparison for any text in
            // it.
            if (t.columns[c].hidden())
                continue;
            for (int r = 0; r < t.rowCount(); ++r)
                QVERIFY2(view->list()->columnWidth(c) >= metrics.horizontalAdvance(t.cell(r, c)),
                         qPrintable(t.cell(r, c)));
        }
    }

    void overviewFilters()
    {
        seedOverview();
        openOverview();
        choose(child<QComboBox>("Combo1"), 2);
        QCOMPARE(column(views::overview::Platform), QStringList{Quoted});

        // Check1 lists every platform again, whatever Combo1 shows, in both modes.
        QTest::mouseClick(child<QCheckBox>("Check1"), Qt::LeftButton);
        QVERIFY(!child<QCheckBox>("Check1")->isChecked());
        QCOMPARE(child<QComboBox>("Combo1")->currentText(), Quoted);
        // The combo box still shows one platform, yet instalments of both are listed, now
        // including December's. The paid one from 2016-11-05 stays out in this mode too.
        QCOMPARE(column(views::overview::Due),
                 (QStringList{u"2016-10-31"_qs, u"2016-11-20"_qs, u"2016-12-20"_qs}));
        // The list has been filled several times by now; the chart must hold one series, not one
        // more for each fill.
        QCOMPARE(child<QChartView>("MSChart1")->chart()->series().size(), 1);
        QVERIFY(child<QChartView>("MSChart1")->isVisible());
    }

    void overviewAmountSearch()
    {
        seedOverview();
        openOverview();
        QTest::mouseClick(child<QCheckBox>("Check1"), Qt::LeftButton);
        auto* search = child<QLineEdit>("txtCZ");

        QTest::mouseClick(child<QPushButton>("cmdCZ"), Qt::LeftButton);
        // An empty search box brings the prompt and leaves the list alone: the three unpaid rows
        // are still there.
        QCOMPARE(m_prompts->summary(), QStringList(u"message|请输入要查找的待收金额数值！|提示|warning"_qs));
        QCOMPARE(m_window->model()->rowCount(), 3);

        // Only digits and one point get into the box.
        search->setFocus();
        // The letter, the minus sign and the second point are dropped as they are typed, so
        // 1a0-0.5.0 leaves 100.50 in the box.
        typeText(search, u"1a0-0.5.0"_qs);
        QCOMPARE(search->text(), u"100.50"_qs);
        QTest::mouseClick(child<QPushButton>("cmdCZ"), Qt::LeftButton);
        // The search goes by the number's digits, not by equality or by the text as typed: 1100.50
        // and 100.55 both contain 100.5, while 100.55 does not contain 100.50. The row of 200.00
        // drops out.
        QCOMPARE(column(views::overview::Amount), (QStringList{u"1100.50"_qs, u"100.55"_qs}));
    }

    void doubleClickEditsTheLoanAndRefillsAfterAChange()
    {
        seedOverview();
        openOverview();
        int openedWith = -1;
        // Stands in for the loan dialog and runs while the double-click is being handled. A failed
        // check inside the lambda leaves the lambda alone, so openedWith starts at -1 and is
        // compared outside it, which also catches a dialog that was never opened.
        dialogOpeners().loanEntry = [&](QWidget*) {
            openedWith = loanEditState().EditLoanId;
            QVERIFY(loanEditState().LoanOpenedForEdit);
            // The dialog deletes the other loan's instalments.
            conn::ScopedConnection connection;
            conn::execute(conn::SharedConnection(), u"delete from dsmx where jgid=1"_qs);
        };
        // A double-click is a press, a release and the double-click itself.
        const QPoint onRow = m_window->list()->visualRect(m_window->model()->index(1, 2)).center();
        QTest::mouseClick(m_window->list()->viewport(), Qt::LeftButton, {}, onRow);
        QTest::mouseDClick(m_window->list()->viewport(), Qt::LeftButton, {}, onRow);
        // Row 1 is the instalment due 2016-11-20, which belongs to loan 2. The stub then deletes
        // loan 1's instalments, so this row moves up to position 0: a selection kept by row number
        // instead of by record would be lost.
        QCOMPARE(openedWith, 2);
        // The list was read again and the double-clicked row stays selected.
        QCOMPARE(column(views::overview::Due), QStringList{u"2016-11-20"_qs});
        QCOMPARE(m_window->selectedRow(), 0);
    }

    void rightClickPopsUpTheHiddenMenu()
    {
        seedOverview();
        openOverview();
        m_window->selectRow(0);
        // The signal is emitted directly, so the test does not depend on how the platform turns a
        // right click into a context menu request. The menu may appear a little later, hence the
        // QTRY_VERIFY below.
        emit m_window->list()->customContextMenuRequested(QPoint(10, 10));
        auto* menu = m_window->window()->findChild<QMenu*>(u"XG1"_qs);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->findChild<QAction*>(u"qdhk"_qs));
        QCOMPARE(menu->findChild<QAction*>(u"XGLX"_qs)->text(), u"修改利息"_qs);
        // An open popup holds the mouse and keyboard grab, so it is closed before the window is
        // torn down and the next test starts.
        menu->close();
    }

    void loansByPlatform()
    {
        seedPlatform(u"人人贷"_qs, u"0"_qs);
        seedPlatform(Quoted, u"0"_qs);
        seedLoan(u"人人贷"_qs, u"8000"_qs, u"10"_qs, u"0"_qs);
        seedLoan(Quoted, u"3000"_qs, u"12"_qs, u"10"_qs);
        openLoans();
        auto* tree = child<QTreeWidget>("TreeView1");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), u"测试公司"_qs);
        QCOMPARE(root->childCount(), 2);
        // The item's user data carries a B in front of the platform name, while the visible text
        // is the name alone. The apostrophe is kept as it is.
        QCOMPARE(root->child(1)->data(0, Qt::UserRole).toString(), u'B' + Quoted);
        QVERIFY(root->isExpanded());

        QCOMPARE(m_window->model()->rowCount(), 2);
        QCOMPARE(label("labCONUT"), u"1.11 万元"_qs);
        QCOMPARE(label("labDQJL"), u"1.10 万元"_qs);
        QCOMPARE(label("Label6"), u"60 元"_qs);
        // The average is the plain mean of the two net rates, not weighted by amount: (10 + 10.8)
        // / 2 = 10.4. The second loan's net rate is its 12% less a 10% fee on the interest, 12 x
        // 0.9 = 10.8, as its row shows just below.
        QCOMPARE(label("Label8"), u"10.40%"_qs);
        QCOMPARE(m_window->model()->table().rows[1].mid(11, 3),
                 (QStringList{u"12%"_qs, u"10%"_qs, u"10.80%"_qs}));

        // Setting the current item does not emit itemClicked, so the signal that the window
        // filters on is sent by hand. A click on the root afterwards lifts the filter.
        tree->setCurrentItem(root->child(1));
        emit tree->itemClicked(root->child(1), 0);
        QCOMPARE(column(views::loanlist::Platform), QStringList{Quoted});
        // The totals follow the filter, and the unit follows the size: the label that read 1.11 万元
        // for both loans gives plain yuan for this one.
        QCOMPARE(label("labCONUT"), u"3030 元"_qs);
        emit tree->itemClicked(root, 0);
        QCOMPARE(m_window->model()->rowCount(), 2);

        QTest::mouseClick(child<QCheckBox>("Check2"), Qt::LeftButton);
        QVERIFY(!root->isExpanded());
    }

    void windowAndReportShowTheSameCells_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("options");
        QTest::addRow("overview, this month") << u"overview"_qs << QStringList{};
        QTest::addRow("overview, all") << u"overview"_qs << QStringList{u"--all"_qs};
        QTest::addRow("loans") << u"loans"_qs << QStringList{};
        QTest::addRow("stats") << u"stats"_qs << QStringList{};
        QTest::addRow("monthly") << u"monthly"_qs << QStringList{};
    }
    void windowAndReportShowTheSameCells()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, options);
        seedOverview();
        seedLoan(u"人人贷"_qs, u"8000"_qs, u"10"_qs, u"0"_qs);
        seedLoan(Quoted, u"3000"_qs, u"12"_qs, u"10"_qs);
        // An income row gives the statistics and monthly views something besides loans to show.
        // Its fraction of 0.6 would expose a difference in how window and report round amounts.
        m_db->exec(u"insert into srtj (类别, 金额, 备注, 时间) values ('工资收入', 1500.6, '无', '2016/03/02')"_qs);
        if (view == u"overview") {
            openOverview();
            if (options.contains(u"--all"_qs))
                QTest::mouseClick(child<QCheckBox>("Check1"), Qt::LeftButton);
        } else if (view == u"loans") {
            openLoans();
        } else if (view == u"stats") {
            open<StatisticsWindow>();
        } else {
            open<MonthlyWindow>();
        }

        QJsonObject printed;
        runReport(view, u"2016-11-17"_qs, options, printed);
        // A failed check in runReport has returned only from that helper; going on would compare
        // the window with an empty object and bury the real error.
        if (QTest::currentTestFailed())
            return;

        const views::ViewTable& shown = m_window->model()->table();
        QStringList headers;
        for (int c = 0; c < shown.columnCount(); ++c)
            headers << m_window->model()->headerData(c, Qt::Horizontal).toString();
        // Headers are compared for all columns, hidden ones included, because the report prints
        // the full table and the rows below are matched cell by cell against it.
        QCOMPARE(printed.value(u"columns"_qs).toVariant().toStringList(), headers);
        const QJsonArray rows = printed.value(u"rows"_qs).toArray();
        QCOMPARE(rows.size(), shown.rowCount());
        for (int r = 0; r < shown.rowCount(); ++r)
            QCOMPARE(rows[r].toVariant().toStringList(), shown.rows[r]);
        const QJsonObject labels = printed.value(u"labels"_qs).toObject();
        // Statistics and monthly must print no labels, the other two views must print some.
        // Without this check an empty object would let the loop below pass without comparing
        // anything.
        QCOMPARE(labels.isEmpty(), view == u"stats" || view == u"monthly");
        for (auto it = labels.begin(); it != labels.end(); ++it)
            QCOMPARE(it.value().toString(), label(it.key().toLatin1().constData()));
        if (view == u"overview" || view == u"monthly") {
            const QJsonArray series = printed.value(u"chart"_qs).toObject().value(u"series"_qs).toArray();
            auto* chartView = child<BarChartView>("MSChart1");
            auto* bars = qobject_cast<QBarSeries*>(chartView->chart()->series().value(0));
            QCOMPARE(series.size(), bars->count());
            // The window's legend may carry an amount after the month, so it is cut at the first
            // space and rebuilt with the bar's own label. A December bar of 10 gives 12月 10元,
            // which is what the report should print.
            for (int j = 0; j < series.size(); ++j) {
                // Whole yuan here: the legend of the text form is the window's legend and bar label.
                QCOMPARE(series[j].toObject().value(u"legend"_qs).toString(),
                         bars->barSets().at(j)->label().section(u' ', 0, 0) + u' ' + chartView->valueLabels().at(j)
                             + u'元');
                QCOMPARE(series[j].toObject().value(u"value"_qs).toDouble(), bars->barSets().at(j)->at(0));
            }
        }
    }

    // A report only reads. Without the year's balance row, monthly shows the zeros the window
    // would create, and creates nothing.
    void reportsNeverWrite_data()
    {
        QTest::addColumn<QString>("view");
        for (const char* view : {"overview", "loans", "stats", "monthly"})
            QTest::addRow("%s", view) << QString::fromLatin1(view);
    }
    void reportsNeverWrite()
    {
        QFETCH(QString, view);
        seedOverview();
        seedLoan(u"人人贷"_qs, u"8000"_qs, u"10"_qs, u"0"_qs);
        // The balance row is for 2016 while the report below is asked for 1999. The year it needs
        // is therefore missing, which is the case where a view could be tempted to create it.
        m_db->exec(u"insert into kyye values (2016, 100, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)"_qs);
        const auto everything = [this] {
            QStringList all;
            // Rows of all six tables go into one list with the table's name ahead of its rows, so
            // a failed comparison shows a position that can be traced to a table.
            for (const char* table : {"dsmx", "gsxx", "jcxq", "kyye", "ptsz", "srtj"})
                all << QString::fromLatin1(table) << m_db->rows(u"select * from "_qs + QString::fromLatin1(table));
            return all;
        };
        const QStringList before = everything();
        QJsonObject printed;
        runReport(view, u"1999-06-01"_qs, {}, printed);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(everything(), before);
        if (view == u"monthly") {
            const QJsonArray rows = printed.value(u"rows"_qs).toArray();
            QCOMPARE(rows.size(), 12);
            for (const QJsonValue& row : rows) {
                const QStringList cells = row.toVariant().toStringList();
                // Both cells are joined into one string so that a failure shows the two values
                // together. All twelve months are zero even though the 2016 row holds other
                // numbers, so nothing is borrowed from another year.
                QCOMPARE(cells.value(views::monthly::Balance) + u'|' + cells.value(views::monthly::NetIncome),
                         u"0|0"_qs);
            }
        }
    }

    // Inside the main window the panel and the list share the view's real width, after the
    // sub-window is maximised and on every resize: wide, the panel has its full width and the
    // columns fill the list by their shares; at 800 px the panel narrows so that every column
    // shows whole without scrolling sideways.
    void theListSharesTheWidthWithThePanel()
    {
        seedOverview();
        QMainWindow main;
        auto* area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(1280, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // The sub-window takes ownership of the view and is itself inside the main window on the
        // stack, so this test leaves m_window empty.
        auto* view = new OverviewWindow;
        QMdiSubWindow* sub = area->addSubWindow(view);
        sub->showMaximized();
        QWidget* panel = view->findChild<QWidget*>(u"PicLEFT"_qs);
        QTreeView* list = view->list();
        const views::ViewTable& t = view->model()->table();
        QFont bold = list->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // The return to 1280 shows that the panel widens again and the columns take back their
        // shares after having been squeezed.
        for (const int width : {1280, 800, 1280}) {
            main.resize(width, 800);
            // The maximised sub-window follows a resize through events, so the test waits for it
            // to reach the area's width. One more round of events lets the panel and columns
            // settle before they are measured.
            QTRY_COMPARE(sub->width(), area->viewport()->width());
            QCoreApplication::processEvents();
            int sum = 0;
            for (int c = 0; c < t.columnCount(); ++c) {
                if (t.columns[c].hidden())
                    continue;
                sum += list->columnWidth(c);
                for (int r = 0; r < t.rowCount(); ++r)
                    QVERIFY2(list->columnWidth(c) >= metrics.horizontalAdvance(t.cell(r, c)), qPrintable(t.cell(r, c)));
            }
            const QString at = u"%1 px: panel %2, columns %3 in %4"_qs.arg(width).arg(panel->width()).arg(sum).arg(
                list->viewport()->width());
            QVERIFY2(sum <= list->viewport()->width(), qPrintable(at));
            QVERIFY2(sum >= list->viewport()->width() - 24, qPrintable(at)); // filled, less the scroll bar's room
            if (width == 1280) {
                // The full panel width is 436 pixels. At 800 the panel has to be narrower than
                // that but keep at least 170.
                QCOMPARE(panel->width(), 6540 / 15);
                // The columns that their texts do not hold keep the ratio of their shares.
                const auto columns = views::overview::columns();
                const double ratio = double(list->columnWidth(views::overview::Method))
                    / list->columnWidth(views::overview::Due);
                QVERIFY2(qAbs(ratio - columns[views::overview::Method].widthShare
                                          / columns[views::overview::Due].widthShare) < 0.05, qPrintable(at));
            } else {
                QVERIFY2(panel->width() < 6540 / 15 && panel->width() >= 170, qPrintable(at));
            }
        }
    }

    // A window opened from the main window's menus that changes the ledger leaves the open view
    // as the ledger is: a renamed platform under its new name (a filter on the old name shows
    // everything again), the company's new name at the tree's root.
    void aChangeFromTheMenusReachesTheOpenView_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("menuItem");
        QTest::addRow("overview, platform renamed") << u"frmGK"_qs << u"ptsz"_qs;
        QTest::addRow("loans, platform renamed") << u"frmJCDA"_qs << u"ptsz"_qs;
        QTest::addRow("loans, company named") << u"frmJCDA"_qs << u"munDwsz"_qs;
    }
    void aChangeFromTheMenusReachesTheOpenView()
    {
        QFETCH(QString, view);
        QFETCH(QString, menuItem);
        seedOverview();
        seedLoan(u"人人贷"_qs, u"8000"_qs, u"10"_qs, u"0"_qs);
        seedLoan(Quoted, u"3000"_qs, u"12"_qs, u"10"_qs);
        registerViews();
        // Plays the platform dialog by renaming the platform in the three tables that hold its
        // name. It changes the database alone and tells the open view nothing, so what the view
        // shows afterwards comes from its being filled again.
        dialogOpeners().platforms = [this](QWidget*) {
            for (const QString& table : {u"ptsz"_qs, u"jcxq"_qs, u"dsmx"_qs})
                m_db->exec(u"update %1 set 平台名称='新名贷' where 平台名称='人人贷'"_qs.arg(table));
        };
        dialogOpeners().company = [this](QWidget*) {
            m_db->exec(u"insert into gsxx (公司名称) values ('宏达贸易')"_qs);
            loginState().CompanyName = u"宏达贸易"_qs;
        };
        const auto reset = qScopeGuard([] { dialogOpeners() = DialogOpeners{}; });
        MainWindow main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* shown = qobject_cast<ListViewWindow*>(main.openView(view));
        QVERIFY(shown);
        // The overview filters with a combo box and the loan view with a tree, so the presence of
        // Combo1 decides the path. Choosing an index in code does not emit activated, which has to
        // be sent separately for the filter to take effect.
        if (auto* platforms = shown->findChild<QComboBox*>(u"Combo1"_qs)) {
            platforms->setCurrentIndex(platforms->findText(u"人人贷"_qs));
            emit platforms->activated(platforms->currentIndex());
        } else {
            auto* tree = shown->findChild<QTreeWidget*>(u"TreeView1"_qs);
            // Platforms sit below the company's root item, so the search must be recursive.
            QTreeWidgetItem* node = tree->findItems(u"人人贷"_qs, Qt::MatchExactly | Qt::MatchRecursive).value(0);
            QVERIFY(node);
            emit tree->itemClicked(node, 0);
        }
        const int filteredRows = shown->model()->rowCount();

        main.findChild<QAction*>(menuItem)->trigger();
        QCOMPARE(m_prompts->count(), 0);
        // A second view made after the change serves as the expected value, so the test need not
        // spell out the rows. It has no parent, and the unique_ptr frees it.
        std::unique_ptr<ListViewWindow> fresh(qobject_cast<ListViewWindow*>(makeView(view)));
        if (menuItem == u"ptsz") {
            // Shown as a fresh view shows everything.
            QCOMPARE(shown->model()->table().rows, fresh->model()->table().rows);
            // With the old name chosen, the view showed one platform's rows. More rows than that
            // prove the filter was dropped rather than left on a name that no longer exists.
            QVERIFY(shown->model()->rowCount() > filteredRows);
        }
        if (auto* platforms = shown->findChild<QComboBox*>(u"Combo1"_qs)) {
            QCOMPARE(platforms->currentIndex(), 0);
            // findText gives -1 for a missing text, and a result above 0 means the new name is
            // listed after the first entry, which is the one now selected.
            QVERIFY(platforms->findText(u"新名贷"_qs) > 0);
            QCOMPARE(platforms->findText(u"人人贷"_qs), -1);
        } else {
            auto* tree = shown->findChild<QTreeWidget*>(u"TreeView1"_qs);
            QTreeWidgetItem* root = tree->topLevelItem(0);
            QCOMPARE(root->text(0), menuItem == u"ptsz" ? u"测试公司"_qs : u"宏达贸易"_qs);
            QStringList names;
            for (int i = 0; i < root->childCount(); ++i)
                names << root->child(i)->text(0);
            // One pair of checks serves both cases: after a rename the new name is there and the
            // old one gone, and after naming the company it is the other way round.
            QCOMPARE(names.contains(u"新名贷"_qs), menuItem == u"ptsz");
            QCOMPARE(names.contains(u"人人贷"_qs), menuItem != u"ptsz");
        }
    }

    // With the server stopped a view command says so once, in Chinese, and the open view stays.
    void aStoppedServerLeavesTheOpenViewAsItWas()
    {
        seedOverview();
        registerViews();
        MainWindow main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(main.openView(u"frmGK"_qs));
        const QStringList rows = viewkit::column(openedView(main), views::overview::Amount);
        QVERIFY(!rows.isEmpty());
        {
            // The bad socket path is limited to this block, so the main window and the test
            // database are torn down afterwards under the normal settings.
            kit::ChangedDatabaseSettings stopped({{u"database/socket"_qs, u"/nonexistent/mysqld.sock"_qs}});
            for (const char* item : {"munGsxx", "myyl", "mungk"}) {
                // Cleared for each menu item, so the count of 1 means one message per command and
                // not one in total.
                m_prompts->clear();
                main.findChild<QAction*>(QString::fromLatin1(item))->trigger();
                QCOMPARE(m_prompts->count(), 1);
                QCOMPARE(m_prompts->last().title, u"错误提示"_qs);
                QVERIFY2(m_prompts->last().text.startsWith(u"无法连接数据库服务器，它可能没有启动。"_qs),
                         qPrintable(m_prompts->last().text));
                QCOMPARE(openedView(main)->objectName(), u"frmGK"_qs);
                QCOMPARE(viewkit::column(openedView(main), views::overview::Amount), rows);
                // A failed command must not leave the top-level window frmLoading showing over the
                // view.
                for (const QWidget* top : QApplication::topLevelWidgets())
                    QVERIFY(top->objectName() != u"frmLoading" || !top->isVisible());
            }
        }
    }

    // In a small main window, maximised in it or restored, the overview keeps a size where its
    // chart and list can be read; the main window scrolls instead.
    void aSmallMainWindowScrollsItsViewInsteadOfSqueezingIt()
    {
        seedOverview();
        registerViews();
        MainWindow main;
        main.resize(700, 450);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget* view = main.openView(u"frmGK"_qs);
        QVERIFY(view);
        // The first pass measures the view as it was opened, the second after showNormal. The
        // required height of 560 is more than the main window's 450, so it can be met only if the
        // area scrolls.
        for (bool restored : {false, true}) {
            if (restored)
                main.mdiArea()->subWindowList().first()->showNormal();
            QCoreApplication::processEvents();
            QVERIFY2(view->width() >= 650 && view->height() >= 560,
                     qPrintable(u"%1x%2"_qs.arg(view->width()).arg(view->height())));
            // At the narrowest the panel's texts wrap to more lines: the chart keeps room to read.
            const int chartHeight = view->findChild<BarChartView*>()->height();
            QVERIFY2(chartHeight >= 140, qPrintable(QString::number(chartHeight)));
            QVERIFY(view->findChild<QTreeView*>(u"ListView1"_qs)->width() >= 400);
        }
    }

    void modelKeepsItsContract()
    {
        ViewTableModel model;
        // Attached before any change, so the tester watches the model's signals through the reset,
        // the edit and the removal, and reports a broken rule as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        views::ViewTable table;
        table.columns = views::overview::columns();
        for (int r = 0; r < 3; ++r)
            table.addRow(QStringList(table.columnCount(), QString::number(r)));
        model.setTable(table);
        // The edited cell is in row 1; removing row 0 moves it up, so the value is looked for in
        // row 0 below. Renumbering then gives the two remaining rows 1 and 2 in place of their old
        // texts 1 and 2 taken from the loop.
        model.setCell(1, 5, u"102.00"_qs);
        model.removeListRow(0);
        model.renumber(views::overview::Number);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 5).data().toString(), u"102.00"_qs);
        QCOMPARE(model.index(1, views::overview::Number).data().toString(), u"2"_qs);
        model.removeListRow(5); // out of range: nothing happens
        QCOMPARE(model.rowCount(), 2);
    }

    void reportRefusesUnknownUsers()
    {
        QProcess report;
        report.start(QStringLiteral(CORVALT_REPORT),
                     {u"--user"_qs, u"nobody_here_12345"_qs, u"--view"_qs, u"loans"_qs});
        QVERIFY(report.waitForFinished(30000));
        // An unknown user ends the report with exit code 1, and the error names that user. The
        // check on waitForFinished comes first because an exit code means nothing while the
        // process is still running.
        QCOMPARE(report.exitCode(), 1);
        QVERIFY(QString::fromUtf8(report.readAllStandardError()).contains(u"nobody_here_12345"_qs));
    }
};

QTEST_MAIN(TestViewWindows)
#include "tst_viewwindows.moc"
