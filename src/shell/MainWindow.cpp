/*
 * Builds the program's main window and carries out its commands. View commands lead to openView,
 * which makes the new view first and then replaces the one shown in the MDI area. Dialogs that
 * work on the ledger run through a wrapper that watches the database write counter and refreshes
 * the open view when it has moved. Restoring a backup replaces the whole ledger, so it reopens the
 * view instead. Both exit commands and the window's close button ask the same question, and
 * m_ending records that the answer was yes.
 */
#include "shell/MainWindow.h"

#include "accounts/Login.h"
#include "accounts/ui/LoadingSplash.h"
#include "accounts/ui/PasswordWindow.h"
#include "backup/ui/BackupActions.h"
#include "base/Clock.h"
#include "base/LoginState.h"
#include "base/NumberText.h"
#include "base/Prompts.h"
#include "db/Odbc.h"
#include "shell/AboutBox.h"
#include "shell/DesktopPrograms.h"
#include "shell/LockKeyPanels.h"
#include "views/ui/ListViewWindow.h"
#include "windowkit/Artwork.h"
#include "windowkit/DialogOpeners.h"
#include "windowkit/ReadOnlyLedger.h"
#include "windowkit/ErrorMessage.h"
#include "windowkit/ProgramEnd.h"
#include "windowkit/ViewMakers.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopedValueRollback>
#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

namespace {

// The menu colours: items and side bar on RGB(245, 244, 246), the side bar itself
// RGB(240, 240, 240), text in the window-text colour, borders in the button-shadow colour.
const char kMenuStyle[] = R"(
QMenu {
    background-color: rgb(245, 244, 246);
    color: palette(window-text);
    border: 1px solid palette(dark);
    border-left: 24px solid rgb(240, 240, 240);
    font-family: Arial;
    font-size: 9pt;
    padding: 2px 0px;
}
QMenu::item { padding: 4px 28px 4px 10px; background-color: transparent; }
QMenu::item:selected { background-color: palette(highlight); color: palette(highlighted-text); }
QMenu::item:disabled { color: palette(dark); }
QMenu::separator { height: 1px; background: palette(dark); margin: 3px 6px; }
)";

// Object names of the views, matched by index with the views table in buildMenus and with
// m_viewActions, so these must change together. Go by position, not by likeness of names: item 1,
// munGZGL, opens frmJCDA, and item 3, myyl, opens frm1GZGL.
const char* const kViewNames[7] = {"frmGK", "frmJCDA", "frmJC", "frm1GZGL", "frmSYFX", "frmYQZL", "frmHSJD"};

// Makes one sunken cell of the status bar, owned by parent. The width is a minimum, so a longer
// text can still widen the cell.
QLabel* panel(const QString& name, int width, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(width);
    label->setIndent(4);
    return label;
}

} // namespace

// The returned window deletes itself once a close is accepted (WA_DeleteOnClose), so the caller
// must neither delete it nor use the pointer after that.
MainWindow* MainWindow::openAfterLogin()
{
    MainWindow* main = nullptr;
    {
        // The enclosing braces end this splash before openView puts up its own.
        LoadingScope splash(nullptr);
        main = new MainWindow;
        main->showMaximized();
    }
    main->openView(QStringLiteral("frmGK"));
    return main;
}

void MainWindow::showOverview()
{
    // closeEvent hides the window when the program is to keep running, and this brings it back. A
    // window that is not hidden keeps its present size.
    if (isHidden())
        showMaximized();
    raise();
    activateWindow();
    // Makes the overview anew even when it is already the open view.
    openView(QStringLiteral("frmGK"));
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIfrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Corvalt"));
    setWindowIcon(Artwork::programIcon());
    // Style sheets cascade to child widgets, so these QMenu rules also reach menus opened by the
    // views inside the window.
    setStyleSheet(QString::fromUtf8(kMenuStyle));
    resize(1024, 700);

    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("MDIClient"));
    m_area->setBackground(Qt::white);
    // A view keeps a readable size in a small main window: the area scrolls.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);

    // The order matters: buildToolbar uses m_viewActions and m_toolbarItem, which buildMenus
    // creates.
    buildMenus();
    buildToolbar();
    buildStatusBar();
}

namespace {

// A menu item that changes the ledger: off for a read-only login.
QAction* writing(QAction* action)
{
    ReadOnlyLedger::markWriting(action);
    return action;
}

} // namespace

// The menu owns the new action, so the returned pointer is valid as long as the menu exists.
QAction* MainWindow::addAction(QMenu* menu, const QString& name, const QString& text)
{
    auto* action = menu->addAction(text);
    action->setObjectName(name);
    return action;
}

void MainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MenuBar"));

    QMenu* view = bar->addMenu(QStringLiteral("数据查看(&N)"));
    view->setObjectName(QStringLiteral("munDacz"));
    const struct {
        const char* name;
        const char16_t* text;
        Artwork::Picture picture;
    } views[7] = {{"mungk", u"总体概况", Artwork::Picture::Overview},
                  {"munGZGL", u"借出明细", Artwork::Picture::LoanDetails},
                  {"munGsxx", u"每站统计", Artwork::Picture::Statistics},
                  {"myyl", u"每月一览", Artwork::Picture::Monthly},
                  {"munSYFX", u"收益分析", Artwork::Picture::Statistics},
                  {"munYQZL", u"逾期账龄", Artwork::Picture::Overdue},
                  {"munHSJD", u"回收进度", Artwork::Picture::Statistics}};
    for (int i = 0; i < 7; ++i) {
        m_viewActions[i] = addAction(view, QLatin1String(views[i].name), QString::fromUtf16(views[i].text));
        m_viewActions[i]->setIcon(Artwork::picture(views[i].picture));
        // Captured by value below, since this local is gone by the time the item is chosen.
        const QString viewName = QLatin1String(kViewNames[i]);
        connect(m_viewActions[i], &QAction::triggered, this, [this, viewName] { openView(viewName); });
    }
    view->addSeparator()->setObjectName(QStringLiteral("fengRL"));
    // The opener is looked up when the item is chosen, not while the menu is built, so one
    // registered later still counts. Plain openDialog means that no check for ledger writes
    // follows, unlike openLedgerDialog.
    connect(addAction(view, QStringLiteral("munDCRL"), QStringLiteral("导出日历")), &QAction::triggered, this,
            [this] { openDialog(dialogOpeners().exportCalendar, this); });

    QMenu* settings = bar->addMenu(QStringLiteral("系统设置(&O)"));
    settings->setObjectName(QStringLiteral("munXtsz"));
    connect(writing(addAction(settings, QStringLiteral("xzjk"), QStringLiteral("新增借款"))), &QAction::triggered, this,
            &MainWindow::openLoanEntry);
    connect(writing(addAction(settings, QStringLiteral("ptsz"), QStringLiteral("平台设置"))), &QAction::triggered, this,
            &MainWindow::openPlatforms);
    connect(writing(addAction(settings, QStringLiteral("munDRDZ"), QStringLiteral("导入对账单"))), &QAction::triggered, this,
            [this] { openLedgerDialog(dialogOpeners().statementImport); });
    connect(writing(addAction(settings, QStringLiteral("munDwsz"), QStringLiteral("单位信息"))), &QAction::triggered, this,
            &MainWindow::openCompany);
    settings->addSeparator()->setObjectName(QStringLiteral("feng"));
    m_toolbarItem = addAction(settings, QStringLiteral("munGJL"), QStringLiteral("工具栏"));
    m_toolbarItem->setCheckable(true);
    // Checked before the connection below is made: m_toolbar does not exist until buildToolbar
    // runs, and the toggled signal would call into it.
    m_toolbarItem->setChecked(true);
    connect(m_toolbarItem, &QAction::toggled, this, [this](bool on) { m_toolbar->setVisible(on); });
    QAction* statusItem = addAction(settings, QStringLiteral("munZTL"), QStringLiteral("状态栏"));
    statusItem->setCheckable(true);
    statusItem->setChecked(true);
    connect(statusItem, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    connect(addAction(settings, QStringLiteral("munTXSZ"), QStringLiteral("提醒设置")), &QAction::triggered, this,
            [this] { openDialog(dialogOpeners().reminderSettings, this); });

    QMenu* users = bar->addMenu(QStringLiteral("用户管理(&Y)"));
    users->setObjectName(QStringLiteral("munYhgl"));
    connect(addAction(users, QStringLiteral("munMMXG"), QStringLiteral("密码修改")), &QAction::triggered, this,
            &MainWindow::openPasswordChange);
    // Not marked as writing, unlike restoring below, so a read-only login can still make a backup.
    connect(addAction(users, QStringLiteral("munBFSJ"), QStringLiteral("备份数据")), &QAction::triggered, this,
            [this] { BackupActions::backUpLedger(this); });
    connect(writing(addAction(users, QStringLiteral("munHFSJ"), QStringLiteral("恢复数据"))), &QAction::triggered, this,
            &MainWindow::restoreLedger);

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("munBZ"));
    connect(addAction(help, QStringLiteral("munXTBZ"), QStringLiteral("系统帮助")), &QAction::triggered, this,
            &MainWindow::showHelp);
    connect(addAction(help, QStringLiteral("munGY"), QStringLiteral("关于")), &QAction::triggered, this,
            &MainWindow::openAbout);

    QAction* exit = bar->addAction(QStringLiteral("退出(&X)"));
    exit->setObjectName(QStringLiteral("munTc"));
    connect(exit, &QAction::triggered, this, &MainWindow::askExit);
}

void MainWindow::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Toolbar1"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Qt offers its own toggle for the toolbar (a right click on the menu bar); whatever hides
    // or shows the toolbar, 工具栏 is checked exactly while it is shown.
    connect(m_toolbar, &QToolBar::visibilityChanged, m_toolbarItem, &QAction::setChecked);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(24, 24));

    m_toolbar->addSeparator();
    // These are the very QAction objects of the menu, so text, icon and enabled state stay alike
    // in both places.
    for (QAction* view : m_viewActions)
        m_toolbar->addAction(view);
    m_toolbar->addSeparator();
    QAction* calculator = m_toolbar->addAction(Artwork::picture(Artwork::Picture::Calculator), QStringLiteral("计算器"));
    calculator->setObjectName(QStringLiteral("tbCalculator"));
    connect(calculator, &QAction::triggered, this, &MainWindow::startCalculator);
    QAction* editor = m_toolbar->addAction(Artwork::picture(Artwork::Picture::TextEditor), QStringLiteral("记事本"));
    editor->setObjectName(QStringLiteral("tbTextEditor"));
    connect(editor, &QAction::triggered, this, &MainWindow::startTextEditor);
    QAction* exit = m_toolbar->addAction(Artwork::picture(Artwork::Picture::Exit), QStringLiteral("退出"));
    exit->setObjectName(QStringLiteral("tbExit"));
    connect(exit, &QAction::triggered, this, &MainWindow::askExit);
}

void MainWindow::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    auto* panels = new QWidget(bar);
    auto* row = new QHBoxLayout(panels);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_companyPanel = panel(QStringLiteral("Panel1"), 267, panels);
    QLabel* numLock = panel(QStringLiteral("Panel2"), 96, panels);
    QLabel* capsLock = panel(QStringLiteral("Panel3"), 96, panels);
    m_operatorPanel = panel(QStringLiteral("Panel4"), 167, panels);
    m_datePanel = panel(QStringLiteral("Panel5"), 96, panels);
    for (QLabel* label : {m_companyPanel, numLock, capsLock, m_operatorPanel, m_datePanel})
        row->addWidget(label);
    row->addStretch();
    bar->addWidget(panels, 1);

    // A failed last automatic backup stays in view until one is made again.
    const BackupActions::FailureNotice backupNotice = BackupActions::automaticBackupNotice(loginState().CurrentUser);
    if (!backupNotice.text.isEmpty()) {
        QLabel* backupPanel = panel(QStringLiteral("PanelBackup"), 96, panels);
        backupPanel->setText(backupNotice.text);
        backupPanel->setToolTip(backupNotice.details);
        backupPanel->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
        // The stretch is the row's last item, so count() - 1 inserts before it: with five panels
        // and the stretch the count is 6, and this panel lands at index 5, right after the date.
        row->insertWidget(row->count() - 1, backupPanel);
    }

    m_companyPanel->setText(loginState().CompanyName);
    m_operatorPanel->setText(QStringLiteral("操作员： ") + loginState().OperatorName);
    // The window owns this object as its parent, so no pointer is kept; it updates the two labels
    // by itself.
    new LockKeyPanels(numLock, capsLock, this);
    const auto showToday = [this] { m_datePanel->setText(NumberText::dateText(Clock::today())); };
    showToday();
    // The date panel follows the calendar while the program stays open over midnight.
    auto* dateTimer = new QTimer(this);
    connect(dateTimer, &QTimer::timeout, this, showToday);
    // One tick a minute, so after midnight the old date stays for about a minute at most. The
    // timer is a child of the window and ends with it, which matters because its lambda uses the
    // window.
    dateTimer->start(60 * 1000);
}

// Replaces the shown view with a newly made one and returns it; its subwindow in m_area owns it.
// Returns null when another view is still being opened or when making this one throws, so callers
// must allow for null.
QWidget* MainWindow::openView(const QString& objectName)
{
    // The splash lets window events through while a view loads: a view command given then
    // would unload the view being made under its feet. It is ignored.
    if (m_openingView)
        return nullptr;
    // Puts m_openingView back on each way out, the error return included; left at true it would
    // block all later view commands.
    const QScopedValueRollback opening(m_openingView, true);
    QWidget* view = nullptr;
    try {
        // A local of the try block, so unwinding destroys it before the handler below shows its
        // message.
        LoadingScope splash(this);
        view = makeView(objectName);
    } catch (const std::exception& e) {
        // A view that cannot read its data is not shown: the open one stays as it was, and the
        // message comes once the splash is gone.
        showErrorMessage(this, e);
        return nullptr;
    }
    // With WA_DeleteOnClose, close() only schedules the deletion, and a view may refuse to close;
    // the delete below removes it at once in both cases. The QPointer turns null if the subwindow
    // is destroyed during close(), and deleting null does nothing.
    if (QPointer<QMdiSubWindow> active = m_area->activeSubWindow()) {
        active->close();
        // The old view is gone, whatever its close event said.
        delete active.data();
    }
    QMdiSubWindow* child = m_area->addSubWindow(view);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(view->windowTitle());
    child->setWindowIcon(windowIcon());
    child->showMaximized();
    m_area->setActiveSubWindow(child);
    return view;
}

void MainWindow::openLoanEntry() { openLedgerDialog(dialogOpeners().loanEntry); }
void MainWindow::openPlatforms() { openLedgerDialog(dialogOpeners().platforms); }
void MainWindow::openCompany()
{
    openLedgerDialog(dialogOpeners().company);
    // Read again after the dialog, whatever its outcome; if the name is unchanged the same text is
    // simply set once more.
    m_companyPanel->setText(loginState().CompanyName);
}

// Runs a dialog and refreshes the open view only if the ledger was written to. It compares the
// write counter rather than asking the dialog how it ended, so something saved before a cancel
// still counts: 41 before and 43 after refreshes, 41 and 41 does not. Only writes made before
// openDialog returns are noticed.
void MainWindow::openLedgerDialog(const std::function<void(QWidget*)>& opener)
{
    const quint64 writesBefore = odbc::writeCount();
    openDialog(opener, this);
    if (odbc::writeCount() == writesBefore)
        return;
    // The open view agrees with the ledger again, platform and company names included.
    for (QMdiSubWindow* child : m_area->subWindowList()) {
        // A child whose widget is not a ListViewWindow is passed over.
        if (auto* view = qobject_cast<ListViewWindow*>(child->widget()))
            view->ledgerChanged();
    }
}

void MainWindow::openPasswordChange()
{
    PasswordWindow window(this);
    // The window is shown only when load() returns true; otherwise the command ends here.
    if (window.load())
        window.exec();
}

// Does nothing further unless BackupActions reports a completed restore, so a cancelled one leaves
// the window as it is.
void MainWindow::restoreLedger()
{
    if (!BackupActions::restoreLedger(this))
        return;
    // Everything shown was read from the ledger that has just been replaced.
    try {
        // If reading throws, the assignment is not reached: the former name stays, the message is
        // shown, and the view below is still reopened.
        loginState().CompanyName = Login::readCompanyName();
    } catch (const std::exception& e) {
        showErrorMessage(this, e);
    }
    m_companyPanel->setText(loginState().CompanyName);
    // The view's own object name is the key openView takes, so the same kind of view is made again
    // from the restored data. With no view open there is nothing to renew.
    if (QMdiSubWindow* active = m_area->activeSubWindow())
        openView(active->widget()->objectName());
}

void MainWindow::openAbout()
{
    AboutBox about(this);
    about.exec();
}

// Tries three things in turn: help.chm in a viewer, the installed manual in the browser, and at
// last a message. A viewer that cannot be started counts the same as a missing help.chm and leads
// on to the manual.
void MainWindow::showHelp()
{
    const QString file = DesktopPrograms::helpFile();
    if (!file.isEmpty() && DesktopPrograms::start(DesktopPrograms::Kind::HelpViewer, {file}))
        return;
    // Without help.chm or a program that shows it: the HTML manual installed with the program.
    const QString manual = DesktopPrograms::manualFile();
    if (!manual.isEmpty()) {
        if (!DesktopPrograms::openInBrowser(QUrl::fromLocalFile(manual)))
            prompts().message(this, DesktopPrograms::manualNotOpenedMessage(manual), QStringLiteral("提示"),
                              Prompts::Icon::Warning);
        // An installed manual ends the search whether or not the browser opened, so the message
        // below appears only when there is no manual.
        return;
    }
    // Names the first obstacle met: without help.chm the missing file is reported, and with it the
    // list of viewers that were looked for.
    prompts().message(this,
                      file.isEmpty() ? DesktopPrograms::helpFileMissingMessage()
                                     : DesktopPrograms::notFoundMessage(DesktopPrograms::Kind::HelpViewer),
                      QStringLiteral("提示"), Prompts::Icon::Warning);
}

void MainWindow::startCalculator()
{
    startDesktopProgram(DesktopPrograms::Kind::Calculator);
}

void MainWindow::startTextEditor()
{
    startDesktopProgram(DesktopPrograms::Kind::TextEditor);
}

// Starts the program without arguments and without waiting for it; the user hears of it only when
// start returns false.
void MainWindow::startDesktopProgram(DesktopPrograms::Kind kind)
{
    if (!DesktopPrograms::start(kind))
        prompts().message(this, DesktopPrograms::notFoundMessage(kind), QStringLiteral("提示"), Prompts::Icon::Warning);
}

// Used by askExit and closeEvent alike; a true result lets the program end.
bool MainWindow::confirmExit()
{
    return prompts().question(this, QStringLiteral("确认要退出系统吗?"), QStringLiteral("提示"),
                              Prompts::Icon::Information);
}

void MainWindow::askExit()
{
    if (!confirmExit())
        return;
    // Set before endProgram: if ending the program closes this window, closeEvent then accepts at
    // once instead of asking a second time.
    m_ending = true;
    ProgramEnd::endProgram();
}

// Takes the first case that applies: when already ending, the close is accepted without a
// question; when m_keepRunningOnClose says so, the window is only hidden; a refused question keeps
// it open; a confirmed one ends the program.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    // With no callback set the std::function tests as false, so the close goes straight to the
    // question.
    if (m_keepRunningOnClose && m_keepRunningOnClose()) {
        // The tray's 退出 ends the program; a hidden window is not its last one closing.
        QApplication::setQuitOnLastWindowClosed(false);
        hide();
        // An accepted close would delete the window because of WA_DeleteOnClose; ignoring it keeps
        // the window and its view alive for showOverview.
        event->ignore();
        return;
    }
    if (!confirmExit()) {
        event->ignore();
        return;
    }
    // As in askExit, set first, so that a nested close event arriving from endProgram takes the
    // early return at the top.
    m_ending = true;
    event->accept();
    ProgramEnd::endProgram();
}
