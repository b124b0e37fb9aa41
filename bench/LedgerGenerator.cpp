/*
 * Builds a synthetic ledger from a seeded random generator and writes it through batched inserts.
 * generate first drops and re-registers the user, then opens one connection and one transaction in
 * which platforms, loans with their instalments, incomes and yearly balances are written. Loans
 * pick from the platform names built before them, and each loan's totals are summed from the
 * instalment states chosen in the same pass, so the two tables agree. Money is added up in whole
 * cents and turned into text when a row is built.
 */
#include "LedgerGenerator.h"

#include "accounts/Registration.h"
#include "base/LoginState.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "db/DatabaseName.h"
#include "db/DbError.h"
#include "lending/Schedule.h"

#include <QVariantList>

#include <cmath>
#include <random>

namespace benchgen {

namespace {

// The sign is written apart from the digits because -5 / 100 is 0 and would lose it: -5 gives
// "-0.05", -1234 gives "-12.34".
QString centsText(qint64 cents)
{
    const qint64 whole = std::llabs(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

// Rounds instead of truncating: 0.29 * 100.0 is slightly below 29 in binary floating point, and a
// cast would give 28.
qint64 cents(const QString& text)
{
    return std::llround(NumberText::leadingNumber(text) * 100.0);
}

// Rows of one table written as multi-row inserts of bound values, a few hundred rows a
// statement: far fewer round trips than a statement per row.
class BulkInsert {
public:
    // Each statement binds up to rowsPerStatement times the column count: 400 rows of 16 columns
    // make 6,400 values.
    BulkInsert(QString table, QStringList columns, int rowsPerStatement)
        : m_table(std::move(table)), m_columns(std::move(columns)), m_perStatement(rowsPerStatement)
    {
    }
    // Destruction sends nothing, so the owner must call flush() after its last add() or the rows
    // still held are lost.
    ~BulkInsert() = default;

    void add(const QVariantList& row)
    {
        // Appends the row's elements, not the list as one element. The values must come in column
        // order and match the column count, since flush() pairs them with placeholders by
        // position.
        m_values += row;
        if (++m_rows == m_perStatement)
            flush();
    }

    void flush()
    {
        // Happens when the row count is an exact multiple of the batch size; a statement with no
        // value groups would be invalid SQL.
        if (m_rows == 0)
            return;
        // Two rows of three columns give "(?,?,?),(?,?,?)". Table and column names go into the
        // text because placeholders stand for values, not identifiers.
        QStringList marks;
        marks.fill(QStringLiteral("?"), m_columns.size());
        const QString one = u'(' + marks.join(u',') + u')';
        QStringList all;
        all.fill(one, m_rows);
        conn::ExecuteStatement(QStringLiteral("insert into %1 (%2) values %3")
                                   .arg(m_table, m_columns.join(u','), all.join(u',')),
                               m_values);
        m_total += m_rows;
        m_values.clear();
        m_rows = 0;
    }

    // Counts rows already sent, so read it after the last flush().
    int total() const { return m_total; }

private:
    QString m_table;
    QStringList m_columns;
    int m_perStatement;
    QVariantList m_values;
    int m_rows = 0;
    int m_total = 0;
};

// Runs before generate's transaction starts, so a later failure does not bring the old ledger
// back.
void replaceUser(const QString& user, const QString& password)
{
    // Must stay ahead of the drop: a rejected name throws before anything is removed.
    const QString problem = DatabaseName::problem(user);
    if (!problem.isEmpty())
        throw DbError(problem);
    {
        conn::ScopedConnection server(conn::ConnectionKind::Server);
        // The name is checked above: it can stand in the statement.
        conn::RunStatement(QStringLiteral("drop database if exists `%1`").arg(user));
    }
    {
        conn::ScopedConnection users(conn::ConnectionKind::Template);
        conn::ExecuteStatement(QStringLiteral("delete from xtyh where czy=?"), {user});
    }
    Registration::registerUser(user, password);
    loginState().CurrentUser = user;
}

} // namespace

Counts generate(const QString& user, const QString& password, double scale, const QDate& today)
{
    replaceUser(user, password);
    // The fixed seed makes runs repeatable. Every draw advances this one generator, so adding,
    // removing or reordering a draw changes all the data after it. Draws inside a braced row are
    // evaluated left to right.
    std::mt19937 random(20);
    // Both bounds are inclusive, hence the "size - 1" style limits below.
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };

    Counts counts;
    // At least one platform is needed, or the loans' draw from 0 to platforms - 1 would have an
    // empty range. A scale of 0.02 gives 4 platforms and 400 loans.
    counts.platforms = std::max(1, int(std::lround(200 * scale)));
    counts.loans = std::max(1, int(std::lround(20000 * scale)));

    // Declared before the transaction so that it is destroyed after it.
    conn::ScopedConnection connection(conn::ConnectionKind::User);
    conn::Transaction transaction;

    QStringList platforms;
    BulkInsert ptsz(QStringLiteral("ptsz"),
                    {QStringLiteral("ryid"), QStringLiteral("平台名称"), QStringLiteral("还款方式"), QStringLiteral("利率"),
                     QStringLiteral("管理费"), QStringLiteral("网址"), QStringLiteral("可用余额")},
                    500);
    for (int p = 0; p < counts.platforms; ++p) {
        platforms << QStringLiteral("平台%1").arg(p + 1, 4, 10, QLatin1Char('0'));
        // The draws are in hundredths: rates run from 6.00 to 18.00, fees are 0.00, 5.00 or 10.00,
        // and balances reach 50,000.00.
        ptsz.add({p + 1, platforms.last(), uniform(0, 3), centsText(uniform(600, 1800)), centsText(uniform(0, 2) * 500),
                  QStringLiteral("www.p%1.com").arg(p + 1), centsText(qint64(uniform(0, 5000000)))});
    }
    ptsz.flush();

    BulkInsert jcxq(QStringLiteral("jcxq"),
                    {QStringLiteral("JLID"), QStringLiteral("平台名称"), QStringLiteral("借出日期"), QStringLiteral("借出金额"),
                     QStringLiteral("待收利息"), QStringLiteral("已收本金"), QStringLiteral("已收利息"), QStringLiteral("借出期限"),
                     QStringLiteral("还款方式"), QStringLiteral("利率"), QStringLiteral("管理费"), QStringLiteral("固定还款日"),
                     QStringLiteral("奖励金额"), QStringLiteral("期号"), QStringLiteral("到期日期"), QStringLiteral("最近收款日")},
                    400);
    BulkInsert dsmx(QStringLiteral("dsmx"),
                    {QStringLiteral("gjid"), QStringLiteral("jgid"), QStringLiteral("平台名称"), QStringLiteral("期号"),
                     QStringLiteral("待收"), QStringLiteral("本金"), QStringLiteral("利息"), QStringLiteral("到期时间"),
                     QStringLiteral("还款方式"), QStringLiteral("是否还款")},
                    600);
    const int monthTerms[] = {3, 6, 12, 18, 24, 36};
    const int dayTerms[] = {30, 90, 180, 365, 730};
    // Runs on across loans, and reward, instalment and transfer rows share it, so no two dsmx rows
    // get the same id.
    int gjid = 0;
    for (int loanId = 1; loanId <= counts.loans; ++loanId) {
        LoanTerms terms;
        terms.platform = platforms[uniform(0, counts.platforms - 1)];
        terms.amount = 100.0 * uniform(10, 500);
        terms.loanDate = today.addDays(-uniform(0, 3 * 365));
        // Cycles through values 0 to 3 without a draw, so the methods are evenly spread: loans 1
        // to 4 get 1, 2, 3 and 0.
        const auto method = RepayMethod(loanId % 4);
        terms.method = method;
        const bool byDays = (method == RepayMethod(1) || method == RepayMethod(3)) && chance(0.4);
        terms.unit = byDays ? TermUnit::Days : TermUnit::Months;
        // The limits 4 and 5 are the last indexes of the two arrays and must change with them.
        terms.term = byDays ? dayTerms[uniform(0, 4)] : monthTerms[uniform(0, 5)];
        terms.rate = uniform(600, 1800) / 100.0;
        terms.fee = chance(0.3) ? 10.0 : 0.0;
        // The alternative stops at 28, a day every month has; the loan's own day can be up to 31.
        terms.fixedDay = chance(0.7) ? terms.loanDate.day() : uniform(1, 28);
        // Half a percent of the amount, rounded to cents: 12,300 gives 61.50.
        terms.reward = chance(0.1) ? std::round(terms.amount * 0.5) / 100.0 : 0.0;
        const Schedule schedule = ComputeSchedule(terms);
        // Besides skipping an empty loan, this guarantees that rows.last() below has an element.
        if (schedule.rows.isEmpty())
            continue;
        const QString methodName = repayMethodName(method);

        // A few loans were sold on a day between their start and today: what fell due by then
        // was received, the rest transferred.
        const bool sold = chance(0.02) && terms.loanDate.daysTo(today) > 30;
        // The 30-day condition above also keeps the range from 1 to the loan's age valid.
        const QDate saleDate = sold ? terms.loanDate.addDays(uniform(1, int(terms.loanDate.daysTo(today)))) : QDate();
        // The reward is dated on the loan day, carries no principal and stays out of the received
        // sums; jcxq has its own column for it.
        if (terms.reward > 0)
            dsmx.add({++gjid, loanId, terms.platform, QStringLiteral("0/0"), NumberText::amount(terms.reward),
                      QStringLiteral("0.00"), NumberText::amount(terms.reward), terms.loanDate, methodName,
                      QStringLiteral("奖")});
        qint64 principalIn = 0;
        qint64 interestIn = 0;
        qint64 outstanding = 0;
        int received = 0;
        QString nextDue;
        for (const ScheduleRow& row : schedule.rows) {
            const QDate due = NumberText::parseDate(row.due);
            QString state = QStringLiteral("否");
            // An instalment due on the sale day itself counts as received. For unsold loans the
            // comparison is strict: one due today stays open, and about 5% of earlier ones stay
            // open as overdue.
            if (sold)
                state = due <= saleDate ? QStringLiteral("是") : QStringLiteral("转");
            else if (due < today && chance(0.95))
                state = QStringLiteral("是");
            if (state == u"是") {
                principalIn += cents(row.principal);
                interestIn += cents(row.interest);
                ++received;
            } else if (state == u"转") {
                outstanding += cents(row.principal);
            } else if (nextDue.isEmpty()) {
                // Keeps the first open row, even if later ones were received. With 5 of 12
                // instalments past due and the third missed, the loan shows 4/12 and the third's
                // date.
                nextDue = row.due;
            }
            dsmx.add({++gjid, loanId, terms.platform, row.period, row.amount, row.principal, row.interest, due,
                      row.method, state});
        }
        qint64 interestDue = cents(schedule.interestTotal);
        // A sale after the last principal was repaid leaves nothing to transfer, so no such row is
        // written. Otherwise the price differs from the principal by up to 20.00 and the
        // difference is booked as interest: 50,000 cents sold for 48,500 gives -15.00. Interest
        // due is then set to interest received, leaving none pending.
        if (sold && outstanding > 0) {
            const qint64 price = outstanding + uniform(-2000, 2000);
            dsmx.add({++gjid, loanId, terms.platform, QStringLiteral("0/0"), centsText(price), centsText(outstanding),
                      centsText(price - outstanding), saleDate, methodName, QStringLiteral("是")});
            interestIn += price - outstanding;
            principalIn += outstanding;
            interestDue = interestIn;
        }
        // Written after the instalment loop because it needs its totals. With no open instalment,
        // the last column falls back to the final due date.
        jcxq.add({loanId, terms.platform, terms.loanDate, NumberText::amount(terms.amount), centsText(interestDue),
                  centsText(principalIn), centsText(interestIn), termText(terms.term, terms.unit), int(method),
                  NumberText::amount(terms.rate), NumberText::plain(terms.fee), terms.fixedDay,
                  NumberText::amount(terms.reward), QStringLiteral("%1/%2").arg(received).arg(schedule.rows.size()),
                  schedule.endDate, nextDue.isEmpty() ? schedule.rows.last().due : nextDue});
    }
    jcxq.flush();
    dsmx.flush();
    counts.instalments = dsmx.total();

    // Several years of income: a salary every month and now and then something else.
    BulkInsert srtj(QStringLiteral("srtj"),
                    {QStringLiteral("类别"), QStringLiteral("金额"), QStringLiteral("备注"), QStringLiteral("时间")}, 500);
    // A larger scale repeats the same 60 months instead of reaching further back; 0.02 still gives
    // one copy.
    const int incomeScale = std::max(1, int(std::lround(scale)));
    for (int copy = 0; copy < incomeScale; ++copy) {
        for (int month = 0; month < 60; ++month) {
            // Starting from the first of the month keeps the offsets inside it: 9 days on is the
            // 10th, and 27 is the 28th, which February has too.
            const QDate first = QDate(today.year(), today.month(), 1).addMonths(-month);
            srtj.add({QStringLiteral("工资收入"), centsText(uniform(800000, 1500000)), QStringLiteral("工资"),
                      first.addDays(9)});
            if (chance(0.5))
                srtj.add({QStringLiteral("其他收入"), centsText(uniform(10000, 300000)), QStringLiteral("无"),
                          first.addDays(uniform(0, 27))});
        }
    }
    srtj.flush();
    counts.incomes = srtj.total();

    BulkInsert kyye(QStringLiteral("kyye"),
                    {QStringLiteral("id"), QStringLiteral("ncye"), QStringLiteral("y1"), QStringLiteral("y2"),
                     QStringLiteral("y3"), QStringLiteral("y4"), QStringLiteral("y5"), QStringLiteral("y6"),
                     QStringLiteral("y7"), QStringLiteral("y8"), QStringLiteral("y9"), QStringLiteral("y10"),
                     QStringLiteral("y11"), QStringLiteral("y12")},
                    50);
    for (int year = today.year() - 4; year <= today.year(); ++year) {
        // The braces make a list holding the year; parentheses would make a list of that many
        // empty values. The 13 amounts that follow fill ncye and y1 to y12.
        QVariantList row{year};
        for (int i = 0; i < 13; ++i)
            row << centsText(qint64(uniform(0, 100000000)));
        kyye.add(row);
    }
    kyye.flush();
    counts.balanceYears = kyye.total();
    // Must follow the last flush, so that every batch belongs to the transaction.
    transaction.commit();
    return counts;
}

} // namespace benchgen
