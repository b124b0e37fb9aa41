#pragma once

#include <QString>

#include <functional>

class QWidget;

// The views that the main window holds as its child, one at a time, by objectName:
// "frmGK" (总体概况), "frmJCDA" (借出明细), "frmJC" (每站统计), "frm1GZGL" (每月一览),
// "frmSYFX" (收益分析), "frmYQZL" (逾期账龄).
// The views' start-up code registers a maker for each; the maker creates the view
// (which reads its data then) without showing it. A view without a maker is an empty
// window with that objectName and the caption "Corvalt".
using ViewMaker = std::function<QWidget*()>;

void setViewMaker(const QString& objectName, ViewMaker maker);
QWidget* makeView(const QString& objectName);
