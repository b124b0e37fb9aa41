/*
 * Keeps the makers in one registry by objectName and runs the matching one for each view asked
 * for.
 */
#include "windowkit/ViewMakers.h"

#include <QHash>
#include <QWidget>

namespace {

QHash<QString, ViewMaker>& makers()
{
    static QHash<QString, ViewMaker> registry;
    return registry;
}

} // namespace

void setViewMaker(const QString& objectName, ViewMaker maker)
{
    // An empty maker removes the entry, so makeView() returns the placeholder again.
    if (maker)
        makers().insert(objectName, std::move(maker));
    else
        makers().remove(objectName);
}

QWidget* makeView(const QString& objectName)
{
    const ViewMaker maker = makers().value(objectName);
    if (maker)
        return maker();
    auto* view = new QWidget;
    view->setObjectName(objectName);
    view->setWindowTitle(QStringLiteral("Corvalt"));
    return view;
}
