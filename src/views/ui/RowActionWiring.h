#pragma once

#include "lending/RowActions.h"

#include <QString>

#include <functional>
#include <optional>

class DbError;
class ListViewWindow;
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

// Asks question through prompts(), the box filled in with initial (the current amount); the
// answer in cents (AmountAnswer), or nothing: no answer, or an answer refused with a message
// that says what the box accepts.
std::optional<qint64> askAmount(QWidget* parent, const RowActions::Question& question, const QString& initial);
// The "0.00" form of the amount a list cell shows ("600.00元" -> "600.00"), to fill a box with.
QString amountOfCell(const QString& cell);

// Tells that action stored nothing because the list no longer matches what is stored (why),
// then reads the list again.
void refuseStaleRow(ListViewWindow* view, const QString& action, const QString& why);

// Tells, with the title "错误提示", that action failed and stored nothing.
void showRowActionError(QWidget* parent, const QString& action, const DbError& error);

// XG1 of the overview: 确定回款 (qdhk), 修改利息 (XGLX) and 提前还款 (tqhk).
void wireOverviewRowActions(OverviewWindow* view);
// XG3 of loans by platform: 债权转让 (zqzr) and 提前还款 (tqhk).
void wireLoanListRowActions(LoanListWindow* view);
