/*
 * Draws one stacked bar per category with its total written above it. The constructor builds the
 * chart, its single series and both axes once; showChart then replaces the bar sets, category
 * names, axis range and total labels on each call. It reads the series colours while filling, so
 * they must be set before it. The totals are plain graphics items owned through m_totals, with
 * their heights at the same index in m_heights. placeTotals turns those heights into positions,
 * and has to run again whenever the plot area moves.
 */
#include "views/ui/StackedBarChartView.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr double TenThousand = 10000; // 万
constexpr double BarWidth = 0.6;
// A tallest bar of 1000 gives an axis up to 1150, before the ticks are rounded.
constexpr double Headroom = 0.15; // above the tallest bar for its total, as a share of its height

// NaN and infinity count as 0, so one unusable figure cannot spoil a sum or the axis range.
double drawable(double value) { return std::isfinite(value) ? value : 0; }

} // namespace

StackedBarChartView::StackedBarChartView(QWidget* parent)
    : QChartView(parent)
{
    setObjectName(QStringLiteral("MSChart1"));
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setMargins(QMargins(4, 4, 4, 4));
    m_series = new QStackedBarSeries(chart);
    m_series->setBarWidth(BarWidth);
    chart->addSeries(m_series);
    m_categories = new QBarCategoryAxis(chart);
    m_categories->setTruncateLabels(false); // platform names are short: keep them whole
    m_values = new QValueAxis(chart);
    m_values->setTruncateLabels(false);
    chart->addAxis(m_categories, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_categories);
    m_series->attachAxis(m_values);
    // The plot area also moves without a resize of the view, for example when wider axis labels
    // need room, and the totals do not follow by themselves.
    connect(chart, &QChart::plotAreaChanged, this, [this] { placeTotals(); });
    // setChart gives up ownership of the chart it replaces, so the one QChartView made for itself
    // is deleted here, once it is no longer in use.
    QChart* made = this->chart();
    setChart(chart);
    delete made;
}

void StackedBarChartView::showChart(const views::BarChart& data)
{
    m_series->clear();
    qDeleteAll(m_totals);
    m_totals.clear();
    m_heights.clear();
    chart()->setTitle(data.label);

    const qsizetype categories = data.categories.size();
    QVector<double> totals(categories, 0);
    // Negative values count as 0, as they do in the bars below, and a category missing from a
    // series adds 0.
    for (const QVector<double>& perSeries : data.values) {
        for (qsizetype c = 0; c < categories; ++c)
            totals[c] += std::max(0.0, drawable(perSeries.value(c)));
    }
    const double tallest = totals.isEmpty() ? 0 : *std::max_element(totals.cbegin(), totals.cend());
    // The tallest bar picks one unit for the whole chart: 100000 stays in 元, while 123456 becomes
    // 12.35 万元.
    const bool inTenThousands = tallest > 100000;
    const auto inUnit = [&](double yuan) {
        return inTenThousands ? std::round(yuan / TenThousand * 100) / 100 : std::round(yuan);
    };
    m_values->setTitleText(inTenThousands ? QStringLiteral("万元") : QStringLiteral("元"));
    m_values->setLabelFormat(inTenThousands ? QStringLiteral("%.2f") : QStringLiteral("%.0f"));

    for (qsizetype k = 0; k < data.series.size(); ++k) {
        auto* set = new QBarSet(data.series[k].name.isEmpty() ? data.series[k].legend : data.series[k].name);
        if (k < m_colours.size()) {
            set->setColor(m_colours[k]);
            set->setBorderColor(m_colours[k]);
        }
        for (qsizetype c = 0; c < categories; ++c)
            set->append(inUnit(std::max(0.0, drawable(data.values.value(k).value(c)))));
        m_series->append(set);
    }
    m_categories->setCategories(data.categories);

    double highest = 0;
    for (qsizetype c = 0; c < categories; ++c) {
        // Rounded from the raw sum, not added up from rounded parts: 10.4 and 10.4 are drawn as 10
        // and 10, but the total reads 21.
        const double height = inUnit(totals[c]);
        // Appended before its label, so that placeTotals finds a height for each label even if a
        // layout change calls it during this loop.
        m_heights.append(height);
        highest = std::max(highest, height);
        auto* label = new QGraphicsSimpleTextItem(
            inTenThousands ? QString::number(height, 'f', 2) : QString::number(qint64(height)), chart());
        label->setBrush(Qt::black);
        label->setZValue(10);
        m_totals.append(label);
    }
    // Bars are whole yuan: at least 5 keeps the ticks on whole numbers.
    m_values->setRange(0, std::max(5.0, highest * (1 + Headroom)));
    // This can widen the range just set, which moves the bar tops, so the labels are placed after
    // it.
    m_values->applyNiceNumbers();
    placeTotals();
}

void StackedBarChartView::placeTotals()
{
    for (qsizetype c = 0; c < m_totals.size(); ++c) {
        QGraphicsSimpleTextItem* label = m_totals[c];
        // On a category axis bar c is centred at x = c. The result is in the chart's coordinates,
        // which are also those of the labels, its children.
        const QPointF top = chart()->mapToPosition(QPointF(double(c), m_heights[c]), m_series);
        const QRectF box = label->boundingRect();
        label->setPos(top.x() - box.width() / 2, top.y() - box.height() - 1);
    }
}

void StackedBarChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    // The base class has to resize the chart first; positions mapped before that would belong to
    // the old size.
    placeTotals();
}

QStringList StackedBarChartView::totalLabels() const
{
    QStringList texts;
    for (const QGraphicsSimpleTextItem* label : m_totals)
        texts << label->text();
    return texts;
}
