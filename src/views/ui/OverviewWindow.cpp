/*
 * Shows the open instalments that m_filter and the month box select, with statistics and a chart
 * beside them. Each toolbar control replaces m_filter as a whole, so choosing a platform ends a
 * search and a search ends the choice of a platform; the month box itself is read at each fill.
 * Every path ends in fill, which reads and computes first and only then updates the table, the
 * labels and the chart. The toolbar and the panel must be built before the first fill, which uses
 * their widgets.
 */
#include "views/ui/OverviewWindow.h"

#include "base/Clock.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "views/Overview.h"
#include "views/ui/BarChartView.h"
#include "views/ui/FailureRowActions.h"
#include "views/ui/PanelDecor.h"
#include "views/ui/RowActionWiring.h"
#include "views/ui/ViewTableModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

using views::OverviewFilter;

OverviewWindow::OverviewWindow(QWidget* parent)
    : ListViewWindow(QStringLiteral("frmGK"), 6540, QStringLiteral("XG1"), parent)
{
    buildToolbarFilters();
    buildPanel();
    wireOverviewRowActions(this);
    wireOverviewFailureActions(this);
    if (loadPlatforms())
        FillOverviewList();
}

bool OverviewWindow::loadPlatforms()
{
    const std::optional<QStringList> names = readPlatformNames();
    if (!names)
        return false; // Combo1 stays as it was
    // Reached only with the names in hand, so the old entries are not lost to a failed read.
    // Clearing the box also loses the user's choice, which is why ledgerChanged notes it
    // beforehand.
    m_platforms->clear();
    m_platforms->addItem(QStringLiteral("全部"));
    m_platforms->addItems(*names);
    m_platforms->setCurrentIndex(0);
    return true;
}

void OverviewWindow::ledgerChanged()
{
    const QString chosen = m_platforms->currentText();
    if (!loadPlatforms())
        return;
    // findText answers -1 for a name that is gone, and max turns that into entry 0, 全部. A search
    // filter outlives the reload; only a platform filter depends on the name.
    const int index = m_platforms->findText(chosen);
    m_platforms->setCurrentIndex(std::max(0, index));
    // A platform renamed or deleted meanwhile: its filter would show nothing.
    if (m_filter.kind == OverviewFilter::Kind::Platform && index <= 0)
        m_filter = OverviewFilter::all();
    refill();
}

void OverviewWindow::buildToolbarFilters()
{
    auto* filters = new QWidget(toolbar());
    filters->setObjectName(QStringLiteral("Picture1"));
    auto* row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 16, 0);
    filters->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_thisMonth = new QCheckBox(filters);
    m_thisMonth->setObjectName(QStringLiteral("Check1"));
    m_thisMonth->setChecked(true);
    m_thisMonth->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_thisMonth->setToolTip(QStringLiteral("只看本月及逾期的回款"));
    m_platforms = new QComboBox(filters);
    m_platforms->setObjectName(QStringLiteral("Combo1"));
    m_platforms->setMinimumWidth(1335 / 15);
    m_platforms->setToolTip(QStringLiteral("按平台查看"));
    auto* searchIcon = new QLabel(filters);
    searchIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(16));
    searchIcon->setObjectName(QStringLiteral("Image3"));
    searchIcon->setToolTip(QStringLiteral("搜索"));
    m_search = new QLineEdit(filters);
    m_search->setObjectName(QStringLiteral("txtCZ"));
    m_search->setFixedWidth(1215 / 15);
    m_search->setToolTip(QStringLiteral("待收金额"));
    // Key presses pass through eventFilter before the box sees them.
    m_search->installEventFilter(this);
    m_searchButton = new QPushButton(QStringLiteral("查"), filters);
    m_searchButton->setObjectName(QStringLiteral("cmdCZ"));
    m_searchButton->setFixedWidth(32);
    row->addWidget(m_thisMonth);
    row->addWidget(m_platforms);
    row->addWidget(searchIcon);
    row->addWidget(m_search);
    row->addWidget(m_searchButton);

    // The expanding spacer pushes the filters to the far end of the toolbar.
    auto* spacer = new QWidget(toolbar());
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar()->addWidget(spacer);
    toolbar()->addWidget(filters);

    // activated and clicked report the user's own actions, so setting the index from code, as
    // loadPlatforms does, starts no fill.
    connect(m_platforms, &QComboBox::activated, this, &OverviewWindow::choosePlatform);
    connect(m_thisMonth, &QCheckBox::clicked, this, &OverviewWindow::switchMonthMode);
    connect(m_searchButton, &QPushButton::clicked, this, &OverviewWindow::searchAmount);
}

void OverviewWindow::buildPanel()
{
    // The order of these calls is the order on the panel. decor may end with this function,
    // because the layout and the labels belong to the panel.
    PanelDecor decor(leftPanel());
    decor.heading(QStringLiteral("Label1"), QStringLiteral("统计信息"), QStringLiteral("Shape1_0"));
    decor.section(QStringLiteral("Label3"), QStringLiteral("回款信息："));
    for (const auto& [name, colour] : {std::pair{QStringLiteral("labCONUT"), views::Colour::Red},
                                       std::pair{QStringLiteral("Label6"), views::Colour::Maroon}})
        decor.value(name, colour);
    decor.section(QStringLiteral("Label4"), QStringLiteral("数据汇总："));
    for (const auto& [name, colour] : {std::pair{QStringLiteral("labDQJL"), views::Colour::Maroon},
                                       std::pair{QStringLiteral("Label7"), views::Colour::Red},
                                       std::pair{QStringLiteral("Label8"), views::Colour::Maroon}})
        decor.value(name, colour);
    decor.heading(QStringLiteral("Label2"), QStringLiteral("利息一览"), QStringLiteral("Shape1_1"));
    m_chart = new BarChartView(leftPanel());
    decor.fill(m_chart);
}

void OverviewWindow::choosePlatform(int index)
{
    // Entry 0 is 全部; a later entry filters by its text.
    m_filter = index <= 0 ? OverviewFilter::all() : OverviewFilter::forPlatform(m_platforms->itemText(index));
    FillOverviewList();
}

void OverviewWindow::switchMonthMode()
{
    // Either way the list shows every platform again; Combo1 keeps what it shows.
    m_filter = OverviewFilter::all();
    // The chart is shown again after a failed read too, because fill catches the DbError itself.
    m_chart->hide();
    FillOverviewList();
    m_chart->show();
}

void OverviewWindow::searchAmount()
{
    // Blank text never becomes a filter: the list and m_filter stay as they are.
    if (m_search->text().trimmed().isEmpty()) {
        prompts().message(this, QStringLiteral("请输入要查找的待收金额数值！"), QStringLiteral("提示"),
                          Prompts::Icon::Warning);
        m_search->setFocus();
        return;
    }
    m_filter = OverviewFilter::forSearch(views::overview::searchText(m_search->text()));
    FillOverviewList();
}

bool OverviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The amount box takes digits, one point and backspace; any other typed character is dropped.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        // Keys without text, such as the arrows, and control characters go on to the box.
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty() || text == u"\b" || !text.at(0).isPrint())
            return false;
        const QChar c = text.at(0);
        const bool digit = c >= u'0' && c <= u'9';
        // With 12.5 in the box a second point is dropped while a digit still passes. Returning
        // true below is what keeps the key from the box.
        const bool point = c == u'.' && !m_search->text().contains(u'.');
        return text.size() != 1 || !(digit || point);
    }
    return ListViewWindow::eventFilter(watched, event);
}

// A new filter starts with no row to keep, whereas refill hands over the selected row's key so
// that the selection can follow it.
void OverviewWindow::FillOverviewList() { fill({}); }

void OverviewWindow::refill() { fill(selectedKey()); }

void OverviewWindow::fill(const QString& keptKey)
{
    showBusy();
    const bool thisMonthMode = m_thisMonth->isChecked();
    // One result feeds the table, the labels and the chart, so the three agree with each other.
    views::overview::Result result;
    try {
        result = views::overview::compute(views::readOverview(m_filter, thisMonthMode, Clock::today()));
    } catch (const DbError& e) {
        // The busy state ends before the error is shown. Nothing has been displayed yet, so the
        // old list, labels and chart remain together.
        hideBusy();
        showError(e);
        return;
    }
    // Only the table is moved out; the labels and the chart are separate members of result and are
    // still intact below.
    showTable(std::move(result.table), keptKey);
    showLabels(result.labels);
    m_chart->showChart(result.chart);
    hideBusy();
}

// A row stands for an instalment, so the loan's id comes from a column of its own. Text that is
// not a number gives 0.
int OverviewWindow::loanIdOfRow(int row) const
{
    return model()->table().cell(row, views::overview::LoanId).toInt();
}
