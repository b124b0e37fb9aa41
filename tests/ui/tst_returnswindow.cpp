/*
 * Checks one returns view over a freshly seeded temporary ledger from several sides: its cells
 * against the JSON that a separate report process prints for the same database, then its chart,
 * its platform filter, its export hook and its opening from the main window's menu. Each test
 * starts with a new database, new prompts and a filled ledger, and cleanup takes the window down
 * before what it works on. The clock is pinned for the whole run and the same day is passed to the
 * report process, so both sides calculate for one date. The tests share the layout of the table:
 * row 0 holds the totals and the platforms follow from row 1.
 */
#include "support/ReturnsLedger.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/ViewWindowKit.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "export/ExportLayout.h"
#include "shell/MainWindow.h"
#include "views/Returns.h"
#include "views/ui/BarChartView.h"
#include "views/ui/RegisterViews.h"
#include "views/ui/ReturnsWindow.h"
#include "windowkit/DialogOpeners.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <memory>

using namespace views::returns;

// 收益分析 on the seeded ledger: the same cells as corvalt-report (whose rates the report test
// checks against LibreOffice Calc), its chart, its platform filter, its export and its place in
// the main window.
class TestReturnsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<ListViewWindow> m_window;

    // Needs a ledger that is already filled, since the report process opens the database by its
    // name. Failures end in qFatal because QVERIFY returns without a value and so can't be used in
    // a function that returns one.
    QJsonObject report()
    {
        QProcess process;
        process.start(QStringLiteral(CORVALT_REPORT),
                      {u"--user"_qs, m_db->name(), u"--view"_qs, u"returns"_qs, u"--today"_qs,
                       returnsledger::Today.toString(u"yyyy-MM-dd"_qs), u"--json"_qs});
        // waitForFinished is false both after 30 seconds and when the program could not be
        // started; the exit code counts only once the process has ended.
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            qFatal("corvalt-report failed: %s", process.readAllStandardError().constData());
        // Output that is not a JSON object gives an empty object here, which then shows up as a
        // mismatch of the column headers in the caller.
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    ReturnsWindow* open() { return viewkit::show<ReturnsWindow>(m_window); }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so none of them runs
        // without a database.
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(returnsledger::Today);
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        loginState().CompanyName = u"测试公司"_qs;
        returnsledger::fill(*m_db);
    }
    void cleanup()
    {
        // The window goes first, while the prompts and the database it may still use exist.
        m_window.reset();
        // The export test installs a lambda that captures its local variables by reference, so the
        // hook must not outlive that test.
        listExporter() = {};
        m_prompts.reset();
        m_db.reset();
    }

    void windowShowsTheReportsCells()
    {
        ReturnsWindow* window = open();
        const QJsonObject printed = report();
        const views::ViewTable& shown = window->model()->table();
        QStringList headers;
        for (int c = 0; c < shown.columnCount(); ++c)
            headers << window->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(printed.value(u"columns"_qs).toVariant().toStringList(), headers);
        const QJsonArray rows = printed.value(u"rows"_qs).toArray();
        // The loop below counts by the window's rows, so surplus rows in the report would go
        // unnoticed without this comparison.
        QCOMPARE(rows.size(), shown.rowCount());
        for (int r = 0; r < shown.rowCount(); ++r)
            QCOMPARE(rows[r].toVariant().toStringList(), shown.rows[r]);
        QCOMPARE(shown.cell(0, Platform), u"合  计"_qs);
        // The unrounded rates stay out of sight.
        for (int c : {RealizedValue, ConservativeValue, ExpectedValue})
            QVERIFY(window->list()->isColumnHidden(c));
        for (int c : {RealizedRate, ConservativeRate, ExpectedRate})
            QVERIFY(!window->list()->isColumnHidden(c));
    }

    // The chart compares 保守年化 with 加权年利率 for the platforms with the most principal out.
    void chart()
    {
        ReturnsWindow* window = open();
        // value(0) gives null for a chart without series, so the check below covers a missing
        // series as well as one of another type.
        auto* bars = qobject_cast<QBarSeries*>(window->chart()->chart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 2);
        QCOMPARE(bars->barSets().at(0)->label(), u"保守年化"_qs);
        QCOMPARE(bars->barSets().at(1)->label(), u"加权年利率"_qs);
        auto* axis = qobject_cast<QBarCategoryAxis*>(window->chart()->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        // The platforms in the list's order (all four fit).
        const views::ViewTable& t = window->model()->table();
        QStringList listed;
        // Starts at 1 because the totals row has no bars.
        for (int row = 1; row < t.rowCount(); ++row)
            listed << t.cell(row, Platform);
        QCOMPARE(listed.size(), 4);
        QCOMPARE(axis->categories(), listed);
        for (int c = 0; c < axis->categories().size(); ++c) {
            int row = 1;
            // The search needs no bound, because the categories were just found equal to the
            // listed platforms; an unknown name would run past the last row.
            while (t.cell(row, Platform) != axis->categories()[c])
                ++row;
            // Bars hold numbers and cells hold text, so a bar of 14 is written as "14.00%" before
            // the two are compared.
            QCOMPARE(QString::number(bars->barSets().at(0)->at(c), 'f', 2) + u'%', t.cell(row, ConservativeRate));
            QCOMPARE(QString::number(bars->barSets().at(1)->at(c), 'f', 2) + u'%', t.cell(row, WeightedRate));
        }
        QCOMPARE(window->chart()->valueLabels().size(), 2 * axis->categories().size());
        // The labels run set by set: with four platforms, 0 to 3 belong to the first set and 4 to
        // 7 to the second, so the platform at index 1 has its second label at 4 + 1 = 5.
        QCOMPARE(window->chart()->valueLabels().at(axis->categories().size() + listed.indexOf(u"翼龙贷"_qs)),
                 u"14.00"_qs); // 翼龙贷's 加权年利率
    }

    // Combo1 lists the names the loans carry, a deleted platform's too, and narrows the list
    // to the totals and that platform; 全    部 brings every row back.
    void platformFilter()
    {
        ReturnsWindow* window = open();
        auto* platforms = window->findChild<QComboBox*>(u"Combo1"_qs);
        QVERIFY(platforms);
        QStringList items;
        for (int i = 0; i < platforms->count(); ++i)
            items << platforms->itemText(i);
        QCOMPARE(items, (QStringList{u"全    部"_qs, u"人人贷"_qs, u"拍拍贷"_qs, u"翼龙贷"_qs, u"已删'平台"_qs}));
        const QStringList all = viewkit::column(window, Platform);
        platforms->setCurrentIndex(4);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // test sends the signal itself.
        emit platforms->activated(4);
        QCOMPARE(viewkit::column(window, Platform), (QStringList{u"合  计"_qs, u"已删'平台"_qs}));
        QCOMPARE(platforms->currentText(), u"已删'平台"_qs);
        QCOMPARE(window->findChild<QLabel*>(u"picLOAD"_qs)->isVisible(), false);
        platforms->setCurrentIndex(0);
        emit platforms->activated(0);
        QCOMPARE(viewkit::column(window, Platform), all);
    }

    // 导出Excel hands the whole list to the exporter, which places it by the view's own template.
    void exportUsesItsTemplate()
    {
        ReturnsWindow* window = open();
        QString exportedBy;
        int exportedRows = -1;
        // Stands in for the real exporter and notes what it was given. The values are read
        // straight after the button is triggered, so the view has to call the hook before
        // trigger() returns.
        listExporter() = [&](QWidget* view, const views::ViewTable& table, const std::function<void()>& done) {
            exportedBy = view->objectName();
            exportedRows = table.rowCount();
            done();
        };
        QAction* button = nullptr;
        for (QAction* a : window->findChild<QToolBar*>(u"Toolbar1"_qs)->actions()) {
            if (a->text() == u"导出Excel")
                button = a;
        }
        QVERIFY(button);
        button->trigger();
        QCOMPARE(exportedBy, u"frmSYFX"_qs);
        // The totals row and four platforms.
        QCOMPARE(exportedRows, 5);
        // The view's object name is the key to its template, so renaming the window would also
        // lose its export layout.
        const auto layout = toExcel::layoutOfView(exportedBy);
        QVERIFY(layout);
        QCOMPARE(layout->templateName, u"syfx"_qs);
    }

    // 数据查看 → 收益分析 and the toolbar button beside 每月一览 open the view in the main window.
    void opensFromTheMainWindow()
    {
        registerViews();
        // The openers are global, so the guard empties them even when a check leaves the test
        // early. Being declared before the main window, it runs after that window is destroyed.
        const auto reset = qScopeGuard([] { dialogOpeners() = DialogOpeners{}; });
        MainWindow main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* item = main.findChild<QAction*>(u"munSYFX"_qs);
        QVERIFY(item);
        item->trigger();
        QMdiSubWindow* child = main.findChild<QMdiArea*>(u"MDIClient"_qs)->activeSubWindow();
        QVERIFY(child);
        auto* view = qobject_cast<ReturnsWindow*>(child->widget());
        QVERIFY(view);
        QCOMPARE(view->model()->table().rowCount(), 5);
    }
};

QTEST_MAIN(TestReturnsWindow)
#include "tst_returnswindow.moc"
