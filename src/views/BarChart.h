#pragma once

#include <QString>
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

struct BarChart {
    QString label;
    QVector<BarSeries> series;
};

} // namespace views
