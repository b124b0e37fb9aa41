#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

// A read-only login (an account that may read its ledger on a shared server, not change it)
// sees every view and export; what would write is there but disabled, saying why.
namespace ReadOnlyLedger {

bool active();
QString reason();
// Disables a writing menu item or button when the login is read-only, with reason() as its
// tooltip (menus are told to show their items' tooltips).
void markWriting(QAction* action);
void markWriting(QWidget* widget);

} // namespace ReadOnlyLedger
