/*
 * Drives the program's windows with simulated input and checks them against the ledger commands by
 * comparing whole databases. For each data row init() seeds two fresh ledgers; the row's closure
 * then works a window on the first, its command line runs on the second, and snapshots of both are
 * compared. A second test keeps a view open on one ledger while a command writes to it. Windows
 * find their ledger through the global login state, so logIn() has to come before any window is
 * opened. Prompts are answered from a queue that must be filled before the click or menu action
 * that asks.
 */
#include "support/LendingWindowInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TableSnapshot.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "commands/LedgerCli.h"
#include "db/Conn.h"
#include "db/Schema.h"
#include "income/ui/CompanyWindow.h"
#include "income/ui/IncomeWindow.h"
#include "lending/LoanStore.h"
#include "lending/ui/LoanEntryWindow.h"
#include "lending/ui/PlatformWindow.h"
#include "views/LoanList.h"
#include "views/Monthly.h"
#include "views/Overview.h"
#include "views/Statistics.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/MonthlyWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/StatisticsWindow.h"
#include "views/ui/ViewTableModel.h"
#include "windowkit/RowMenus.h"

#include <QAction>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

using namespace LendingInput;

namespace {

// The clock is pinned to this day, so a date left out in a window and in a command means the same
// day, whenever the tests run. The two instalments the seed looks up, due 2016-10-10 and
// 2016-11-10, both lie before it.
const QDate Today(2016, 11, 17);

// One action done through a window, on the ledger that is logged in.
using WindowSteps = std::function<void()>;
// A field of a window and what goes into it: typed, or for "DTPicker1" the date set and for
// "Op1" (the term in days) the button clicked.
using Fields = QList<std::pair<QString, QString>>;

namespace ov = views::overview;
namespace ll = views::loanlist;

} // namespace

// Lets the closures travel as a column of test data: addColumn and QFETCH need the type known to
// Qt's meta-type system. The macro specialises a Qt template, so it stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(WindowSteps)

// Each action that a window stores is done once through its window, with the questions answered
// by the test, and once through corvalt-ledger's command, on two ledgers seeded alike; afterwards
// the two ledgers must hold the very same rows in every table.
class TestCommandsVsWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_a; // the windows' ledger
    std::unique_ptr<TestDatabase> m_b; // the commands' ledger
    // Holds the queued answers and records what was shown. Each data row gets a new one, so an
    // answer left over from one row cannot reach the next.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // The window being worked on, owned here. child() looks only inside it, and open() replaces
    // it, which destroys the one before.
    std::unique_ptr<QWidget> m_window;
    QMap<QString, QString> m_keys; // generated keys of the seed by name, the same in both ledgers

    // The ledger the windows act on is the logged-in user's.
    static void logIn(const TestDatabase& db)
    {
        // Closed before the user changes, so that later work does not go on over a connection to
        // the previous ledger.
        conn::CloseConnection();
        loginState().CurrentUser = db.name();
    }

    // Three platforms, three loans (one with a reward) stored as the loan window stores them,
    // and one income record.
    void seed(const TestDatabase& db)
    {
        // Needed because SaveLoan() below takes no database and goes by the login, while the plain
        // inserts go straight to db. Without it the loans and the platforms could land in
        // different ledgers.
        logIn(db);
        // In the order of the placeholders below: name, repayment method, rate, fee and available
        // balance. The methods 0, 1 and 2 give each platform a different one.
        const char16_t* const platforms[][5] = {{u"人人贷", u"0", u"12", u"0", u"30000"},
                                                {u"陆金所", u"1", u"9.5", u"10", u"5000"},
                                                {u"安心宝", u"2", u"10", u"0", u"0"}};
        for (const auto& p : platforms)
            db.exec(u"insert into ptsz (平台名称, 还款方式, 利率, 管理费, 网址, 可用余额) values (?, ?, ?, ?, 'www.example.cn', ?)"_qs,
                    {QString::fromUtf16(p[0]), QString::fromUtf16(p[1]), QString::fromUtf16(p[2]),
                     QString::fromUtf16(p[3]), QString::fromUtf16(p[4])});
        // Computes the schedule from the terms and stores both together. The new key is returned
        // as text, since query parameters and command arguments are text here.
        const auto loan = [](const QString& platform, double amount, QDate date, int term, RepayMethod method,
                             double rate, double fee, int day, double reward) {
            LoanTerms t;
            t.platform = platform;
            t.amount = amount;
            t.loanDate = date;
            t.term = term;
            t.method = method;
            t.rate = rate;
            t.fee = fee;
            t.fixedDay = day;
            t.reward = reward;
            return QString::number(LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId);
        };
        QMap<QString, QString> keys;
        // Lent on 2016-08-10 with payment day 10, so instalments fall on the 10th. The lookups of
        // "oct" and "nov" below depend on that: a change of date, term or day here must be carried
        // over to them.
        keys[u"loan1"_qs] = loan(u"人人贷"_qs, 10000, QDate(2016, 8, 10), 4, RepayMethod::MonthlyInterestByMonth, 12, 0, 10, 50);
        keys[u"loan2"_qs] = loan(u"陆金所"_qs, 6000, QDate(2016, 9, 20), 3, RepayMethod::MonthlyInterestByDay, 9.5, 10, 25, 0);
        keys[u"loan3"_qs] = loan(u"人人贷"_qs, 2000, QDate(2016, 11, 1), 2, RepayMethod::EqualInstalments, 12, 0, 1, 0);
        const QString instalment = u"select gjid from dsmx where jgid=? and 到期时间=?"_qs;
        keys[u"oct"_qs] = db.scalar(instalment, {keys[u"loan1"_qs], u"2016-10-10"_qs});
        keys[u"nov"_qs] = db.scalar(instalment, {keys[u"loan1"_qs], u"2016-11-10"_qs});
        db.exec(u"insert into srtj (类别, 金额, 备注, 时间) values ('工资收入', 1500, '十月', '2016-10-01')"_qs);
        // The row just inserted has the highest key, as nothing else writes to this ledger.
        keys[u"income"_qs] = db.scalar(u"select max(dwid) from srtj"_qs);
        // The first ledger seeded sets the keys and the second must arrive at the same ones. One
        // map serves both: a closure uses a key on the windows' ledger, and withKeys() puts the
        // same key into the command for the other.
        if (m_keys.isEmpty())
            m_keys = keys;
        else
            QCOMPARE(keys, m_keys);
    }

    // Every user table in key order, without the journal's 时间 (the moment the row was written).
    static tablesnapshot::Snapshot tables(const TestDatabase& db)
    {
        tablesnapshot::Snapshot snapshot;
        for (const QString& table : Schema::userTables()) {
            // The columns are read from the database instead of being listed here, so a column
            // added to a table is compared without a change to this test.
            QStringList columns = db.rows(u"select column_name from information_schema.columns "
                                          "where table_schema=database() and table_name=? order by ordinal_position"_qs,
                                          {table});
            // The two ledgers are written one after the other, so this column would differ even
            // where the rows are otherwise equal.
            if (table == u"yels")
                columns.removeAll(u"时间"_qs);
            // Without an order the server may return equal tables in different sequences. Table
            // and column names cannot be bound as parameters, hence the text substitution.
            snapshot[table] = db.rows(u"select %1 from %2 order by %3"_qs.arg(columns.join(u", "_qs), table,
                                                                               Schema::keyColumn(table)));
        }
        return snapshot;
    }

    // The seed's keys put in for their names in braces ("{loan2}").
    QStringList withKeys(QStringList arguments) const
    {
        // Replaces one name per argument, braces included: "{loan2}" becomes the key of loan2,
        // while "--amount" passes unchanged. A name the seed does not have turns into an empty
        // text.
        static const QRegularExpression name(u"\\{(\\w+)\\}"_qs);
        for (QString& argument : arguments) {
            const QRegularExpressionMatch m = name.match(argument);
            if (m.hasMatch())
                argument.replace(m.captured(0), m_keys.value(m.captured(1)));
        }
        return arguments;
    }

    // Runs a command of corvalt-ledger on db as the program runs it; what went wrong, if anything.
    QStringList runCommand(const TestDatabase& db, const QStringList& arguments) const
    {
        // The user is put in front of the row's arguments, so the command is told its ledger
        // explicitly. A parse error is returned alone and nothing is run.
        const LedgerParseResult parsed =
            parseLedgerArguments(QStringList{u"--user"_qs, db.name()} + withKeys(arguments));
        if (!parsed.error.isEmpty())
            return {parsed.error};
        QStringList problems;
        // Success means exit status 0 and exactly one result line. A command that fails without a
        // result adds "exit status 1, 0 result lines" after its own messages; an empty list means
        // all went well, which is what the tests compare with.
        int results = 0;
        const int status = runLedger(parsed.request,
                                     {[&results](const QString&) { ++results; },
                                      [&problems](const QString& problem) { problems << problem; }},
                                     [] { return std::optional<QByteArray>(); });
        if (status != 0 || results != 1)
            problems << u"exit status %1, %2 result lines"_qs.arg(status).arg(results);
        return problems;
    }

    // --- the windows

    template <typename Window>
    Window* open()
    {
        // The new window is built before reset() destroys the previous one. The returned pointer
        // does not own it and is good until the next open() or reset of m_window.
        auto* window = new Window;
        m_window.reset(window);
        // Views are worked through row selection and menu actions, so being exposed is enough. The
        // other windows receive typing and clicks and are waited for until they are active.
        constexpr bool view = std::is_base_of_v<ListViewWindow, Window>;
        if (view)
            window->resize(1200, 700); // every column fits
        window->show();
        // A failed QVERIFY returns without a value, which a function returning a pointer cannot
        // do, so the run is ended instead.
        if (!(view ? QTest::qWaitForWindowExposed(window) : QTest::qWaitForWindowActive(window)))
            qFatal("the window was not shown");
        return window;
    }
    // The loan window, for a new loan (no key) or the stored loan of that key.
    void openLoan(const QString& loan)
    {
        // Set before open(), because the constructor takes no argument and the loan is handed over
        // through this shared state. An empty key converts to 0, which leaves LoanOpenedForEdit
        // false: a new loan.
        loanEditState().EditLoanId = loan.toInt();
        loanEditState().LoanOpenedForEdit = loan.toInt() > 0;
        open<LoanEntryWindow>();
    }
    // Finds a widget by type and object name at any depth of the current window. A missing one
    // ends the run, so callers use the result without testing it for null.
    template <typename Child>
    Child* child(const QString& name) const
    {
        auto* found = m_window->findChild<Child*>(name);
        if (!found)
            qFatal("no %s in the window", qPrintable(name));
        return found;
    }
    void click(const QString& button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    void chooseText(const QString& combo, const QString& text)
    {
        // The choice is made by index, so the text is looked up first; findText() gives -1 for a
        // text the list lacks.
        QComboBox* box = child<QComboBox>(combo);
        choose(box, box->findText(text));
    }
    void fill(const Fields& fields)
    {
        // Fields are entered in the order the row lists them, so a row decides, for instance, that
        // the term's unit is clicked before the term is typed. The value beside "Op1" is not read,
        // which is why rows leave it empty.
        for (const auto& [name, value] : fields) {
            if (name == u"DTPicker1")
                child<QDateEdit>(name)->setDate(QDate::fromString(value, Qt::ISODate));
            else if (name == u"Op1")
                QTest::mouseClick(child<QRadioButton>(name), Qt::LeftButton);
            else
                typeOver(child<QLineEdit>(name), value);
        }
    }
    // Clicks the line of a list whose cell in column is text.
    void pickLine(const QString& list, int column, const QString& text)
    {
        // Takes the first line that matches. The callers look for platforms by name in column 1
        // and for income records by key in column 0.
        auto* tree = child<QTreeWidget>(list);
        for (int line = 0; line < tree->topLevelItemCount(); ++line) {
            if (tree->topLevelItem(line)->text(column) == text)
                return clickLine(tree, line);
        }
        qFatal("no line %s", qPrintable(text));
    }

    // The line is picked before anything is typed, as that ties the save to a stored platform: the
    // "platform add" row presses the same button without picking one.
    void changePlatform(const QString& platform, const Fields& fields)
    {
        open<PlatformWindow>();
        pickLine(u"lvwZGXX"_qs, 1, platform);
        fill(fields);
        click(u"cmdTJ"_qs);
    }
    // Platform and method are chosen before the fields are filled, so that a typed value stands
    // over anything those choices put into the window.
    void addLoan(const QString& platform, int method, const Fields& fields)
    {
        openLoan({});
        chooseText(u"Combo1"_qs, platform);
        choose(child<QComboBox>(u"Combo2"_qs), method);
        fill(fields);
        click(u"cmdTJ"_qs);
    }
    // Types texts into the company window's boxes, from the first, and saves.
    void saveCompany(const QStringList& texts)
    {
        // The order is cmdBJ, typing, cmdBC. Boxes are named Text1_0, Text1_1 and so on; with a
        // single text only Text1_0 is typed into and the others stay as the window opened them.
        open<CompanyWindow>();
        click(u"cmdBJ"_qs);
        for (int box = 0; box < texts.size(); ++box)
            fill({{u"Text1_%1"_qs.arg(box), texts[box]}});
        click(u"cmdBC"_qs);
    }
    // Selects the line of a view whose cell in column is key (a name of the seed's keys, or
    // the cell's text) and chooses the item of its hidden menu.
    template <typename View>
    void rowAction(int column, const QString& key, const char* menu, const char* item)
    {
        View* view = open<View>();
        // A name from the seed is turned into its key, and other text stands for itself: "nov"
        // becomes the instalment's key, while "陆金所" or "11" is searched for as it is.
        const QString wanted = m_keys.value(key, key);
        const views::ViewTable& t = view->model()->table();
        int row = 0;
        while (row < t.rowCount() && t.cell(row, column) != wanted)
            ++row;
        if (row == t.rowCount())
            qFatal("no row %s", qPrintable(wanted));
        // The row is selected first because the action is given no row of its own. trigger() runs
        // the action at once, prompts included, so answers have to be queued before rowAction() is
        // called.
        view->selectRow(row);
        RowMenus::item(view, QString::fromLatin1(menu), QString::fromLatin1(item))->trigger();
    }

    // Turns a lambda into WindowSteps. A data row is checked against the declared type of its
    // column, and a lambda has a type of its own that would not match.
    static WindowSteps steps(WindowSteps s) { return s; }

    // The rows a view lists, as lists for a readable comparison.
    static QList<QStringList> listed(const ListViewWindow& view)
    {
        // Builds a separate list, so one taken before a refill keeps the old contents for the
        // comparison.
        QList<QStringList> rows;
        for (const QStringList& row : view.model()->table().rows)
            rows << row;
        return rows;
    }

    // A name other than "overview" and "statistics" gives the monthly window. The view is returned
    // without being shown; its rows can be read all the same, as the last check of the second test
    // does.
    static std::unique_ptr<ListViewWindow> makeView(const QString& name)
    {
        if (name == u"overview")
            return std::make_unique<OverviewWindow>();
        if (name == u"statistics")
            return std::make_unique<StatisticsWindow>();
        return std::make_unique<MonthlyWindow>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        Clock::setToday(Today);
    }
    void cleanupTestCase() { Clock::setToday(QDate()); }

    // Runs before each data row. The keys are cleared first so that the first seed() sets them
    // anew. Seeding ends with the second ledger logged in, so the tests log in to the first again.
    // Comparing the two here means a later difference comes from the action and not from the seed.
    void init()
    {
        m_keys.clear();
        m_a = std::make_unique<TestDatabase>(u"cw"_qs);
        m_b = std::make_unique<TestDatabase>(u"cw"_qs);
        m_prompts = std::make_unique<ScriptedPrompts>();
        loginState().CompanyName = u"测试公司"_qs;
        seed(*m_a);
        seed(*m_b);
        QCOMPARE(tables(*m_a), tables(*m_b));
    }
    // Runs after a failed row too, when a window may still be open. The window goes first, while
    // its prompts and its ledger still exist, and the databases go last.
    void cleanup()
    {
        m_window.reset();
        m_prompts.reset();
        m_b.reset();
        m_a.reset();
    }

    // Qt builds the whole table before the first init(), when no keys exist yet. That is why the
    // closures look into m_keys only when they run, and why the commands carry names such as
    // "{loan2}" that are replaced just before use.
    void windowAndCommandStoreTheSameRows_data()
    {
        QTest::addColumn<WindowSteps>("window");
        QTest::addColumn<QStringList>("command");

        QTest::addRow("platform add") << steps([this] {
            open<PlatformWindow>();
            chooseText(u"Combo1"_qs, u"按月等额本息"_qs);
            fill({{u"txtBH"_qs, u"微贷"_qs}, {u"txtHDSJ"_qs, u"12.5"_qs}, {u"txtSHCH"_qs, u"10"_qs},
                  {u"txtBFDW"_qs, u"www.weidai.cn"_qs}});
            click(u"cmdTJ"_qs);
        }) << QStringList{u"platform-add"_qs, u"--name"_qs, u"微贷"_qs, u"--method"_qs, u"2"_qs, u"--rate"_qs,
                          u"12.5"_qs, u"--fee"_qs, u"10"_qs, u"--address"_qs, u"www.weidai.cn"_qs};
        // Pairs a field of the window with the option that sets the same value. Each row changes
        // one thing, so a difference points to one field.
        struct FieldChange {
            const char* row;
            QString field, option, value;
        };
        const FieldChange platformChanges[] = {
            {"platform change, rate", u"txtHDSJ"_qs, u"--rate"_qs, u"11.5"_qs},
            {"platform change, fee", u"txtSHCH"_qs, u"--fee"_qs, u"2.25"_qs},
            {"platform change, address", u"txtBFDW"_qs, u"--address"_qs, u"new.renrendai.com"_qs},
        };
        // c is captured by value: the array is local and gone by the time the closure runs.
        for (const FieldChange& c : platformChanges)
            QTest::addRow("%s", c.row) << steps([this, c] { changePlatform(u"人人贷"_qs, {{c.field, c.value}}); })
                                       << QStringList{u"platform-change"_qs, u"人人贷"_qs, c.option, c.value};
        QTest::addRow("platform change, method") << steps([this] {
            open<PlatformWindow>();
            pickLine(u"lvwZGXX"_qs, 1, u"人人贷"_qs);
            chooseText(u"Combo1"_qs, u"按日每月付息"_qs);
            click(u"cmdTJ"_qs);
        }) << QStringList{u"platform-change"_qs, u"人人贷"_qs, u"--method"_qs, u"1"_qs};
        // In the window a rename is an ordinary save with another name typed in, whereas the
        // command line has a verb of its own for it.
        QTest::addRow("platform rename") << steps([this] { changePlatform(u"人人贷"_qs, {{u"txtBH"_qs, u"人人贷二"_qs}}); })
                                         << QStringList{u"platform-rename"_qs, u"人人贷"_qs, u"人人贷二"_qs};
        // 陆金所 still has loan2 of 6000 outstanding when it is deleted. The one question queued is
        // answered with yes.
        QTest::addRow("platform delete, open claims") << steps([this] {
            open<PlatformWindow>();
            pickLine(u"lvwZGXX"_qs, 1, u"陆金所"_qs);
            m_prompts->answerQuestions({true});
            click(u"cmdSC"_qs);
        }) << QStringList{u"platform-delete"_qs, u"陆金所"_qs};

        // Date, rate, fee and payment day are given on neither side, so both must arrive at the
        // same defaults.
        QTest::addRow("loan add, 按月每月付息") << steps([this] {
            addLoan(u"人人贷"_qs, 0, {{u"txtZGXM"_qs, u"8000"_qs}, {u"txtJSSJ"_qs, u"6"_qs}, {u"Text2"_qs, u"30"_qs}});
        }) << QStringList{u"loan-add"_qs, u"--platform"_qs, u"人人贷"_qs, u"--method"_qs, u"0"_qs, u"--amount"_qs,
                          u"8000"_qs, u"--term"_qs, u"6"_qs, u"--reward"_qs, u"30"_qs};
        // 45 days from 2016-11-01 run to 2016-12-16, past one 20th and short of the next, so the
        // term does not end on the payment day.
        QTest::addRow("loan add, 按日每月付息 in days") << steps([this] {
            addLoan(u"陆金所"_qs, 1,
                    {{u"DTPicker1"_qs, u"2016-11-01"_qs}, {u"Op1"_qs, {}}, {u"txtJSSJ"_qs, u"45"_qs},
                     {u"txtZMR"_qs, u"20"_qs}, {u"txtZGXM"_qs, u"5000"_qs}, {u"txtZW"_qs, u"9.8"_qs},
                     {u"Text3"_qs, u"5"_qs}, {u"Text2"_qs, u"12.5"_qs}});
        }) << QStringList{u"loan-add"_qs, u"--platform"_qs, u"陆金所"_qs, u"--method"_qs, u"1"_qs, u"--date"_qs,
                          u"2016-11-01"_qs, u"--unit"_qs, u"day"_qs, u"--term"_qs, u"45"_qs, u"--day"_qs, u"20"_qs,
                          u"--amount"_qs, u"5000"_qs, u"--rate"_qs, u"9.8"_qs, u"--fee"_qs, u"5"_qs, u"--reward"_qs,
                          u"12.5"_qs};
        // Twelve months from 31 October pass through months without a 31st, such as November and
        // February; both sides must settle on the same due dates there.
        QTest::addRow("loan add, 按月等额本息 from the 31st") << steps([this] {
            addLoan(u"安心宝"_qs, 2,
                    {{u"DTPicker1"_qs, u"2016-10-31"_qs}, {u"txtZGXM"_qs, u"12000"_qs}, {u"txtJSSJ"_qs, u"12"_qs},
                     {u"txtZW"_qs, u"10.8"_qs}, {u"Text2"_qs, u"100"_qs}});
        }) << QStringList{u"loan-add"_qs, u"--platform"_qs, u"安心宝"_qs, u"--method"_qs, u"2"_qs, u"--date"_qs,
                          u"2016-10-31"_qs, u"--amount"_qs, u"12000"_qs, u"--term"_qs, u"12"_qs, u"--rate"_qs,
                          u"10.8"_qs, u"--reward"_qs, u"100"_qs};
        // No date is given, so the 90 days count from the pinned today: 2016-11-17 to 2017-02-15,
        // across the turn of the year.
        QTest::addRow("loan add, 到期还本付息 in days") << steps([this] {
            addLoan(u"人人贷"_qs, 3,
                    {{u"Op1"_qs, {}}, {u"txtJSSJ"_qs, u"90"_qs}, {u"txtZGXM"_qs, u"3000"_qs}, {u"txtZW"_qs, u"7.2"_qs},
                     {u"Text3"_qs, u"1.5"_qs}, {u"Text2"_qs, u"20"_qs}});
        }) << QStringList{u"loan-add"_qs, u"--platform"_qs, u"人人贷"_qs, u"--method"_qs, u"3"_qs, u"--unit"_qs,
                          u"day"_qs, u"--term"_qs, u"90"_qs, u"--amount"_qs, u"3000"_qs, u"--rate"_qs, u"7.2"_qs,
                          u"--fee"_qs, u"1.5"_qs, u"--reward"_qs, u"20"_qs};
        // Only the amount (6000 to 8000) and the term (3 to 4) are entered; the remaining terms
        // have to come from the stored loan on both sides.
        QTest::addRow("loan change, amount and term") << steps([this] {
            openLoan(m_keys[u"loan2"_qs]);
            fill({{u"txtZGXM"_qs, u"8000"_qs}, {u"txtJSSJ"_qs, u"4"_qs}});
            click(u"cmdTJ"_qs);
        }) << QStringList{u"loan-change"_qs, u"{loan2}"_qs, u"--amount"_qs, u"8000"_qs, u"--term"_qs, u"4"_qs};
        QTest::addRow("loan change, method") << steps([this] {
            openLoan(m_keys[u"loan2"_qs]);
            choose(child<QComboBox>(u"Combo2"_qs), 0);
            click(u"cmdTJ"_qs);
        }) << QStringList{u"loan-change"_qs, u"{loan2}"_qs, u"--method"_qs, u"0"_qs};
        // loan1 is the seeded loan with a reward, 50. Neither side mentions it, so its handling in
        // a change of rate is compared as well.
        QTest::addRow("loan change, rate of a loan with a reward") << steps([this] {
            openLoan(m_keys[u"loan1"_qs]);
            fill({{u"txtZW"_qs, u"10.5"_qs}});
            click(u"cmdTJ"_qs);
        }) << QStringList{u"loan-change"_qs, u"{loan1}"_qs, u"--rate"_qs, u"10.5"_qs};
        QTest::addRow("loan change, loan date") << steps([this] {
            openLoan(m_keys[u"loan3"_qs]);
            fill({{u"DTPicker1"_qs, u"2016-11-05"_qs}});
            click(u"cmdTJ"_qs);
        }) << QStringList{u"loan-change"_qs, u"{loan3}"_qs, u"--date"_qs, u"2016-11-05"_qs};
        // The answers are used in order: the first confirms the deletion, the second decides on
        // the refund. The command has no questions to answer and takes the decision as an option.
        for (const bool refund : {true, false})
            QTest::addRow(refund ? "loan delete, refunded" : "loan delete, not refunded") << steps([this, refund] {
                openLoan(m_keys[u"loan3"_qs]);
                m_prompts->answerQuestions({true, refund});
                click(u"cmdSC"_qs);
            }) << QStringList{u"loan-delete"_qs, u"{loan3}"_qs, refund ? u"--refund"_qs : u"--no-refund"_qs};

        // The window's date prompt is answered with today, while the command gets no date and has
        // to assume the same day.
        QTest::addRow("确定回款 today") << steps([this] {
            m_prompts->answerDates({Today});
            rowAction<OverviewWindow>(ov::Id, u"nov"_qs, "XG1", "qdhk");
        }) << QStringList{u"receive"_qs, u"{nov}"_qs};
        // Two days after the due date of 2016-10-10 and before today, so the date given must be
        // used and not the current one.
        QTest::addRow("确定回款 on an earlier day") << steps([this] {
            m_prompts->answerDates({QDate(2016, 10, 12)});
            rowAction<OverviewWindow>(ov::Id, u"oct"_qs, "XG1", "qdhk");
        }) << QStringList{u"receive"_qs, u"{oct}"_qs, u"--date"_qs, u"2016-10-12"_qs};
        QTest::addRow("修改利息") << steps([this] {
            m_prompts->answerInputs({u"25"_qs});
            rowAction<OverviewWindow>(ov::Id, u"nov"_qs, "XG1", "XGLX");
        }) << QStringList{u"interest"_qs, u"{nov}"_qs, u"25"_qs};
        // The price of 5500 is 500 below the 6000 lent, so the transfer is not at par.
        QTest::addRow("债权转让") << steps([this] {
            m_prompts->answerInputs({u"5500"_qs});
            rowAction<LoanListWindow>(ll::Id, u"loan2"_qs, "XG3", "zqzr");
        }) << QStringList{u"transfer"_qs, u"{loan2}"_qs, u"5500"_qs};
        QTest::addRow("修改余额") << steps([this] {
            m_prompts->answerInputs({u"1234.56"_qs});
            rowAction<StatisticsWindow>(views::statistics::Platform, u"陆金所"_qs, "XG2", "xgye");
        }) << QStringList{u"balance"_qs, u"陆金所"_qs, u"1234.56"_qs};
        // November is the month of the pinned today; March comes before the first seeded loan of
        // August 2016. The window is told only the month, so its year must be the 2016 that the
        // command names.
        for (const int month : {11, 3})
            QTest::addRow("修改本月余额, month %d", month) << steps([this, month] {
                m_prompts->answerInputs({u"3000"_qs});
                rowAction<MonthlyWindow>(views::monthly::Month, QString::number(month), "XG4", "xgbyye");
            }) << QStringList{u"month-balance"_qs, u"2016"_qs, QString::number(month), u"3000"_qs};
        // The action is reached from the row of month 1, but it concerns the year, so the command
        // takes no month.
        QTest::addRow("修改年初余额") << steps([this] {
            m_prompts->answerInputs({u"10000"_qs});
            rowAction<MonthlyWindow>(views::monthly::Month, u"1"_qs, "XG4", "xgncye");
        }) << QStringList{u"year-balance"_qs, u"2016"_qs, u"10000"_qs};

        QTest::addRow("income add") << steps([this] {
            open<IncomeWindow>();
            chooseText(u"Combo1"_qs, u"其他收入"_qs);
            fill({{u"Text1"_qs, u"2500.5"_qs}, {u"Text2"_qs, u"奖金"_qs}});
            click(u"cmdXZ"_qs);
        }) << QStringList{u"income-add"_qs, u"--category"_qs, u"其他收入"_qs, u"--amount"_qs, u"2500.5"_qs,
                          u"--note"_qs, u"奖金"_qs};
        // The category is left out on both sides, which compares the defaults too. Blanks must be
        // kept or dropped alike by window and command.
        QTest::addRow("income add, blanks around the note") << steps([this] {
            open<IncomeWindow>();
            fill({{u"Text1"_qs, u"80"_qs}, {u"Text2"_qs, u" 红包 "_qs}});
            click(u"cmdXZ"_qs);
        }) << QStringList{u"income-add"_qs, u"--amount"_qs, u"80"_qs, u"--note"_qs, u" 红包 "_qs};
        QTest::addRow("income change") << steps([this] {
            open<IncomeWindow>();
            pickLine(u"ListView1"_qs, 0, m_keys[u"income"_qs]);
            fill({{u"Text1"_qs, u"1600"_qs}, {u"Text2"_qs, u"十一月"_qs}});
            click(u"cmdXZ"_qs);
        }) << QStringList{u"income-change"_qs, u"{income}"_qs, u"--amount"_qs, u"1600"_qs, u"--note"_qs, u"十一月"_qs};
        QTest::addRow("income delete") << steps([this] {
            open<IncomeWindow>();
            pickLine(u"ListView1"_qs, 0, m_keys[u"income"_qs]);
            m_prompts->answerQuestions({true});
            click(u"cmdSC"_qs);
        }) << QStringList{u"income-delete"_qs, u"{income}"_qs};

        // The texts follow the order of the boxes, which is that of the options: name, address,
        // postcode, person, phone, mobile.
        QTest::addRow("company save") << steps([this] {
            saveCompany({u"宏达贸易"_qs, u"北京市海淀区"_qs, u"100080"_qs, u"王五"_qs, u"010-12345678"_qs, u"13800138000"_qs});
        }) << QStringList{u"company-set"_qs, u"--name"_qs, u"宏达贸易"_qs, u"--address"_qs, u"北京市海淀区"_qs,
                          u"--postcode"_qs, u"100080"_qs, u"--person"_qs, u"王五"_qs, u"--phone"_qs,
                          u"010-12345678"_qs, u"--mobile"_qs, u"13800138000"_qs};
        QTest::addRow("company save, blanks around the name") << steps([this] { saveCompany({u" 宏达 "_qs}); })
                                                              << QStringList{u"company-set"_qs, u"--name"_qs, u" 宏达 "_qs};
    }
    void windowAndCommandStoreTheSameRows()
    {
        QFETCH(WindowSteps, window);
        QFETCH(QStringList, command);
        // Kept to prove that the window changed something; otherwise a row in which both sides did
        // nothing would pass.
        const tablesnapshot::Snapshot seeded = tables(*m_a);

        logIn(*m_a);
        window();
        // The window is destroyed before the snapshot, so whatever it may still write on closing
        // is included.
        m_window.reset();
        // An answer left in the queue means an expected question was never asked, so the steps did
        // not take the intended path. A warning or stop message below likewise marks an action
        // that was refused.
        QCOMPARE(m_prompts->unanswered(), 0);
        for (const ScriptedPrompts::Shown& shown : m_prompts->shown())
            QVERIFY2(shown.icon != Prompts::Icon::Warning && shown.icon != Prompts::Icon::Stop, qPrintable(shown.text));
        const tablesnapshot::Snapshot byWindow = tables(*m_a);
        QVERIFY2(byWindow != seeded, "the window stored nothing");

        QCOMPARE(runCommand(*m_b, command), QStringList());
        const tablesnapshot::Snapshot byCommand = tables(*m_b);
        // The list of differences is checked first for its readable message; the full comparison
        // after it also covers anything the list might not mention.
        const QStringList differences = tablesnapshot::changes(byWindow, byCommand);
        QVERIFY2(differences.isEmpty(), qPrintable(u"window -, command +:\n"_qs + differences.join(u'\n')));
        QCOMPARE(byCommand, byWindow);
    }

    // A view left open while a command writes to its ledger shows the change when it is read
    // again, as its refresh does: the same as the view opened afresh.
    void anOpenViewShowsACommandsChangeOnItsNextRead_data()
    {
        // Each command changes a value that its view lists, since the test requires the rows to
        // differ after the refill.
        QTest::addColumn<QString>("view");
        QTest::addColumn<QStringList>("command");
        QTest::addRow("确定回款 under 首页") << u"overview"_qs << QStringList{u"receive"_qs, u"{nov}"_qs};
        QTest::addRow("修改余额 under 平台统计") << u"statistics"_qs << QStringList{u"balance"_qs, u"人人贷"_qs, u"99"_qs};
        QTest::addRow("修改本月余额 under 每月一览")
            << u"monthly"_qs << QStringList{u"month-balance"_qs, u"2016"_qs, u"11"_qs, u"3000"_qs};
    }
    void anOpenViewShowsACommandsChangeOnItsNextRead()
    {
        QFETCH(QString, view);
        QFETCH(QStringList, command);
        logIn(*m_a);
        std::unique_ptr<ListViewWindow> shown = makeView(view);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        const QList<QStringList> before = listed(*shown);

        // Runs on the very ledger the open view reads, not on the second one.
        QCOMPARE(runCommand(*m_a, command), QStringList());
        shown->refill();
        const QList<QStringList> after = listed(*shown);
        // Two checks are needed: the rows must have changed, which shows that the refill read the
        // ledger again, and they must equal those of a new view, which shows that nothing old was
        // left behind.
        QVERIFY(after != before);
        QCOMPARE(after, listed(*makeView(view)));
    }
};

QTEST_MAIN(TestCommandsVsWindows)
#include "tst_commandsvswindows.moc"
