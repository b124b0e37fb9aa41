#pragma once

// For the window tests of the list views (header only: it needs the widgets, which the
// support library does not link): showing a view, reading its list, seeding a ledger.

#include "support/TestDatabase.h"

#include "views/ui/ListViewWindow.h"
#include "views/ui/ViewTableModel.h"

#include <QTest>

#include <memory>

namespace viewkit {

// Makes a Window, hands it to holder and shows it at a size where every column fits.
template <typename Window>
Window* show(std::unique_ptr<ListViewWindow>& holder)
{
    auto* window = new Window;
    holder.reset(window);
    window->resize(1200, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the window was not shown");
    return window;
}

// The cells of one list column, in list order.
inline QStringList column(const ListViewWindow* view, int c)
{
    QStringList cells;
    const views::ViewTable& t = view->model()->table();
    for (int r = 0; r < t.rowCount(); ++r)
        cells << t.cell(r, c);
    return cells;
}

inline void seedPlatform(const TestDatabase& db, const QString& name, const QString& balance)
{
    db.exec(QStringLiteral("insert into ptsz (平台名称, 还款方式, 利率, 管理费, 网址, 可用余额) values (?, 0, 12, 0, '', ?)"),
            {name, balance});
}

// A 3-month loan of 2016-10-10 with 30 of interest, nothing received yet.
inline void seedLoan(const TestDatabase& db, const QString& platform, const QString& lent, const QString& rate,
                     const QString& fee)
{
    db.exec(QStringLiteral("insert into jcxq (平台名称, 借出日期, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, 还款方式, "
                           "利率, 管理费, 固定还款日, 奖励金额, 期号, 到期日期, 最近收款日) values (?, '2016-10-10', ?, 30, 0, "
                           "0, '3月', 0, ?, ?, 10, 0, '0/3', '2017-01-10', '2016-11-10')"),
            {platform, lent, rate, fee});
}

inline void seedInstalment(const TestDatabase& db, int loan, const QString& platform, const QString& due,
                           const QString& amount, const QString& principal, const QString& interest,
                           const QString& state = QStringLiteral("否"))
{
    db.exec(QStringLiteral("insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                           "values (?, ?, '1/3', ?, ?, ?, ?, '按月每月付息', ?)"),
            {loan, platform, amount, principal, interest, due, state});
}

} // namespace viewkit
