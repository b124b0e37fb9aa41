#pragma once

#include "views/ui/ListViewWindow.h"

class StackedBarChartView;

// Overdue ageing (frmYQZL, 逾期账龄): the totals row "合  计", then one row per platform with
// overdue instalments, the most overdue principal first, each with its count, 待收本金 and 待收
// in five age buckets; above the list, the platforms with the most overdue principal as bars
// stacked by bucket, in the colours of the overview's marks.
class OverdueWindow : public ListViewWindow {
    Q_OBJECT
public:
    explicit OverdueWindow(QWidget* parent = nullptr);

    void refill() override;
    StackedBarChartView* chart() const { return m_chart; }

protected:
    bool mayPopUpRowMenu() const override { return false; } // no row actions here

private:
    void fill(const QString& keptKey);

    StackedBarChartView* m_chart = nullptr;
};
