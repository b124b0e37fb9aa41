/*
 * Checks that exporting a list view leaves a new workbook in the exports folder, hands it to the
 * opener and tells the user what went differently. initTestCase() points the program and exports
 * folders into a temporary directory and registers a recording opener in place of the desktop. The
 * first tests export one hand-made row; the last fills a database, presses the toolbar button in a
 * shown window, and compares the workbook with the list and with the report program's output.
 * init() clears old exports and gives each test new prompts and an empty opener record.
 */
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/WorkbookCells.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "base/ProgramFolder.h"
#include "export/ExportCells.h"
#include "export/ExportFolder.h"
#include "export/ExportLayout.h"
#include "export/ExportTemplates.h"
#include "export/ExportWorkbook.h"
#include "export/ui/ExportOpener.h"
#include "export/ui/ExportToExcel.h"
#include "views/Overview.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/OverdueWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/StatisticsWindow.h"
#include "views/ui/ViewTableModel.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>

namespace {

// The fixed day the sample data is built around: 2016-10-31 lies 17 days before it, hence the -17
// in overviewRows(). The report process gets the same day as text, so the two change together.
const QDate Today(2016, 11, 17);

// Takes the workbook instead of the desktop, and records it.
class RecordingOpener : public WorkbookOpener {
public:
    bool open(const QString& file) override
    {
        opened << file;
        // Runs while the export is still waiting inside open(), which lets a test look at the
        // window halfway through. The file is already recorded by then.
        if (onOpen)
            onOpen();
        return answer;
    }
    QStringList opened;
    bool answer = true;
    std::function<void()> onOpen;
};

// One finished row, so the tests of files and messages need neither database nor window. The cells
// follow the order of the overview's columns, and 1100.50 is the sum of 1000.00 and 100.50.
views::ViewTable overviewRows()
{
    views::ViewTable t;
    t.columns = views::overview::columns();
    t.addRow({u"9001"_qs, u"1"_qs, u"人人贷"_qs, u"2016-10-31"_qs, u"-17"_qs, u"1100.50"_qs, u"1000.00"_qs,
              u"100.50"_qs, u"1/3"_qs, u"按月每月付息"_qs, u"7001"_qs});
    return t;
}

QStringList exportedFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// 导出Excel: the list views' toolbar button and the messages around an export.
class TestExportList : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    RecordingOpener m_opener;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ListViewWindow> m_window;

    QString exportsFolder() const { return m_dir.path() + u"/exports"_qs; }

    // Each instalment's 待收 is its 本金 plus 利息, as in 100.55 = 100.00 + 0.55. Of the three due dates
    // 2016-10-31 alone is before Today, which gives the overdue list its one instalment. The jgid
    // values 1, 2, 1 follow the platforms of the first two loans inserted further down; the third
    // loan has no instalments.
    void seed()
    {
        for (const auto& [name, balance] : {std::pair{u"人人贷"_qs, u"10.00"_qs}, std::pair{u"积木盒子"_qs, u"0"_qs}})
            m_db->exec(u"insert into ptsz (平台名称, 还款方式, 利率, 管理费, 网址, 可用余额) values (?, 0, 12, 0, '', ?)"_qs,
                       {name, balance});
        const QVariantList instalments[] = {
            {1, u"人人贷"_qs, u"1/3"_qs, u"1100.50"_qs, u"1000.00"_qs, u"100.50"_qs, u"2016-10-31"_qs},
            {2, u"积木盒子"_qs, u"2/3"_qs, u"100.55"_qs, u"100.00"_qs, u"0.55"_qs, u"2016-11-20"_qs},
            {1, u"人人贷"_qs, u"3/3"_qs, u"200.00"_qs, u"190.00"_qs, u"10.00"_qs, u"2016-11-25"_qs},
        };
        for (const QVariantList& row : instalments)
            m_db->exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                       "values (?, ?, ?, ?, ?, ?, ?, '按月每月付息', '否')"_qs,
                       row);
        const QVariantList loans[] = {
            {u"人人贷"_qs, u"1000"_qs, u"12"_qs, u"10"_qs},
            {u"积木盒子"_qs, u"2000"_qs, u"9.5"_qs, u"0"_qs},
            {u"人人贷"_qs, u"300"_qs, u"8"_qs, u"0"_qs},
        };
        for (const QVariantList& loan : loans)
            m_db->exec(u"insert into jcxq (平台名称, 借出日期, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, 还款方式, "
                       "利率, 管理费, 固定还款日, 奖励金额, 期号, 到期日期, 最近收款日) values (?, '2016-10-10', ?, 30, 0, 0, "
                       "'3月', 0, ?, ?, 10, 0, '0/3', '2017-01-10', '2016-11-10')"_qs,
                       loan);
    }

    QAction* exportButton()
    {
        for (QAction* action : m_window->findChild<QToolBar*>(u"Toolbar1"_qs)->actions()) {
            if (action->text() == u"导出Excel")
                return action;
        }
        qFatal("no 导出Excel button");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(Today);
        ProgramFolder::setPath(m_dir.path() + u"/program"_qs);
        toExcel::setExportsFolder(exportsFolder());
        setWorkbookOpener(&m_opener);
        toExcel::installListExport();
    }
    void cleanupTestCase()
    {
        // The opener is a member and dies with this object, so the registered pointer to it is
        // cleared. listExporter() returns a reference, and assigning null takes the exporter out.
        setWorkbookOpener(nullptr);
        toExcel::setExportsFolder({});
        listExporter() = nullptr;
        Clock::setToday(QDate());
    }
    void init()
    {
        m_prompts = std::make_unique<ScriptedPrompts>();
        // Empties the record and puts answer back to true. Assigning over the member keeps its
        // address, which is the one registered in initTestCase().
        m_opener = {};
        QDir(exportsFolder()).removeRecursively();
        ProgramFolder::setPath(m_dir.path() + u"/program"_qs);
    }
    void cleanup()
    {
        // The window goes before the database it was filled from. QTest calls cleanup() after a
        // failed test too, and reset() does nothing where a test made no window or database.
        m_window.reset();
        m_db.reset();
        m_prompts.reset();
    }

    // QTest runs the slots in declaration order, so this looks at the templates before any test
    // has exported and could have put a missing one back.
    void startUpWritesTheTemplates()
    {
        for (const QString& name : toExcel::templateNames())
            QVERIFY(toExcel::readTemplateBook(m_dir.path() + u"/program/xlt/"_qs + name + u".xltx"_qs));
    }

    // Every export is a new workbook in the exports folder, handed to the desktop.
    void eachExportIsANewWorkbook()
    {
        // The same rows twice in quick succession: the file names must differ even when the
        // content and the title don't.
        for (int i = 0; i < 2; ++i)
            toExcel::exportList(nullptr, overviewRows(), toExcel::overviewExport());
        QCOMPARE(m_prompts->count(), 0);
        QCOMPARE(m_opener.opened.size(), 2);
        QVERIFY(m_opener.opened[0] != m_opener.opened[1]);
        QCOMPARE(exportedFiles(exportsFolder()).size(), 2);
        for (const QString& file : m_opener.opened) {
            QVERIFY2(QFileInfo(file).fileName().startsWith(u"总体概况-"_qs), qPrintable(file));
            QCOMPARE(QFileInfo(file).absolutePath(), exportsFolder());
            const auto cells = readWorkbookCells(file);
            QVERIFY(cells);
            QCOMPARE(cells->rows(), (QList<int>{1, 2, 3}));
            // The amount is the sixth cell of the table row but stands in sheet column 5, because
            // the layout picks the columns.
            QCOMPARE(cells->cell(3, 5).value, u"1100.50"_qs);
        }
    }

    void noSpreadsheetApplicationSaysWhereTheFileIs()
    {
        // The opener reports that nothing could show the file. The workbook must outlast that,
        // since the message sends the user to it.
        m_opener.answer = false;
        toExcel::exportList(nullptr, overviewRows(), toExcel::overviewExport());
        QCOMPARE(m_opener.opened.size(), 1);
        const QString file = m_opener.opened[0];
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(m_prompts->summary(),
                 QStringList(u"message|没有找到能打开电子表格的程序。导出的工作簿已保存在：\n"_qs
                             + QDir::toNativeSeparators(file) + u"|提示|information"_qs));
    }

    void unusableTemplateStopsTheExport()
    {
        const QString program = m_dir.path() + u"/readonly-program"_qs;
        QDir().mkpath(program);
        QFile xlt(program + u"/xlt"_qs); // a file where the templates' folder belongs
        QVERIFY(xlt.open(QIODevice::WriteOnly));
        xlt.close();
        // With xlt being a plain file, jcda.xltx can be neither read below it nor written there,
        // so falling back to the built-in template fails as well.
        ProgramFolder::setPath(program);
        toExcel::exportList(nullptr, overviewRows(), toExcel::overviewExport());
        QCOMPARE(m_opener.opened, QStringList());
        QCOMPARE(exportedFiles(exportsFolder()), QStringList());
        QCOMPARE(m_prompts->summary(),
                 QStringList(u"message|模板文件 "_qs + QDir::toNativeSeparators(program + u"/xlt/jcda.xltx"_qs)
                             + u" 无法读取，也无法用内置模板重新写入，导出已停止。|错误提示|warning"_qs));
    }

    // An unreadable template is set aside before the built-in one replaces it, the user is told
    // where, and the export goes on.
    void unreadableTemplateIsSetAsideAndSaid()
    {
        const QString program = m_dir.path() + u"/broken-template-program"_qs;
        ProgramFolder::setPath(program);
        const QString templ = program + u"/xlt/jcda.xltx"_qs;
        QVERIFY(QDir().mkpath(program + u"/xlt"_qs));
        QFile broken(templ);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("jcda.xlt, saved by an old spreadsheet program");
        broken.close();

        toExcel::exportList(nullptr, overviewRows(), toExcel::overviewExport());
        QCOMPARE(m_prompts->summary(),
                 QStringList(u"message|模板文件 "_qs + QDir::toNativeSeparators(templ) + u" 无法读取，已换成内置模板。原模板已另存为 "_qs
                             + QDir::toNativeSeparators(templ + u".bak"_qs) + u"。|提示|information"_qs));
        QCOMPARE(m_opener.opened.size(), 1);
        QFile kept(templ + u".bak"_qs);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("jcda.xlt, saved by an old spreadsheet program"));
        QVERIFY(toExcel::readTemplateBook(templ));
    }

    // Button 6 of each view exports what its list shows, with the busy panel up; corvalt-report
    // --xlsx writes the same workbook.
    void toolbarButtonExportsTheList_data()
    {
        // rows is what the list must show after seed(); added to the layout's first row it also
        // fixes the last row of the workbook. reportView names the same view on the report's
        // command line.
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("reportView");
        QTest::addColumn<int>("rows");
        QTest::addRow("frmGK") << 0 << u"overview"_qs << 3;
        QTest::addRow("frmJCDA") << 1 << u"loans"_qs << 3;
        QTest::addRow("frmJC") << 2 << u"stats"_qs << 3;
        QTest::addRow("frmYQZL") << 3 << u"overdue"_qs << 2; // 合  计 and 人人贷's overdue instalment
    }
    void toolbarButtonExportsTheList()
    {
        QFETCH(int, view);
        QFETCH(QString, reportView);
        QFETCH(int, rows);
        m_db = std::make_unique<TestDatabase>();
        loginState().CompanyName = u"测试公司"_qs;
        seed();
        toExcel::ExportLayout layout;
        if (view == 0) {
            m_window = std::make_unique<OverviewWindow>();
            layout = toExcel::overviewExport();
        } else if (view == 1) {
            m_window = std::make_unique<LoanListWindow>();
            layout = toExcel::loanListExport();
        } else if (view == 2) {
            m_window = std::make_unique<StatisticsWindow>();
            layout = toExcel::statisticsExport();
        } else {
            m_window = std::make_unique<OverdueWindow>();
            layout = toExcel::overdueExport();
        }
        m_window->resize(1200, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Copied before the button is pressed, so the workbook is compared with what was on screen
        // at that moment.
        const views::ViewTable shown = m_window->model()->table();
        QCOMPARE(shown.rowCount(), rows);

        bool busy = false;
        // The lambda refers to the local busy and stays in m_opener until init() replaces the
        // opener, so nothing may export between the end of this test and then.
        m_opener.onOpen = [&] { busy = m_window->findChild<QLabel*>(u"picLOAD"_qs)->isVisible(); };
        exportButton()->trigger();
        QCOMPARE(m_prompts->count(), 0);
        QCOMPARE(m_opener.opened.size(), 1);
        QVERIFY(busy);
        QVERIFY(!m_window->findChild<QLabel*>(u"picLOAD"_qs)->isVisible());
        QVERIFY(QFileInfo(m_opener.opened[0]).fileName().startsWith(toExcel::exportTitle(layout.templateName)));
        const auto cells = readWorkbookCells(m_opener.opened[0]);
        QVERIFY(cells);
        // With the overview's data starting in row 3 and three rows listed, the last row is 3 + 3
        // - 1 = 5; a row lost or added shows here.
        QCOMPARE(cells->rows().last(), layout.firstRow + rows - 1);
        for (int r = 0; r < rows; ++r) {
            for (int c = 1; c <= layout.columns.size(); ++c) {
                // "1570.64元" and "10.81%" go over as numbers, formatted to show the same.
                const QString text = shown.cell(r, layout.columns[c - 1]);
                const auto unit = toExcel::unitNumber(text);
                QCOMPARE(cells->cell(layout.firstRow + r, c).value, unit ? unit->value : text);
            }
        }

        const QString reported = m_dir.path() + u"/report-"_qs + reportView + u".xlsx"_qs;
        // A separate process knows nothing of Clock::setToday() or of the database made here, so
        // both the day and the database name go over as arguments.
        QProcess report;
        report.start(QStringLiteral(CORVALT_REPORT), {u"--user"_qs, m_db->name(), u"--view"_qs, reportView,
                                                       u"--today"_qs, u"2016-11-17"_qs, u"--xlsx"_qs, reported});
        QVERIFY(report.waitForFinished(30000));
        // The error stream is compared before the exit code, so a failing report shows its own
        // words first.
        QCOMPARE(QString::fromUtf8(report.readAllStandardError()), QString());
        QCOMPARE(report.exitCode(), 0);
        QCOMPARE(report.readAllStandardOutput(), QByteArray());
        const auto fromReport = readWorkbookCells(reported);
        QVERIFY(fromReport);
        // Equal row lists rule out extra rows in the report's workbook, which the loop over the
        // window's cells would not meet.
        QCOMPARE(fromReport->rows(), cells->rows());
        for (auto it = cells->cells.cbegin(); it != cells->cells.cend(); ++it) {
            QCOMPARE(fromReport->cell(it.key().first, it.key().second).value, it.value().value);
            QCOMPARE(fromReport->cell(it.key().first, it.key().second).number, it.value().number);
        }

        // A message at the end is said with the busy panel gone, not over it.
        m_opener.answer = false;
        m_prompts->clear();
        // Starts as true so that the check below fails if the callback is never called.
        bool busyUnderMessage = true;
        m_prompts->setOnShown([&](const ScriptedPrompts::Shown&) {
            busyUnderMessage = m_window->findChild<QLabel*>(u"picLOAD"_qs)->isVisible();
        });
        exportButton()->trigger();
        // The callback refers to a local variable and m_prompts lives on until cleanup(), so it is
        // taken out here.
        m_prompts->setOnShown({});
        QCOMPARE(m_prompts->count(), 1);
        QVERIFY(!busyUnderMessage);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The moc include has to follow because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestExportList)
#include "tst_exportlist.moc"
