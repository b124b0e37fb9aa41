// corvalt-bench: the in-process parts of scripts/bench.sh.
//
//   corvalt-bench generate --user NAME --scale K [--today DATE]   fills NAME's ledger
//   corvalt-bench window VIEW --user NAME [--today DATE]          opens one view headless
//   corvalt-bench preview --user NAME                              the loan window's preview
//   corvalt-bench read-loans --user NAME [--runs N]                借出明细's read step alone
//   corvalt-bench floor --user NAME --sql "STATEMENT; ..."         the driver's floor under a view
//   corvalt-bench actions --user NAME [--today DATE]               row actions and a loan save
//
// Each prints "name ms" lines (medians where it repeats) and its own peak resident memory.
#include "LedgerGenerator.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "db/DbError.h"
#include "lending/LoanStore.h"
#include "lending/Schedule.h"
#include "lending/ui/LoanEntryWindow.h"
#include "lending/RowActions.h"
#include "views/ViewSources.h"
#include "views/ui/ListViewWindow.h"
#include "views/ui/LoanListWindow.h"
#include "views/ui/MonthlyWindow.h"
#include "views/ui/OverdueWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/RecoveryWindow.h"
#include "views/ui/ReturnsWindow.h"
#include "views/ui/StatisticsWindow.h"
#include "views/ui/ViewTableModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLabel>
#include <QVBoxLayout>
#include <QRadioButton>
#include <QComboBox>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

void sayPeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    say(QStringLiteral("peak_rss_mb %1").arg(double(usage.ru_maxrss) / 1024.0, 0, 'f', 1));
}

// Counts the paint events that widgets receive.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Paints the window now, as the screen would: the pending events deliver its expose (a window
// just shown) or its update requests (a list just filled), and it paints itself once into its
// buffer. Only if nothing was painted is the window drawn on purpose (a second paint would be
// work the program never does).
void drawNow(QWidget* window)
{
    PaintCounter counter;
    qApp->installEventFilter(&counter);
    QApplication::processEvents();
    qApp->removeEventFilter(&counter);
    if (counter.paints == 0)
        window->grab();
}

// The read step of 借出明细 alone: connecting, the statement, and its rows fetched into the
// list's text cells, which is where the driver spends its time. Median of runs.
int timeLoanRead(int runs)
{
    std::vector<double> times;
    qsizetype rows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        rows = views::readLoans(std::nullopt).size();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    say(QStringLiteral("read-loans %1").arg(median(times), 0, 'f', 2));
    say(QStringLiteral("rows %1").arg(rows));
    return 0;
}

// The driver's floor under a view: the statements the client's raw fetch runs, through our
// ODBC layer on a connection of its own as a view has (dates and whole numbers bound as
// values, decimals as their text), the rows fetched and dropped. What a view takes beyond it is
// our code's; what it takes beyond the client is the driver's.
int timeFloor(const QString& statements)
{
    struct Drop : odbc::Connection::RowSink {
        qsizetype rows = 0;
        void cell(qsizetype, const char*, qsizetype) override {}
        void endRow() override { ++rows; }
        bool zeroDateMayBeNull() const override { return true; }
    } drop;
    QElapsedTimer timer;
    timer.start();
    conn::ScopedConnection connection;
    for (const QString& sql : statements.split(u';', Qt::SkipEmptyParts)) {
        if (!sql.trimmed().isEmpty())
            conn::SharedConnection().executeInto(sql.trimmed(), {}, drop);
    }
    const qsizetype rows = drop.rows;
    say(QStringLiteral("floor %1").arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 2));
    say(QStringLiteral("rows %1").arg(rows));
    return 0;
}

// In the program a view opens inside the main window, which is up and painted by then: the
// fonts, the style and the window system's buffers are ready. A first window painted here
// stands for it, so that the figure is the view's own and not the process's first paint.
void paintAMainWindowFirst()
{
    QWidget main;
    auto* layout = new QVBoxLayout(&main);
    auto* list = new QTreeWidget;
    list->setHeaderLabels({QStringLiteral("平台名称"), QStringLiteral("待收本金")});
    list->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("平台甲"), QStringLiteral("1000.00 元")}));
    layout->addWidget(list);
    layout->addWidget(new QLabel(QStringLiteral("就绪")));
    main.resize(1200, 700);
    main.show();
    drawNow(&main);
}

int openWindow(const QString& view)
{
    paintAMainWindowFirst();
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<ListViewWindow> window;
    if (view.startsWith(u"overview"))
        window = std::make_unique<OverviewWindow>();
    else if (view == u"loans")
        window = std::make_unique<LoanListWindow>();
    else if (view == u"stats")
        window = std::make_unique<StatisticsWindow>();
    else if (view == u"monthly")
        window = std::make_unique<MonthlyWindow>();
    else if (view == u"overdue")
        window = std::make_unique<OverdueWindow>();
    else if (view == u"returns")
        window = std::make_unique<ReturnsWindow>();
    else if (view == u"recovery")
        window = std::make_unique<RecoveryWindow>();
    else
        return 2;
    window->resize(1200, 700);
    window->show();
    if (view == u"overview-all") {
        // The window opens on this month's instalments; the figure is the switch to all of them.
        auto* thisMonth = window->findChild<QCheckBox*>(QStringLiteral("Check1"));
        if (!thisMonth)
            return 1;
        drawNow(window.get());
        timer.restart();
        thisMonth->click();
    }
    drawNow(window.get());
    say(QStringLiteral("%1 %2").arg(view).arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 2));
    say(QStringLiteral("rows %1").arg(window->model()->rowCount()));
    sayPeakMemory();
    return 0;
}

// One keystroke in the amount box recomputes the schedule; the preview list is then painted.
double previewKeystrokes(LoanEntryWindow& window, int keystrokes)
{
    auto* amount = window.findChild<QLineEdit*>(QStringLiteral("txtZGXM"));
    auto* preview = window.findChild<QTreeWidget*>(QStringLiteral("lvwZGXX"));
    amount->setFocus();
    amount->setText(QStringLiteral("10000"));
    amount->end(false);
    std::vector<double> times;
    for (int i = 0; i < keystrokes; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (i % 2 == 0)
            QTest::keyClick(amount, Qt::Key_Backspace);
        else
            QTest::keyClick(amount, Qt::Key_0, Qt::NoModifier);
        preview->viewport()->repaint();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

int preview()
{
    LoanEntryWindow window;
    window.show();
    QApplication::processEvents();
    auto* term = window.findChild<QLineEdit*>(QStringLiteral("txtJSSJ"));
    auto* method = window.findChild<QComboBox*>(QStringLiteral("Combo2"));
    method->setCurrentIndex(int(RepayMethod::MonthlyInterestByDay));
    term->setText(QStringLiteral("60"));
    drawNow(&window);
    say(QStringLiteral("preview-60-months %1 rows %2")
            .arg(previewKeystrokes(window, 200), 0, 'f', 3)
            .arg(window.previewRows().size()));
    window.findChild<QRadioButton*>(QStringLiteral("Op1"))->setChecked(true);
    term->setText(QStringLiteral("1825"));
    drawNow(&window);
    say(QStringLiteral("preview-1825-days %1 rows %2")
            .arg(previewKeystrokes(window, 200), 0, 'f', 3)
            .arg(window.previewRows().size()));
    sayPeakMemory();
    return 0;
}

// Every row of the tables an action may change, to put back afterwards: the ledger stays
// the one that was generated, so later runs read the same rows.
struct Snapshot {
    QString table;
    odbc::Result rows;
};

Snapshot take(const QString& table, const QString& where, const QVariantList& params)
{
    conn::ScopedConnection connection;
    return {table, conn::SharedConnection().execute(QStringLiteral("select * from %1 where %2").arg(table, where), params)};
}

void putBack(const Snapshot& s, const QString& where, const QVariantList& params)
{
    conn::ScopedConnection connection;
    conn::Transaction transaction;
    conn::ExecuteStatement(QStringLiteral("delete from %1 where %2").arg(s.table, where), params);
    QStringList names;
    QStringList marks;
    for (const QString& c : s.rows.columns) {
        names << u'`' + c + u'`';
        marks << QStringLiteral("?");
    }
    for (const auto& row : s.rows.rows) {
        QVariantList values;
        for (const QVariant& v : row)
            values << v;
        conn::ExecuteStatement(
            QStringLiteral("insert into %1 (%2) values (%3)").arg(s.table, names.join(u','), marks.join(u',')), values);
    }
    transaction.commit();
}

int timeActions(int runs)
{
    const QDate today = Clock::today();
    // Loans with open instalments, far apart in the ledger.
    QVector<int> loans;
    QVector<int> instalments;
    {
        conn::ScopedConnection connection;
        const auto open = conn::SharedConnection().execute(
            QStringLiteral("select jgid, min(gjid) from dsmx where 是否还款='否' group by jgid order by jgid limit ?"),
            {2 * runs});
        for (const auto& row : open.rows) {
            loans << int(row.value(0).toLongLong());
            instalments << int(row.value(1).toLongLong());
        }
    }
    if (loans.size() < 2 * runs)
        return 1;
    auto timed = [](const std::function<void()>& action) {
        QElapsedTimer timer;
        timer.start();
        action();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    const auto loanWhere = QStringLiteral("jgid=?");
    std::vector<double> receipt, transfer, save, insert;
    for (int i = 0; i < runs; ++i) {
        for (const int loan : {loans[2 * i], loans[2 * i + 1]}) {
            QString platform;
            {
                conn::ScopedConnection connection;
                platform = conn::SharedConnection()
                               .execute(QStringLiteral("select 平台名称 from jcxq where JLID=?"), {loan})
                               .rows.value(0)
                               .value(0)
                               .toString();
            }
            const Snapshot dsmx = take(QStringLiteral("dsmx"), loanWhere, {loan});
            const Snapshot jcxq = take(QStringLiteral("jcxq"), QStringLiteral("JLID=?"), {loan});
            const Snapshot ptsz = take(QStringLiteral("ptsz"), QStringLiteral("平台名称=?"), {platform});
            if (loan == loans[2 * i])
                receipt.push_back(timed([&] { RowActions::confirmReceipt(instalments[2 * i], today); }));
            else
                transfer.push_back(timed([&] { RowActions::transferClaim(loan, 123456, today); }));
            putBack(dsmx, loanWhere, {loan});
            putBack(jcxq, QStringLiteral("JLID=?"), {loan});
            putBack(ptsz, QStringLiteral("平台名称=?"), {platform});
        }

        LoanTerms terms;
        {
            conn::ScopedConnection connection;
            terms.platform = conn::SharedConnection()
                                 .execute(QStringLiteral("select 平台名称 from ptsz order by ryid limit 1"))
                                 .rows.value(0)
                                 .value(0)
                                 .toString();
        }
        terms.amount = 10000;
        terms.loanDate = today;
        terms.term = 60;
        terms.method = RepayMethod::MonthlyInterestByMonth;
        terms.rate = 12;
        terms.fixedDay = today.day();
        const Schedule schedule = ComputeSchedule(terms);
        const Snapshot ptsz = take(QStringLiteral("ptsz"), QStringLiteral("平台名称=?"), {terms.platform});
        int saved = 0;
        save.push_back(timed([&] {
            saved = LoanStore::SaveLoan(terms, schedule.rows, LoanStore::SaveMode::Add, 0).loanId;
        }));
        LoanStore::DeleteLoan(saved);
        putBack(ptsz, QStringLiteral("平台名称=?"), {terms.platform});

        // The bare insert is one user action as well: its own connection, one row, committed.
        insert.push_back(timed([&] {
            conn::ScopedConnection connection;
            conn::ExecuteStatement(QStringLiteral("insert into srtj (类别, 金额, 备注, 时间) values (?, ?, ?, ?)"),
                                   {QStringLiteral("其他收入"), QStringLiteral("1.00"), QStringLiteral("bench"), today});
        }));
        conn::ScopedConnection connection;
        conn::ExecuteStatement(QStringLiteral("delete from srtj where 备注=?"), {QStringLiteral("bench")});
    }
    say(QStringLiteral("receipt %1").arg(median(receipt), 0, 'f', 2));
    say(QStringLiteral("transfer %1").arg(median(transfer), 0, 'f', 2));
    say(QStringLiteral("saveloan-60 %1").arg(median(save), 0, 'f', 2));
    say(QStringLiteral("bare-insert %1").arg(median(insert), 0, 'f', 2));
    return 0;
}

} // namespace

static QtMessageHandler defaultMessages = nullptr;

// The offscreen platform warns about size hints for a second top-level window: not ours.
static void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(u"propagateSizeHints"))
        defaultMessages(type, context, message);
}

int main(int argc, char* argv[])
{
    defaultMessages = qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    auto option = [&](const QString& name, const QString& fallback = {}) {
        const qsizetype i = args.indexOf(u"--"_qs + name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    if (args.isEmpty()) {
        std::fputs("usage: corvalt-bench generate|window VIEW|preview|read-loans|floor|actions --user NAME [--scale K] "
                   "[--today DATE] [--sql STATEMENTS]\n",
                   stderr);
        return 2;
    }
    const QString user = option(u"user"_qs, u"bench"_qs);
    const QString todayText = option(u"today"_qs);
    if (!todayText.isEmpty())
        Clock::setToday(NumberText::parseDate(todayText));
    loginState().CurrentUser = user;
    loginState().CompanyName = u"公司信息未知"_qs;
    try {
        const QString command = args.first();
        if (command == u"generate") {
            bool ok = false;
            const double scale = option(u"scale"_qs, u"1"_qs).toDouble(&ok);
            if (!ok || scale <= 0 || scale > 64)
                return 2;
            QElapsedTimer timer;
            timer.start();
            const auto counts = benchgen::generate(user, u"bench"_qs, scale, Clock::today());
            say(QStringLiteral("platforms %1 loans %2 instalments %3 incomes %4 years %5 seconds %6")
                    .arg(counts.platforms)
                    .arg(counts.loans)
                    .arg(counts.instalments)
                    .arg(counts.incomes)
                    .arg(counts.balanceYears)
                    .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
            return 0;
        }
        if (command == u"window" && args.size() > 1)
            return openWindow(args[1]);
        if (command == u"preview")
            return preview();
        if (command == u"read-loans")
            return timeLoanRead(option(u"runs"_qs, u"5"_qs).toInt());
        if (command == u"floor")
            return timeFloor(option(u"sql"_qs));
        if (command == u"actions")
            return timeActions(option(u"runs"_qs, u"5"_qs).toInt());
    } catch (const DbError& e) {
        std::fputs(qPrintable(u"corvalt-bench: "_qs + e.message() + u'\n'), stderr);
        return 1;
    }
    return 2;
}
