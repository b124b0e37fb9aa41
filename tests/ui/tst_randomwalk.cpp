#include "AccountsTestKit.h"
#include "support/LedgerInvariants.h"

#include "accounts/ui/LoginWindow.h"
#include "base/Clock.h"
#include "export/ui/ExportOpener.h"
#include "export/ui/ExportToExcel.h"
#include "failure/ui/PlatformStatusPanel.h"
#include "income/ui/CompanyWindow.h"
#include "income/ui/IncomeWindow.h"
#include "lending/ui/LoanEntryWindow.h"
#include "views/ui/RegisterViews.h"
#include "db/Odbc.h"
#include "lending/LoanStore.h"
#include "lending/Schedule.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMap>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define CORVALT_WALK_SANITIZED 1
extern "C" void __sanitizer_set_death_callback(void (*callback)());
#else
#define CORVALT_WALK_SANITIZED 0
#endif

namespace {

const QDate Today(2016, 11, 17);

// Where the walk is, kept ready to print from a signal handler or a sanitizer's last words.
char g_whereabouts[512] = "random walk: not started\n";

void tellWhereabouts()
{
    const ssize_t written = ::write(STDERR_FILENO, g_whereabouts, std::strlen(g_whereabouts));
    (void)written;
}

// QtTest's own handlers (which print a stack trace) run after the walk has said where it was.
struct sigaction g_previousActions[32];

extern "C" void onFatalSignal(int signal)
{
    tellWhereabouts();
    sigaction(signal, &g_previousActions[signal], nullptr);
    std::raise(signal);
}

void catchFatalSignals()
{
    for (const int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) {
        struct sigaction action = {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &g_previousActions[signal]);
    }
}

// The offscreen platform says at every window that it cannot raise it or set its opacity.
QtMessageHandler g_previousHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(u"This plugin does not support"_qs))
        return;
    g_previousHandler(type, context, message);
}

// Stops the walk with a stack trace when the main thread's stack runs deep: some chain of
// nested event loops or calls that would otherwise end in a silent stack overflow.
const char* g_stackBase = nullptr;
class StackWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent*) override
    {
        const char here = 0;
        if (g_stackBase && QThread::currentThread() == qApp->thread() && g_stackBase - &here > 2 * 1024 * 1024) {
            tellWhereabouts();
            qFatal("random walk: the main thread's stack is 2 MB deep");
        }
        return false;
    }
};

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Exports are recorded, not opened on the desktop.
class NoOpener : public WorkbookOpener {
public:
    bool open(const QString&) override { return true; }
};

// Answers every message, question, input box and file dialog at random, from the walk's own
// generator, so that a seed replays the same answers.
class RandomPrompts : public Prompts {
public:
    RandomPrompts(QRandomGenerator& random, const QString& folder)
        : m_random(random)
        , m_folder(folder)
        , m_previous(setPrompts(this))
    {
    }
    ~RandomPrompts() override { setPrompts(m_previous); }

    void message(QObject*, const QString&, const QString&, Icon) override { ++m_messages; }
    bool question(QObject*, const QString&, const QString&, Icon) override { return m_random.bounded(2) == 1; }
    std::optional<QString> inputText(QObject*, const QString&, const QString&, const QString& initial) override
    {
        static const QStringList answers{u""_qs,    u"0"_qs,         u"1"_qs,      u"12.5"_qs, u"250"_qs,
                                         u"1,000.50"_qs, u"-3"_qs,  u"abc"_qs,    u"99999999999999999"_qs,
                                         u" 8.05 "_qs, u"１２"_qs, u"0.001"_qs};
        const int pick = int(m_random.bounded(answers.size() + 2));
        if (pick == answers.size())
            return std::nullopt;
        if (pick == answers.size() + 1)
            return initial;
        return answers[pick];
    }
    std::optional<QDate> askDate(QObject*, const QString&, const QString&, const QDate& initial,
                                 const QDate& earliest, const QDate& latest) override
    {
        // Cancelled, the date offered, or a day before it (which may lie before the loan date).
        switch (m_random.bounded(3)) {
        case 0:
            return std::nullopt;
        case 1:
            return initial;
        default: {
            const QDate earlier = initial.addDays(-qint64(m_random.bounded(400)));
            return earliest.isValid() && earlier < earliest ? earliest : (latest.isValid() && earlier > latest ? latest : earlier);
        }
        }
    }
    std::optional<EarlyRepaymentAnswer> askEarlyRepayment(QObject*, const EarlyRepaymentQuestion& question) override
    {
        // The form previews as it opens and at every change, whatever is then answered.
        EarlyRepaymentAnswer answer;
        answer.date = question.initial;
        question.preview(answer);
        if (m_random.bounded(3) == 0)
            return std::nullopt;
        // A day before the one offered, mostly within the form's bounds.
        answer.date = question.initial.addDays(-qint64(m_random.bounded(400)));
        if (question.earliest.isValid() && answer.date < question.earliest && m_random.bounded(4) != 0)
            answer.date = question.earliest;
        answer.partial = m_random.bounded(2) == 1;
        answer.principal = inputText(nullptr, {}, {}, question.outstanding).value_or(QString());
        answer.keepInstalment = question.instalmentChoice && m_random.bounded(2) == 1;
        if (m_random.bounded(2) == 1)
            answer.interest = inputText(nullptr, {}, {}, {});
        if (m_random.bounded(3) == 0)
            answer.compensation = inputText(nullptr, {}, {}, {}).value_or(QString());
        question.preview(answer);
        return answer;
    }
    std::optional<QString> chooseFile(QObject*, FileChoice choice, const QString&, const QString&,
                                      const QString&) override
    {
        // Backups and restores are slow: most dialogs are cancelled.
        if (m_random.bounded(6) != 0)
            return std::nullopt;
        if (choice == FileChoice::Save) {
            m_lastBackup = m_folder + u"/walk-%1.cvbak"_qs.arg(++m_files);
            return m_lastBackup;
        }
        return m_lastBackup.isEmpty() ? m_folder + u"/none.cvbak"_qs : m_lastBackup;
    }

    int messages() const { return m_messages; }

private:
    QRandomGenerator& m_random;
    QString m_folder;
    Prompts* m_previous;
    int m_messages = 0;
    int m_files = 0;
    QString m_lastBackup;
};

} // namespace

// A seeded random walk through the program after a real login on a small ledger: menus, the
// toolbar, the windows they open, typing and clicks in those, the views' row actions with
// random answers. Nothing may crash, and the ledger stays sound throughout.
//
// CORVALT_WALK_SEED replays a walk (=random walks a new one), CORVALT_WALK_STEPS makes it
// longer (CORVALT_WALK_SECONDS bounds its time), CORVALT_WALK_TRACE prints every step.
class TestRandomWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<kit::Fixture> m_fixture;
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_data;
    QRandomGenerator m_random;
    quint32 m_seed = 0;
    int m_step = 0;
    int m_steps = 0;
    QString m_action;
    bool m_trace = qEnvironmentVariableIsSet("CORVALT_WALK_TRACE"); // every step on stderr
    QMap<QString, int> m_done; // how often each kind of action was taken, for the log
    QStringList m_breaks;
    QPointer<QWidget> m_main;
    bool m_pending = false; // a posted command has not begun yet
    bool m_loggingIn = false;
    int m_unwindFrom = 0; // the event loop level of a modal window just closed
    quint64 m_writesSeen = ~quint64(0);
    QMap<QString, QString> m_platformIds; // name → ryid, as last read
    QSet<QString> m_deletedPlatforms;

    void setWhereabouts(const QString& text)
    {
        m_action = text;
        ++m_done[text.section(u':', 0, 0).section(u' ', 0, 1)];
        const QByteArray line = u"random walk seed %1, step %2: %3 (replay: CORVALT_WALK_SEED=%1 CORVALT_WALK_STEPS=%2)\n"_qs
                                    .arg(m_seed)
                                    .arg(m_step)
                                    .arg(text)
                                    .toUtf8();
        qstrncpy(g_whereabouts, line.constData(), sizeof g_whereabouts);
        if (m_trace)
            std::fputs(line.constData(), stderr);
    }

    int pick(qsizetype count) { return count > 0 ? int(m_random.bounded(quint32(count))) : 0; }
    template <typename T>
    T* any(const QList<T*>& list)
    {
        return list.isEmpty() ? nullptr : list.at(pick(list.size()));
    }

    // The ledger: two platforms, loans of every method and both units, income, company, balances.
    void seed()
    {
        const TestDatabase& db = *m_db;
        db.exec(u"insert into ptsz (平台名称, 还款方式, 利率, 管理费, 网址, 可用余额) values "
                "('甲', 0, 12, 0, 'www.jia.cn', 5000), ('乙''s', 2, 9.5, 10, 'www.yi.cn', 300)"_qs);
        struct Loan {
            const char16_t* platform;
            double amount;
            int month, day, term;
            TermUnit unit;
            RepayMethod method;
        };
        const Loan loans[] = {
            {u"甲", 10000, 6, 10, 6, TermUnit::Months, RepayMethod::MonthlyInterestByMonth},
            {u"甲", 2000, 8, 31, 90, TermUnit::Days, RepayMethod::MonthlyInterestByDay},
            {u"乙's", 3000, 9, 15, 12, TermUnit::Months, RepayMethod::EqualInstalments},
            {u"乙's", 500, 10, 1, 3, TermUnit::Months, RepayMethod::PayAtMaturity},
        };
        for (const Loan& l : loans) {
            LoanTerms terms;
            terms.platform = QString::fromUtf16(l.platform);
            terms.amount = l.amount;
            terms.loanDate = QDate(2016, l.month, l.day);
            terms.term = l.term;
            terms.unit = l.unit;
            terms.method = l.method;
            terms.rate = 12;
            terms.fixedDay = l.day;
            terms.reward = l.amount / 100;
            LoanStore::SaveLoan(terms, ComputeSchedule(terms).rows, LoanStore::SaveMode::Add, 0);
        }
        db.exec(u"insert into srtj (类别, 金额, 备注, 时间) values ('工资收入', 3000, '十一月', '2016-11-05')"_qs);
        db.exec(u"insert into gsxx (公司名称) values ('宏达')"_qs);
        db.exec(u"insert into asjk.xtyh (czy, pass, czyqx) values (?, ?, '111111')"_qs,
                {db.name(), PasswordHash::hash(u"pw"_qs)});
    }

    // Logs in through the login window, as a person does; the main window opens.
    bool logIn()
    {
        // The login's splash lets events through while the main window loads: no second login.
        if (m_loggingIn)
            return false;
        const QScopedValueRollback busy(m_loggingIn, true);
        setWhereabouts(u"log in"_qs);
        auto* login = new LoginWindow;
        login->show();
        login->findChild<QComboBox*>(u"Combo1"_qs)->setEditText(m_db->name());
        login->findChild<QLineEdit*>(u"txtPass"_qs)->setText(u"pw"_qs);
        QTest::mouseClick(login->findChild<QPushButton*>(u"cmdDL"_qs), Qt::LeftButton);
        kit::flushDeletes();
        m_main = kit::window(u"MDIfrm"_qs);
        return m_main != nullptr;
    }

    void checkLedger(const QString& when)
    {
        const QStringList breaks = ledgerInvariantBreaks(m_db->name());
        for (const QString& b : breaks) {
            if (!fromDeletedPlatform(b))
                m_breaks << u"%1 (seed %2, by step %3): %4"_qs.arg(when).arg(m_seed).arg(m_step).arg(b);
        }
    }

    // Deleting a platform removes its open instalments and keeps its loans. When a platform of
    // the same name is added again (the window offers the deleted one's values for that), those
    // loans look like live loans without their rows to the checker, which knows only today's
    // platforms: the walk remembers the names that were ever deleted.
    void notePlatformChanges()
    {
        if (odbc::writeCount() == m_writesSeen)
            return;
        m_writesSeen = odbc::writeCount();
        QMap<QString, QString> now;
        for (const QString& row : m_db->rows(u"select 平台名称, ryid from ptsz"_qs))
            now.insert(row.section(u'|', 0, -2), row.section(u'|', -1));
        for (auto it = m_platformIds.cbegin(); it != m_platformIds.cend(); ++it) {
            if (now.value(it.key()) != it.value())
                m_deletedPlatforms.insert(it.key());
        }
        m_platformIds = now;
    }
    bool fromDeletedPlatform(const QString& breakText) const
    {
        for (const QString& name : m_deletedPlatforms) {
            if (breakText.contains(u'(' + name + u"):"_qs))
                return true;
        }
        return false;
    }

    // ---- one step

    void step()
    {
        if (m_pending)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        // A window just closed returns from its exec() only when its event loop comes round
        // again; until then the code that opened it is waiting below, as it is for a person.
        if (m_unwindFrom > 0) {
            if (!modal && QThread::currentThread()->loopLevel() >= m_unwindFrom)
                return;
            m_unwindFrom = 0;
        }
        // A backup or restore runs under its busy panel: the walk waits for it, as a person does.
        if (modal && modal->objectName() == u"frmBusy")
            return;
        ++m_step;
        if (modal) {
            actInWindow(modal, true);
            return;
        }
        if (!m_main || !m_main->isVisible()) {
            logIn();
            return;
        }
        auto* main = qobject_cast<QMainWindow*>(m_main.data());
        QMdiArea* area = main->findChild<QMdiArea*>();
        switch (pick(10)) {
        case 0:
        case 1:
            return triggerMenuItem(main);
        case 2:
            return clickToolbar(main->findChild<QToolBar*>(u"Toolbar1"_qs));
        case 3:
            if (QMdiSubWindow* child = any(area->subWindowList())) {
                setWhereabouts(u"close view "_qs + child->widget()->objectName());
                child->close();
                kit::flushDeletes();
                return;
            }
            return triggerMenuItem(main);
        case 4:
            if (QMdiSubWindow* child = any(area->subWindowList())) {
                setWhereabouts(u"activate view "_qs + child->widget()->objectName());
                area->setActiveSubWindow(child);
                return;
            }
            return triggerMenuItem(main);
        default:
            if (QMdiSubWindow* child = area->currentSubWindow(); child && child->widget())
                return actInView(child->widget());
            return triggerMenuItem(main);
        }
    }

    // Menus other than the desktop's own programs (calculator, editor, help viewer), which are
    // not part of the ledger and would start real programs.
    void triggerMenuItem(QMainWindow* main)
    {
        QList<QAction*> items;
        for (QAction* action : main->menuBar()->actions()) {
            if (action->menu()) {
                for (QAction* item : action->menu()->actions()) {
                    if (!item->isSeparator() && item->isEnabled() && item->objectName() != u"munXTBZ")
                        items << item;
                }
            } else if (action->isEnabled()) {
                items << action;
            }
        }
        if (QAction* item = any(items))
            post(u"menu "_qs + item->objectName(), [item = QPointer<QAction>(item)] {
                if (item)
                    item->trigger();
            });
    }

    void clickToolbar(QToolBar* bar)
    {
        if (!bar || !bar->isVisible())
            return;
        QList<QAction*> buttons;
        for (QAction* action : bar->actions()) {
            const QString name = action->objectName();
            if (!action->isSeparator() && action->isEnabled() && bar->widgetForAction(action)
                && name != u"tbCalculator" && name != u"tbTextEditor")
                buttons << action;
        }
        if (QAction* button = any(buttons))
            post(u"toolbar "_qs + (button->objectName().isEmpty() ? button->text() : button->objectName()),
                 [button = QPointer<QAction>(button)] {
                     if (button)
                         button->trigger();
                 });
    }

    // A view in the main window: its rows, its own toolbar and filters, its row menus.
    void actInView(QWidget* view)
    {
        auto* list = view->findChild<QAbstractItemView*>();
        const int choice = pick(6);
        if (choice <= 1 && list && list->model() && list->model()->rowCount() > 0) {
            const int row = pick(list->model()->rowCount());
            setWhereabouts(u"%1: row %2"_qs.arg(view->objectName()).arg(row));
            list->setCurrentIndex(list->model()->index(row, 0));
            if (choice == 1)
                return rowMenu(view, list);
            return;
        }
        if (choice == 2) {
            QList<QAction*> items;
            for (QToolBar* bar : view->findChildren<QToolBar*>()) {
                for (QAction* action : bar->actions()) {
                    if (!action->isSeparator() && action->isEnabled() && !action->text().isEmpty())
                        items << action;
                }
            }
            if (QAction* item = any(items))
                return post(view->objectName() + u": button "_qs + item->text(),
                            [item = QPointer<QAction>(item)] {
                                if (item)
                                    item->trigger();
                            });
            return;
        }
        actInWindow(view, false);
    }

    // A right click on the current row, and one of the menu's items (answered at random).
    void rowMenu(QWidget* view, QAbstractItemView* list)
    {
        const QRect rect = list->visualRect(list->currentIndex());
        emit list->customContextMenuRequested(rect.center());
        QList<QAction*> items;
        for (QMenu* menu : view->window()->findChildren<QMenu*>()) {
            if (!menu->isVisible())
                continue;
            for (QAction* item : menu->actions()) {
                if (!item->isSeparator() && item->isEnabled())
                    items << item;
            }
            menu->close();
        }
        if (QAction* item = any(items))
            post(view->objectName() + u": row menu "_qs + item->objectName(), [item = QPointer<QAction>(item)] {
                if (item)
                    item->trigger();
            });
    }

    // Typing, clicks and choices in a window's own controls; a modal window is sometimes closed.
    void actInWindow(QWidget* window, bool modal)
    {
        const QString name = window->objectName();
        if (modal && pick(12) == 0) {
            setWhereabouts(u"close "_qs + name);
            m_unwindFrom = QThread::currentThread()->loopLevel();
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            else
                window->close();
            return;
        }
        const auto visible = [](QWidget* w) { return w->isVisible() && w->isEnabled(); };
        QList<QLineEdit*> edits;
        for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
            if (visible(e) && !e->isReadOnly() && !qobject_cast<QComboBox*>(e->parentWidget()))
                edits << e;
        }
        QList<QAbstractButton*> buttons;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (visible(b) && !qobject_cast<QToolButton*>(b))
                buttons << b;
        }
        QList<QComboBox*> combos;
        for (QComboBox* c : window->findChildren<QComboBox*>()) {
            if (visible(c) && c->count() > 0)
                combos << c;
        }
        QList<QTreeWidget*> lists;
        for (QTreeWidget* l : window->findChildren<QTreeWidget*>()) {
            if (visible(l) && l->topLevelItemCount() > 0)
                lists << l;
        }
        QList<QDateEdit*> dates;
        for (QDateEdit* d : window->findChildren<QDateEdit*>()) {
            if (visible(d))
                dates << d;
        }
        switch (pick(5)) {
        case 0:
            if (QLineEdit* edit = any(edits))
                return type(name, edit);
            [[fallthrough]];
        case 1:
            if (QAbstractButton* button = any(buttons))
                return post(name + u": click "_qs + button->objectName(),
                            [button = QPointer<QAbstractButton>(button)] {
                                if (button && button->isVisible() && button->isEnabled())
                                    QTest::mouseClick(button, Qt::LeftButton);
                            });
            [[fallthrough]];
        case 2:
            if (QComboBox* combo = any(combos)) {
                const int index = pick(combo->count());
                setWhereabouts(name + u": choose %1 in %2"_qs.arg(index).arg(combo->objectName()));
                combo->setFocus();
                QTest::keyClick(combo, index % 2 ? Qt::Key_Down : Qt::Key_Up);
                return;
            }
            [[fallthrough]];
        case 3:
            if (QTreeWidget* list = any(lists)) {
                QTreeWidgetItem* item = list->topLevelItem(pick(list->topLevelItemCount()));
                setWhereabouts(name + u": click a line of "_qs + list->objectName());
                list->scrollToItem(item);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
                return;
            }
            [[fallthrough]];
        default:
            if (QDateEdit* date = any(dates)) {
                setWhereabouts(name + u": date in "_qs + date->objectName());
                date->setDate(Today.addDays(pick(800) - 600));
            }
        }
    }

    // Random keys: digits, points, signs, letters, Chinese, backspace; sometimes a paste.
    void type(const QString& window, QLineEdit* edit)
    {
        static const QString keys = u"0123456789..-,aZ 甲乙元\b\b"_qs;
        QString text;
        const int length = 1 + pick(6);
        for (int i = 0; i < length; ++i)
            text += keys.at(pick(keys.size()));
        setWhereabouts(window + u": type in "_qs + edit->objectName());
        edit->setFocus(Qt::MouseFocusReason);
        if (pick(3) == 0)
            edit->selectAll();
        if (pick(8) == 0) {
            QGuiApplication::clipboard()->setText(text + u"\t€"_qs);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            return;
        }
        for (const QChar c : std::as_const(text)) {
            if (!edit->isVisible())
                return;
            if (c == u'\b')
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                QTest::sendKeyEvent(QTest::Click, edit, c.unicode() < 0x7f ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                                    QString(c), Qt::NoModifier);
        }
        if (pick(4) == 0)
            QTest::keyClick(edit, Qt::Key_Return);
    }

    // Runs what may open a modal window from the event loop, so that the walk goes on inside it.
    // One at a time: a person cannot give a second command before the first has begun, and a
    // command given programmatically would pass by a modal window that the first one opens.
    void post(const QString& what, std::function<void()> action)
    {
        setWhereabouts(what);
        m_pending = true;
        QTimer::singleShot(0, m_main ? static_cast<QObject*>(m_main.data()) : qApp,
                           [this, action = std::move(action)] {
                               m_pending = false;
                               action();
                           });
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
#if CORVALT_WALK_SANITIZED
        __sanitizer_set_death_callback(tellWhereabouts);
#endif
        qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        g_previousHandler = qInstallMessageHandler(quietOffscreen);
        catchFatalSignals();
    }

    // Each walk starts from a fresh ledger and nothing of the walk before it.
    void init()
    {
        m_step = 0;
        m_action.clear();
        m_done.clear();
        m_breaks.clear();
        m_pending = false;
        m_loggingIn = false;
        m_unwindFrom = 0;
        m_writesSeen = ~quint64(0);
        m_platformIds.clear();
        m_deletedPlatforms.clear();
    }

    // The suite walks known paths, so that a run is repeatable: one long walk, and the walks
    // that once ended in a fault, far enough to pass where they failed. CORVALT_WALK_SEED=N
    // walks only seed N; CORVALT_WALK_SEED=random walks a new one, and the seed it prints
    // replays it.
    void walk_data()
    {
        QTest::addColumn<quint32>("walkSeed");
        QTest::addColumn<int>("steps");
        const int longWalk = CORVALT_WALK_SANITIZED ? 800 : 2500;
        if (qEnvironmentVariableIsSet("CORVALT_WALK_SEED")) {
            const int fallback = qEnvironmentVariable("CORVALT_WALK_SEED") == u"random"
                ? int(QRandomGenerator::global()->bounded(1, 1000000))
                : 20261213;
            const quint32 seed = quint32(environmentNumber("CORVALT_WALK_SEED", fallback));
            QTest::addRow("seed %u", seed) << seed << longWalk;
            return;
        }
        QTest::addRow("seed 20261213") << 20261213u << longWalk;
        // A window closed with the focus in a decimal field: the field's rules ran on it while
        // it was being destroyed (sanitizer: a downcast of an object that is no longer a
        // QLineEdit), within the first 800 steps of these walks.
        for (const quint32 seed : {277043u, 356806u, 713155u, 193214u})
            QTest::addRow("seed %u", seed) << seed << 800;
    }

    void walk()
    {
        QFETCH(quint32, walkSeed);
        QFETCH(int, steps);
        m_seed = walkSeed;
        m_steps = environmentNumber("CORVALT_WALK_STEPS", steps);
        const int seconds = environmentNumber("CORVALT_WALK_SECONDS", CORVALT_WALK_SANITIZED ? 110 : 45);
        m_random.seed(m_seed);
        qInfo("random walk seed %u, %d steps (replay: CORVALT_WALK_SEED=%u)", m_seed, m_steps, m_seed);

        m_fixture = std::make_unique<kit::Fixture>();
        m_fixture->prompts.reset();
        // The windows wired together as the program's start-up does.
        DialogOpeners& openers = dialogOpeners();
        openers.loanEntry = &LoanEntryWindow::open;
        openers.platforms = &openPlatformWindowWithStatus;
        openers.income = &IncomeWindow::open;
        openers.company = &CompanyWindow::open;
        registerViews();
        toExcel::installListExport();
        m_db = std::make_unique<TestDatabase>(u"walk"_qs);
        Clock::setToday(Today);
        NoOpener opener;
        WorkbookOpener* previousOpener = setWorkbookOpener(&opener);
        RandomPrompts prompts(m_random, m_data.path());
        seed();
        notePlatformChanges();
        checkLedger(u"the seeded ledger"_qs);
        QVERIFY2(m_breaks.isEmpty(), qPrintable(m_breaks.join(u'\n')));
        QVERIFY2(logIn(), "the login did not open the main window");

        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer stepper;
        stepper.setInterval(0);
        bool ending = false;
        connect(&stepper, &QTimer::timeout, this, [&] {
            if (!ending && (m_step >= m_steps || clock.elapsed() > seconds * 1000)) {
                ending = true;
                setWhereabouts(u"closing the open windows"_qs);
            }
            if (ending) {
                // Every modal window is closed, the innermost first, before the walk ends.
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    if (auto* dialog = qobject_cast<QDialog*>(modal))
                        dialog->reject();
                    else
                        modal->close();
                    return;
                }
                stepper.stop();
                loop.quit();
                return;
            }
            step();
            notePlatformChanges();
            if (m_step % 500 == 0 && !QApplication::activeModalWidget())
                checkLedger(u"step %1"_qs.arg(m_step));
        });
        const char base = 0;
        g_stackBase = &base;
        StackWatch watch;
        qApp->installEventFilter(&watch);
        stepper.start();
        loop.exec();
        qApp->removeEventFilter(&watch);

        qInfo("random walk seed %u: %d steps in %lld ms, %d messages answered", m_seed, m_step,
              qlonglong(clock.elapsed()), prompts.messages());
        QStringList done;
        for (auto it = m_done.cbegin(); it != m_done.cend(); ++it)
            done << u"%1 ×%2"_qs.arg(it.key()).arg(it.value());
        qInfo("%s", qUtf8Printable(done.join(u", "_qs)));
        checkLedger(u"the end"_qs);
        // The main window takes its views and their combo boxes' popups with it; deleting every
        // top-level window one by one would delete those popups under their combo boxes.
        setWhereabouts(u"closing the main window"_qs);
        delete m_main.data();
        kit::flushDeletes();
        setWorkbookOpener(previousOpener);
        Clock::setToday(QDate());
        m_db->exec(u"delete from asjk.xtyh where czy=?"_qs, {m_db->name()});
        m_fixture.reset();
        m_db.reset();
        if (!m_breaks.isEmpty())
            tellWhereabouts();
        QVERIFY2(m_breaks.isEmpty(), qPrintable(m_breaks.join(u'\n')));
    }
};

QTEST_MAIN(TestRandomWalk)
#include "tst_randomwalk.moc"
