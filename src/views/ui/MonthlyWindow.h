#pragma once

#include "views/ui/ListViewWindow.h"

#include <functional>
#include <optional>

class BarChartView;

// The monthly overview (frm1GZGL): the chart of the twelve monthly incomes above the list of
// the months of this year. 修改本月余额 and 修改年初余额 (XG4) pop up over the list; they store
// into the year the list shows, which a window left open over New Year keeps until it is
// drawn again.
class MonthlyWindow : public ListViewWindow {
    Q_OBJECT
public:
    explicit MonthlyWindow(QWidget* parent = nullptr);

    // Rebuilds the list and the chart; creates this year's balance row when it is missing.
    void Tubiao();
    void refill() override;

private:
    // Draws the list and the chart of year.
    void fill(int year);
    void changeMonthBalance();
    void changeYearStartBalance();
    // Asks for a balance, the box filled in with current(the selected row); the month of the
    // selected row and the answer in cents, or nothing.
    std::optional<std::pair<int, qint64>> askBalance(const std::function<QString(int)>& current);
    // Runs store, one of the balance actions on the shown year; says so when it found no row to
    // store into; then draws the shown year again with month selected.
    void storeBalance(int month, const std::function<bool()>& store);

    BarChartView* m_chart = nullptr;
    qint64 m_startBalance = 0;      // whole units, as the list counts it
    qint64 m_startBalanceCents = 0; // as stored, for the box of 修改年初余额
    int m_year = 0;                 // the year the list shows
};
