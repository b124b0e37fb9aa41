/*
 * Seeds a small ledger and compares three ways to the same recovery table: the window, the
 * corvalt-report process and the main window's menu. init rebuilds the ledger for each test, so
 * the tests do not depend on each other's order. The expected cells are written out by hand, and
 * the window and the report are then also compared with each other, which catches a difference in
 * headings or formatting.
 */
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/ViewWindowKit.h"
#include "support/WorkbookCells.h"

#include "base/LoginState.h"
#include "export/ExportLayout.h"
#include "shell/MainWindow.h"
#include "views/RecoveryProgress.h"
#include "views/ui/RecoveryWindow.h"
#include "views/ui/RegisterViews.h"
#include "windowkit/DialogOpeners.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

// 回收进度 on a small ledger: a platform winding down with two recoveries and the loans of a
// deleted one. The window shows corvalt-report's cells, exports into its own template and opens
// from the main window.
class TestRecoveryWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Held by the fixture rather than by a test, so that cleanup decides when the window goes:
    // before the exporter, the prompts and the database.
    std::unique_ptr<ListViewWindow> m_window;
    QTemporaryDir m_dir;

    // Runs corvalt-report on the test's database and returns what it printed. A failed start, a
    // run over 30 seconds or a nonzero exit code ends the whole test program through qFatal, since
    // QVERIFY cannot be used in a function that returns a value.
    QByteArray report(const QStringList& more)
    {
        QProcess process;
        process.start(QStringLiteral(CORVALT_REPORT),
                      QStringList{u"--user"_qs, m_db->name(), u"--view"_qs, u"recovery"_qs} + more);
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            qFatal("corvalt-report failed: %s", process.readAllStandardError().constData());
        return process.readAllStandardOutput();
    }

private slots:
    void initTestCase() { QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh"); }
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        loginState().CompanyName = u"测试公司"_qs;
        for (const QString& name : {u"甲平台"_qs, u"乙平台"_qs})
            viewkit::seedPlatform(*m_db, name, u"0"_qs);
        const QString loan = u"insert into jcxq (平台名称, 借出日期, 借出金额, 坏账本金, 已回收) values (?, '2025-01-10', ?, ?, ?)"_qs;
        // The two loans of 甲平台 add up to 4000 + 2000 = 6000 of 坏账本金 and 1500 + 500 = 2000 of 已回收,
        // the figures of its row.
        m_db->exec(loan, {u"甲平台"_qs, u"5000"_qs, u"4000"_qs, u"1500"_qs});
        m_db->exec(loan, {u"甲平台"_qs, u"3000"_qs, u"2000"_qs, u"500"_qs});
        // With 坏账本金 at 0, 乙平台 must not appear among the expected rows.
        m_db->exec(loan, {u"乙平台"_qs, u"2000"_qs, u"0"_qs, u"0"_qs});
        // This platform is never seeded, which is what makes it a deleted one: its row is expected
        // with the state 已删除.
        m_db->exec(loan, {u"已删平台"_qs, u"1000"_qs, u"800"_qs, u"0"_qs});
        m_db->exec(u"insert into hsjl (ryid, 平台名称, 日期, 金额, 去向) values "
                   "(1, '甲平台', '2026-01-10', 1200, '可用余额'), (1, '甲平台', '2026-03-10', 800, '已提现')"_qs);
        // The shares agree in both directions: 900 + 300 = 1200 and 600 + 200 = 800 match the
        // recoveries, 900 + 600 = 1500 and 300 + 200 = 500 match the loans. The ids 1 and 2 rely
        // on a new database numbering its rows from 1 in the order of insertion.
        m_db->exec(u"insert into hsmx (hsid, jgid, 金额) values (1, 1, 900), (1, 2, 300), (2, 1, 600), (2, 2, 200)"_qs);
        // Two states for one platform: the later one, 清退中, is the one the window must show.
        m_db->exec(u"insert into ptzt (ryid, 平台名称, 状态, 日期) values (1, '甲平台', '逾期', '2025-10-01'), "
                   "(1, '甲平台', '清退中', '2025-12-01')"_qs);
    }
    void cleanup()
    {
        m_window.reset();
        // The exporter set by exportUsesItsTemplate refers to a local string of that test, so it
        // is emptied before the next one.
        listExporter() = {};
        m_prompts.reset();
        m_db.reset();
    }

    void windowShowsTheReportsCells()
    {
        auto* window = viewkit::show<RecoveryWindow>(m_window);
        const views::ViewTable& shown = window->model()->table();
        QStringList rows;
        for (int r = 0; r < shown.rowCount(); ++r)
            rows << shown.rows[r].join(u'|');
        // The total stands first. Its rate comes from the sums, not from the rates of the rows:
        // 2000 / 6800 = 29.41%, with 6800 - 2000 = 4800 left. A platform without recoveries has
        // empty last cells instead of zeros.
        QCOMPARE(rows, (QStringList{u"合  计||6800.00|2000.00|29.41%|4800.00|800.00|2026-03-10"_qs,
                                    u"甲平台|清退中|6000.00|2000.00|33.33%|4000.00|800.00|2026-03-10"_qs,
                                    u"已删平台|已删除|800.00|0.00|0.00%|800.00||"_qs}));
        const QJsonObject printed = QJsonDocument::fromJson(report({u"--json"_qs})).object();
        QStringList headers;
        for (int c = 0; c < shown.columnCount(); ++c)
            headers << window->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(printed.value(u"columns"_qs).toVariant().toStringList(), headers);
        const QJsonArray printedRows = printed.value(u"rows"_qs).toArray();
        // Checked before the loop, which reads the printed rows by the window's row numbers.
        QCOMPARE(printedRows.size(), shown.rowCount());
        for (int r = 0; r < shown.rowCount(); ++r)
            QCOMPARE(printedRows[r].toVariant().toStringList(), shown.rows[r]);
    }

    // 导出Excel hands the list to the exporter under the view's name, whose layout is the
    // template hsjd; corvalt-report --xlsx fills that template from row 4.
    void exportUsesItsTemplate()
    {
        auto* window = viewkit::show<RecoveryWindow>(m_window);
        QString exportedBy;
        // Stands in for the real exporter, so no file is written from the window; it notes the
        // view's name and reports completion at once.
        listExporter() = [&](QWidget* view, const views::ViewTable&, const std::function<void()>& done) {
            exportedBy = view->objectName();
            done();
        };
        // The button is found by its text. If none matches, nothing is triggered and the empty
        // name fails the comparison below.
        for (QAction* a : window->findChild<QToolBar*>(u"Toolbar1"_qs)->actions()) {
            if (a->text() == u"导出Excel")
                a->trigger();
        }
        QCOMPARE(exportedBy, u"frmHSJD"_qs);
        QCOMPARE(toExcel::layoutOfView(exportedBy)->templateName, u"hsjd"_qs);

        const QString file = m_dir.filePath(u"recovery.xlsx"_qs);
        // A successful export to a file must print nothing to standard output.
        QCOMPARE(report({u"--xlsx"_qs, file}), QByteArray());
        const auto cells = readWorkbookCells(file);
        QVERIFY(cells);
        QCOMPARE(cells->cell(1, 1).value, u"回收进度"_qs);
        QCOMPARE(cells->cell(3, 5).value, u"回收率"_qs);
        // Cells are addressed by row and column, counted from 1. With data from row 4, the total
        // is in row 4, 甲平台 in row 5 and 已删平台 in row 6, so 6 is also the last row.
        QCOMPARE(cells->cell(5, 1).value, u"甲平台"_qs);
        QCOMPARE(cells->cell(5, 3).value, u"6000.00"_qs);
        QCOMPARE(cells->rows().last(), 6);
    }

    // 数据查看 → 回收进度 and the toolbar button after 收益分析 open the view.
    void opensFromTheMainWindow()
    {
        registerViews();
        // Tied to the scope because a failed check returns early. The main window is declared
        // later and is therefore destroyed before the openers are emptied.
        const auto reset = qScopeGuard([] { dialogOpeners() = DialogOpeners{}; });
        MainWindow main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.findChild<QAction*>(u"munHSJD"_qs)->trigger();
        QMdiSubWindow* child = main.findChild<QMdiArea*>(u"MDIClient"_qs)->activeSubWindow();
        QVERIFY(child);
        auto* view = qobject_cast<RecoveryWindow*>(child->widget());
        QVERIFY(view);
        // Three rows: the total, 甲平台 and 已删平台.
        QCOMPARE(view->model()->table().rowCount(), 3);
    }
};

QTEST_MAIN(TestRecoveryWindow)
#include "tst_recoverywindow.moc"
