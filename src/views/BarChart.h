#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace views {

// A bar chart as the views draw it: one bar set per series with its legend text, and one
// category whose text is label. The window's legend shows the short name ("12月"), as the
// bar carries its value; the legend with the value ("12月 3000元") is the text form.
struct BarSeries {
    QString legend;
    double value = 0;
    QString name;
};

// A chart with categories compares its series in each of them, bars side by side: values holds
// each series' value in each category (the series' own value is unused) and label names the
// whole chart. unit: "" for amounts in yuan, "%" for rates in percent. A stacked chart puts
// the series of a category on top of each other, one bar per category, instead.
struct BarChart {
    QString label;
    QVector<BarSeries> series;
    QStringList categories;
    QVector<QVector<double>> values; // by series, then category
    QString unit;
    bool stacked = false;
};

} // namespace views
