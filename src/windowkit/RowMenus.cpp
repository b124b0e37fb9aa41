#include "windowkit/RowMenus.h"

#include <QAction>
#include "windowkit/ReadOnlyLedger.h"

#include <QMenu>
#include <QWidget>

namespace RowMenus {

namespace {

struct Item {
    const char16_t* name; // objectName; a separator when text is empty
    const char16_t* text;
};

struct MenuLayout {
    const char16_t* name;
    const char16_t* caption;
    QVector<Item> items;
};

// A menu holds the items of every section of its name, in this order.
const QVector<MenuLayout>& layouts()
{
    static const QVector<MenuLayout> all = {
        {u"XG1", u"修改1", {{u"qdhk", u"确定回款"}, {u"fen", u""}, {u"XGLX", u"修改利息"}, {u"fen2", u""},
                            {u"tqhk", u"提前还款"}}},
        {u"XG2", u"修改2", {{u"xgye", u"修改余额"}}},
        {u"XG3", u"修改3", {{u"zqzr", u"债权转让"}, {u"tqhk", u"提前还款"}}},
        {u"XG4", u"修改4", {{u"xgbyye", u"修改本月余额"}, {u"fen1", u""}, {u"xgncye", u"修改年初余额"}}},

        // A failed platform's claims: a loan's (XG1, XG3) or all of a platform's (XG2).
        {u"XG1", u"修改1", {{u"fenhx", u""}, {u"hx", u"核销"}}},
        {u"XG2", u"修改2", {{u"fenhx", u""}, {u"hx", u"核销"}, {u"cxhx", u"撤销核销"}, {u"hs", u"回收"}}},
        {u"XG3", u"修改3", {{u"fenhx", u""}, {u"hx", u"核销"}}},
    };
    return all;
}

} // namespace

QMenu* menu(QWidget* view, const QString& name)
{
    QWidget* owner = view->window();
    if (auto* existing = owner->findChild<QMenu*>(name, Qt::FindDirectChildrenOnly))
        return existing;
    QMenu* m = nullptr;
    for (const MenuLayout& layout : layouts()) {
        if (name != QStringView(layout.name))
            continue;
        if (!m) {
            m = new QMenu(QString::fromUtf16(layout.caption), owner);
            m->setObjectName(name);
        }
        for (const Item& item : layout.items) {
            QAction* action = QStringView(item.text).isEmpty() ? m->addSeparator()
                                                                : m->addAction(QString::fromUtf16(item.text));
            action->setObjectName(QString::fromUtf16(item.name));
            // Every row action changes the ledger.
            if (!action->isSeparator())
                ReadOnlyLedger::markWriting(action);
        }
    }
    return m;
}

QAction* item(QWidget* view, const QString& menuName, const QString& itemName)
{
    QMenu* m = menu(view, menuName);
    return m ? m->findChild<QAction*>(itemName) : nullptr;
}

} // namespace RowMenus
