#pragma once

#include "views/ui/ListViewWindow.h"

class BarChartView;
class QComboBox;
class QLabel;

// What each platform really earned (frmSYFX, 收益分析): the totals row, then one row per platform
// name the loans carry, with the money-weighted rates realized, conservative and expected; above
// the list, the chart of 保守年化 against 加权年利率 (the contract rate weighted by amount and days) for the platforms with the most principal out.
// Combo1 narrows the list to the totals and one platform.
class ReturnsWindow : public ListViewWindow {
    Q_OBJECT
public:
    explicit ReturnsWindow(QWidget* parent = nullptr);

    void refill() override;
    BarChartView* chart() const { return m_chart; }

protected:
    bool mayPopUpRowMenu() const override { return false; } // no row actions here
    bool tipsEveryStatus() const override { return true; }

private:
    void fill(const QString& keptKey);

    BarChartView* m_chart = nullptr;
    QComboBox* m_platforms = nullptr;
    QLabel* m_notes = nullptr;
};
