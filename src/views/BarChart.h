#pragma once

#include <QString>
#include <QVector>

namespace views {

// A bar chart as the views draw it: one bar set per series with its legend text, and one
// category whose text is label.
struct BarSeries {
    QString legend;
    double value = 0;
};

struct BarChart {
    QString label;
    QVector<BarSeries> series;
};

} // namespace views
