#pragma once

#include "failure/PlatformStatus.h"

#include <QIcon>

class QTreeWidgetItem;

// The mark beside the name of a platform that is not 正常, wherever a list names it: a disc of
// the status's colour (PlatformStatus::markColour) with a white "!" and a white edge, so that
// it stands out on a selected row's highlight as on the list's white. The status itself is
// said in the name's tooltip (PlatformStatus::describe).
namespace StatusMark {

constexpr int Size = 16; // pixels

// The mark of status; a null icon for 正常.
QIcon icon(const QString& status);

// Marks column of a report list's line: the icon when the status is not 正常, and the status
// in the tooltip when it is not 正常 or tipEvery.
void markItem(QTreeWidgetItem* item, int column, const PlatformStatus::Current& current, bool tipEvery);

} // namespace StatusMark
