#pragma once

#include "views/ui/ListViewWindow.h"

class QComboBox;

// Per-platform statistics (frmJC): the totals row, then one row per platform. Combo1 only
// recomputes the list, whatever entry is chosen. 修改余额 (XG2) pops up over platform rows, with
// a failed platform's 核销, 撤销核销 and 回收. Each platform's status is in its name's tooltip.
class StatisticsWindow : public ListViewWindow {
    Q_OBJECT
public:
    explicit StatisticsWindow(QWidget* parent = nullptr);

    void FillStatistics();
    void refill() override;

protected:
    bool mayPopUpRowMenu() const override;
    bool tipsEveryStatus() const override { return true; }

private:
    // False (after saying why) when the names could not be read.
    bool loadPlatforms();
    void fill(const QString& keptKey);
    void changeBalance();

    QComboBox* m_platforms = nullptr;
};
