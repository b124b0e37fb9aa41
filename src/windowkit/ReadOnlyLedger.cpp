/*
 * Disables controls that would change the ledger when the login is read-only; the login is looked
 * up at the moment of marking, and a marked control is not enabled again here.
 */
#include "windowkit/ReadOnlyLedger.h"

#include "base/LoginState.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace ReadOnlyLedger {

bool active()
{
    return loginState().ReadOnly;
}

QString reason()
{
    return QStringLiteral("只读账户：这个账户只能查看账本，不能修改。");
}

void markWriting(QAction* action)
{
    if (!action || !active())
        return;
    action->setEnabled(false);
    action->setToolTip(reason());
    // QMenu hides its items' tooltips by default, so the nearest menu above the action must be
    // told to show them.
    for (QObject* o = action->parent(); o; o = o->parent()) {
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            menu->setToolTipsVisible(true);
            break;
        }
    }
}

void markWriting(QWidget* widget)
{
    if (!widget || !active())
        return;
    widget->setEnabled(false);
    widget->setToolTip(reason());
}

} // namespace ReadOnlyLedger
