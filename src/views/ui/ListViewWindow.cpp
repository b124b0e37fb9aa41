/*
 * Builds the common frame of the list views and runs what they share: showing a table, fitting its
 * columns, opening dialogs, exporting and reporting errors. A derived view reads its data and
 * hands it to showTable, which fills the model, marks the platforms, measures the columns and then
 * shares out the width. A resize repeats just that last step, from the measured widths kept in
 * m_needed. Dialogs go through openModal, which has the view read itself again when the write
 * count has moved. Read errors end in showError, which shows them or leaves them with the
 * innermost living LoadErrors.
 */
#include "views/ui/ListViewWindow.h"

#include "base/LoginState.h"
#include "base/Prompts.h"
#include "windowkit/ReadOnlyLedger.h"
#include "db/DbError.h"
#include "db/Odbc.h"
#include "failure/PlatformStatus.h"
#include "failure/ui/StatusMark.h"
#include "views/ColumnFit.h"
#include "views/ViewSources.h"
#include "views/ui/PanelDecor.h"
#include "views/ui/ViewTableModel.h"
#include "windowkit/DialogOpeners.h"
#include "windowkit/RowMenus.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The window sizes of the views were laid out in twips, 15 to a pixel on a 96-dpi screen.
int pixels(int twips) { return twips / 15; }

} // namespace

// Made empty on first use and returned by reference, so whoever sets it and whoever calls it share
// one object whatever the start-up order.
ListExporter& listExporter()
{
    static ListExporter exporter;
    return exporter;
}

namespace {
constexpr int ReadableWidth = 480;  // the list beside the left panel
constexpr int ReadableHeight = 560; // toolbar, panel texts and a chart that still reads
// The left panel gives way to the list's columns down to this width: its texts wrap, its
// chart narrows.
constexpr int NarrowestPanel = 170;
constexpr int PanelSpacing = 4;
} // namespace

ListViewWindow::ListViewWindow(const QString& objectName, int panelTwips, const QString& menuName, QWidget* parent)
    : QWidget(parent)
    , m_menuName(menuName)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Corvalt"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Below this the left panel's chart and the list's columns could no longer be read: a
    // smaller main window scrolls its view instead of squeezing it.
    m_fullPanelWidth = pixels(panelTwips);
    // The panel counts with its narrowest width, or its full one if that is less: 2820 twips are
    // 188 pixels, so the minimum is 480 + 170 = 650; without a panel it is 480.
    setMinimumSize(ReadableWidth + std::min(m_fullPanelWidth, NarrowestPanel), ReadableHeight);

    buildToolbar();

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("PicLEFT"));
    m_panel->setFixedWidth(m_fullPanelWidth);
    m_panel->setVisible(panelTwips > 0);
    // A plain child widget paints no background of its own; without this the white palette below
    // would not show.
    m_panel->setAutoFillBackground(true);
    QPalette white = m_panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_panel->setPalette(white);

    m_model = new ViewTableModel(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true); // rows are not measured one by one: long lists stay quick
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy Qt emits customContextMenuRequested, which popUpRowMenu needs, instead of
    // handling the right click itself.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionsMovable(false);
    m_list->setModel(m_model);
    connect(m_list, &QTreeView::doubleClicked, this, [this] { editSelectedLoan(); });
    connect(m_list, &QTreeView::customContextMenuRequested, this, &ListViewWindow::popUpRowMenu);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(PanelSpacing);
    body->addWidget(m_panel);
    m_listColumn = new QVBoxLayout;
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->addWidget(m_list, 1);
    body->addLayout(m_listColumn, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addLayout(body, 1);

    // The busy label is in no layout: it floats over the list, and showBusy places it each time.
    m_busy = new QLabel(QStringLiteral("正在处理数据，请稍候......"), this);
    m_busy->setObjectName(QStringLiteral("picLOAD"));
    m_busy->setAlignment(Qt::AlignCenter);
    m_busy->setAutoFillBackground(true);
    m_busy->setPalette(white);
    m_busy->setFrameShape(QFrame::Box);
    m_busy->setFixedSize(pixels(4935), pixels(495));
    m_busy->hide();
}

void ListViewWindow::buildToolbar()
{
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setFixedHeight(pixels(480));
    const QStringList captions = {QString(), QStringLiteral("网贷记账"), QStringLiteral("新增收入"),
                                  QStringLiteral("平台设置"), QString(), QStringLiteral("导出Excel"), QString()};
    for (int i = 0; i < captions.size(); ++i) {
        if (captions[i].isEmpty()) {
            m_toolbar->addSeparator();
            continue;
        }
        // The index counts separators too, from 1: 网贷记账 at position 1 becomes 2, 导出Excel at
        // position 5 becomes 6. The cases of onToolbarButton rest on these numbers, so a caption
        // added or moved changes them there and in the range below.
        const int index = i + 1;
        QAction* button = m_toolbar->addAction(captions[i]);
        connect(button, &QAction::triggered, this, [this, index] { onToolbarButton(index); });
        // 网贷记账, 新增收入 and 平台设置 store; the export only reads.
        if (index >= 2 && index <= 4)
            ReadOnlyLedger::markWriting(button);
    }
}

void ListViewWindow::onToolbarButton(int index)
{
    const DialogOpeners& openers = dialogOpeners();
    switch (index) {
    case 2:
        openModal(openers.loanEntry);
        break;
    case 3:
        openModal(openers.income);
        break;
    case 4:
        openModal(openers.platforms);
        break;
    case 6:
        exportList();
        break;
    default:
        break;
    }
}

int ListViewWindow::selectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A row outside the list, -1 included, clears the selection. Otherwise the current index moves
// with the selection, so that the arrow keys go on from that row.
void ListViewWindow::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_list->clearSelection();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(index);
}

// Without a selection the key is an empty string, which showTable takes as nothing to keep.
QString ListViewWindow::selectedKey() const
{
    const int row = selectedRow();
    return row < 0 ? QString() : m_model->table().cell(row, 0);
}

// The order matters: the statuses need the new table's columns, the measuring needs to know
// whether marks are drawn, and the fitting needs the measured widths. The kept row is looked for
// last, by key and not by position, since rows may have moved; the first match wins, and a key
// that is gone selects nothing here.
void ListViewWindow::showTable(views::ViewTable table, const QString& keptKey)
{
    m_model->setTable(std::move(table));
    showStatuses();
    const views::ViewTable& shown = m_model->table();
    for (int c = 0; c < shown.columnCount(); ++c)
        m_list->setColumnHidden(c, shown.columns[c].hidden());
    measureColumns();
    fitToWidth();
    if (keptKey.isEmpty())
        return;
    for (int r = 0; r < shown.rowCount(); ++r) {
        if (shown.cellView(r, 0) == keptKey) {
            selectRow(r);
            return;
        }
    }
}

void ListViewWindow::showStatuses()
{
    // A table without this column gives a negative index: no statuses are read, but the empty map
    // still goes to the model, in place of those of the table before.
    const int column = m_model->table().columnOf(QStringLiteral("平台名称"));
    QMap<QString, PlatformStatus::Current> statuses;
    if (column >= 0) {
        try {
            statuses = PlatformStatus::currentStatuses();
        } catch (const DbError& e) {
            // The list itself was read: it is shown without marks, and its next read tries again.
            showError(e);
        }
    }
    m_model->setPlatformStatuses(column, std::move(statuses), tipsEveryStatus());
}

// Labels are found by objectName, so the names in the data must match those given when the panel
// was built; a name without a label is passed over.
void ListViewWindow::showLabels(const QVector<QPair<QString, QString>>& labels)
{
    for (const auto& [name, text] : labels) {
        if (auto* label = m_panel->findChild<QLabel*>(name))
            label->setText(text);
    }
}

void ListViewWindow::fitToWidth()
{
    const views::ViewTable& t = m_model->table();
    const int frame = 2 * m_list->frameWidth();
    // Room for the vertical scroll bar when the rows will need it (rows are of one height).
    const int rows = m_model->rowCount();
    const int header = m_list->header()->isVisible() ? m_list->header()->sizeHint().height() : 0;
    // For example, 30 rows of 20 pixels need 600: in a list with 560 left after frame and header,
    // the bar's width is set aside.
    const bool scrolls = rows > 0 && rows * m_list->sizeHintForRow(0) > m_list->height() - frame - header;
    const int scrollBar =
        scrolls ? m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) : 0;
    int listNeeds = frame + scrollBar;
    for (const int needed : std::as_const(m_needed))
        listNeeds += needed;
    // Worked out from the window's width, not the list's, because the layout has not yet applied a
    // panel width set just below.
    int listWidth = width();
    // Asks whether the panel would be visible once the window is, so that fitting also works
    // before the window is first shown.
    if (m_panel->isVisibleTo(this)) {
        const int panel =
            views::panelWidth(width() - PanelSpacing, listNeeds, m_fullPanelWidth, NarrowestPanel);
        // Set only when it differs, so that a resize which leaves the panel alone starts no new
        // layout.
        if (m_panel->width() != panel || m_panel->minimumWidth() != panel) {
            m_panel->setFixedWidth(panel);
            PanelDecor::setCompact(m_panel, panel < m_fullPanelWidth);
        }
        listWidth -= panel + PanelSpacing;
    }
    if (t.columnCount() == 0 || listWidth <= 0)
        return;
    QVector<double> shares(t.columnCount());
    for (int c = 0; c < t.columnCount(); ++c)
        shares[c] = t.columns[c].widthShare;
    // Gets the same frame and scroll bar deducted as were added to listNeeds above, so both
    // calculations speak of the same room.
    const QVector<int> widths = views::fitColumns(m_needed, shares, listWidth - frame - scrollBar);
    for (int c = 0; c < t.columnCount(); ++c) {
        if (!t.columns[c].hidden() && m_list->columnWidth(c) != widths[c])
            m_list->setColumnWidth(c, widths[c]);
    }
}

void ListViewWindow::measureColumns()
{
    // Digits are equally wide, so the longest text of a column is measured (bold, as some rows
    // are drawn), not every cell: lists run to many thousand rows.
    QFont bold = m_list->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const QFontMetrics header(m_list->header()->font());
    constexpr int padding = 10;
    const views::ViewTable& t = m_model->table();
    // A column whose rows may carry a mark needs room for it beside the text.
    const QSize icon = m_list->iconSize().isValid()
        ? m_list->iconSize()
        : QSize(m_list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_list), 0);
    // One marked style for this column in any row kind is enough to reserve the room, even if no
    // row shown now has that kind. A 16-pixel icon takes 20.
    const auto markRoom = [&](int c) {
        for (const QVector<views::CellStyle>& kind : t.kindStyles) {
            if (kind.value(c).overdueMark != 0)
                return icon.width() + 4;
        }
        return 0;
    };
    m_needed.fill(0, t.columnCount());
    for (int c = 0; c < t.columnCount(); ++c) {
        if (t.columns[c].hidden())
            continue;
        // Stays -1 when every cell of the column is empty or there are no rows; the header alone
        // then decides the width.
        qsizetype longestRow = -1;
        qsizetype longestLength = 0;
        for (int r = 0; r < t.rowCount(); ++r) {
            const qsizetype length = t.cellView(r, c).size();
            if (length > longestLength)
                longestLength = length, longestRow = r;
        }
        int needed = header.horizontalAdvance(t.columns[c].header) + padding;
        if (longestRow >= 0)
            needed = std::max(needed, metrics.horizontalAdvance(t.cell(longestRow, c)) + padding + markRoom(c));
        // Added after the maximum was taken, so the room for the mark is there even where the
        // header is the widest text.
        if (c == m_model->statusColumn() && m_model->hasStatusMarks())
            needed += StatusMark::Size + 4; // the mark beside the name
        m_needed[c] = needed;
    }
}

void ListViewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitToWidth();
}

void ListViewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitToWidth();
}

// The views:: qualifier is needed: without it the method would call itself.
std::optional<QStringList> ListViewWindow::readPlatformNames()
{
    try {
        return views::readPlatformNames();
    } catch (const DbError& e) {
        showError(e);
        return std::nullopt;
    }
}

void ListViewWindow::showBusy()
{
    // Centred over the list area.
    const int panel = m_panel->isVisibleTo(this) ? m_panel->width() : 0;
    // The list area runs from the panel's width to the window's, so its middle is half their sum.
    // With a window of 1000, a panel of 188 and the label's 329 pixels, x is (1000 + 188 - 329) /
    // 2 = 429.
    m_busy->move((width() + panel - m_busy->width()) / 2, height() / 2 - m_busy->height());
    m_busy->show();
    m_busy->raise();
    // Painted at once, because the reading or exporting that follows keeps the event loop from
    // doing it.
    if (isVisible())
        m_busy->repaint();
}

void ListViewWindow::hideBusy() { m_busy->hide(); }

namespace {
LoadErrors* g_loadErrors = nullptr;
} // namespace

// Scopes nest as a stack: the newest one collects, and its end gives the role back to the one
// before. They must therefore end in the reverse order of their making, as local variables do.
LoadErrors::LoadErrors()
    : m_outer(g_loadErrors)
{
    g_loadErrors = this;
}

LoadErrors::~LoadErrors() { g_loadErrors = m_outer; }

LoadErrors* LoadErrors::current() { return g_loadErrors; }

// While a LoadErrors lives, it keeps the first error and later ones are dropped without a message.
void ListViewWindow::showError(const DbError& error)
{
    if (LoadErrors* errors = LoadErrors::current()) {
        if (!errors->first)
            errors->first = error;
        return;
    }
    prompts().message(this, error.message(), QStringLiteral("错误提示"), Prompts::Icon::Stop);
}

// The opener must return only after its dialog has closed, since the write count is compared right
// after it. An empty opener does nothing. ledgerChanged is virtual, so a view can read more than
// its list again.
void ListViewWindow::openModal(const std::function<void(QWidget*)>& opener)
{
    if (!opener)
        return;
    // A loan changed or deleted in the dialog would leave stale rows behind, on which the row
    // actions would act on nothing: read the list again when the dialog stored anything.
    const quint64 writesBefore = odbc::writeCount();
    opener(this);
    if (odbc::writeCount() != writesBefore)
        ledgerChanged();
}

void ListViewWindow::editSelectedLoan()
{
    if (ReadOnlyLedger::active())
        return;
    const int row = selectedRow();
    if (m_model->rowCount() == 0 || row < 0)
        return;
    const int loanId = loanIdOfRow(row);
    if (loanId <= 0)
        return;
    // The opener takes no more than a parent widget, so the loan to edit is handed over in this
    // shared state, which must be set before the dialog opens.
    LoanEditState& edit = loanEditState();
    edit.EditLoanId = loanId;
    edit.LoanOpenedForEdit = true;
    openModal(dialogOpeners().loanEntry);
}

void ListViewWindow::popUpRowMenu(const QPoint& at)
{
    if (!mayPopUpRowMenu())
        return;
    // The position comes in the coordinates of the list's viewport, not of the list with its
    // header.
    if (QMenu* menu = RowMenus::menu(this, m_menuName))
        menu->popup(m_list->viewport()->mapToGlobal(at));
}

void ListViewWindow::insertAboveList(QWidget* widget, int stretch)
{
    m_listColumn->insertWidget(0, widget, stretch);
}

void ListViewWindow::hideToolbar()
{
    m_toolbar->hide();
}

void ListViewWindow::exportList()
{
    const ListExporter& exporter = listExporter();
    if (!exporter)
        return;
    showBusy();
    // The exporter takes the busy label away through the callback before it speaks to the user;
    // the call after it covers an exporter that returned without doing so.
    exporter(this, m_model->table(), [this] { hideBusy(); });
    hideBusy();
}
