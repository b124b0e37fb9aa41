#pragma once

#include "db/DbError.h"
#include "views/ViewTable.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QToolBar;
class QTreeView;
class ViewTableModel;

// What the list views share: the toolbar Toolbar1 (网贷记账, 新增收入, 平台设置, 导出Excel), the
// white left panel PicLEFT, the list ListView1 over a ViewTableModel, the busy panel picLOAD,
// and the main window's hidden menu popped up over the list.
// Exports a view's list (set by the export's start-up code; nothing happens while unset).
// The exporter knows each view's place in its spreadsheet template by the view's objectName.
// It calls doneWorking when the workbook is written, before it says anything.
using ListExporter =
    std::function<void(QWidget* view, const views::ViewTable& table, const std::function<void()>& doneWorking)>;
ListExporter& listExporter();

// While a LoadErrors lives, the list views record their first read error instead of showing
// it: a view that cannot read its data when it is made is then reported once by its maker, over
// the main window, and not shown (see RegisterViews).
class LoadErrors {
public:
    LoadErrors();
    ~LoadErrors();
    LoadErrors(const LoadErrors&) = delete;
    LoadErrors& operator=(const LoadErrors&) = delete;

    std::optional<DbError> first;
    static LoadErrors* current();

private:
    LoadErrors* m_outer;
};

class ListViewWindow : public QWidget {
    Q_OBJECT
public:
    QTreeView* list() const { return m_list; }
    ViewTableModel* model() const { return m_model; }
    // The selected list row, or -1.
    int selectedRow() const;
    void selectRow(int row);

    // Reads the list again with the current filter, keeping the selected row where it remains.
    virtual void refill() = 0;
    // After a window changed the ledger: reads again whatever the view took from it when it
    // opened (the platform names of its filters, the company name) and then the list.
    virtual void ledgerChanged() { refill(); }

protected:
    // panelTwips: the left panel's width (0: no panel); menuName: the hidden menu of the list's right button.
    ListViewWindow(const QString& objectName, int panelTwips, const QString& menuName, QWidget* parent);

    QWidget* leftPanel() const { return m_panel; }
    QToolBar* toolbar() const { return m_toolbar; }

    // Shows table in the list, selecting the row whose key (column 0) was keptKey.
    void showTable(views::ViewTable table, const QString& keptKey = {});
    QString selectedKey() const;
    // Sets the texts of the panel's value labels, by objectName.
    void showLabels(const QVector<QPair<QString, QString>>& labels);

    // The platforms' names, or nothing after the error was shown: the caller then keeps what it
    // shows, so that one failed action brings one message and no second read that fails alike.
    std::optional<QStringList> readPlatformNames();

    void showBusy();
    void hideBusy();
    void showError(const DbError& error);

    // Opens a modal window over this view and refills the list when it stored anything.
    void openModal(const std::function<void(QWidget*)>& opener);
    // The pop-up rule of the hidden menu: by default, always.
    virtual bool mayPopUpRowMenu() const { return true; }
    // The loan (jcxq.JLID) of a list row, which a double-click opens in the loan window;
    // 0 for lists whose rows are not loans.
    virtual int loanIdOfRow(int /*row*/) const { return 0; }
    // A widget between the toolbar and the list, across the list's width (a chart).
    void insertAboveList(QWidget* widget, int stretch);
    // For views without the toolbar.
    void hideToolbar();
    // True for the views that say every platform's status in its name's tooltip, a 正常 one's
    // too; the others say only what is not 正常 (see ViewTableModel::setPlatformStatuses).
    virtual bool tipsEveryStatus() const { return false; }

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildToolbar();
    // The panel's width and the columns' widths for the view's width now: after the window
    // manager sized the window, on every resize and for every new table.
    void fitToWidth();
    // Marks the platforms of the list's 平台名称 column by their status now.
    void showStatuses();
    // What each column's widest text (or its header) needs; 0 for hidden columns.
    void measureColumns();
    void onToolbarButton(int index);
    void editSelectedLoan();
    void popUpRowMenu(const QPoint& at);
    void exportList();

    QToolBar* m_toolbar = nullptr;
    QWidget* m_panel = nullptr;
    QTreeView* m_list = nullptr;
    ViewTableModel* m_model = nullptr;
    QLabel* m_busy = nullptr;
    class QVBoxLayout* m_listColumn = nullptr;
    QString m_menuName;
    int m_fullPanelWidth = 0;
    QVector<int> m_needed;
};
