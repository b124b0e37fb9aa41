#pragma once

#include "views/ui/ListViewWindow.h"

// 回收进度 (frmHSJD): the totals row, then one row per platform name whose loans carry
// written-off principal: its status, what was written off, what came back, the rate of
// recovery, the net loss and the last recovery with its day.
class RecoveryWindow : public ListViewWindow {
    Q_OBJECT
public:
    explicit RecoveryWindow(QWidget* parent = nullptr);

    void refill() override;

protected:
    bool mayPopUpRowMenu() const override { return false; } // no row actions here

private:
    void fill(const QString& keptKey);
};
