/*
 * Gives BarChartView sets of figures at chosen sizes, lets the event loop finish the layout, and
 * reads back the value labels, their rectangles, the legend and the axes. The figures come in two
 * shapes: chartOf() makes one series per month, while other tests fill a grid of series by
 * category with a fixed unit. Geometry is checked only after the view has been shown and pending
 * events have run; the colours can be read straight after showChart().
 */
#include "views/ui/BarChartView.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QSet>
#include <QTest>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. Each channel is made
// linear before weighting, as the stored values do not grow in proportion to light.
double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Each value becomes a series of its own with a long name such as "1月 1847元" and a short one,
// "1月"; the legend tests expect one or the other. No unit is set, so the view has to choose
// between 元 and 万元.
views::BarChart chartOf(const QVector<double>& values)
{
    views::BarChart chart;
    chart.label = u"2026年12月-2027年4月收益一览"_qs;
    for (int i = 0; i < values.size(); ++i)
        chart.series.append({u"%1月 %2元"_qs.arg(i + 1).arg(values[i]), values[i], u"%1月"_qs.arg(i + 1)});
    return chart;
}

} // namespace

// The views' bar chart drawn offscreen: plain figures in a named unit, labels that neither
// overlap nor leave the chart, and colours that read on white.
class TestBarChart : public QObject {
    Q_OBJECT
private slots:
    void valuesReadWholeAndApart_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("labels");
        QVector<double> months;
        QStringList inTenThousands;
        for (int m = 1; m <= 12; ++m) {
            // The extra 3 must vanish in rounding: 150003 is 15.0003 万元 and reads 15.00, and the
            // twelfth month reads 180.00.
            months << m * 150000.0 + 3;
            inTenThousands << QString::number(m * 15.0, 'f', 2);
        }
        QTest::addRow("12 months in 万元") << months << QSize(1200, 220) << u"万元"_qs << inTenThousands;
        // The same twelve labels are expected at about a third of the width, so none may be
        // dropped or shortened to make room.
        QTest::addRow("12 months, narrow") << months << QSize(420, 220) << u"万元"_qs << inTenThousands;
        // With 99999 as the largest figure the chart stays in 元, and labels have no decimals.
        QTest::addRow("whole yuan") << QVector<double>{1847.0, 0, 99999.0, 12.0, 5.0} << QSize(400, 300) << u"元"_qs
                                    << QStringList{u"1847"_qs, u"0"_qs, u"99999"_qs, u"12"_qs, u"5"_qs};
        // The unit holds for the whole chart: one figure of 1847790 turns 87893 into 8.79 as well.
        QTest::addRow("one large month") << QVector<double>{1847790.0, 87893, 107893, 127893, 147893}
                                         << QSize(400, 300) << u"万元"_qs
                                         << QStringList{u"184.78"_qs, u"8.79"_qs, u"10.79"_qs, u"12.79"_qs,
                                                        u"14.79"_qs};
    }
    void valuesReadWholeAndApart()
    {
        QFETCH(QVector<double>, values);
        QFETCH(QSize, size);
        QFETCH(QString, unit);
        QFETCH(QStringList, labels);
        BarChartView view;
        view.resize(size);
        view.showChart(chartOf(values));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Layout work may still be queued after the window is exposed; the rectangles are read
        // once it has run.
        QCoreApplication::processEvents();

        QCOMPARE(view.valueLabels(), labels);
        QCOMPARE(view.valueAxis()->titleText(), unit);
        const QList<QRectF> rects = view.valueLabelRects();
        const QRectF inside = QRectF(view.rect());
        for (int i = 0; i < rects.size(); ++i) {
            QVERIFY2(inside.contains(rects[i]), qPrintable(labels[i]));
            // Starting at i + 1 compares each pair once and never a label with itself.
            for (int j = i + 1; j < rects.size(); ++j)
                QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(labels[i] + u" / "_qs + labels[j]));
        }
        // The legend says the month with its amount, or the month alone where that does not fit.
        const auto* series = qobject_cast<QBarSeries*>(view.chart()->series().first());
        for (int i = 0; i < values.size(); ++i) {
            const QString label = series->barSets().at(i)->label();
            // Built with the same arg() calls as chartOf(), so the amounts are formatted alike on
            // both sides.
            QVERIFY2(label == u"%1月"_qs.arg(i + 1) || label == u"%1月 %2元"_qs.arg(i + 1).arg(values[i]),
                     qPrintable(label));
        }
    }

    // The legend takes the form the chart's width allows: every month with its amount, the
    // months alone, or (narrower still) the months under their bars with the chart's label as
    // the axis' title. Whichever, each entry reads whole.
    void theLegendFitsItsWidth_data()
    {
        // Only the width varies; the twelve months and the height stay the same, so the width
        // alone explains the form of the legend.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("firstLegend"); // empty: no legend, the names under the bars
        QTest::addRow("wide") << 1500 << u"1月 150003元"_qs;
        QTest::addRow("half") << 700 << u"1月"_qs;
        QTest::addRow("narrow") << 300 << QString();
    }
    void theLegendFitsItsWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, firstLegend);
        QVector<double> months;
        for (int m = 1; m <= 12; ++m)
            months << m * 150000.0 + 3;
        BarChartView view;
        view.resize(width, 260);
        view.showChart(chartOf(months));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        const auto* series = qobject_cast<QBarSeries*>(view.chart()->series().first());
        // An empty expected text means that the legend must be hidden.
        QCOMPARE(view.chart()->legend()->isVisible(), !firstLegend.isEmpty());
        if (!firstLegend.isEmpty()) {
            QCOMPARE(series->barSets().at(0)->label(), firstLegend);
            QVERIFY(view.namesUnderBars().isEmpty());
            QCOMPARE(view.chart()->axes(Qt::Horizontal).first()->titleText(), QString());
            // What follows holds only for the narrow form, where names stand under the bars.
            return;
        }
        QStringList names;
        for (int m = 1; m <= 12; ++m)
            names << u"%1月"_qs.arg(m);
        QCOMPARE(view.namesUnderBars(), names);
        // The title may be broken over several lines with <br>, so the breaks are removed before
        // comparing. It carries the unit in brackets, which is why the value axis shows no title
        // of its own.
        QCOMPARE(view.chart()->axes(Qt::Horizontal).first()->titleText().remove(u"<br>"_qs),
                 u"2026年12月-2027年4月收益一览（万元）"_qs);
        QVERIFY(!view.valueAxis()->isTitleVisible());
    }

    // At some sizes the range with the labels' headroom and its nice-number rounding move the
    // plot area back and forth; the chart must still come to rest.
    void comesToRestAtEverySize()
    {
        views::BarChart chart;
        chart.label = u"待收本金最多的平台：实际年化与加权年化"_qs;
        chart.unit = u"%"_qs;
        chart.categories = {u"甲"_qs, u"4.16"_qs, u"乙's"_qs};
        chart.series = {{u"实际年化"_qs, 0, {}}, {u"加权年化"_qs, 0, {}}};
        // One inner list per series, one entry per category: two by three gives the six labels
        // expected below, the zero included.
        chart.values = {{18.45, 0, 0.32}, {12, 66.4, 11.48}};
        BarChartView view;
        view.show();
        // One view goes through all the sizes, so each layout starts from the previous one.
        // Getting past processEvents() each time is part of the test.
        for (const QSize size : {QSize(211, 195), QSize(211, 202), QSize(600, 300)}) {
            view.resize(size);
            view.showChart(chart);
            QCoreApplication::processEvents();
        }
        QCOMPARE(view.valueLabels().size(), 6);
        // The axis must end above the tallest bar, 66.4, to leave room for its label.
        QVERIFY(view.valueAxis()->max() > 66.4);
    }

    // A figure without a finite value is drawn and labelled 0, and the axis stays finite.
    void figuresWithoutAValueDrawAtZero()
    {
        views::BarChart chart;
        chart.label = u"待收本金最多的平台：实际年化与加权年化"_qs;
        chart.unit = u"%"_qs;
        chart.categories = {u"甲"_qs, u"乙"_qs};
        chart.series = {{u"实际年化"_qs, 0, {}}, {u"加权年化"_qs, 0, {}}};
        // Each series has one figure that is not finite and one that is, so the good ones must
        // keep their values beside the bad.
        chart.values = {{qQNaN(), 18.45}, {qInf(), 12}};
        BarChartView view;
        view.resize(600, 300);
        view.showChart(chart);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        // Labels run series by series: both categories of the first, then both of the second.
        QCOMPARE(view.valueLabels(), (QStringList{u"0.00"_qs, u"18.45"_qs, u"0.00"_qs, u"12.00"_qs}));
        QVERIFY(std::isfinite(view.valueAxis()->min()) && std::isfinite(view.valueAxis()->max()));

        // The same view now takes the monthly shape. The largest finite figure is 1500, so the
        // unit is 元 and a missing value reads 0, not 0.00.
        views::BarChart months = chartOf({qQNaN(), 1500, -qInf()});
        view.showChart(months);
        QCoreApplication::processEvents();
        QCOMPARE(view.valueLabels(), (QStringList{u"0"_qs, u"1500"_qs, u"0"_qs}));
    }

    void twelveDistinctColoursThatReadOnWhite()
    {
        BarChartView view;
        // Equal values, so the bars can differ only by their place in the series.
        view.showChart(chartOf(QVector<double>(12, 100.0)));
        const auto* series = qobject_cast<QBarSeries*>(view.chart()->series().first());
        // A set drops repeats, so twelve entries at the end prove that no colour was used twice.
        QSet<QRgb> colours;
        for (QBarSet* set : series->barSets()) {
            colours.insert(set->color().rgb());
            // Contrast against white, whose luminance of 1 gives the 1.05 on top. A ratio of 2.5
            // allows a luminance of at most 0.37.
            const double contrast = 1.05 / (luminance(set->color()) + 0.05);
            QVERIFY2(contrast >= 2.5, qPrintable(set->label() + u" "_qs + QString::number(contrast)));
        }
        QCOMPARE(colours.size(), 12);
    }
};

QTEST_MAIN(TestBarChart)
#include "tst_barchart.moc"
