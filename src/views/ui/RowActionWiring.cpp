#include "views/ui/RowActionWiring.h"

#include "base/Clock.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "views/LoanList.h"
#include "views/Overview.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/ViewTableModel.h"
#include "windowkit/RowMenus.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QTreeView>

#include <algorithm>

namespace {

// Keeps one menu item connected to its handler while the view moves between top-level windows.
class RowMenuItemLink : public QObject {
public:
    RowMenuItemLink(QWidget* view, const QString& menuName, const QString& itemName, std::function<void()> handler)
        : QObject(view)
        , m_view(view)
        , m_menuName(menuName)
        , m_itemName(itemName)
        , m_handler(std::move(handler))
    {
        view->installEventFilter(this);
        link();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::Show)
            link();
        return false;
    }

private:
    void link()
    {
        QAction* action = RowMenus::item(m_view, m_menuName, m_itemName);
        if (action == m_action)
            return;
        disconnect(m_connection);
        m_action = action;
        if (action)
            m_connection = connect(action, &QAction::triggered, m_view, [handler = m_handler] { handler(); });
    }

    QWidget* m_view;
    QString m_menuName;
    QString m_itemName;
    std::function<void()> m_handler;
    QPointer<QAction> m_action;
    QMetaObject::Connection m_connection;
};

// 确定回款: the selected instalment was received. The row leaves the list either way (an
// instalment received elsewhere is not counted twice; see RowActions::confirmReceipt).
void confirmReceipt(OverviewWindow* view)
{
    using namespace views::overview;
    ViewTableModel* model = view->model();
    const int row = view->selectedRow();
    if (row >= 0) {
        const views::ViewTable& t = model->table();
        try {
            RowActions::confirmReceipt(t.cell(row, Id).toInt(), t.cell(row, LoanId).toInt(), t.cell(row, Platform),
                                       Clock::today());
        } catch (const DbError& e) {
            showRowActionError(view, QStringLiteral("确定回款"), e);
            return;
        }
        model->removeListRow(row);
        // The row that took the removed row's place, or the new last row.
        if (model->rowCount() > 0)
            view->selectRow(std::min(row, model->rowCount() - 1));
    }
    model->renumber(Number);
}

void changeInterest(OverviewWindow* view)
{
    using namespace views::overview;
    const int row = view->selectedRow();
    if (row < 0)
        return;
    if (const auto value = askRowValue(view, RowActions::interestQuestion())) {
        const views::ViewTable& t = view->model()->table();
        try {
            const RowActions::InterestCells cells = RowActions::changeInterest(
                t.cell(row, Id).toInt(), t.cell(row, LoanId).toInt(), t.cell(row, Interest), t.cell(row, Principal),
                *value);
            view->model()->setCell(row, Interest, cells.interest);
            view->model()->setCell(row, Amount, cells.amount);
        } catch (const DbError& e) {
            showRowActionError(view, QStringLiteral("修改利息"), e);
        }
    }
    view->selectRow(row);
    view->list()->setFocus();
}

void transferClaim(LoanListWindow* view)
{
    using namespace views::loanlist;
    const int row = view->selectedRow();
    if (row < 0)
        return;
    const auto price = askRowValue(view, RowActions::transferQuestion());
    if (!price)
        return;
    const views::ViewTable& t = view->model()->table();
    RowActions::ClaimRow claim;
    claim.loanId = t.cell(row, Id).toInt();
    claim.platform = t.cell(row, Platform);
    claim.outstandingPrincipal = t.cell(row, PrincipalDue);
    claim.method = t.cell(row, Method);
    try {
        RowActions::transferClaim(claim, *price, Clock::today());
    } catch (const DbError& e) {
        showRowActionError(view, QStringLiteral("债权转让"), e);
        return;
    }
    view->model()->removeListRow(row);
    view->model()->renumber(Number);
}

} // namespace

void connectRowMenuItem(QWidget* view, const QString& menuName, const QString& itemName,
                        std::function<void()> handler)
{
    new RowMenuItemLink(view, menuName, itemName, std::move(handler));
}

std::optional<double> askRowValue(QWidget* parent, const RowActions::Question& question)
{
    return RowActions::answerValue(prompts().inputText(parent, question.prompt, question.title, QString()));
}

void showRowActionError(QWidget* parent, const QString& action, const DbError& error)
{
    prompts().message(parent, action + QStringLiteral("未能完成，数据未作任何更改。\n") + error.message(),
                      QStringLiteral("错误提示"), Prompts::Icon::Stop);
}

void wireOverviewRowActions(OverviewWindow* view)
{
    connectRowMenuItem(view, QStringLiteral("XG1"), QStringLiteral("qdhk"), [view] { confirmReceipt(view); });
    connectRowMenuItem(view, QStringLiteral("XG1"), QStringLiteral("XGLX"), [view] { changeInterest(view); });
}

void wireLoanListRowActions(LoanListWindow* view)
{
    connectRowMenuItem(view, QStringLiteral("XG3"), QStringLiteral("zqzr"), [view] { transferClaim(view); });
}
