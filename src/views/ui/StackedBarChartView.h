#pragma once

#include "views/BarChart.h"

#include <QChartView>
#include <QColor>
#include <QList>

class QBarCategoryAxis;
class QGraphicsSimpleTextItem;
class QStackedBarSeries;
class QValueAxis;

// MSChart1 of a stacked chart: one bar per category, the series stacked in it from the
// bottom in series order, the legend (the series' names) on top and the chart's label as the
// title. Above each bar its total, as plain whole yuan, or 万元 with two decimals once the
// tallest bar passes 100,000; the value axis' title names the unit.
class StackedBarChartView : public QChartView {
    Q_OBJECT
public:
    explicit StackedBarChartView(QWidget* parent = nullptr);
    // The series' colours, in series order; the chart's own otherwise.
    void setSeriesColours(const QList<QColor>& colours) { m_colours = colours; }
    void showChart(const views::BarChart& chart);

    // What the totals above the bars read, in category order (for tests).
    QStringList totalLabels() const;
    QStackedBarSeries* series() const { return m_series; }
    QValueAxis* valueAxis() const { return m_values; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTotals();

    QStackedBarSeries* m_series = nullptr;
    QBarCategoryAxis* m_categories = nullptr;
    QValueAxis* m_values = nullptr;
    QList<QColor> m_colours;
    QList<QGraphicsSimpleTextItem*> m_totals;
    QVector<double> m_heights; // each bar's total in the axis' unit
};
