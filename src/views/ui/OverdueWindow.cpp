/*
 * Reads the overdue instalments as of today, sorts them into ageing buckets and shows the result
 * as a table with a stacked chart above it. The constructor creates the chart before its first
 * fill, because fill writes to it. A later refill takes the same path with the selected row's key.
 */
#include "views/ui/OverdueWindow.h"

#include "base/Clock.h"
#include "db/DbError.h"
#include "views/Overdue.h"
#include "views/ViewSources.h"
#include "views/ui/StackedBarChartView.h"

OverdueWindow::OverdueWindow(QWidget* parent)
    : ListViewWindow(QStringLiteral("frmYQZL"), 0, QString(), parent)
{
    m_chart = new StackedBarChartView(this);
    m_chart->setMinimumHeight(3015 / 15);
    // One colour for each bucket in ascending order, so the first series has the colour of
    // Days1To15.
    QList<QColor> colours;
    for (int bucket = views::overdue::Days1To15; bucket <= views::overdue::Over90; ++bucket)
        colours << QColor::fromRgb(QRgb(views::overdue::bucketColour(bucket)));
    m_chart->setSeriesColours(colours);
    insertAboveList(m_chart, 0);
    fill({});
}

void OverdueWindow::refill() { fill(selectedKey()); }

void OverdueWindow::fill(const QString& keptKey)
{
    showBusy();
    views::overdue::Result result;
    try {
        result = views::overdue::compute(views::readOverdue(Clock::today()));
    } catch (const DbError& e) {
        // A list of zeros would look true: say that the figures could not be read.
        hideBusy();
        showError(e);
        return;
    }
    m_chart->showChart(result.chart);
    showTable(std::move(result.table), keptKey);
    hideBusy();
}
