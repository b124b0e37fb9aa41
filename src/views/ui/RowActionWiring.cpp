/*
 * Ties row menu items to actions on the selected row: confirming a receipt, changing the interest,
 * transferring a claim and repaying early. The first three ask the user, call the matching
 * RowActions function with the row's id and then either refill the view or tell why the action was
 * refused; early repayment hands the loan's id to repayEarly. A refill replaces the table, so row
 * numbers and cell texts taken before it may no longer fit afterwards. One link object for each
 * menu item keeps the connection alive when the view changes windows.
 */
#include "views/ui/RowActionWiring.h"

#include "base/AmountAnswer.h"
#include "base/Clock.h"
#include "base/Money.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "views/LoanList.h"
#include "views/Overview.h"
#include "views/ui/EarlyRepaymentRowAction.h"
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
    // The first link serves a menu that can be found already; the Show events seen by the filter
    // serve one that appears or changes later.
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
        // The event is only observed: returning false lets the view handle it as usual.
        if (watched == m_view && event->type() == QEvent::Show)
            link();
        return false;
    }

private:
    void link()
    {
        QAction* action = RowMenus::item(m_view, m_menuName, m_itemName);
        // Connecting the same action twice would run the handler twice for one click. m_action is
        // a QPointer and turns null when its action is destroyed, so a new action is recognised
        // even if it lies at the same address.
        if (action == m_action)
            return;
        disconnect(m_connection);
        m_action = action;
        // With m_view as the context, Qt drops the connection when the view is destroyed, so
        // handlers may hold the view as a plain pointer.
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

using RowActions::Outcome;

// After an action that took row out of the list: the view is read again, so that its totals,
// panels and chart agree with the ledger, with the row that takes row's place selected.
void refillWithoutRow(ListViewWindow* view, int row)
{
    // The neighbour is selected before the refill, which keeps the selection by key. Of rows 0 to
    // 4, losing row 2 selects row 3, which then moves up; losing row 4 selects row 3. A single row
    // has no neighbour, and the selection is left alone.
    const int rows = view->model()->rowCount();
    if (row + 1 < rows)
        view->selectRow(row + 1);
    else if (row > 0)
        view->selectRow(row - 1);
    view->refill();
}

using RowActions::instalmentRefusal;

// 确定回款: the selected instalment was received, on the day the user confirms (today unless
// the money came earlier). The row leaves the list; when nothing was stored (the instalment
// was received, sold or deleted elsewhere) the list is read again.
void confirmReceipt(OverviewWindow* view)
{
    using namespace views::overview;
    ViewTableModel* model = view->model();
    const int row = view->selectedRow();
    // A negative row means that nothing is selected, and the menu item then does nothing.
    if (row < 0)
        return;
    const views::ViewTable& t = model->table();
    // Taken once, so that the limit in the question and the one the action checks are the same day
    // even if midnight passes while the question is open.
    const QDate today = Clock::today();
    const std::optional<QDate> receivedOn =
        prompts().askDate(view,
                          QStringLiteral("确认平台“%1”第 %2 期的 %3 元已经收到？\n收款日期（不早于借出日期，不晚于今天）：")
                              .arg(t.cell(row, Platform), t.cell(row, Period), amountOfCell(t.cell(row, Amount))),
                          QStringLiteral("确定回款"), today, {}, today);
    if (!receivedOn)
        return;
    Outcome outcome = Outcome::Gone;
    try {
        outcome = RowActions::confirmReceipt(t.cell(row, Id).toInt(), *receivedOn, today);
    } catch (const DbError& e) {
        showRowActionError(view, QStringLiteral("确定回款"), e);
        return;
    }
    if (outcome == Outcome::DateOutOfRange) {
        // The row is as it was: nothing to read again.
        prompts().message(view, instalmentRefusal(outcome), QStringLiteral("确定回款"), Prompts::Icon::Warning);
        return;
    }
    // The other refusals mean that the row no longer matches the ledger, so here the list is read
    // again.
    if (outcome != Outcome::Done) {
        refuseStaleRow(view, QStringLiteral("确定回款"), instalmentRefusal(outcome));
        return;
    }
    refillWithoutRow(view, row);
}

void changeInterest(OverviewWindow* view)
{
    using namespace views::overview;
    const int row = view->selectedRow();
    if (row < 0)
        return;
    const views::ViewTable& t = view->model()->table();
    // The question starts from the interest the row shows. A cancelled or refused answer skips the
    // whole block and changes nothing.
    if (const auto interest = askAmount(view, RowActions::interestQuestion(), amountOfCell(t.cell(row, Interest)))) {
        try {
            const RowActions::InterestChange change = RowActions::changeInterest(t.cell(row, Id).toInt(), *interest);
            if (change.outcome != Outcome::Done) {
                // The list is read again: the selection follows the row, where it remains.
                refuseStaleRow(view, QStringLiteral("修改利息"), instalmentRefusal(change.outcome));
                view->list()->setFocus();
                return;
            }
            // The panels and the chart count the interest too: everything is read again.
            view->refill();
        } catch (const DbError& e) {
            showRowActionError(view, QStringLiteral("修改利息"), e);
        }
    }
    // Reached after a success, an error and an unanswered question alike. row is a position, not a
    // key, which is why the stale case returns earlier: there the rows may have moved.
    view->selectRow(row);
    view->list()->setFocus();
}

void transferClaim(LoanListWindow* view)
{
    using namespace views::loanlist;
    const int row = view->selectedRow();
    if (row < 0)
        return;
    const views::ViewTable& t = view->model()->table();
    // The price offered first is the principal still due in the row; the user may replace it.
    const auto price = askAmount(view, RowActions::transferQuestion(), amountOfCell(t.cell(row, PrincipalDue)));
    if (!price)
        return;
    Outcome outcome = Outcome::Gone;
    try {
        outcome = RowActions::transferClaim(t.cell(row, Id).toInt(), *price, Clock::today());
    } catch (const DbError& e) {
        showRowActionError(view, QStringLiteral("债权转让"), e);
        return;
    }
    if (outcome != Outcome::Done) {
        refuseStaleRow(view, QStringLiteral("债权转让"), RowActions::claimRefusal(outcome));
        return;
    }
    // A transferred claim leaves this list, so the selection passes to a neighbour, as after a
    // confirmed receipt.
    refillWithoutRow(view, row);
}

// 提前还款 of the selected row's loan: an instalment's (jgid) or a loan's own (JLID).
void repayEarlyFromRow(ListViewWindow* view, int loanColumn)
{
    const int row = view->selectedRow();
    if (row < 0)
        return;
    // The column depends on the view, because repayEarly needs the id of a loan and a row may
    // stand for an instalment.
    repayEarly(view, view->model()->table().cell(row, loanColumn).toInt());
}

} // namespace

void connectRowMenuItem(QWidget* view, const QString& menuName, const QString& itemName,
                        std::function<void()> handler)
{
    // No pointer is kept: the link is a child of view and is deleted with it.
    new RowMenuItemLink(view, menuName, itemName, std::move(handler));
}

std::optional<qint64> askAmount(QWidget* parent, const RowActions::Question& question, const QString& initial)
{
    // An accepted answer comes back in cents. Refused text brings a message first, None passes in
    // silence, and the caller gets nothing in both cases, so it has only to stop.
    const AmountAnswer::Reading answer =
        AmountAnswer::read(prompts().inputText(parent, question.prompt, question.title, initial));
    switch (answer.kind) {
    case AmountAnswer::Reading::Kind::Amount:
        return answer.cents;
    case AmountAnswer::Reading::Kind::Refused:
        prompts().message(parent, AmountAnswer::refusalMessage(), question.title, Prompts::Icon::Warning);
        break;
    case AmountAnswer::Reading::Kind::None:
        break;
    }
    return std::nullopt;
}

// Going through cents and back gives the question the form of Money::amount, however the cell is
// formatted.
QString amountOfCell(const QString& cell) { return Money::amount(Money::cents(cell)); }

void refuseStaleRow(ListViewWindow* view, const QString& action, const QString& why)
{
    // The message comes first, so the user reads the reason while the old row is still in view.
    // Callers should not use their row number after this.
    prompts().message(view, why + QStringLiteral("\n列表将重新读取。"), action, Prompts::Icon::Warning);
    view->refill();
}

void showRowActionError(QWidget* parent, const QString& action, const DbError& error)
{
    // The text promises that nothing was changed, so this suits only actions that store nothing
    // when they throw.
    prompts().message(parent, action + QStringLiteral("未能完成，数据未作任何更改。\n") + error.message(),
                      QStringLiteral("错误提示"), Prompts::Icon::Stop);
}

void wireOverviewRowActions(OverviewWindow* view)
{
    connectRowMenuItem(view, QStringLiteral("XG1"), QStringLiteral("qdhk"), [view] { confirmReceipt(view); });
    connectRowMenuItem(view, QStringLiteral("XG1"), QStringLiteral("XGLX"), [view] { changeInterest(view); });
    // Rows here are instalments, so the loan's id is passed, not the row's own Id.
    connectRowMenuItem(view, QStringLiteral("XG1"), QStringLiteral("tqhk"),
                       [view] { repayEarlyFromRow(view, views::overview::LoanId); });
}

void wireLoanListRowActions(LoanListWindow* view)
{
    connectRowMenuItem(view, QStringLiteral("XG3"), QStringLiteral("zqzr"), [view] { transferClaim(view); });
    // Here each row is a loan, so its own Id column serves.
    connectRowMenuItem(view, QStringLiteral("XG3"), QStringLiteral("tqhk"),
                       [view] { repayEarlyFromRow(view, views::loanlist::Id); });
}
