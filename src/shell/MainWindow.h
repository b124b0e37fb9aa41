#pragma once

#include "shell/DesktopPrograms.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QStatusBar;
class QToolBar;

// The frame after the login (MDIfrm). Holds one view at a time as its child (openView), opens
// the program's dialogs modally, and asks before the program ends.
//
// Menu items and toolbar buttons are QActions found by their objectNames (mungk, munGZGL,
// munGsxx, myyl, munSYFX, munYQZL, xzjk, ptsz, munDwsz, munGJL, munZTL, munMMXG, munBFSJ,
// munHFSJ, munXTBZ, munGY, munTc);
// the menus are QMenus munDacz, munXtsz, munYhgl, munBZ; the toolbar is Toolbar1 (eleven
// actions, separators included, in the order of its buttons) and the status bar StatusBar1
// with the labels Panel1 to Panel5.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // What follows a successful login: the frame, maximised, made under the splash, with
    // 总体概况 (frmGK) open.
    static MainWindow* openAfterLogin();

    // Asked when the user closes the window: true leaves the program running (in the tray)
    // with the window hidden, instead of the exit question.
    void setKeepRunningOnClose(std::function<bool()> keep) { m_keepRunningOnClose = std::move(keep); }
    // Shows the window again (from the tray or a notification) with 总体概况.
    void showOverview();

    // Replaces the active child by a fresh view named objectName ("frmGK", "frmJCDA", "frmJC",
    // "frm1GZGL", "frmSYFX", "frmYQZL"; see ViewMakers.h), loading it under the splash. Returns the view, or null
    // (after showing why) when making it threw: the open view then stays as it was.
    QWidget* openView(const QString& objectName);
    QMdiArea* mdiArea() const { return m_area; }

    // The modal dialogs of the menus. Those of other areas come through dialogOpeners().
    void openLoanEntry();
    void openPlatforms();
    void openCompany();
    void openPasswordChange();
    // 恢复数据; after a restore, the status bar and the open view show the restored ledger.
    void restoreLedger();
    void openAbout();
    void showHelp();
    void startCalculator();
    void startTextEditor();
    // The exit question; Yes ends the program.
    void askExit();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A modal dialog that may change the ledger; the open view is read again when it did.
    void openLedgerDialog(const std::function<void(QWidget*)>& opener);
    QAction* addAction(QMenu* menu, const QString& name, const QString& text);
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    bool confirmExit();
    void startDesktopProgram(DesktopPrograms::Kind kind);

    QMdiArea* m_area = nullptr;
    QToolBar* m_toolbar = nullptr;
    QAction* m_toolbarItem = nullptr;
    QLabel* m_companyPanel = nullptr;
    QLabel* m_operatorPanel = nullptr;
    QLabel* m_datePanel = nullptr;
    QAction* m_viewActions[7] = {};
    bool m_ending = false;
    bool m_openingView = false;
    std::function<bool()> m_keepRunningOnClose;
};
