/*
 * Follows an early repayment from a row menu through the form to the tables and back to the list.
 * Each test starts from two seeded loans and a fixed current day, opens one of two list windows,
 * selects a row and triggers its menu item, which deals with the form, the checks and the storing
 * before it returns. Answers and callbacks therefore have to be in place before the trigger. The
 * outcome is read from the prompts, from the tables and from a newly made window that the open one
 * must equal.
 */
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "base/AmountAnswer.h"
#include "base/Clock.h"
#include "base/LoginState.h"
#include "lending/EarlyRepayment.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"
#include "views/LoanList.h"
#include "views/Overview.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/ViewTableModel.h"
#include "windowkit/MessageBoxPrompts.h"
#include "windowkit/RowMenus.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using Answer = std::optional<EarlyRepaymentAnswer>;
// Lets a test column and QFETCH carry the answer; the macro has to stand outside any namespace. An
// Answer without a value stands for a cancelled form.
Q_DECLARE_METATYPE(Answer)

namespace {

// The annuity's instalments fall on the 10th, from October to March. On this day the one of 11-10
// is a week overdue and four more lie ahead, and the expected counts of 5, 4 and 2 rest on that.
const QDate Today(2016, 11, 17);
const QDate LoanDate(2016, 9, 10);

namespace ov = views::overview;
namespace ll = views::loanlist;

// An interest without a value means that none was typed, so the proposed interest applies. That
// differs from an empty string.
EarlyRepaymentAnswer whole(const QDate& date, std::optional<QString> interest = {}, const QString& compensation = {})
{
    EarlyRepaymentAnswer a;
    a.date = date;
    a.interest = std::move(interest);
    a.compensation = compensation;
    return a;
}

// The interest is left without a value, so a repayment in part is stored with the proposed
// interest.
EarlyRepaymentAnswer part(const QDate& date, const QString& principal, bool keepInstalment = false)
{
    EarlyRepaymentAnswer a;
    a.date = date;
    a.partial = true;
    a.principal = principal;
    a.keepInstalment = keepInstalment;
    return a;
}

// Computes the schedule, stores it with the loan as a new record and returns the loan's id. The
// rate of 12 works out as 1 % a month: 12000 over 6 months gives instalments of 2070.58. The first
// holds 120.00 interest and 1950.58 principal, which leaves 10049.42.
int saveLoan(double amount, const QDate& date, int term, RepayMethod method)
{
    LoanTerms t;
    t.platform = u"甲"_qs;
    t.amount = amount;
    t.loanDate = date;
    t.term = term;
    t.unit = TermUnit::Months;
    t.method = method;
    t.rate = 12;
    t.fixedDay = date.day();
    return LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
}

} // namespace

// 提前还款 from the overview's and loans by platform's row menus: the form's answers (scripted,
// and once typed into the real form), the preview before anything is stored, the refusals,
// and the lists read again after.
class TestEarlyRepayWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<ListViewWindow> m_view;
    int m_annuity = 0; // 12000 at 按月等额本息 over 6 months, the first instalment received
    int m_monthly = 0; // 5000 at 按月每月付息 over 3 months

    // The overview lists the annuity's instalment of 2016-11-10, then the other's of 11-20;
    // loans by platform lists the annuity first.
    void seed()
    {
        // The platform is added first, because both loans refer to it by name.
        PlatformStore::AddPlatform({u"甲"_qs, 2, 12, 0, u"x.cn"_qs});
        m_annuity = saveLoan(12000, LoanDate, 6, RepayMethod::EqualInstalments);
        m_monthly = saveLoan(5000, QDate(2016, 10, 20), 3, RepayMethod::MonthlyInterestByMonth);
        // The lowest gjid of the loan is its first instalment. Receiving it on its due date leaves
        // five open instalments and 10049.42 of principal, the figures the tests below expect.
        const int first = m_db->scalar(u"select min(gjid) from dsmx where jgid=?"_qs, {m_annuity}).toInt();
        if (RowActions::confirmReceipt(first, QDate(2016, 10, 10), Today) != RowActions::Outcome::Done)
            qFatal("the first instalment was not received");
    }

    template <typename View>
    void open()
    {
        m_view = std::make_unique<View>();
        m_view->resize(1200, 700);
        m_view->show();
        // qFatal ends the whole run: without a window on screen the steps that follow would have
        // no meaning.
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            qFatal("the window was not shown");
    }
    void openFor(const QString& menu)
    {
        // The menu name decides the window: XG3 belongs to the loan list, and the other name used
        // here, XG1, to the overview.
        if (menu == u"XG3")
            open<LoanListWindow>();
        else
            open<OverviewWindow>();
    }
    void trigger(const QString& menu, int row)
    {
        // The menu item works on the selected row, so the selection comes first. By the time
        // trigger() returns, the form and any message after it have been answered.
        m_view->selectRow(row);
        QAction* action = RowMenus::item(m_view.get(), menu, u"tqhk"_qs);
        if (!action)
            qFatal("no menu item tqhk");
        action->trigger();
    }
    QStringList everything() const
    {
        QStringList all;
        // Each table's name goes in front of its rows, so a row cannot be taken for one of the
        // next table. Comparing two such lists shows a changed value in any column of these four
        // tables.
        for (const QString& table : {u"dsmx"_qs, u"jcxq"_qs, u"ptsz"_qs, u"yels"_qs})
            all << table << m_db->rows(u"select * from "_qs + table);
        return all;
    }
    // The list as a list read afresh shows it.
    void checkListIsFresh()
    {
        std::unique_ptr<ListViewWindow> fresh;
        // The new window has to be of the same type as the open one. It is not shown; its model is
        // compared straight after construction.
        if (qobject_cast<LoanListWindow*>(m_view.get()))
            fresh = std::make_unique<LoanListWindow>();
        else
            fresh = std::make_unique<OverviewWindow>();
        QCOMPARE(m_view->model()->table().rows, fresh->model()->table().rows);
        QCOMPARE(m_view->model()->table().rowKinds, fresh->model()->table().rowKinds);
    }
    // The received row "提前还款" as the preview names it.
    QString storedRow() const
    {
        // Put together with the same labels and blanks as a line of the preview, so that repay()
        // can look for it there as plain text.
        return m_db->scalar(u"select concat('  提前还款  ', 到期时间, '  待收 ', 待收, '  本金 ', 本金, '  利息 ', 利息) "
                            "from dsmx where 期号='提前还款' and 是否还款='是'"_qs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        // The latest date the form allows and the split into overdue and coming instalments depend
        // on the day, so it is fixed for the run.
        Clock::setToday(Today);
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }

    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        loginState().CompanyName = u"测试公司"_qs;
        seed();
    }
    void cleanup()
    {
        // The window goes first, while the prompts and the database it was opened with still
        // exist.
        m_view.reset();
        m_prompts.reset();
        m_db.reset();
    }

    void repay_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("row");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("message");   // what the refusal says first; empty: none
        QTest::addColumn<int>("closed");        // the annuity's rows closed early ("提"); -1: nothing stored
        QTest::addColumn<QString>("principal"); // of the received row
        QTest::addColumn<QString>("interest");  // of the received row; empty: the proposal
        // The name of a field is put in front of this text in the rows below, so they also check
        // which of the three amounts was refused.
        const QString notPlain = AmountAnswer::refusalMessage();
        const QString tooMuch = u"部分提前还款的本金须大于 0 且小于该日期之后的待收本金"_qs;
        // All five open instalments are closed, the overdue one included, and the received row
        // carries their principal.
        QTest::addRow("overview, whole, proposed interest")
            << u"XG1"_qs << 0 << Answer(whole(Today)) << QString() << 5 << u"10049.42"_qs << QString();
        // The 违约金 is stored as part of the interest: 50 + 20 gives 70.00.
        QTest::addRow("借出明细, whole, interest and 违约金 typed")
            << u"XG3"_qs << 0 << Answer(whole(QDate(2016, 11, 15), u"50"_qs, u"20"_qs)) << QString() << 5
            << u"10049.42"_qs << u"70.00"_qs;
        // A full-width digit and a grouping comma are accepted, so this is stored as 1050.50.
        QTest::addRow("借出明细, whole, full-width interest")
            << u"XG3"_qs << 0 << Answer(whole(Today, u"１,050.5"_qs)) << QString() << 5 << u"10049.42"_qs
            << u"1050.50"_qs;
        // With the term kept, the coming instalments are recomputed and stay open, so none is
        // closed.
        QTest::addRow("借出明细, part, keep the term")
            << u"XG3"_qs << 0 << Answer(part(Today, u"6000"_qs)) << QString() << 0 << u"6000.00"_qs << QString();
        // The four coming instalments hold about 8079.33 of principal, and 6000 off leaves about
        // 2079.33. At 2070.58 a month this takes one full instalment and a small one after it, so
        // the other two are closed.
        QTest::addRow("overview, part, keep the instalment")
            << u"XG1"_qs << 0 << Answer(part(Today, u"6000"_qs, true)) << QString() << 2 << u"6000.00"_qs
            << QString();
        QTest::addRow("cancelled") << u"XG1"_qs << 0 << Answer() << QString() << -1 << QString() << QString();
        // This row and the next lie one day outside the allowed range, which runs from the loan
        // date to today.
        QTest::addRow("before the loan date") << u"XG3"_qs << 0 << Answer(whole(LoanDate.addDays(-1)))
                                              << EarlyRepayment::dateRefusal() << -1 << QString() << QString();
        QTest::addRow("after today") << u"XG1"_qs << 0 << Answer(whole(Today.addDays(1)))
                                     << EarlyRepayment::dateRefusal() << -1 << QString() << QString();
        QTest::addRow("interest not a plain amount") << u"XG1"_qs << 0 << Answer(whole(Today, u"12元"_qs))
                                                     << u"利息："_qs + notPlain << -1 << QString() << QString();
        QTest::addRow("违约金 negative") << u"XG3"_qs << 0 << Answer(whole(Today, {}, u"-5"_qs))
                                      << u"违约金："_qs + notPlain << -1 << QString() << QString();
        QTest::addRow("principal with three decimals") << u"XG3"_qs << 0 << Answer(part(Today, u"6000.001"_qs))
                                                       << u"提前还款本金："_qs + notPlain << -1 << QString() << QString();
        QTest::addRow("principal blank")
            << u"XG3"_qs << 0 << Answer(part(Today, QString())) << tooMuch << -1 << QString() << QString();
        // The limit is the principal due after the chosen date, about 8079.33, and not the
        // 10049.42 still open: the overdue instalment of 11-10 does not count. 8079.40 is just
        // above it.
        QTest::addRow("principal not below what is left")
            << u"XG3"_qs << 0 << Answer(part(Today, u"8079.40"_qs)) << tooMuch << -1 << QString() << QString();
        // Row 1 of the overview is the other loan, whose method does not allow this choice.
        QTest::addRow("keep the instalment of 按月每月付息")
            << u"XG1"_qs << 1 << Answer(part(Today, u"1000"_qs, true))
            << u"只有按月等额本息的借款可以保持每期还款额不变"_qs << -1 << QString() << QString();
    }
    void repay()
    {
        QFETCH(QString, menu);
        QFETCH(int, row);
        QFETCH(Answer, answer);
        QFETCH(QString, message);
        QFETCH(int, closed);
        QFETCH(QString, principal);
        QFETCH(QString, interest);
        openFor(menu);
        const QStringList before = everything();
        // A copy of the list as it was before the trigger, to show that a refusal or a cancelled
        // form leaves it alone.
        const views::ViewTable listed = m_view->model()->table();
        // The form shows its preview while nothing is stored yet.
        QStringList whileAsked;
        // The callback also runs for messages, so it looks at the kind. It records the tables
        // while the form is open, before the answer is handed back.
        m_prompts->setOnShown([&](const ScriptedPrompts::Shown& shown) {
            if (shown.kind == ScriptedPrompts::Kind::EarlyRepayment)
                whileAsked = everything();
        });
        // Has to be queued before trigger(), which runs the form and takes the answer within the
        // call.
        m_prompts->answerEarlyRepayments({answer});
        trigger(menu, row);

        // value(0) gives a default entry if nothing was shown, so the checks below fail instead of
        // reading past the end.
        const ScriptedPrompts::Shown asked = m_prompts->shown().value(0);
        QCOMPARE(asked.kind, ScriptedPrompts::Kind::EarlyRepayment);
        QCOMPARE(asked.title, u"提前还款"_qs);
        QCOMPARE(whileAsked, before);
        const EarlyRepaymentQuestion& question = m_prompts->lastEarlyRepayment();
        // Row 0 is the annuity in both windows, and its method allows the instalment to be kept.
        // Row 1 is used with the overview alone.
        if (row == 0) {
            QCOMPARE(asked.text, u"平台“甲”于 2016-09-10 借出的 12000.00 元\n剩余本金：10049.42 元"_qs);
            QCOMPARE(question.earliest, LoanDate);
            QVERIFY(question.instalmentChoice);
        } else {
            QVERIFY(!question.instalmentChoice);
        }
        QCOMPARE(question.latest, Today);
        QCOMPARE(question.initial, Today);

        // A cancelled form stays the only prompt. A refused answer is followed by one warning, and
        // the form is not shown again.
        if (closed < 0) {
            QCOMPARE(everything(), before);
            QCOMPARE(m_view->model()->table().rows, listed.rows);
            if (message.isEmpty()) {
                QCOMPARE(m_prompts->count(), 1);
            } else {
                QCOMPARE(m_prompts->count(), 2);
                QCOMPARE(m_prompts->last().kind, ScriptedPrompts::Kind::Message);
                QVERIFY2(m_prompts->last().text.startsWith(message), qPrintable(m_prompts->last().text));
                QCOMPARE(m_prompts->last().title + u'|' + ScriptedPrompts::iconName(m_prompts->last().icon),
                         u"提前还款|warning"_qs);
            }
            return;
        }
        // The form is the only prompt: a repayment that succeeds brings no message.
        QCOMPARE(m_prompts->count(), 1);
        // What was stored is what the preview showed.
        QVERIFY2(asked.preview.contains(storedRow()), qPrintable(asked.preview + u"\n---\n"_qs + storedRow()));
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx where jgid=? and 是否还款='提'"_qs, {m_annuity}).toInt(), closed);
        QCOMPARE(m_db->scalar(u"select 本金 from dsmx where 期号='提前还款'"_qs), principal);
        if (!interest.isEmpty())
            QCOMPARE(m_db->scalar(u"select 利息 from dsmx where 期号='提前还款'"_qs), interest);
        QCOMPARE(m_db->scalar(u"select 提前还款日 from jcxq where JLID=?"_qs, {m_annuity}), answer->date.toString(Qt::ISODate));
        // The other loan has no early repayment date; its null reads as an empty string.
        QCOMPARE(m_db->scalar(u"select 提前还款日 from jcxq where JLID=?"_qs, {m_monthly}), QString());
        checkListIsFresh();
        // 借出明细 keeps a loan paid in part, marked.
        LoanListWindow loans;
        const views::ViewTable& t = loans.model()->table();
        // A loan repaid as a whole leaves this list, so one row remains. One repaid in part stays,
        // next to the other loan.
        QCOMPARE(t.rowCount(), answer->partial ? 2 : 1);
        if (answer->partial) {
            QCOMPARE(t.cell(0, ll::Id).toInt(), m_annuity);
            QCOMPARE(t.rowKinds, (QVector<quint8>{ll::RepaidEarly, ll::PlainLoan}));
            // The mark is a tooltip on the platform cell, and the untouched loan must not have
            // one.
            QVERIFY(!loans.model()->data(loans.model()->index(0, ll::Platform), Qt::ToolTipRole).toString().isEmpty());
            QVERIFY(loans.model()->data(loans.model()->index(1, ll::Platform), Qt::ToolTipRole).isNull());
        }
    }

    // The ledger changed after the list was read: nothing is stored, a message says why and the
    // list is read again; the same when it changes while the form is open.
    void staleRowIsRefused_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("whileAsked");
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("message");
        // In these statements %1 is replaced by the annuity's id when the change is made.
        const QStringList deleted = {u"delete from dsmx where jgid=%1"_qs, u"delete from jcxq where JLID=%1"_qs};
        const QStringList sold = {u"update dsmx set 是否还款='转' where jgid=%1 and 是否还款='否'"_qs};
        // The first statement writes off the amount lent less the principal received, and the
        // second removes the instalments still open.
        const QStringList lost = {u"update jcxq set 坏账本金=借出金额-已收本金 where JLID=%1"_qs,
                                  u"delete from dsmx where jgid=%1 and 是否还款='否'"_qs};
        const QString gone = u"这笔借出（或它的平台）已不在账上"_qs;
        QTest::addRow("overview, deleted") << u"XG1"_qs << false << deleted << gone;
        QTest::addRow("借出明细, sold") << u"XG3"_qs << false << sold << EarlyRepayment::settledRefusal();
        QTest::addRow("借出明细, lost with its platform") << u"XG3"_qs << false << lost << u"这笔债权的平台已删除"_qs;
        QTest::addRow("overview, deleted while asked") << u"XG1"_qs << true << deleted << gone;
        QTest::addRow("借出明细, sold while asked")
            << u"XG3"_qs << true << sold << EarlyRepayment::settledRefusal();
    }
    void staleRowIsRefused()
    {
        QFETCH(QString, menu);
        QFETCH(bool, whileAsked);
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, message);
        // The window reads its list before the change is made, which is what makes row 0 stale.
        openFor(menu);
        const auto change = [&] {
            for (const QString& statement : meanwhile)
                m_db->exec(statement.arg(m_annuity));
        };
        if (whileAsked) {
            // Here the row is still good when the form opens and changes while it is up, so the
            // refusal has to come from a second check after the answer.
            m_prompts->setOnShown([&](const ScriptedPrompts::Shown& shown) {
                if (shown.kind == ScriptedPrompts::Kind::EarlyRepayment)
                    change();
            });
        } else {
            change();
        }
        // Without a form the change is already in this copy, so the comparison below shows that
        // the refusal wrote nothing. A change made while the form is open comes later than the
        // copy, so that case skips the comparison.
        const QStringList before = everything();
        // Queued even where no form is expected: a form that opened all the same would get an
        // answer that can be stored, and the checks below would show it.
        m_prompts->answerEarlyRepayments({whole(Today)});
        trigger(menu, 0);
        if (whileAsked) {
            QCOMPARE(m_prompts->count(), 2);
        } else {
            QCOMPARE(m_prompts->count(), 1); // no form
            QCOMPARE(everything(), before);
        }
        QCOMPARE(m_db->scalar(u"select count(*) from dsmx where 期号='提前还款'"_qs), u"0"_qs);
        const ScriptedPrompts::Shown said = m_prompts->last();
        QCOMPARE(said.kind, ScriptedPrompts::Kind::Message);
        QVERIFY2(said.text.startsWith(message), qPrintable(said.text));
        QVERIFY(said.text.endsWith(u"列表将重新读取。"_qs));
        checkListIsFresh();
    }

    // The program's own form: its bounds and choices, the proposal that follows the date and the
    // part until an interest is typed, the preview, and 确定 only while it can be stored.
    void theFormAsTyped()
    {
        open<OverviewWindow>();
        MessageBoxPrompts boxes;
        // From here on real dialogs open. setPrompts() returns the scripted prompts, kept to be
        // put back later.
        Prompts* scripted = setPrompts(&boxes);
        QStringList faults;
        // The checks run inside the form's own event loop, where a failing QVERIFY would leave
        // just the lambda and not the test. Faults are gathered here and judged after the form has
        // closed.
        const auto check = [&faults](bool ok, const QString& what) {
            if (!ok)
                faults << what;
        };
        std::function<void(QDialog*)> drive;
        QTimer poll;
        // trigger() does not return while the form is open, so a timer works the form from within.
        // Ticks are passed over until the active modal widget is frmTQHK.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!form || form->objectName() != u"frmTQHK")
                return;
            // Stopped before driving, so that a form is driven once; the next start() arms the
            // timer for the next form.
            poll.stop();
            drive(form);
        });

        // 按月每月付息: the instalment cannot be kept; cancelled.
        drive = [&](QDialog* form) {
            form->findChild<QRadioButton*>(u"optPartial"_qs)->click();
            check(!form->findChild<QRadioButton*>(u"optKeepInstalment"_qs)->isEnabled(), u"keep-instalment offered"_qs);
            check(form->findChild<QLineEdit*>(u"txtPrincipal"_qs)->isEnabled(), u"principal not enabled"_qs);
            form->reject();
        };
        // Started before the trigger, which blocks until drive has closed the form.
        poll.start(10);
        trigger(u"XG1"_qs, 1);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u", "_qs)));

        const QStringList before = everything();
        // The timer's callback holds drive by reference, so assigning a new function is enough to
        // change the steps for the second form.
        drive = [&](QDialog* form) {
            auto* date = form->findChild<QDateEdit*>(u"dtpDate"_qs);
            auto* principal = form->findChild<QLineEdit*>(u"txtPrincipal"_qs);
            auto* interest = form->findChild<QLineEdit*>(u"txtInterest"_qs);
            auto* preview = form->findChild<QPlainTextEdit*>(u"txtPreview"_qs);
            QPushButton* ok = form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            check(date->minimumDate() == LoanDate && date->maximumDate() == Today && date->date() == Today,
                  u"date bounds"_qs);
            check(!principal->isEnabled() && !form->findChild<QRadioButton*>(u"optKeepInstalment"_qs)->isEnabled(),
                  u"whole loan: part fields enabled"_qs);
            // Five: the overdue instalment and the four still to come.
            check(preview->toPlainText().contains(u"不再待收的回款（5 期）"_qs), preview->toPlainText());
            const QString wholeProposal = interest->text();
            check(!wholeProposal.isEmpty() && ok->isEnabled(), u"whole: no proposal, or 确定 off"_qs);

            form->findChild<QRadioButton*>(u"optPartial"_qs)->click();
            check(form->findChild<QRadioButton*>(u"optKeepInstalment"_qs)->isEnabled(), u"keep-instalment off"_qs);
            // The part has been chosen but its principal is still blank, so there is nothing that
            // could be stored.
            check(!ok->isEnabled(), u"确定 on without a principal"_qs);
            QTest::keyClicks(principal, u"6000"_qs);
            const QString partProposal = interest->text();
            check(partProposal != wholeProposal && ok->isEnabled(), u"the proposal did not follow the part"_qs);
            // Four and not five: the instalment of 11-10 was due before the chosen date and is not
            // recomputed.
            check(preview->toPlainText().contains(u"按剩余本金重算的回款（4 期）"_qs), preview->toPlainText());

            interest->selectAll();
            // From here on the interest counts as typed, so the change of date below must leave
            // the 30 alone. Before that, the proposal followed the switch from the whole loan to a
            // part.
            QTest::keyClicks(interest, u"30"_qs);
            date->setDate(QDate(2016, 11, 15));
            check(interest->text() == u"30", u"the typed interest was replaced"_qs);
            check(preview->toPlainText().contains(u"利息 30.00 元"_qs), preview->toPlainText());

            principal->selectAll();
            // Letters reach the box, and the form answers by turning 确定 off and giving the reason
            // in place of the preview. Typing 6000 again has to turn it back on.
            QTest::keyClicks(principal, u"abc"_qs);
            check(!ok->isEnabled() && preview->toPlainText().startsWith(u"不能提前还款：提前还款本金："_qs),
                  preview->toPlainText());
            principal->selectAll();
            QTest::keyClicks(principal, u"6000"_qs);
            check(ok->isEnabled(), u"确定 off after the principal was mended"_qs);
            // Compared right before the click on 确定, as the last moment at which nothing may be
            // stored.
            check(everything() == before, u"stored while the form was open"_qs);
            ok->click();
        };
        poll.start(10);
        trigger(u"XG1"_qs, 0);
        // boxes is a local of this function, so the scripted prompts are put back before it goes
        // out of scope.
        setPrompts(scripted);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_qs)));
        // The stored row holds the changed date and the typed amounts, not today's date or the
        // proposed interest.
        QCOMPARE(m_db->rows(u"select concat_ws('|', 到期时间, 本金, 利息, 是否还款) from dsmx where 期号='提前还款'"_qs),
                 QStringList{u"2016-11-15|6000.00|30.00|是"_qs});
        checkListIsFresh();
    }
};

// QTEST_MAIN creates the QApplication that the windows and the modal form need.
QTEST_MAIN(TestEarlyRepayWindows)
#include "tst_earlyrepaywindows.moc"
