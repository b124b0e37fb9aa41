/*
 * Drives the main window, its views and the connection layer while the login is marked read-only,
 * and checks the refusal at two levels: disabled items with the reason as tooltip, and a DbError
 * from the connection calls. Each test gets its own filled database and scripted prompts from
 * init. ReadOnly, the clock and the dialog openers are shared by the whole process, so cleanup and
 * cleanupTestCase must put them back.
 */
#include "support/LedgerKit.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "db/Conn.h"
#include "shell/MainWindow.h"
#include "views/ui/ListViewWindow.h"
#include "views/ui/RegisterViews.h"
#include "windowkit/DialogOpeners.h"
#include "windowkit/ReadOnlyLedger.h"
#include "windowkit/RowMenus.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>

// A read-only login (a reader's account on a shared server): every view opens and reads, every
// item that would store is disabled and says why, and the program tries no write of its own.
class TestReadOnlyLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        // Pins the program's date for the whole run; cleanupTestCase hands back a null date.
        Clock::setToday(QDate(2016, 3, 1));
        registerViews();
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }

    // Runs before each test. The ledger is filled before the flag goes up, since a transaction
    // begun on a read-only login throws.
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        ledgerkit::fillLedger(m_db->name());
        loginState().ReadOnly = true;
    }
    // Qt Test calls this even after a failed check, because QVERIFY and QCOMPARE only return from
    // the test function.
    void cleanup()
    {
        loginState().ReadOnly = false;
        // The openers set by the first test capture its local list by reference, so they must not
        // outlive that test.
        dialogOpeners() = DialogOpeners{};
        m_prompts.reset();
        m_db.reset();
    }

    void writingItemsAreOffAndSayWhy()
    {
        // Any dialog that opened would be a fault: each opener records that it was reached.
        QStringList opened;
        DialogOpeners& openers = dialogOpeners();
        openers.loanEntry = [&](QWidget*) { opened << u"loanEntry"_qs; };
        openers.platforms = [&](QWidget*) { opened << u"platforms"_qs; };
        openers.income = [&](QWidget*) { opened << u"income"_qs; };
        openers.statementImport = [&](QWidget*) { opened << u"statementImport"_qs; };
        openers.company = [&](QWidget*) { opened << u"company"_qs; };

        // Declared after the list, so the window is destroyed first and no opener can run on a
        // dead list.
        MainWindow main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        for (const char* name : {"xzjk", "ptsz", "munDRDZ", "munDwsz", "munHFSJ"}) {
            QAction* item = main.findChild<QAction*>(QLatin1String(name));
            QVERIFY2(item, name);
            QVERIFY2(!item->isEnabled(), name);
            QCOMPARE(item->toolTip(), ReadOnlyLedger::reason());
            item->trigger(); // a disabled item does nothing, even when asked
        }
        // The counterpart of the loop above: a main window that simply disabled everything would
        // fail here.
        for (const char* name : {"munBFSJ", "munDCRL", "munTXSZ", "munMMXG"})
            QVERIFY2(main.findChild<QAction*>(QLatin1String(name))->isEnabled(), name);

        // Every view opens and shows the ledger; its row actions and storing buttons are off,
        // its export is on.
        const struct {
            // A null rowMenu means that the view is opened without a row menu being looked up.
            const char* form;
            const char* rowMenu;
        } views[] = {{"frmGK", "XG1"}, {"frmJCDA", "XG3"}, {"frmJC", "XG2"}, {"frm1GZGL", "XG4"},
                     {"frmSYFX", nullptr}, {"frmYQZL", nullptr}, {"frmHSJD", nullptr}};
        for (const auto& v : views) {
            QWidget* view = main.openView(QLatin1String(v.form));
            QVERIFY2(view, v.form);
            if (v.rowMenu) {
                QMenu* menu = RowMenus::menu(view, QLatin1String(v.rowMenu));
                QVERIFY(menu);
                // QMenu hides the tooltips of its items by default, so without this setting the
                // reason would be set but never seen.
                QVERIFY(menu->toolTipsVisible());
                for (QAction* item : menu->actions()) {
                    if (item->isSeparator())
                        continue;
                    QVERIFY2(!item->isEnabled(), qPrintable(item->text()));
                    QCOMPARE(item->toolTip(), ReadOnlyLedger::reason());
                }
            }
            if (auto* list = qobject_cast<ListViewWindow*>(view)) {
                const QList<QAction*> buttons = list->findChild<QToolBar*>()->actions();
                for (QAction* b : buttons) {
                    // Storing buttons are recognised by their text. One reading 新增收入 gives stores
                    // = true and must be disabled; one with none of these three texts gives false
                    // and must be enabled. A new storing button needs its text added here.
                    const bool stores = b->text().contains(u"记账") || b->text().contains(u"新增收入")
                        || b->text().contains(u"平台设置");
                    if (!b->isSeparator())
                        QVERIFY2(b->isEnabled() != stores, qPrintable(b->text()));
                }
            }
        }
        // Compared last, so it covers the triggered items as well as the opening of every view in
        // the table.
        QCOMPARE(opened, QStringList());
        QCOMPARE(m_prompts->summary(), QStringList());
    }

    // The program itself stops a write before the server would see it.
    void noWriteIsTried()
    {
        const QStringList before = ledgerkit::contents(m_db->name());
        // The refusal may come from the connection or from the transaction, so both stand inside
        // the try. Another exception type would escape the catch and fail the test.
        try {
            conn::ScopedConnection connection(conn::CommitMode::Manual);
            conn::Transaction t;
            QFAIL("a transaction began on a read-only login");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), ReadOnlyLedger::reason());
        }
        // The same refusal must hold for a single statement run without an explicit transaction.
        // It has no where clause, so if it got through, the comparison below would show any lost
        // rows.
        QVERIFY_THROWS_EXCEPTION(DbError, conn::ExecuteStatement(u"delete from srtj"_qs));
        conn::CloseConnection();
        QCOMPARE(ledgerkit::contents(m_db->name()), before);
    }
};

QTEST_MAIN(TestReadOnlyLogin)
#include "tst_readonlylogin.moc"
