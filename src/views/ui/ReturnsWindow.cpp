/*
 * Reads the returns as of today and shows them as a table, a chart and notes, with a platform box
 * that narrows the table only. A choice in the box runs the same fill as refill, so the data is
 * read again each time. fill also rebuilds the box from the full table, and must do so before it
 * removes the rows of the other platforms.
 */
#include "views/ui/ReturnsWindow.h"

#include "base/Clock.h"
#include "db/DbError.h"
#include "views/Returns.h"
#include "views/ViewSources.h"
#include "views/ui/BarChartView.h"

#include <QComboBox>
#include <QLabel>
#include <QToolBar>

namespace {
const QString AllPlatforms = QStringLiteral("全    部");
}

ReturnsWindow::ReturnsWindow(QWidget* parent)
    : ListViewWindow(QStringLiteral("frmSYFX"), 0, QString(), parent)
{
    m_platforms = new QComboBox(toolbar());
    m_platforms->setObjectName(QStringLiteral("Combo1"));
    m_platforms->setMinimumWidth(1335 / 15);
    m_platforms->setToolTip(QStringLiteral("平台"));
    m_platforms->addItem(AllPlatforms);
    auto* spacer = new QWidget(toolbar());
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar()->addWidget(spacer);
    toolbar()->addWidget(m_platforms);
    connect(m_platforms, &QComboBox::activated, this, [this] { fill(selectedKey()); });

    m_chart = new BarChartView(this);
    m_chart->setMinimumHeight(3015 / 15);
    insertAboveList(m_chart, 0);
    // Why a platform's rates count principal as lost; shown only when one does.
    m_notes = new QLabel(this);
    m_notes->setObjectName(QStringLiteral("labNote"));
    m_notes->setWordWrap(true);
    m_notes->hide();
    insertAboveList(m_notes, 0);
    fill({});
}

void ReturnsWindow::refill() { fill(selectedKey()); }

void ReturnsWindow::fill(const QString& keptKey)
{
    showBusy();
    views::returns::Result result;
    try {
        result = views::returns::compute(views::readReturns(Clock::today()));
    } catch (const DbError& e) {
        hideBusy();
        showError(e);
        return;
    }
    // The platforms to choose from are those the loans carry, a deleted platform's too.
    const QString chosen = m_platforms->currentIndex() > 0 ? m_platforms->currentText() : QString();
    // Row 0 holds the totals, so the names start at row 1: names[0] belongs to row 1 and to entry
    // 1 of the box.
    QStringList names;
    for (int r = 1; r < result.table.rowCount(); ++r)
        names << result.table.cell(r, views::returns::Platform);
    // Entry 0, AllPlatforms, stays. Changing the box from code does not emit activated, so fill
    // does not start itself again.
    while (m_platforms->count() > 1)
        m_platforms->removeItem(1);
    m_platforms->addItems(names);
    // A chosen platform that is gone gives -1, and found + 1 then selects AllPlatforms.
    const int found = chosen.isEmpty() ? -1 : int(names.indexOf(chosen));
    m_platforms->setCurrentIndex(found + 1);
    if (found >= 0) {
        // Going from the last row up keeps a removal from shifting rows still to be visited. With
        // found 2 and five rows, rows 4, 2 and 1 go, and rows 0 and 3 stay.
        for (int r = result.table.rowCount() - 1; r >= 1; --r) {
            if (r != found + 1)
                result.table.removeRow(r);
        }
    }
    m_chart->showChart(result.chart);
    m_notes->setText(result.notes.join(u'\n'));
    m_notes->setVisible(!result.notes.isEmpty());
    showTable(std::move(result.table), keptKey);
    hideBusy();
}
