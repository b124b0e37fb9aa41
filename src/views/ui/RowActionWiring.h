#pragma once

#include "views/RowActions.h"

#include <QString>

#include <functional>
#include <optional>

class DbError;
class LoanListWindow;
class OverviewWindow;
class QWidget;

// Connects item itemName of the hidden menu menuName (see RowMenus.h) to handler, for as
// long as view lives. The menus belong to the view's top-level window, and a view made for
// the main window only gets there after its constructor (a menu item looked up in the
// constructor is one of the view's own, never popped up): the item is looked up and
// connected again whenever the view is shown.
void connectRowMenuItem(QWidget* view, const QString& menuName, const QString& itemName,
                        std::function<void()> handler);

// Asks question with an empty default through prompts(); RowActions::answerValue of the answer.
std::optional<double> askRowValue(QWidget* parent, const RowActions::Question& question);

// Tells, with the title "错误提示", that action failed and stored nothing.
void showRowActionError(QWidget* parent, const QString& action, const DbError& error);

// XG1 of the overview: 确定回款 (qdhk) and 修改利息 (XGLX).
void wireOverviewRowActions(OverviewWindow* view);
// XG3 of loans by platform: 债权转让 (zqzr).
void wireLoanListRowActions(LoanListWindow* view);
