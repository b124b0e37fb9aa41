/*
 * Exercises the main window without a login: init sets company, operator and a fixed day, then
 * builds the window that shows them in its status bar. The tests trigger actions by object name or
 * click their toolbar buttons, and look at the MDI children, the scripted prompts and the count of
 * program ends. View makers, dialog hooks, the URL opener and PATH are state of the whole process.
 * Tests that replace them use scope guards to put them back, because a failed comparison returns
 * early and the replacements may refer to the test's local variables.
 */
#include "AccountsTestKit.h"

#include "base/Clock.h"
#include "shell/AboutBox.h"
#include "shell/DesktopPrograms.h"
#include "shell/MainWindow.h"
#include "windowkit/DialogOpeners.h"
#include "windowkit/ViewMakers.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <memory>
#include <stdexcept>

// The main window on its own: menus, toolbar, status bar, the view commands, the bars,
// the exit question, the hooks for other areas' dialogs, the desktop programs and the about box.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<kit::Fixture> m_fixture;
    // Null once the window is deleted, so a test can check that the frame survived a refused exit
    // or a failed view.
    QPointer<MainWindow> m_main;

    ScriptedPrompts& prompts() { return *m_fixture->prompts; }
    // The lookups give null for an unknown name and the callers use the result directly, so a
    // renamed action or panel shows up as a crash and not as a failed comparison.
    QAction* action(const QString& name) { return m_main->findChild<QAction*>(name); }
    QToolBar* toolbar() { return m_main->findChild<QToolBar*>(u"Toolbar1"_qs); }
    QString panel(int n) { return m_main->findChild<QLabel*>(u"Panel%1"_qs.arg(n))->text(); }
    QList<QMdiSubWindow*> children() { return m_main->mdiArea()->subWindowList(); }

    // The index counts separators too, because actions() lists them. Position 0 is a separator, so
    // the seven view buttons are 1 to 7.
    void clickToolbarButton(int index)
    {
        QWidget* button = toolbar()->widgetForAction(toolbar()->actions().at(index));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The button of the toolbar action of that objectName, wherever the views put it.
    void clickToolbarButton(const QString& name) { clickToolbarButton(int(toolbar()->actions().indexOf(action(name)))); }

private slots:
    // The order matters: the status bar is expected to show these values as soon as the window is
    // up, so the login state and the day are set before the constructor runs.
    void init()
    {
        m_fixture = std::make_unique<kit::Fixture>();
        loginState().CompanyName = u"测试公司"_qs;
        loginState().OperatorName = u"bob"_qs;
        Clock::setToday(QDate(2016, 5, 17));
        m_main = new MainWindow;
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
    }

    void cleanup()
    {
        // The day is global and would otherwise stay fixed at 2016-05-17; a null date withdraws
        // it.
        Clock::setToday(QDate());
        m_fixture.reset();
    }

    void frameAtLoad()
    {
        QCOMPARE(m_main->objectName(), u"MDIfrm"_qs);
        QCOMPARE(m_main->windowTitle(), u"Corvalt"_qs);
        QVERIFY(children().isEmpty());
        QCOMPARE(panel(1), u"测试公司"_qs);
        QCOMPARE(panel(2), u"NUM"_qs);
        QCOMPARE(panel(3), u"CAPS"_qs);
        QCOMPARE(panel(4), u"操作员： bob"_qs);
        QCOMPARE(panel(5), u"2016-05-17"_qs);
        QCOMPARE(m_main->statusBar()->objectName(), u"StatusBar1"_qs);

        QStringList menus;
        const QList<QAction*> bar = m_main->menuBar()->actions();
        for (QAction* top : bar) {
            // Builds one line per top-level entry: name and text, then the items, with "-" for a
            // separator and a tick for a checked item. An entry without a menu, such as munTc, is
            // an action by itself and gives its own name. One comparison thus covers order,
            // captions, names and check marks.
            QString line = (top->menu() ? top->menu()->objectName() : top->objectName()) + u' ' + top->text();
            if (top->menu()) {
                const QList<QAction*> items = top->menu()->actions();
                for (QAction* item : items)
                    line += u" / "_qs + item->objectName() + u' ' + (item->isSeparator() ? u"-"_qs : item->text())
                        + (item->isChecked() ? u" ✓"_qs : QString());
            }
            menus << line;
        }
        QCOMPARE(menus, QStringList({
                            u"munDacz 数据查看(&N) / mungk 总体概况 / munGZGL 借出明细 / munGsxx 每站统计 / myyl 每月一览 / "
                            "munSYFX 收益分析 / munYQZL 逾期账龄 / munHSJD 回收进度 / fengRL - / munDCRL 导出日历"_qs,
                            u"munXtsz 系统设置(&O) / xzjk 新增借款 / ptsz 平台设置 / munDRDZ 导入对账单 / munDwsz 单位信息 / feng - / "
                            "munGJL 工具栏 ✓ / munZTL 状态栏 ✓ / munTXSZ 提醒设置"_qs,
                            u"munYhgl 用户管理(&Y) / munMMXG 密码修改 / munBFSJ 备份数据 / munHFSJ 恢复数据"_qs,
                            u"munBZ 帮助(&H) / munXTBZ 系统帮助 / munGY 关于"_qs,
                            u"munTc 退出(&X)"_qs,
                        }));

        QStringList buttons;
        const QList<QAction*> tools = toolbar()->actions();
        for (QAction* a : tools)
            buttons << (a->isSeparator() ? u"-"_qs : a->text());
        QCOMPARE(buttons, QStringList({u"-"_qs, u"总体概况"_qs, u"借出明细"_qs, u"每站统计"_qs, u"每月一览"_qs, u"收益分析"_qs,
                                       u"逾期账龄"_qs, u"回收进度"_qs, u"-"_qs, u"计算器"_qs, u"记事本"_qs, u"退出"_qs}));
    }

    void viewCommands_data()
    {
        // A row ties a menu item to the toolbar position and the view name that must belong
        // together, so both ways of opening a view are checked for the same result.
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<int>("toolbarButton");
        QTest::addColumn<QString>("view");
        QTest::addRow("总体概况") << u"mungk"_qs << 1 << u"frmGK"_qs;
        QTest::addRow("借出明细") << u"munGZGL"_qs << 2 << u"frmJCDA"_qs;
        QTest::addRow("每站统计") << u"munGsxx"_qs << 3 << u"frmJC"_qs;
        QTest::addRow("每月一览") << u"myyl"_qs << 4 << u"frm1GZGL"_qs;
        QTest::addRow("收益分析") << u"munSYFX"_qs << 5 << u"frmSYFX"_qs;
        QTest::addRow("逾期账龄") << u"munYQZL"_qs << 6 << u"frmYQZL"_qs;
        QTest::addRow("回收进度") << u"munHSJD"_qs << 7 << u"frmHSJD"_qs;
    }

    void viewCommands()
    {
        QFETCH(QString, menuItem);
        QFETCH(int, toolbarButton);
        QFETCH(QString, view);

        // Without a registered view: an empty child with the view's name and caption.
        QWidget* other = m_main->openView(view == u"frmGK" ? u"frmJC"_qs : u"frmGK"_qs);
        QPointer<QWidget> previous = other;
        action(menuItem)->trigger();
        // Checked without flushing deletions first: the old view must be gone by the time the
        // command returns.
        QVERIFY(!previous);
        QCOMPARE(children().size(), 1);
        QCOMPARE(children().first()->widget()->objectName(), view);
        QCOMPARE(children().first()->widget()->windowTitle(), u"Corvalt"_qs);
        QCOMPARE(m_main->mdiArea()->activeSubWindow(), children().first());

        // A registered view is made under the splash; the old child stays until the new one is
        // made (it stays for good when that fails); choosing the view that is open opens it afresh.
        QStringList seen;
        // The maker notes what it sees while it runs, which is the only moment when the splash and
        // the old view can be observed together. It captures local variables by reference, so the
        // guard below must remove it before they go out of scope.
        setViewMaker(view, [&] {
            seen << u"splash %1, old view %2"_qs.arg(kit::window(u"frmLoading"_qs) ? u"shown"_qs : u"hidden"_qs,
                                                     previous ? u"alive"_qs : u"gone"_qs);
            auto* made = new QWidget;
            made->setObjectName(view);
            made->setWindowTitle(u"Corvalt"_qs);
            return made;
        });
        const auto unregister = qScopeGuard([&] { setViewMaker(view, {}); });
        // From here on this watches the empty child of the same view. The toolbar click asks for
        // the view that is already open, and the pointer turning null proves that it was made anew
        // and not just brought to the front.
        previous = children().first()->widget();
        clickToolbarButton(toolbarButton);
        // A single entry also shows that one click calls the maker once.
        QCOMPARE(seen, QStringList(u"splash shown, old view alive"_qs));
        QCOMPARE(children().size(), 1);
        QVERIFY(!previous);
        QCOMPARE(children().first()->widget()->objectName(), view);
        // The splash may be closed by a deferred deletion, so pending deletions are carried out
        // before looking for it.
        kit::flushDeletes();
        QVERIFY(!kit::window(u"frmLoading"_qs));
        QCOMPARE(prompts().count(), 0);
    }

    void showingAndHidingTheBars_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addRow("toolbar") << u"munGJL"_qs;
        QTest::addRow("status bar") << u"munZTL"_qs;
    }

    void showingAndHidingTheBars()
    {
        QFETCH(QString, menuItem);
        QWidget* bar = menuItem == u"munGJL" ? static_cast<QWidget*>(toolbar()) : m_main->statusBar();
        QAction* item = action(menuItem);
        QVERIFY(item->isChecked() && bar->isVisible());
        item->trigger();
        QVERIFY(!item->isChecked());
        // isHidden tells that the bar itself was hidden; a bar can also be invisible just because
        // its window is.
        QVERIFY(bar->isHidden());
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(bar->isVisible());
        // The panels must keep their texts when the bars are hidden and shown again.
        QCOMPARE(panel(1), u"测试公司"_qs);
        QCOMPARE(panel(4), u"操作员： bob"_qs);
    }

    // A right click on the menu bar offers Qt's own toggle of the toolbar; 工具栏 follows it.
    void theToolbarCheckFollowsQtsOwnToggle()
    {
        QAction* item = action(u"munGJL"_qs);
        const auto rightClickOnTheMenuBar = [&] {
            // A point near the right end of the bar. The event is sent straight to the menu bar,
            // and the popup is then found as the active one, since Qt creates it internally and
            // gives no pointer to it.
            const QPoint at(m_main->menuBar()->width() - 5, 5);
            QContextMenuEvent click(QContextMenuEvent::Mouse, at, m_main->menuBar()->mapToGlobal(at));
            QApplication::sendEvent(m_main->menuBar(), &click);
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The popup must offer the toolbar's own toggle action. That action belongs to the
            // toolbar, so it outlives the popup and can be compared after the popup has closed.
            QAction* toggle = popup && popup->actions().contains(toolbar()->toggleViewAction())
                ? toolbar()->toggleViewAction()
                : nullptr;
            if (popup) {
                if (toggle)
                    toggle->trigger();
                // Closed whether or not the toggle was found; an open popup would take the input
                // meant for later steps.
                popup->close();
            }
            return toggle != nullptr;
        };
        // Both directions are covered. Qt's toggle hides the bar and the item loses its check; the
        // item shows it and hides it again; then Qt's toggle shows it and the check returns.
        QVERIFY(rightClickOnTheMenuBar());
        QVERIFY(toolbar()->isHidden());
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(toolbar()->isVisible());
        item->trigger();
        QVERIFY(rightClickOnTheMenuBar());
        QVERIFY(toolbar()->isVisible());
        QVERIFY(item->isChecked());
        kit::flushDeletes();
    }

    // A view that cannot be made (its data cannot be read) is reported; the frame goes on.
    void aViewThatFailsToLoadIsReported_data()
    {
        QTest::addColumn<bool>("databaseError");
        QTest::addRow("database error") << true;
        QTest::addRow("other error") << false;
    }
    void aViewThatFailsToLoadIsReported()
    {
        QFETCH(bool, databaseError);
        // A view is opened first so that the failed command has something to leave untouched.
        m_main->openView(u"frmGK"_qs);
        // The return type is written out because the body only throws. It would otherwise be
        // deduced as void, and the lambda would not fit a maker that returns a widget.
        setViewMaker(u"frmJC"_qs, [databaseError]() -> QWidget* {
            if (databaseError)
                throw DbError(u"数据库操作失败：测试"_qs);
            // The text goes through the exception as UTF-8 bytes. It must be decoded the same way
            // for the Chinese message below to match.
            throw std::runtime_error(u"计算失败：测试"_qs.toStdString());
        });
        const auto unregister = qScopeGuard([] { setViewMaker(u"frmJC"_qs, {}); });
        action(u"munGsxx"_qs)->trigger();
        QCOMPARE(prompts().summary(), QStringList(u"message|%1|错误提示|stop"_qs.arg(
                                          databaseError ? u"数据库操作失败：测试"_qs : u"计算失败：测试"_qs)));
        QVERIFY(m_main && m_main->isVisible());
        // The view that was open stays.
        QCOMPARE(children().size(), 1);
        QCOMPARE(children().first()->widget()->objectName(), u"frmGK"_qs);
        kit::flushDeletes();
        QVERIFY(!kit::window(u"frmLoading"_qs));
        // Another view command must work after the failure. If the guard against commands during
        // loading stayed set after the exception, the frame would open no more views.
        action(u"mungk"_qs)->trigger();
        QCOMPARE(children().size(), 1);
        QCOMPARE(m_fixture->programEnds, 0);
    }

    // A view command given while a view loads (the splash lets clicks through) opens nothing.
    void aViewCommandWhileAViewLoadsIsIgnored()
    {
        setViewMaker(u"frmJC"_qs, [this]() -> QWidget* {
            // The inner command arrives while frmJC is still being made. Were it obeyed, frmGK
            // would be created in the middle of the outer command, and the single frmJC child
            // expected below would not be certain.
            action(u"mungk"_qs)->trigger();
            auto* view = new QWidget;
            view->setObjectName(u"frmJC"_qs);
            return view;
        });
        const auto unregister = qScopeGuard([] { setViewMaker(u"frmJC"_qs, {}); });
        action(u"munGsxx"_qs)->trigger();
        QCOMPARE(children().size(), 1);
        QCOMPARE(children().first()->widget()->objectName(), u"frmJC"_qs);
        kit::flushDeletes();
    }

    void exitQuestion_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("yes");
        // Three ways out times two answers give six rows, named like "menu, no" and "close box,
        // yes".
        for (const char* from : {"menu", "toolbar", "close box"}) {
            QTest::addRow("%s, no", from) << QString::fromLatin1(from) << false;
            QTest::addRow("%s, yes", from) << QString::fromLatin1(from) << true;
        }
    }

    void exitQuestion()
    {
        QFETCH(QString, from);
        QFETCH(bool, yes);
        m_main->openView(u"frmGK"_qs);
        // Queued before the exit is requested, since the question is asked and answered inside
        // that call.
        prompts().answerQuestions({yes});
        if (from == u"menu")
            action(u"munTc"_qs)->trigger();
        else if (from == u"toolbar")
            clickToolbarButton(u"tbExit"_qs);
        else
            m_main->close();
        QCOMPARE(prompts().summary(), QStringList(u"question|确认要退出系统吗?|提示|information"_qs));
        // The question must come exactly once on each route, and the end is requested once for yes
        // and not at all for no. After a yes nothing is claimed about the window; after a no it
        // has to be visible with its child still open.
        QCOMPARE(m_fixture->programEnds, yes ? 1 : 0);
        if (!yes) {
            QVERIFY(m_main && m_main->isVisible());
            QCOMPARE(children().size(), 1);
        }
    }

    void dialogsOfOtherAreasOpenThroughTheirHooks()
    {
        QStringList opened;
        dialogOpeners().loanEntry = [&](QWidget* parent) { opened << u"loan entry over "_qs + parent->objectName(); };
        // Assigning a fresh DialogOpeners clears every hook at once, including the one that holds
        // a reference to the local list.
        const auto reset = qScopeGuard([] { dialogOpeners() = DialogOpeners{}; });
        action(u"xzjk"_qs)->trigger();
        // No platform window registered: the item does nothing.
        action(u"ptsz"_qs)->trigger();
        // The company dialog has no hook in this test either, so this item also does nothing and
        // the list keeps its one entry.
        action(u"munDwsz"_qs)->trigger();
        QCOMPARE(opened, QStringList(u"loan entry over MDIfrm"_qs));
        QCOMPARE(prompts().count(), 0);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A company name saved in 单位信息 shows in the status bar at once.
    void theStatusBarShowsANewCompanyName()
    {
        // The hook changes the login state and does not touch the window, so the new name can
        // appear only if the frame refreshes its panel after the hook returns.
        dialogOpeners().company = [](QWidget*) { loginState().CompanyName = u"宏达贸易"_qs; };
        const auto reset = qScopeGuard([] { dialogOpeners() = DialogOpeners{}; });
        action(u"munDwsz"_qs)->trigger();
        QCOMPARE(panel(1), u"宏达贸易"_qs);
    }

    void desktopPrograms()
    {
        QTemporaryDir bin;
        const QByteArray path = qgetenv("PATH");
        // PATH now holds one empty folder, so none of the desktop's real programs can be found and
        // the result does not depend on the machine running the test.
        qputenv("PATH", bin.path().toLocal8Bit());
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

        clickToolbarButton(u"tbCalculator"_qs);
        clickToolbarButton(u"tbTextEditor"_qs);
        action(u"munXTBZ"_qs)->trigger();
        QCOMPARE(prompts().summary(),
                 QStringList({u"message|没有找到可用的计算器程序（已查找：gnome-calculator、kcalc、mate-calc、galculator、"
                              "qalculate-gtk、xcalc）。|提示|warning"_qs,
                              u"message|没有找到可用的文本编辑器（已查找：gnome-text-editor、gedit、kate、kwrite、"
                              "mousepad、pluma、xed、featherpad、leafpad、xedit）。|提示|warning"_qs,
                              u"message|没有找到帮助文件 help.chm，它应当放在程序所在的文件夹中。|提示|warning"_qs}));

        // The first program found is started, with the help file for the help viewer.
        const QString marker = bin.filePath(u"started"_qs);
        // kcalc is second in the calculator list and mousepad fifth in the editor list, so the
        // search has to pass over missing names before it finds one.
        for (const char* program : {"kcalc", "mousepad", "xdg-open"}) {
            QFile script(bin.filePath(QString::fromLatin1(program)));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script appends its own path and its arguments to the marker file. Without
            // arguments the line still ends in the blank after $0, which is why the expected lines
            // for kcalc and mousepad end in a blank.
            script.write("#!/bin/sh\necho \"$0 $*\" >> '" + marker.toLocal8Bit() + "'\n");
            script.close();
            // A file written by QFile is not executable by default, and a program lookup passes
            // over files that cannot be executed.
            script.setPermissions(script.permissions() | QFile::ExeOwner);
        }
        QFile help(ProgramFolder::file(u"help.chm"_qs));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        // Drops the three messages of the first round, so the count below speaks for the second
        // round alone.
        prompts().clear();
        clickToolbarButton(u"tbCalculator"_qs);
        clickToolbarButton(u"tbTextEditor"_qs);
        action(u"munXTBZ"_qs)->trigger();
        QCOMPARE(prompts().count(), 0);
        // Until the first script has run there is no marker file; opening it fails and gives an
        // empty list, which the retry below treats as not yet finished.
        const auto startedLines = [&] {
            QFile started(marker);
            return started.open(QIODevice::ReadOnly)
                ? QString::fromLocal8Bit(started.readAll()).split(u'\n', Qt::SkipEmptyParts)
                : QStringList();
        };
        // The programs run as separate processes and write in their own time, so the test waits
        // for three lines. Their order is not fixed either, hence the sort before comparing.
        QTRY_COMPARE(startedLines().size(), 3);
        QStringList lines = startedLines();
        lines.sort();
        QCOMPARE(lines, QStringList({bin.filePath(u"kcalc "_qs), bin.filePath(u"mousepad "_qs),
                                     bin.filePath(u"xdg-open "_qs) + QFileInfo(help).absoluteFilePath()}));
    }

    // Without a help.chm viewer, 帮助 asks the desktop's browser for the installed manual.
    void helpOpensTheInstalledManual()
    {
        QTemporaryDir bin;
        QTemporaryDir shared;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());
        QList<QUrl> asked;
        // Captured by reference, so changing it later changes what the opener already in place
        // answers.
        bool browserAnswers = true;
        DesktopPrograms::setUrlOpener([&](const QUrl& url) {
            asked << url;
            return browserAnswers;
        });
        // Undoes all the changes in one place: PATH, the opener, the shared folder and the
        // help.chm created below. It is declared after the variables the opener refers to, so the
        // opener is removed while they still exist.
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            DesktopPrograms::setUrlOpener({});
            ProgramFolder::setSharedDataPath({});
            QFile::remove(ProgramFolder::file(u"help.chm"_qs));
        });
        ProgramFolder::setSharedDataPath(shared.path());
        QVERIFY(QDir(shared.path()).mkpath(u"manual"_qs));
        const QString manual = shared.filePath(u"manual/index.html"_qs);
        // An empty page is enough, because nothing renders it; the tested code just has to find
        // the file.
        QFile page(manual);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();

        // Neither help.chm nor a viewer; then help.chm with no program that shows it.
        action(u"munXTBZ"_qs)->trigger();
        QFile help(ProgramFolder::file(u"help.chm"_qs));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.close();
        // Now help.chm exists, but PATH leads to an empty folder, so no program can show it and
        // the manual is asked for once more.
        action(u"munXTBZ"_qs)->trigger();
        QCOMPARE(prompts().count(), 0);
        // Both requests must name the manual in the shared folder by its absolute path, one URL
        // per click.
        const QUrl expected = QUrl::fromLocalFile(QFileInfo(manual).absoluteFilePath());
        QCOMPARE(asked, QList<QUrl>({expected, expected}));
        QVERIFY(asked.first().isLocalFile());

        // A browser that cannot open it: the user is told which file it was.
        browserAnswers = false;
        action(u"munXTBZ"_qs)->trigger();
        const QString told = u"message|无法在浏览器中打开使用手册 %1。|提示|warning"_qs;
        QCOMPARE(prompts().summary(), QStringList(told.arg(QFileInfo(manual).absoluteFilePath())));
    }

    // Whether anything on the desktop can show the manual: a handler for web pages, $BROWSER,
    // or a browser that xdg-open falls back to; else opening it is said to have failed.
    void desktopShowsHtml_data()
    {
        // The first two columns use different kinds of nothing: a lone line break and a null
        // string. In both cases the answer then depends on the remaining columns.
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("browserVariable");
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<bool>("shows");
        QTest::addRow("a handler") << u"firefox-esr.desktop\n"_qs << QString() << QStringList() << true;
        QTest::addRow("$BROWSER") << u"\n"_qs << u"w3m"_qs << QStringList() << true;
        QTest::addRow("a fallback browser") << QString() << QString() << QStringList{u"x-www-browser"_qs} << true;
        QTest::addRow("only an editor") << u"\n"_qs << QString() << QStringList{u"vim"_qs, u"nano"_qs} << false;
    }
    void desktopShowsHtml()
    {
        QFETCH(QString, handler);
        QFETCH(QString, browserVariable);
        QFETCH(QStringList, programs);
        QFETCH(bool, shows);
        // The lookup is passed in as a function that knows just the row's programs and returns an
        // empty string for others. Browsers installed on the test machine therefore have no
        // influence, and having only vim and nano must give false.
        QCOMPARE(DesktopPrograms::desktopShowsHtml(handler, browserVariable,
                                                   [&](const QString& name) {
                                                       return programs.contains(name) ? u"/usr/bin/"_qs + name : QString();
                                                   }),
                 shows);
    }

    void aboutBox()
    {
        QString seen;
        // Set up before the action is triggered, because the about box is modal and the trigger
        // does not return until it closes. The timer fires inside the box's own event loop, reads
        // the texts and then presses the button that ends it.
        QTimer::singleShot(0, m_main, [&] {
            auto* about = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
            // With no about box there is nothing to read or close; seen stays empty and the
            // comparison below reports the failure.
            if (!about)
                return;
            // Name, caption, two labels and the size go into one string, so a single comparison
            // shows at once which part differs.
            seen = QStringList({about->objectName(), about->windowTitle(),
                                about->findChild<QLabel*>(u"Label1"_qs)->text(),
                                about->findChild<QLabel*>(u"Label2"_qs)->text(),
                                QString::number(about->width()) + u'x' + QString::number(about->height())})
                       .join(u'|');
            QTest::mouseClick(about->findChild<QPushButton*>(u"Command1"_qs), Qt::LeftButton);
        });
        action(u"munGY"_qs)->trigger();
        QCOMPARE(seen, u"frmAbout|About|Corvalt|版本 1.0.1|361x266"_qs);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

// Defines main() for this class, which makes these tests a program separate from the login
// window's; two such mains cannot be linked together.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
