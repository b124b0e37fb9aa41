#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

// The main window's hidden menus, popped up by the views over their lists:
//   XG1 "修改1": qdhk 确定回款, fen, XGLX 修改利息, fen2, tqhk 提前还款 (overview)
//   XG2 "修改2": xgye 修改余额                         (per-platform statistics)
//   XG3 "修改3": zqzr 债权转让, tqhk 提前还款           (loans by platform)
//   XG4 "修改4": xgbyye 修改本月余额, fen1, xgncye 修改年初余额 (monthly overview)
// and, for a failed platform, after a separator (fenhx): hx 核销 in XG1 and XG3 (the row's loan);
// hx, cxhx 撤销核销 and hs 回收 in XG2 (the row's platform).
// They belong to the top-level window of the view asking (the main window, or the view itself
// when it stands alone) and are made on first use. A view connects the items' triggered
// signals with itself as context, so the connections end with the view.
namespace RowMenus {

QMenu* menu(QWidget* view, const QString& name);
// The item objectName of menu name, or nullptr.
QAction* item(QWidget* view, const QString& menuName, const QString& itemName);

} // namespace RowMenus
