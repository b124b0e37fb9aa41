#pragma once

#include "views/BarChart.h"

#include <QChartView>
#include <QList>

class QBarCategoryAxis;
class QBarSeries;
class QGraphicsSimpleTextItem;
class QValueAxis;

// MSChart1: a 2-D bar chart with the legend on top, one bar set per series, the value above
// each bar and the chart's label as the category. The legend says each series' legend ("12月
// 3000元") where the chart is wide enough for all of them in a row, else its short name
// ("12月"); narrower still, the legend gives way to the short names under the bars and the
// chart's label becomes the axis' title.
// Built once; showChart() replaces the bar sets. A chart with categories compares its series
// side by side in each category (rates in percent with two decimals when its unit is "%").
//
// Values are whole yuan as plain digits, or 万元 with two decimals once the largest passes
// 100,000; the value axis' title names the unit. The value labels are drawn by the view, not by
// the series, so that their text is ours: they take the largest font that fits the bars side by
// side, stand upright when even the smallest does not, and the axis leaves room above the
// tallest bar for them.
class BarChartView : public QChartView {
    Q_OBJECT
public:
    explicit BarChartView(QWidget* parent = nullptr);
    void showChart(const views::BarChart& chart);

    // What the labels above the bars read, in series order (for tests).
    QStringList valueLabels() const;
    // Where they are drawn, in the view's coordinates.
    QList<QRectF> valueLabelRects() const;
    QValueAxis* valueAxis() const { return m_values; }
    // The series' names drawn under the bars (none while the legend shows them).
    QStringList namesUnderBars() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showCategories(const views::BarChart& chart);
    void addValueLabel(double value, double centre, const QString& text);
    void placeValueLabels();
    // Picks the legend's form for the chart's width (see above); true when it changed.
    bool fitLegend();
    // Lays the labels out once the chart has settled after a resize or a new set of bars.
    void placeLater();
    void setValueRange(double headroomShare);

    QBarSeries* m_series = nullptr;
    QBarCategoryAxis* m_categories = nullptr;
    QValueAxis* m_values = nullptr;
    QList<QGraphicsSimpleTextItem*> m_labels;
    QList<QGraphicsSimpleTextItem*> m_nameLabels; // under the bars, when the legend gave way
    QStringList m_legends;                        // each series' legend and short name
    QStringList m_names;
    QString m_label;
    enum class LegendForm { Full, Short, UnderBars } m_legendForm = LegendForm::Full;
    bool m_placeQueued = false;
    QVector<double> m_shown;   // the bars' values in the axis' unit
    QVector<double> m_centres; // the bars' middles on the category axis
    int m_barsPerCategory = 1;
    double m_low = 0;
    double m_high = 0;
    bool m_placing = false;
};
