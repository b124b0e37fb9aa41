/*
 * Connects the write-off, undo and recovery menu items of three list windows and runs their
 * dialogues. A handler turns the selected row into a loan id or a platform name, then asks for the
 * inputs, runs the operation as a preview, shows its figures in a question and runs it again to
 * store. Leaving a date, amount or note prompt without an answer, or declining the final question,
 * ends the action with nothing stored. Outcomes other than Done end in a refusal, and after a
 * store the list is refilled and given the focus.
 */
#include "views/ui/FailureRowActions.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "failure/FailureWords.h"
#include "failure/Recovery.h"
#include "failure/WriteOff.h"
#include "failure/ui/NoteQuestion.h"
#include "views/LoanList.h"
#include "views/Overview.h"
#include "views/Statistics.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/RowActionWiring.h"
#include "views/ui/StatisticsWindow.h"
#include "views/ui/ViewTableModel.h"

#include <QTreeView>

#include <functional>

namespace {

const QString WriteOffTitle = QStringLiteral("核销");
const QString UndoTitle = QStringLiteral("撤销核销");
const QString RecoveryTitle = QStringLiteral("回收");

// What a write-off acts on: the selected row's loan, or all of its platform's claims.
struct Claims {
    QString subject; // as the question names it
    // One function serves preview and store, so the figures shown and the rows changed come from
    // the same loan or platform; only the last argument differs between the two calls.
    std::function<WriteOff::Result(const QDate& date, bool undo, bool preview)> run;
};

// Says why nothing was stored; a loan or platform no longer stored means the list is out of
// date, so it is read again.
void refuse(ListViewWindow* view, const QString& title, WriteOff::Outcome outcome)
{
    if (outcome == WriteOff::Outcome::Gone)
        refuseStaleRow(view, title, WriteOff::refusal(outcome));
    else
        prompts().message(view, WriteOff::refusal(outcome), title, Prompts::Icon::Warning);
}

// 核销 or 撤销核销: the date, the preview's figures in a question, then the same on 是.
void writeOffOrUndo(ListViewWindow* view, const Claims& claims, bool undo)
{
    const QString title = undo ? UndoTitle : WriteOffTitle;
    const QDate today = Clock::today();
    // The lower limit named in the text depends on the claims and is not handed to the prompt. A
    // date that WriteOff does not accept shows up as the preview's outcome.
    const std::optional<QDate> date = prompts().askDate(
        view,
        undo ? QStringLiteral("%1\n撤销日期（不早于核销日期，不晚于今天）：").arg(claims.subject)
             : QStringLiteral("%1\n核销日期（不早于借出日期，不晚于今天）：").arg(claims.subject),
        title, today, {}, today);
    if (!date)
        return;
    try {
        const WriteOff::Result preview = claims.run(*date, undo, true);
        // Checked before the question, so the user is not asked to confirm something that cannot
        // be stored.
        if (preview.outcome != WriteOff::Outcome::Done) {
            refuse(view, title, preview.outcome);
            return;
        }
        if (!prompts().question(view, FailureWords::writeOffQuestion(claims.subject, *date, preview, undo), title,
                                Prompts::Icon::Question))
            return;
        // The ledger may have changed while the question was open, so this outcome is checked
        // again and the preview's is not relied on.
        const WriteOff::Result stored = claims.run(*date, undo, false);
        if (stored.outcome != WriteOff::Outcome::Done) {
            refuse(view, title, stored.outcome);
            return;
        }
    } catch (const DbError& e) {
        showRowActionError(view, title, e);
        return;
    }
    view->refill();
    view->list()->setFocus();
}

// The selected row's loan (loanColumn), named in the question as describe says it.
std::optional<Claims> loanClaims(ListViewWindow* view, int loanColumn,
                                 const std::function<QString(const views::ViewTable&, int row)>& describe)
{
    const int row = view->selectedRow();
    if (row < 0)
        return std::nullopt;
    const views::ViewTable& t = view->model()->table();
    const int loan = t.cell(row, loanColumn).toInt();
    // A cell without a number converts to 0, so a row that carries no loan id gives no claims and
    // the menu item does nothing.
    if (loan <= 0)
        return std::nullopt;
    // The description is made now and the id is captured by value: a selection that moves or a
    // list that is read again during the prompts cannot switch the action to another loan.
    return Claims{describe(t, row), [loan](const QDate& date, bool undo, bool preview) {
                      const QDate today = Clock::today();
                      return undo ? WriteOff::undoLoan(loan, date, today, preview)
                                  : WriteOff::writeOffLoan(loan, date, today, preview);
                  }};
}

// Empty both for no selection (a negative row) and for row 0, so the first row that yields a
// platform is row 1.
std::optional<QString> selectedPlatform(ListViewWindow* view, int platformColumn)
{
    const int row = view->selectedRow();
    if (row <= 0) // never the totals row
        return std::nullopt;
    return view->model()->table().cell(row, platformColumn);
}

std::optional<Claims> platformClaims(ListViewWindow* view, int platformColumn)
{
    const std::optional<QString> platform = selectedPlatform(view, platformColumn);
    if (!platform)
        return std::nullopt;
    // The name is copied into the function because the local platform is gone by the time
    // writeOffOrUndo calls it.
    return Claims{QStringLiteral("平台“%1”全部的借出").arg(*platform),
                  [name = *platform](const QDate& date, bool undo, bool preview) {
                      const QDate today = Clock::today();
                      return undo ? WriteOff::undoPlatform(name, date, today, preview)
                                  : WriteOff::writeOffPlatform(name, date, today, preview);
                  }};
}

// Only Gone has the list read again; for other outcomes the row still stands and a warning is
// enough.
void refuseRecovery(ListViewWindow* view, const Recovery::Result& r)
{
    if (r.outcome == Recovery::Outcome::Gone)
        refuseStaleRow(view, RecoveryTitle, Recovery::refusal(r));
    else
        prompts().message(view, Recovery::refusal(r), RecoveryTitle, Prompts::Icon::Warning);
}

// 回收: what is left to recover first (nothing: said at once), then the amount, the day, a note
// and where the money went; the preview's shares in a question; stored on 是.
void recover(ListViewWindow* view, int platformColumn)
{
    const std::optional<QString> platform = selectedPlatform(view, platformColumn);
    if (!platform)
        return;
    const QDate today = Clock::today();
    try {
        const std::optional<qint64> left = Recovery::outstanding(*platform);
        // No value means the platform is no longer stored and is reported as Gone; a value of 0 or
        // less means nothing is left and is reported as Nothing. The result is filled by hand so
        // that both use the wording of a refusal from Recovery.
        if (!left || *left <= 0) {
            Recovery::Result none;
            none.outcome = left ? Recovery::Outcome::Nothing : Recovery::Outcome::Gone;
            refuseRecovery(view, none);
            return;
        }
        const RowActions::Question question{
            QStringLiteral("平台“%1”尚未收回的坏账本金 %2 元。\n回收金额（元）：").arg(*platform, Money::amount(*left)),
            RecoveryTitle};
        // The amount is not compared with what is left here; the preview below decides whether it
        // is accepted.
        const std::optional<qint64> amount = askAmount(view, question, QString());
        if (!amount)
            return;
        const std::optional<QDate> date =
            prompts().askDate(view, QStringLiteral("回收款到账的日期（不晚于今天）："), RecoveryTitle, today, {}, today);
        if (!date)
            return;
        // Only a missing value stops the action; an empty note is a valid answer and is passed on.
        const std::optional<QString> note = askNote(view, RecoveryTitle);
        if (!note)
            return;
        // The answer is negated: yes keeps the money in the platform's balance and gives paidOut
        // false, no means it went to the bank and gives true. Neither answer cancels; the question
        // after the preview is the last place to stop.
        const bool paidOut = !prompts().question(
            view,
            QStringLiteral("这笔回收款是否计入平台“%1”的可用余额？\n是：计入可用余额，如同回款；否：已直接提现到银行卡。")
                .arg(*platform),
            RecoveryTitle, Prompts::Icon::Question);
        const Recovery::Result preview = Recovery::recover(*platform, *date, *amount, *note, paidOut, today, true);
        if (preview.outcome != Recovery::Outcome::Done) {
            refuseRecovery(view, preview);
            return;
        }
        if (!prompts().question(view, FailureWords::recoveryQuestion(*platform, *date, *amount, paidOut, preview),
                                RecoveryTitle, Prompts::Icon::Question))
            return;
        // Leaves out the last argument, the preview flag given as true above, so this call stores.
        // The other arguments must stay the same as in the preview, or the user would have
        // confirmed different figures.
        const Recovery::Result stored = Recovery::recover(*platform, *date, *amount, *note, paidOut, today);
        if (stored.outcome != Recovery::Outcome::Done) {
            refuseRecovery(view, stored);
            return;
        }
    } catch (const DbError& e) {
        showRowActionError(view, RecoveryTitle, e);
        return;
    }
    view->refill();
    view->list()->setFocus();
}

} // namespace

void wireOverviewFailureActions(OverviewWindow* view)
{
    using namespace views::overview;
    connectRowMenuItem(view, QStringLiteral("XG1"), QStringLiteral("hx"), [view] {
        // The row shows one period, but the write-off takes the loan id and so covers the whole
        // loan; the text therefore names the loan that the period belongs to.
        const auto describe = [](const views::ViewTable& t, int row) {
            return QStringLiteral("平台“%1”第 %2 期（%3 到期）所属的借出")
                .arg(t.cell(row, Platform), t.cell(row, Period), t.cell(row, Due));
        };
        if (const std::optional<Claims> claims = loanClaims(view, LoanId, describe))
            writeOffOrUndo(view, *claims, false);
    });
}

void wireLoanListFailureActions(LoanListWindow* view)
{
    using namespace views::loanlist;
    connectRowMenuItem(view, QStringLiteral("XG3"), QStringLiteral("hx"), [view] {
        // Here the row is the loan itself, so platform, lending date and amount identify it in the
        // question.
        const auto describe = [](const views::ViewTable& t, int row) {
            return QStringLiteral("平台“%1”于 %2 借出的 %3")
                .arg(t.cell(row, Platform), t.cell(row, LoanDate), t.cell(row, Lent));
        };
        if (const std::optional<Claims> claims = loanClaims(view, Id, describe))
            writeOffOrUndo(view, *claims, false);
    });
}

void wireStatisticsFailureActions(StatisticsWindow* view)
{
    using views::statistics::Platform;
    // One pass for each of the two menu items. The handler captures undo by value, so "cxhx" keeps
    // true and "hx" keeps false after the loop has ended.
    for (const bool undo : {false, true}) {
        connectRowMenuItem(view, QStringLiteral("XG2"), undo ? QStringLiteral("cxhx") : QStringLiteral("hx"),
                           [view, undo] {
                               if (const std::optional<Claims> claims = platformClaims(view, Platform))
                                   writeOffOrUndo(view, *claims, undo);
                           });
    }
    connectRowMenuItem(view, QStringLiteral("XG2"), QStringLiteral("hs"), [view] { recover(view, Platform); });
}
