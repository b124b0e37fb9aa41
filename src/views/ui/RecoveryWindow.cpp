/*
 * Reads the recovery figures, computes them into one table and shows it, keeping the selected
 * row's key on a refill; a failed read shows the error and leaves the list alone.
 */
#include "views/ui/RecoveryWindow.h"

#include "db/DbError.h"
#include "views/RecoveryProgress.h"
#include "views/ViewSources.h"

RecoveryWindow::RecoveryWindow(QWidget* parent)
    : ListViewWindow(QStringLiteral("frmHSJD"), 0, QString(), parent)
{
    fill({});
}

void RecoveryWindow::refill() { fill(selectedKey()); }

void RecoveryWindow::fill(const QString& keptKey)
{
    views::ViewTable table;
    try {
        table = views::recovery::compute(views::readRecovery());
    } catch (const DbError& e) {
        showError(e);
        return;
    }
    showTable(std::move(table), keptKey);
}
