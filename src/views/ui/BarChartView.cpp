#include "views/ui/BarChartView.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QScopedValueRollback>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// A figure without a finite value is drawn and labelled as 0, not as a bar "nan" or "inf"
// high that the value axis cannot hold.
double drawable(double value)
{
    return std::isfinite(value) ? value : 0;
}

// Twelve colours told apart at a glance, each dark enough to read on white.
const QList<QColor> BarColours{
    QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e), QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
    QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f),
    QColor(0xa6, 0xa6, 0x1c), QColor(0x13, 0x9a, 0xa8), QColor(0x39, 0x3b, 0x79), QColor(0x63, 0x79, 0x39)};

constexpr double BarWidth = 0.9;      // share of the category the bars fill together
constexpr double TenThousand = 10000; // 万
constexpr int LargestLabelPoint = 9;
constexpr int SmallestLabelPoint = 7;
constexpr double MinimumHeadroom = 0.12; // above the tallest bar, as a share of the span

// text as lines no wider than width, broken after a dash where it can, else where the line is
// full; the axis title takes the lines as rich text.
QString wrappedTitle(const QString& text, const QFont& font, double width)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString line;
    for (const QChar c : text) {
        if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
            lines << line;
            line.clear();
        }
        line += c;
        if (c == u'-') {
            lines << line;
            line.clear();
        }
    }
    if (!line.isEmpty())
        lines << line;
    for (QString& l : lines)
        l = l.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

} // namespace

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
    m_series->setBarWidth(BarWidth);
    m_series->setLabelsVisible(false); // drawn by placeValueLabels()
    chart->addSeries(m_series);
    m_categories = new QBarCategoryAxis(chart);
    m_categories->setTruncateLabels(false); // the label names the months shown: keep it whole
    m_values = new QValueAxis(chart);
    m_values->setTruncateLabels(false);
    chart->addAxis(m_categories, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_categories);
    m_series->attachAxis(m_values);
    connect(chart, &QChart::plotAreaChanged, this, [this] { placeLater(); });
    // The view made a chart of its own and lets go of it when given another: delete it.
    QChart* made = this->chart();
    setChart(chart);
    delete made;
}

void BarChartView::showChart(const views::BarChart& data)
{
    m_series->clear();
    qDeleteAll(m_labels);
    m_labels.clear();
    qDeleteAll(m_nameLabels);
    m_nameLabels.clear();
    m_legends.clear();
    m_names.clear();
    m_label = data.label;
    m_legendForm = LegendForm::Full;
    chart()->legend()->setVisible(true);
    m_categories->setTitleText({});
    m_values->setTitleVisible(true);
    m_shown.clear();
    m_centres.clear();
    m_low = 0;
    m_high = 0;
    if (!data.categories.isEmpty()) {
        showCategories(data);
        return;
    }
    m_barsPerCategory = int(data.series.size());

    double largest = 0;
    for (const views::BarSeries& s : data.series)
        largest = std::max(largest, std::abs(drawable(s.value)));
    const bool inTenThousands = largest > 100000;
    m_values->setTitleText(inTenThousands ? QStringLiteral("万元") : QStringLiteral("元"));
    m_values->setLabelFormat(inTenThousands ? QStringLiteral("%.2f") : QStringLiteral("%.0f"));

    for (int i = 0; i < data.series.size(); ++i) {
        const views::BarSeries& s = data.series[i];
        const double shown = drawable(s.value);
        const double value = inTenThousands ? std::round(shown / TenThousand * 100) / 100 : std::round(shown);
        auto* set = new QBarSet(s.legend);
        m_legends << s.legend;
        m_names << (s.name.isEmpty() ? s.legend : s.name);
        auto* name = new QGraphicsSimpleTextItem(m_names.last(), chart());
        name->setBrush(Qt::black);
        name->hide();
        m_nameLabels.append(name);
        set->setColor(BarColours[i % BarColours.size()]);
        set->setBorderColor(BarColours[i % BarColours.size()]);
        set->append(value);
        m_series->append(set);
        addValueLabel(value, -BarWidth / 2 + (i + 0.5) * BarWidth / data.series.size(),
                      inTenThousands ? QString::number(value, 'f', 2) : QString::number(qint64(value)));
    }
    m_categories->setCategories({data.label});
    setValueRange(MinimumHeadroom);
    fitLegend();
    placeValueLabels();
    placeLater();
}

bool BarChartView::fitLegend()
{
    if (m_legends.isEmpty())
        return false;
    const QFontMetricsF metrics(chart()->legend()->font());
    // A marker, its gap and the space to the next entry beside each text.
    const double perEntry = metrics.height() + 18;
    const auto rowWidth = [&](const QStringList& texts) {
        double width = 16;
        for (const QString& text : texts)
            width += metrics.horizontalAdvance(text) + perEntry;
        return width;
    };
    const double room = chart()->size().width();
    const LegendForm form = rowWidth(m_legends) <= room ? LegendForm::Full
        : rowWidth(m_names) <= room                     ? LegendForm::Short
                                                        : LegendForm::UnderBars;
    if (form == m_legendForm)
        return false;
    m_legendForm = form;
    const QList<QBarSet*> sets = m_series->barSets();
    for (int i = 0; i < sets.size() && i < m_legends.size(); ++i)
        sets[i]->setLabel(form == LegendForm::Full ? m_legends[i] : m_names[i]);
    chart()->legend()->setVisible(form != LegendForm::UnderBars);
    // Under the bars the names take the axis' label row; the chart's label goes under them,
    // broken after its dash, with the unit that the value axis then leaves out (its labels
    // need all the narrow width there is).
    const bool under = form == LegendForm::UnderBars;
    m_categories->setCategories({under ? QStringLiteral(" ") : m_label});
    QFont titleFont = font();
    titleFont.setPointSize(SmallestLabelPoint + 1);
    m_categories->setTitleFont(titleFont);
    m_categories->setTitleText(under ? wrappedTitle(m_label + QStringLiteral("（") + m_values->titleText()
                                                        + QStringLiteral("）"),
                                                    titleFont, chart()->plotArea().width())
                                     : QString());
    m_values->setTitleVisible(!under);
    for (QGraphicsSimpleTextItem* name : std::as_const(m_nameLabels))
        name->setVisible(form == LegendForm::UnderBars);
    return true;
}

void BarChartView::placeLater()
{
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_placeQueued = false;
        fitLegend();
        placeValueLabels();
    });
}

void BarChartView::showCategories(const views::BarChart& data)
{
    const bool percent = data.unit == u"%";
    m_values->setTitleText(percent ? QStringLiteral("%") : QStringLiteral("元"));
    m_values->setLabelFormat(percent ? QStringLiteral("%.2f") : QStringLiteral("%.0f"));
    m_barsPerCategory = int(data.series.size());
    for (int k = 0; k < data.series.size(); ++k) {
        auto* set = new QBarSet(data.series[k].legend);
        set->setColor(BarColours[k % BarColours.size()]);
        set->setBorderColor(BarColours[k % BarColours.size()]);
        for (int c = 0; c < data.categories.size(); ++c) {
            const double raw = drawable(data.values.value(k).value(c));
            const double value = percent ? std::round(raw * 100) / 100 : std::round(raw);
            set->append(value);
            addValueLabel(value, c - BarWidth / 2 + (k + 0.5) * BarWidth / data.series.size(),
                          percent ? QString::number(value, 'f', 2) : QString::number(qint64(value)));
        }
        m_series->append(set);
    }
    m_categories->setCategories(data.categories);
    setValueRange(MinimumHeadroom);
    placeValueLabels();
}

void BarChartView::addValueLabel(double value, double centre, const QString& text)
{
    m_shown.append(value);
    m_centres.append(centre);
    m_low = std::min(m_low, value);
    m_high = std::max(m_high, value);
    auto* label = new QGraphicsSimpleTextItem(text, chart());
    label->setBrush(Qt::black);
    label->setZValue(10);
    m_labels.append(label);
}

// The value range from the lowest to the highest bar, with headroomShare of the span left
// above (and below, for bars under 0) for the value labels.
void BarChartView::setValueRange(double headroomShare)
{
    // A new range moves the plot area (the axis labels change width), which places the labels,
    // which sets the range again: at some sizes two ranges then call each other without end.
    // The labels are placed by whoever set the range, once it is set.
    const QScopedValueRollback placing(m_placing, true);
    double low = m_low;
    double high = m_high;
    // Bars are whole yuan: a span of at least 5 keeps the axis ticks on whole numbers.
    if (high - low < 5)
        high = low + 5;
    const double span = high - low;
    high += span * headroomShare;
    if (low < 0)
        low -= span * headroomShare;
    m_values->setRange(low, high);
    m_values->applyNiceNumbers();
}

void BarChartView::placeValueLabels()
{
    if (m_placing || m_labels.isEmpty())
        return;
    m_placing = true;
    const int count = int(m_labels.size());
    const QRectF plot = chart()->plotArea();
    const int categories = std::max(1, count / std::max(1, m_barsPerCategory));
    const double slot = plot.width() / categories * BarWidth / std::max(1, m_barsPerCategory);

    // The largest font in which every label fits beside its neighbours; upright otherwise.
    QFont font = this->font();
    double widest = 0;
    bool fits = false;
    for (int point = LargestLabelPoint; point >= SmallestLabelPoint && !fits; --point) {
        font.setPointSize(point);
        const QFontMetricsF metrics(font);
        widest = 0;
        for (const QGraphicsSimpleTextItem* label : std::as_const(m_labels))
            widest = std::max(widest, metrics.horizontalAdvance(label->text()));
        fits = widest + 2 <= slot;
    }
    const double textHeight = QFontMetricsF(font).height();
    const bool upright = !fits;
    const double needed = upright ? widest + 4 : textHeight + 2;

    // Room above the tallest bar for its label, as a share of the bars' span: the plot's height
    // less the label's is what the bars may fill.
    const double height = plot.height();
    if (height > 2 * needed)
        setValueRange(std::max(MinimumHeadroom, needed / (height - needed) * 1.1));

    for (int i = 0; i < count; ++i) {
        QGraphicsSimpleTextItem* label = m_labels[i];
        label->setFont(font);
        const QPointF end = chart()->mapToPosition(QPointF(m_centres[i], m_shown[i]), m_series);
        const QRectF box = label->boundingRect();
        const bool below = m_shown[i] < 0;
        if (upright) {
            label->setRotation(-90);
            // Rotated about its top-left corner: the text then runs upwards from there.
            const double y = below ? end.y() + box.width() + 2 : end.y() - 2;
            label->setPos(end.x() - box.height() / 2, y);
        } else {
            label->setRotation(0);
            const double y = below ? end.y() + 2 : end.y() - box.height() - 1;
            label->setPos(end.x() - box.width() / 2, y);
        }
    }
    // The names under the bars, in the smallest font: they share the bars' narrow slots.
    QFont small = this->font();
    small.setPointSize(SmallestLabelPoint);
    for (int i = 0; i < m_nameLabels.size() && i < m_centres.size(); ++i) {
        QGraphicsSimpleTextItem* name = m_nameLabels[i];
        name->setFont(small);
        const QPointF foot = chart()->mapToPosition(QPointF(m_centres[i], 0), m_series);
        name->setPos(foot.x() - name->boundingRect().width() / 2, plot.bottom() + 2);
    }
    m_placing = false;
}

void BarChartView::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    fitLegend();
    placeValueLabels();
    placeLater();
}

QStringList BarChartView::valueLabels() const
{
    QStringList texts;
    for (const QGraphicsSimpleTextItem* label : m_labels)
        texts << label->text();
    return texts;
}

QStringList BarChartView::namesUnderBars() const
{
    QStringList texts;
    for (const QGraphicsSimpleTextItem* name : m_nameLabels) {
        if (name->isVisible())
            texts << name->text();
    }
    return texts;
}

QList<QRectF> BarChartView::valueLabelRects() const
{
    QList<QRectF> rects;
    for (const QGraphicsSimpleTextItem* label : m_labels)
        rects << mapFromScene(label->sceneBoundingRect()).boundingRect();
    return rects;
}
