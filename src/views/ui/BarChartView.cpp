#include "views/ui/BarChartView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QValueAxis>

#include <algorithm>

BarChartView::BarChartView(QWidget* parent)
    : QChartView(parent)
{
    setObjectName(QStringLiteral("MSChart1"));
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(4, 4, 4, 4));
    m_series = new QBarSeries(chart);
    m_series->setLabelsVisible(true);
    m_series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    chart->addSeries(m_series);
    m_categories = new QBarCategoryAxis(chart);
    m_categories->setTruncateLabels(false); // the label names the months shown: keep it whole
    m_values = new QValueAxis(chart);
    m_values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(m_categories, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_categories);
    m_series->attachAxis(m_values);
    // The view made a chart of its own and lets go of it when given another: delete it.
    QChart* made = this->chart();
    setChart(chart);
    delete made;
}

void BarChartView::showChart(const views::BarChart& data)
{
    m_series->clear();
    double low = 0;
    double high = 0;
    for (const views::BarSeries& s : data.series) {
        auto* set = new QBarSet(s.legend);
        set->append(s.value);
        m_series->append(set);
        low = std::min(low, s.value);
        high = std::max(high, s.value);
    }
    m_categories->setCategories({data.label});
    // Bars are whole yuan: a span of at least 5 keeps the axis ticks on whole numbers.
    if (high - low < 5)
        high = low + 5;
    m_values->setRange(low, high);
    m_values->applyNiceNumbers();
}
