/*
 * Shows a year's monthly table under a bar chart and lets the user change a month's balance or the
 * balance at the start of the year. fill reads the year, computes table and chart together and
 * remembers the year and starting balance that the two row actions use. Both actions ask through
 * askBalance and store through storeBalance, which then reads the year again.
 */
#include "views/ui/MonthlyWindow.h"

#include "base/Clock.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "base/Money.h"
#include "views/Monthly.h"
#include "lending/RowActions.h"
#include "views/ViewSources.h"
#include "views/ui/BarChartView.h"
#include "views/ui/RowActionWiring.h"
#include "views/ui/ViewTableModel.h"

#include <QTreeView>

// The chart must exist before Tubiao runs, since fill hands it its data. The panel width of 0
// leaves the left panel hidden.
MonthlyWindow::MonthlyWindow(QWidget* parent)
    : ListViewWindow(QStringLiteral("frm1GZGL"), 0, QStringLiteral("XG4"), parent)
{
    hideToolbar();
    m_chart = new BarChartView(this);
    m_chart->setMinimumHeight(3015 / 15);
    insertAboveList(m_chart, 0);
    connectRowMenuItem(this, QStringLiteral("XG4"), QStringLiteral("xgbyye"), [this] { changeMonthBalance(); });
    connectRowMenuItem(this, QStringLiteral("XG4"), QStringLiteral("xgncye"), [this] { changeYearStartBalance(); });
    Tubiao();
}

void MonthlyWindow::refill() { Tubiao(); }

void MonthlyWindow::Tubiao() { fill(Clock::today().year()); }

// m_startBalance goes into the read and is replaced by the computed one, so it carries over from
// one call to the next. A failed read returns before m_year changes, so the actions still store to
// the year on view.
void MonthlyWindow::fill(int year)
{
    const QString kept = selectedKey();
    views::monthly::Input input;
    try {
        input = views::readMonthly(year, m_startBalance, views::MissingYearRow::Create);
    } catch (const DbError& e) {
        showError(e);
        return;
    }
    views::monthly::Result result = views::monthly::compute(input);
    if (input.balanceRow)
        m_startBalanceCents = input.balanceRow->value(0);
    m_startBalance = result.startBalance;
    m_year = year;
    showTable(std::move(result.table), kept);
    m_chart->showChart(result.chart);
}

// Rows stand for months in order: row 0 gives month 1, row 2 gives month 3. Nothing comes back
// both without a selection and when no amount was given; in the second case the row is selected
// again.
std::optional<std::pair<int, qint64>> MonthlyWindow::askBalance(const std::function<QString(int)>& current)
{
    const int row = selectedRow();
    if (row < 0)
        return std::nullopt;
    // Both balance actions ask with the same words.
    const auto value = askAmount(this, RowActions::balanceQuestion(), current(row));
    if (!value) {
        selectRow(row);
        list()->setFocus();
        return std::nullopt;
    }
    return std::pair{row + 1, *value};
}

void MonthlyWindow::changeMonthBalance()
{
    const auto asked =
        askBalance([this](int row) { return amountOfCell(model()->table().cell(row, views::monthly::Balance)); });
    if (asked) {
        const auto [month, value] = *asked;
        storeBalance(month, [this, month, value] {
            return RowActions::setMonthBalance(m_year, month, value, Clock::today());
        });
    }
}

// The balance is the year's, so the row does not matter to it; the month is passed on just to
// select that row again.
void MonthlyWindow::changeYearStartBalance()
{
    const auto asked = askBalance([this](int) { return Money::amount(m_startBalanceCents); });
    if (asked) {
        const qint64 value = asked->second;
        storeBalance(asked->first, [this, value] { return RowActions::setYearStartBalance(m_year, value); });
    }
}

// A store that returns false means the year's row is missing, and the user is told so. The view is
// read again after success, refusal and error alike.
void MonthlyWindow::storeBalance(int month, const std::function<bool()>& store)
{
    try {
        if (!store())
            prompts().message(this, RowActions::missingYearRefusal(m_year), RowActions::balanceQuestion().title,
                              Prompts::Icon::Warning);
    } catch (const DbError& e) {
        showError(e);
    }
    // The year the balance went to stays in view, even when a new year has begun meanwhile.
    fill(m_year);
    // Undoes the step from row to month in askBalance: month 3 selects row 2.
    selectRow(month - 1);
    list()->setFocus();
}
