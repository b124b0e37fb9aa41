#pragma once

#include "views/ui/ListViewWindow.h"

#include <functional>
#include <optional>

class BarChartView;

// The monthly overview (frm1GZGL): the chart of the twelve monthly incomes above the list of
// the months of this year. 修改本月余额 and 修改年初余额 (XG4) pop up over the list.
class MonthlyWindow : public ListViewWindow {
    Q_OBJECT
public:
    explicit MonthlyWindow(QWidget* parent = nullptr);

    // Rebuilds the list and the chart; creates this year's balance row when it is missing.
    void Tubiao();
    void refill() override;

private:
    void changeMonthBalance();
    void changeYearStartBalance();
    // Asks for a balance, the box filled in with current(the selected row); the month of the
    // selected row and the answer in cents, or nothing.
    std::optional<std::pair<int, qint64>> askBalance(const std::function<QString(int)>& current);

    BarChartView* m_chart = nullptr;
    qint64 m_startBalance = 0;      // whole units, as the list counts it
    qint64 m_startBalanceCents = 0; // as stored, for the box of 修改年初余额
};
