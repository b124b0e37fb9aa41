#pragma once

#include "views/ViewSources.h"
#include "views/ui/ListViewWindow.h"

class BarChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The overview (frmGK): the open instalments, oldest due date first, filtered by platform
// (Combo1), by amount (txtCZ, cmdCZ) or to this month's and overdue ones (Check1, checked at
// start); five statistic lines and a five-month chart on the left.
class OverviewWindow : public ListViewWindow {
    Q_OBJECT
public:
    explicit OverviewWindow(QWidget* parent = nullptr);

    // Fills the list from the current filter, then the statistics and the chart.
    void FillOverviewList();
    void refill() override;
    // Reads Combo1's platform names again, keeping the chosen one while it exists.
    void ledgerChanged() override;

    const views::OverviewFilter& currentFilter() const { return m_filter; }

protected:
    int loanIdOfRow(int row) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbarFilters();
    void buildPanel();
    // False (after saying why) when the names could not be read.
    bool loadPlatforms();
    void fill(const QString& keptKey);
    void choosePlatform(int index);
    void switchMonthMode();
    void searchAmount();

    QCheckBox* m_thisMonth = nullptr;
    QComboBox* m_platforms = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_searchButton = nullptr;
    BarChartView* m_chart = nullptr;
    views::OverviewFilter m_filter;
};
