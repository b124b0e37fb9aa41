#pragma once

#include "views/ui/ListViewWindow.h"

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
    // Asks for a balance; the month of the selected row and the answer, or nothing.
    std::optional<std::pair<int, double>> askBalance();

    BarChartView* m_chart = nullptr;
    qint64 m_startBalance = 0;
};
