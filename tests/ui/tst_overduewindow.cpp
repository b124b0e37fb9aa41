/*
 * Seeds a throwaway ledger, opens the overdue window on it and compares its table, stacked chart,
 * refill, export and menu entry with hand-computed figures. The day is fixed for the whole run,
 * while init() gives each test a newly seeded database and cleanup() takes the window down before
 * it. One test also runs the command-line report on the same database and holds its JSON against
 * the window cell by cell and bar by bar. The expected sums, row order and bucket places come from
 * the instalments in seed(), so a change there has to be carried through the tests.
 */
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/ViewWindowKit.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "export/ExportLayout.h"
#include "shell/MainWindow.h"
#include "views/Overdue.h"
#include "views/ui/OverdueWindow.h"
#include "views/ui/RegisterViews.h"
#include "views/ui/StackedBarChartView.h"
#include "windowkit/DialogOpeners.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QStackedBarSeries>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <memory>

using namespace views::overdue;

namespace {
// The days overdue count back from this day: due 2016-11-02 gives 15. report() passes the same
// date as text, so the two must change together.
const QDate Today(2016, 11, 17);
}

// 逾期账龄 on a seeded ledger: the same cells and chart as corvalt-report, its chart stacked
// by bucket, a refill after a receipt, its export and its place in the main window.
class TestOverdueWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Held by its base type; open() hands the tests the OverdueWindow pointer that reaches
    // chart().
    std::unique_ptr<ListViewWindow> m_window;

    // The ages 15, 17, 61 and 108 fill four of the five buckets and leave 31-60天 empty. 15 and 61
    // sit on bucket edges, the last day of 1-15天 and the first of 61-90天.
    void seed()
    {
        viewkit::seedPlatform(*m_db, u"人人贷"_qs, u"0"_qs);
        viewkit::seedPlatform(*m_db, u"拍拍贷"_qs, u"0"_qs);
        viewkit::seedPlatform(*m_db, u"老王's贷"_qs, u"0"_qs);
        // 人人贷: 15, 17 and 108 days overdue; 拍拍贷: 61 days, the most principal.
        viewkit::seedInstalment(*m_db, 1, u"人人贷"_qs, u"2016-11-02"_qs, u"110.00"_qs, u"100.00"_qs, u"10.00"_qs);
        // The first amount is the sum of the next two, here 1000.00 + 100.50; the chart stacks the
        // middle one, the principal.
        viewkit::seedInstalment(*m_db, 1, u"人人贷"_qs, u"2016-10-31"_qs, u"1100.50"_qs, u"1000.00"_qs, u"100.50"_qs);
        viewkit::seedInstalment(*m_db, 2, u"人人贷"_qs, u"2016-08-01"_qs, u"2020.00"_qs, u"2000.00"_qs, u"20.00"_qs);
        viewkit::seedInstalment(*m_db, 3, u"拍拍贷"_qs, u"2016-09-17"_qs, u"5050.00"_qs, u"5000.00"_qs, u"50.00"_qs);
        // 老王's贷: due today, and one received: nothing overdue.
        viewkit::seedInstalment(*m_db, 4, u"老王's贷"_qs, u"2016-11-17"_qs, u"10.00"_qs, u"9.00"_qs, u"1.00"_qs);
        // 是 marks an instalment as received; refillKeepsTheChosenPlatform() sets the same mark
        // through SQL to make a platform drop out.
        viewkit::seedInstalment(*m_db, 4, u"老王's贷"_qs, u"2016-10-17"_qs, u"10.00"_qs, u"9.00"_qs, u"1.00"_qs,
                                u"是"_qs);
    }

    // Runs the report as its own process on this test's database. Clock::setToday() reaches only
    // the test process, so the day has to go along as an argument.
    QJsonObject report()
    {
        QProcess process;
        process.start(QStringLiteral(CORVALT_REPORT), {u"--user"_qs, m_db->name(), u"--view"_qs, u"overdue"_qs,
                                                        u"--today"_qs, u"2016-11-17"_qs, u"--json"_qs});
        // A program that cannot start or runs past 30 seconds makes waitForFinished() false. The
        // helper returns a value, so QVERIFY, which returns without one, cannot be used here;
        // qFatal ends the whole run instead.
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            qFatal("corvalt-report failed: %s", process.readAllStandardError().constData());
        // Output that is not JSON yields an empty object, which then fails at the caller's first
        // comparison, the columns.
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    OverdueWindow* open() { return viewkit::show<OverdueWindow>(m_window); }

    // Null when the chart has no series or its first one is of another type, so callers check the
    // result before using it.
    static QStackedBarSeries* bars(OverdueWindow* window)
    {
        return qobject_cast<QStackedBarSeries*>(window->chart()->chart()->series().value(0));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        // Must come before a window is opened, since ages and the chart title depend on it.
        Clock::setToday(Today);
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }
    void init()
    {
        // A new database for each test keeps the receipt booked by the refill test away from the
        // others.
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        loginState().CompanyName = u"测试公司"_qs;
        seed();
    }
    void cleanup()
    {
        // The window goes first, while the prompts and the database it was opened on still exist.
        m_window.reset();
        // The export test installs a lambda holding references to its own locals; left in place it
        // would refer to variables that are gone.
        listExporter() = {};
        m_prompts.reset();
        m_db.reset();
    }

    void windowShowsTheReportsCellsAndChart()
    {
        OverdueWindow* window = open();
        QCOMPARE(window->objectName(), u"frmYQZL"_qs);
        const QJsonObject printed = report();
        const views::ViewTable& shown = window->model()->table();
        QStringList headers;
        for (int c = 0; c < shown.columnCount(); ++c)
            headers << window->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(printed.value(u"columns"_qs).toVariant().toStringList(), headers);
        const QJsonArray rows = printed.value(u"rows"_qs).toArray();
        // With equal counts the loop below covers both sides completely, so an extra row in either
        // one is noticed.
        QCOMPARE(rows.size(), shown.rowCount());
        for (int r = 0; r < shown.rowCount(); ++r)
            QCOMPARE(rows[r].toVariant().toStringList(), shown.rows[r]);
        // The total row leads, then platforms by overdue principal, 5000 before 3100. 老王's贷 has no
        // row because nothing of it is overdue.
        QCOMPARE(viewkit::column(window, Platform), (QStringList{u"合  计"_qs, u"拍拍贷"_qs, u"人人贷"_qs}));
        // Three instalments: principal 100 + 1000 + 2000 = 3100.00, full amount 110.00 + 1100.50 +
        // 2020.00 = 3230.50.
        QCOMPARE(shown.rows[2].mid(0, 4), (QStringList{u"人人贷"_qs, u"3"_qs, u"3100.00"_qs, u"3230.50"_qs}));
        for (int c = 0; c < shown.columnCount(); ++c)
            QVERIFY(!window->list()->isColumnHidden(c));

        // The chart's bars are the report's chart figures.
        const QJsonObject chart = printed.value(u"chart"_qs).toObject();
        QVERIFY(chart.value(u"stacked"_qs).toBool());
        auto* axis = qobject_cast<QBarCategoryAxis*>(window->chart()->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        QCOMPARE(chart.value(u"categories"_qs).toVariant().toStringList(), axis->categories());
        const QJsonArray values = chart.value(u"values"_qs).toArray();
        QStackedBarSeries* series = bars(window);
        QVERIFY(series);
        // QBarSet::at() answers 0 for an index out of range, so the counts and categories are
        // compared before the single values.
        QCOMPARE(series->count(), int(values.size()));
        for (int b = 0; b < series->count(); ++b) {
            QCOMPARE(series->barSets().at(b)->label(), chart.value(u"series"_qs).toArray().at(b)[u"legend"_qs].toString());
            // The report nests its values as bucket first, platform second, the same order as bar
            // set and position in the chart.
            for (int c = 0; c < axis->categories().size(); ++c)
                QCOMPARE(series->barSets().at(b)->at(c), values.at(b).toArray().at(c).toDouble());
        }
    }

    // Each platform is one bar, its buckets stacked in their mark colours; its total on top.
    void chartStacksTheBuckets()
    {
        OverdueWindow* window = open();
        QStackedBarSeries* series = bars(window);
        QVERIFY(series);
        QStringList labels;
        for (int b = 0; b < series->count(); ++b) {
            labels << series->barSets().at(b)->label();
            // bucketColour() is called with bucket numbers from 1, while the bar sets count from
            // 0.
            QCOMPARE(series->barSets().at(b)->color(), QColor::fromRgb(QRgb(bucketColour(b + 1))));
        }
        QCOMPARE(labels, (QStringList{u"1-15天"_qs, u"16-30天"_qs, u"31-60天"_qs, u"61-90天"_qs, u"90天以上"_qs}));
        // 拍拍贷: 5000 in 61-90天; 人人贷: 100 in 1-15天, 1000 in 16-30天, 2000 over 90 days.
        QCOMPARE(series->barSets().at(3)->at(0), 5000.0);
        // The bar set is the bucket and the position in it the platform, in table order without
        // the total row: 0 is 拍拍贷, 1 is 人人贷.
        QCOMPARE(series->barSets().at(0)->at(1), 100.0);
        QCOMPARE(series->barSets().at(1)->at(1), 1000.0);
        QCOMPARE(series->barSets().at(4)->at(1), 2000.0);
        // The labels show the height of the whole stack without decimals: 100 + 1000 + 2000 gives
        // 3100.
        QCOMPARE(window->chart()->totalLabels(), (QStringList{u"5000"_qs, u"3100"_qs}));
        // The 2 counts the platforms with something overdue, not the three that were seeded.
        QCOMPARE(window->chart()->chart()->title(), u"截至2016-11-17逾期待收本金最多的2个平台"_qs);
        QVERIFY(window->chart()->isVisible());
    }

    // After a receipt the list is read again, the chosen platform staying chosen.
    void refillKeepsTheChosenPlatform()
    {
        OverdueWindow* window = open();
        // Row 2 is 人人贷, below the total and 拍拍贷.
        window->selectRow(2);
        // Written straight to the database, past the window, so the table changes only through the
        // refill.
        m_db->exec(u"update dsmx set 是否还款='是' where 平台名称='拍拍贷'"_qs);
        window->refill();
        QCOMPARE(viewkit::column(window, Platform), (QStringList{u"合  计"_qs, u"人人贷"_qs}));
        // 人人贷 has moved up from row 2 to row 1. A selection kept by row number would now point
        // past the end of the two rows.
        QCOMPARE(window->selectedRow(), 1);
        QCOMPARE(window->chart()->totalLabels(), QStringList{u"3100"_qs});
        QVERIFY(!window->findChild<QLabel*>(u"picLOAD"_qs)->isVisible());
    }

    // 导出Excel hands the whole list to the exporter, which places it by the view's own template.
    void exportUsesItsTemplate()
    {
        OverdueWindow* window = open();
        QString exportedBy;
        // -1 tells an exporter that was never called from one that got an empty table.
        int exportedRows = -1;
        // Stands in for the real exporter, noting what it is given. It calls done() itself, as the
        // end of the export is reported through that callback.
        listExporter() = [&](QWidget* view, const views::ViewTable& table, const std::function<void()>& done) {
            exportedBy = view->objectName();
            exportedRows = table.rowCount();
            done();
        };
        QStringList buttons;
        QAction* button = nullptr;
        for (QAction* a : window->findChild<QToolBar*>(u"Toolbar1"_qs)->actions()) {
            if (!a->isSeparator())
                buttons << a->text();
            if (a->text() == u"导出Excel")
                button = a;
        }
        // Also protects the next step: without an 导出Excel action this comparison fails and returns
        // before trigger() is called on a null pointer.
        QCOMPARE(buttons, (QStringList{u"网贷记账"_qs, u"新增收入"_qs, u"平台设置"_qs, u"导出Excel"_qs}));
        button->trigger();
        QCOMPARE(exportedBy, u"frmYQZL"_qs);
        // The total row is exported too: one total and two platforms.
        QCOMPARE(exportedRows, 3);
        // The layout is found by the window's object name, so renaming the window means renaming
        // its layout entry.
        const auto layout = toExcel::layoutOfView(exportedBy);
        QVERIFY(layout);
        QCOMPARE(layout->templateName, u"yqzl"_qs);
        QCOMPARE(int(layout->columns.size()), ColumnCount);
    }

    // 数据查看 → 逾期账龄 and the toolbar button after 收益分析 open the view in the main window.
    void opensFromTheMainWindow_data()
    {
        QTest::addColumn<bool>("fromToolbar");
        QTest::addRow("menu") << false;
        QTest::addRow("toolbar") << true;
    }
    void opensFromTheMainWindow()
    {
        QFETCH(bool, fromToolbar);
        registerViews();
        // Declared before the main window and therefore run after its destruction, so the openers
        // stay in place as long as the window lives. It also runs when a check returns early.
        const auto reset = qScopeGuard([] { dialogOpeners() = DialogOpeners{}; });
        MainWindow main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* item = main.findChild<QAction*>(u"munYQZL"_qs);
        QVERIFY(item);
        QCOMPARE(item->text(), u"逾期账龄"_qs);
        QVERIFY(!item->icon().isNull());
        if (fromToolbar) {
            auto* toolbar = main.findChild<QToolBar*>(u"Toolbar1"_qs);
            // widgetForAction() gives null for an action outside the toolbar, so membership is
            // checked before the click.
            QVERIFY(toolbar->actions().contains(item));
            QTest::mouseClick(toolbar->widgetForAction(item), Qt::LeftButton);
        } else {
            // Menu and toolbar share one QAction; this row triggers it directly once the menu is
            // known to hold it.
            QVERIFY(main.findChild<QMenu*>(u"munDacz"_qs)->actions().contains(item));
            item->trigger();
        }
        QMdiSubWindow* child = main.findChild<QMdiArea*>(u"MDIClient"_qs)->activeSubWindow();
        QVERIFY(child);
        auto* view = qobject_cast<OverdueWindow*>(child->widget());
        QVERIFY(view);
        // The view is already filled when it opens: the total and two platforms, with no refill()
        // from here.
        QCOMPARE(view->model()->table().rowCount(), 3);
        QVERIFY(view->chart()->isVisible());
        QVERIFY(view->list()->isVisible());
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestOverdueWindow)
#include "tst_overduewindow.moc"
