#pragma once

#include "views/BarChart.h"

#include <QChartView>

class QBarCategoryAxis;
class QBarSeries;
class QValueAxis;

// MSChart1: a 2-D bar chart with the legend on top, one bar set per series (its legend text
// is the series' legend), value labels on the bars and the chart's label as the category.
// Built once; showChart() replaces the bar sets.
class BarChartView : public QChartView {
    Q_OBJECT
public:
    explicit BarChartView(QWidget* parent = nullptr);
    void showChart(const views::BarChart& chart);

private:
    QBarSeries* m_series = nullptr;
    QBarCategoryAxis* m_categories = nullptr;
    QValueAxis* m_values = nullptr;
};
