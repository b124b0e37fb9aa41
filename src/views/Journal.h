#pragma once

#include "views/ViewTable.h"

// The balance journal (余额流水): every change to a platform's 可用余额, oldest first, with
// what caused it and the loan and instalment it belongs to.
namespace views::journal {

enum ListColumn { Id, Time, Platform, Cause, Change, Before, After, Loan, Instalment };

// One journal row as read: the texts of lsid, 时间 (yyyy-mm-dd hh:mm:ss), 平台名称, 原因, 金额,
// 变动前, 变动后, jgid and gjid, in this order (the list shows them as they are).
QVector<Column> columns();
ViewTable compute(const TextGrid& rows);

} // namespace views::journal
