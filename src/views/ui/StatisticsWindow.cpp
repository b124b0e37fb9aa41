/*
 * Shows a totals row and one row per platform, computed for the names held in Combo1. The names
 * must be loaded before the figures, because fill takes its platforms from the combo box and not
 * from the database. Choosing an entry only computes the figures again, while refill reads the
 * names anew as well and keeps the selected row. A changed balance is stored first and then
 * patched into two cells, without reading the whole list again.
 */
#include "views/ui/StatisticsWindow.h"

#include "base/Prompts.h"
#include "db/Conn.h"
#include "db/DbError.h"
#include "lending/RowActions.h"
#include "views/Statistics.h"
#include "views/ViewSources.h"
#include "views/ui/FailureRowActions.h"
#include "views/ui/RowActionWiring.h"
#include "views/ui/ViewTableModel.h"

#include <QComboBox>
#include <QToolBar>
#include <QTreeView>

using namespace views::statistics;

StatisticsWindow::StatisticsWindow(QWidget* parent)
    : ListViewWindow(QStringLiteral("frmJC"), 0, QStringLiteral("XG2"), parent)
{
    m_platforms = new QComboBox(toolbar());
    m_platforms->setObjectName(QStringLiteral("Combo1"));
    m_platforms->setMinimumWidth(1335 / 15);
    m_platforms->setToolTip(QStringLiteral("平台"));
    // Entry 0 is fixed; loadPlatforms and fill both start at entry 1 to leave it out of the
    // platform names.
    m_platforms->addItem(QStringLiteral("全    部"));
    auto* spacer = new QWidget(toolbar());
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar()->addWidget(spacer);
    toolbar()->addWidget(m_platforms);
    // activated is sent only for a choice made by the user, so the setCurrentIndex in
    // loadPlatforms does not start a second fill.
    connect(m_platforms, &QComboBox::activated, this, [this] { FillStatistics(); });
    connectRowMenuItem(this, QStringLiteral("XG2"), QStringLiteral("xgye"), [this] { changeBalance(); });
    wireStatisticsFailureActions(this);
    const conn::KeptConnection oneConnection; // for the names and the sums
    if (loadPlatforms())
        FillStatistics();
}

bool StatisticsWindow::loadPlatforms()
{
    const std::optional<QStringList> names = readPlatformNames();
    if (!names)
        return false; // Combo1 stays as it was
    while (m_platforms->count() > 1)
        m_platforms->removeItem(1);
    m_platforms->addItems(*names);
    m_platforms->setCurrentIndex(0);
    return true;
}

void StatisticsWindow::FillStatistics() { fill({}); }

void StatisticsWindow::refill()
{
    // The list has a row for each platform of Combo1: read them again too, so that a platform
    // added, renamed or deleted since the window was loaded is listed as it is now.
    const conn::KeptConnection oneConnection;
    // loadPlatforms changes only Combo1, so the list's selected key can still be read after it.
    // When the names cannot be read, the list stays as it was.
    if (loadPlatforms())
        fill(selectedKey());
}

void StatisticsWindow::fill(const QString& keptKey)
{
    // Both the normal path and the DbError path must end the busy state; the latter does so before
    // its message opens, and keeps the old table.
    showBusy();
    QStringList platforms;
    for (int i = 1; i < m_platforms->count(); ++i)
        platforms << m_platforms->itemText(i);
    views::ViewTable table;
    try {
        table = compute(views::readStatistics(platforms));
    } catch (const DbError& e) {
        // A list of zeros would look true: say that the figures could not be read.
        hideBusy();
        showError(e);
        return;
    }
    showTable(std::move(table), keptKey);
    hideBusy();
}

bool StatisticsWindow::mayPopUpRowMenu() const
{
    return selectedRow() > 0; // never over the totals row
}

void StatisticsWindow::changeBalance()
{
    // Row 0 holds the totals and has no platform to store a balance for, so it is refused here
    // too, not only when the menu pops up.
    const int row = selectedRow();
    if (row <= 0)
        return;
    const views::ViewTable& t = model()->table();
    const auto balance = askAmount(this, RowActions::platformBalanceQuestion(), amountOfCell(t.cell(row, Balance)));
    if (balance) {
        const QString platform = t.cell(row, Platform);
        // There are three outcomes: an exception leaves the list untouched, no value means the
        // platform is no longer stored, and a text is what the balance cell has to show.
        std::optional<QString> stored;
        try {
            stored = RowActions::setPlatformBalance(platform, *balance);
        } catch (const DbError& e) {
            showError(e);
            return;
        }
        if (!stored) {
            refuseStaleRow(this, RowActions::platformBalanceQuestion().title,
                           RowActions::missingPlatformRefusal(platform));
            list()->setFocus();
            return;
        }
        model()->setCell(row, Balance, *stored);
        // The platform's own cell must be set before this, because the total is computed from the
        // table as it now stands.
        model()->setCell(0, Balance, balanceTotal(model()->table()));
    }
    // Also reached when the amount box was cancelled, so the row and the keyboard focus come back
    // either way.
    selectRow(row);
    list()->setFocus();
}
