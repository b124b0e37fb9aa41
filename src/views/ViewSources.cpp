#include "views/ViewSources.h"

#include "db/RowReader.h"

#include "base/HugePages.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "db/DbError.h"
#include "failure/PlatformStatus.h"
#include "base/Money.h"

#include <QVariant>

namespace views {

namespace {

QString cellText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return NumberText::dateText(v.toDate());
    return v.toString();
}

// The rows of a list, as texts straight from the driver: the views read hundreds of
// thousands of rows, and a QVariant per cell would only be turned into this text again.
TextGrid texts(const QString& sql, const QVariantList& params = {})
{
    return conn::SharedConnection().executeTexts(sql, params).rows;
}

odbc::Result run(const QString& sql, const QVariantList& params = {})
{
    return conn::SharedConnection().execute(sql, params);
}

QString quotedName(QString name) { return u'`' + name.replace(u'`', QStringLiteral("``")) + u'`'; }

// Adds year's kyye row with every balance 0. The balances are reached by position, as they
// are read: columns holds the names that "select * from kyye" gives positions 0 (the year) to 13.
void addYearRow(int year, const QVector<QString>& columns)
{
    if (columns.size() < 14)
        throw DbError(QStringLiteral("可用余额表 kyye 的列数不对：应有 14 列，实有 %1 列。").arg(columns.size()));
    QStringList names;
    QStringList values{QStringLiteral("?")};
    for (int position = 0; position <= 13; ++position)
        names << quotedName(columns[position]);
    for (int position = 1; position <= 13; ++position)
        values << QStringLiteral("0");
    // The key keeps two fills racing from adding two rows; the second one changes nothing.
    run(QStringLiteral("insert into kyye (%1) values (%2) on duplicate key update %3=%3")
            .arg(names.join(u','), values.join(u','), names.first()),
        {year});
}

} // namespace

QStringList readPlatformNames()
{
    conn::ScopedConnection connection;
    QStringList names;
    for (const auto& row : run(QStringLiteral("select 平台名称 from ptsz order by ryid")).rows)
        names.append(cellText(row.value(0)));
    return names;
}

overview::Input readOverview(const OverviewFilter& filter, bool thisMonthMode, const QDate& today)
{
    overview::Input input;
    input.today = today;
    input.thisMonthMode = thisMonthMode;

    QString where = QStringLiteral("是否还款='否'");
    QVariantList params;
    switch (filter.kind) {
    case OverviewFilter::Kind::All:
        break;
    case OverviewFilter::Kind::Platform:
        where = QStringLiteral("平台名称=? and ") + where;
        params << filter.platform;
        break;
    case OverviewFilter::Kind::Search:
        where = QStringLiteral("待收 like ? and ") + where;
        params << QString(u'%' + filter.search + u'%');
        break;
    }
    // This month's and overdue instalments are exactly those due before next month; leaving
    // the rest on the server keeps the first view quick however long the ledger is.
    if (thisMonthMode) {
        where += QStringLiteral(" and 到期时间 < ?");
        params << QDate(today.year(), today.month(), 1).addMonths(1);
    }

    conn::ScopedConnection connection;
    input.rows = texts(QStringLiteral("select gjid, 平台名称, 到期时间, 待收, 本金, 利息, 期号, 还款方式, jgid "
                                     "from dsmx where %1 order by 到期时间 asc, gjid asc")
                          .arg(where),
                      params);

    // Sums on the server are exact decimals.
    const odbc::Result groups = run(QStringLiteral(
        "select 是否还款, year(到期时间), month(到期时间), count(*), sum(本金), sum(利息), sum(待收) "
        "from dsmx group by 是否还款, year(到期时间), month(到期时间)"));
    for (const auto& row : groups.rows) {
        overview::MonthGroup g;
        g.state = cellText(row.value(0));
        g.year = row.value(1).toInt();
        g.month = row.value(2).toInt();
        g.count = row.value(3).toLongLong();
        g.principalCents = Money::cents(cellText(row.value(4)));
        g.interestCents = Money::cents(cellText(row.value(5)));
        g.amountCents = Money::cents(cellText(row.value(6)));
        input.groups.append(g);
    }
    input.balanceCents = Money::cents(cellText(run(QStringLiteral("select sum(可用余额) from ptsz")).rows.value(0).value(0)));
    return input;
}

namespace {

// A table's rows in key order, of one platform name or of all, on a connection of their own.
TextGrid readOfPlatform(const QString& select, const std::optional<QString>& platform, const QString& key)
{
    QString sql = select;
    QVariantList params;
    if (platform) {
        sql += QStringLiteral(" where 平台名称=?");
        params << *platform;
    }
    sql += QStringLiteral(" order by ") + key;
    conn::ScopedConnection connection;
    return texts(sql, params);
}

} // namespace

namespace {

const QString kLoanColumns = QStringLiteral("select JLID, 平台名称, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, "
                                            "固定还款日, 借出日期, 到期日期, 利率, 管理费, 还款方式, 坏账本金, 提前还款日 from jcxq");

} // namespace

TextGrid readLoans(const std::optional<QString>& platform)
{
    return readOfPlatform(kLoanColumns, platform, QStringLiteral("JLID"));
}

loanlist::Result readLoanList(const std::optional<QString>& platform)
{
    QString sql = kLoanColumns;
    QVariantList params;
    if (platform) {
        sql += QStringLiteral(" where 平台名称=?");
        params << *platform;
    }
    sql += QStringLiteral(" order by JLID");
    loanlist::Builder builder;
    conn::ScopedConnection connection;
    conn::SharedConnection().executeTextRows(
        sql, params, [&builder](qsizetype loans) { builder.reserve(loans); },
        [&builder](const TextGrid& row) { builder.add(row, 0); });
    return builder.finish();
}

TextGrid readJournal(const std::optional<QString>& platform)
{
    return readOfPlatform(QStringLiteral("select lsid, date_format(时间, '%Y-%m-%d %H:%i:%s'), 平台名称, 原因, 金额, 变动前, "
                                         "变动后, jgid, gjid from yels"),
                          platform, QStringLiteral("lsid"));
}

} // namespace views

namespace views {

statistics::Input readStatistics(const QStringList& platforms)
{
    statistics::Input input;
    input.platforms = platforms;
    conn::ScopedConnection connection;
    // The server adds up each platform's loans: the list needs their sums, not tens of
    // thousands of loans. The amounts are exact decimals of two places, so these sums and the
    // cells made of them are the cents that totalLoans() gives from the loans one by one.
    // Names are grouped byte for byte, as the list matches them (the column's own collation
    // would join "a" and "A ").
    const odbc::Result sums = run(QStringLiteral(
        "select min(平台名称), sum(借出金额), sum(待收利息), sum(已收本金), sum(已收利息), sum(奖励金额), sum(利率), "
        "count(*), sum(坏账本金) from jcxq group by cast(平台名称 as binary)"));
    input.loanTotals.reserve(sums.rows.size());
    for (const auto& row : sums.rows) {
        const qint64 lent = Money::cents(cellText(row.value(1)));
        const qint64 interest = Money::cents(cellText(row.value(2)));
        const qint64 principalReceived = Money::cents(cellText(row.value(3)));
        const qint64 interestReceived = Money::cents(cellText(row.value(4)));
        const qint64 rewards = Money::cents(cellText(row.value(5)));
        const qint64 lost = Money::cents(cellText(row.value(8)));
        statistics::LoanTotals t;
        t.platform = cellText(row.value(0));
        t.outstanding = lent + interest - principalReceived - interestReceived - lost;
        t.principalDue = lent - principalReceived - lost;
        t.interestReceived = interestReceived;
        t.interestDue = interest - interestReceived;
        t.rewards = rewards;
        t.income = interest + rewards;
        t.rateCents = Money::cents(cellText(row.value(6)));
        t.count = row.value(7).toLongLong();
        input.loanTotals.append(t);
    }
    for (const auto& row : run(QStringLiteral("select 平台名称, 可用余额 from ptsz order by ryid")).rows) {
        const QString name = cellText(row.value(0));
        if (!input.balances.contains(name))
            input.balances.insert(name, cellText(row.value(1)));
    }
    return input;
}

returns::Input readReturns(const QDate& today)
{
    returns::Input input;
    input.today = today;
    // Tens of thousands of loans and hundreds of thousands of rows: read straight into
    // numbers and dates, each distinct name, state and period decoded once and shared.
    conn::ScopedConnection connection;
    conn::Connection& db = conn::SharedConnection();
    conn::RowReader::read(db,
                    QStringLiteral("select JLID, 平台名称, 借出日期, 借出金额, 已收本金, 利率, 到期日期, 坏账本金, 已回收 "
                                   "from jcxq order by JLID"),
                    {}, [&input](const conn::RowReader::Row& row) {
                        if (input.loans.isEmpty()) {
                            input.loans.reserve(row.expectedRows());
                            HugePages::prefer(input.loans.constData(), size_t(input.loans.capacity()) * sizeof(returns::Loan));
                        }
                        input.loans.append({row.integer(0), row.text(1), row.date(2), row.cents(3), row.cents(4),
                                            row.cents(5), row.date(6), row.cents(7), row.cents(8)});
                    });
    // Rows sold, closed by an early repayment or written off never bring money.
    conn::RowReader::read(db,
                    QStringLiteral("select jgid, 到期时间, 待收, 是否还款, 期号 from dsmx "
                                   "where 是否还款 not in (?, ?, ?) order by gjid"),
                    {QStringLiteral("转"), QStringLiteral("提"), QStringLiteral("核")},
                    [&input](const conn::RowReader::Row& row) {
                        if (input.instalments.isEmpty()) {
                            input.instalments.reserve(row.expectedRows());
                            HugePages::prefer(input.instalments.constData(),
                                              size_t(input.instalments.capacity()) * sizeof(returns::Instalment));
                        }
                        input.instalments.append(
                            {row.integer(0), row.date(1), row.cents(2), row.text(3), row.text(4)});
                    });
    // Each loan's share of each recovery, on the recovery's day.
    conn::RowReader::read(db,
                    QStringLiteral("select m.jgid, h.日期, m.金额 from hsmx m join hsjl h on h.hsid=m.hsid "
                                   "order by h.日期, m.hmid"),
                    {}, [&input](const conn::RowReader::Row& row) {
                        input.recoveries.append({row.integer(0), row.date(1), row.cents(2)});
                    });
    for (const auto& row : run(QStringLiteral("select 平台名称, 预期回收率 from ptsz")).rows)
        input.expectedRecovery.insert(cellText(row.value(0)), Money::cents(cellText(row.value(1))));
    return input;
}

recovery::Input readRecovery()
{
    recovery::Input input;
    conn::ScopedConnection connection;
    // Names byte for byte, as the returns group them; the server adds up the loans.
    const odbc::Result sums = run(QStringLiteral(
        "select min(平台名称), sum(坏账本金), sum(已回收) from jcxq where 坏账本金<>0 or 已回收<>0 "
        "group by cast(平台名称 as binary) order by min(JLID)"));
    for (const auto& row : sums.rows)
        input.loans.append({cellText(row.value(0)), Money::cents(cellText(row.value(1))),
                            Money::cents(cellText(row.value(2)))});
    // A recovery reaches a platform through its loans' shares: they follow a renamed platform.
    const odbc::Result payouts = run(QStringLiteral(
        "select min(j.平台名称), h.hsid, h.日期, sum(m.金额) from hsmx m join hsjl h on h.hsid=m.hsid "
        "join jcxq j on j.JLID=m.jgid group by cast(j.平台名称 as binary), h.hsid, h.日期"));
    for (const auto& row : payouts.rows) {
        const QVariant day = row.value(2);
        input.payouts.append({cellText(row.value(0)), row.value(1).toInt(),
                              day.typeId() == QMetaType::QDate ? day.toDate() : NumberText::parseDate(cellText(day)),
                              Money::cents(cellText(row.value(3)))});
    }
    for (const QString& name : readPlatformNames())
        input.statuses.insert(name, PlatformStatus::normal());
    const QMap<QString, PlatformStatus::Current> statuses = PlatformStatus::currentStatuses();
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        input.statuses.insert(it.key(), it->status);
    return input;
}

overdue::Input readOverdue(const QDate& today)
{
    overdue::Input input;
    input.today = today;
    conn::ScopedConnection connection;
    // One statement, its rows already summed on the server (exact decimals): at most one row per
    // platform and overdue day, however many instalments are late. The buckets are drawn from
    // the dates in overdue::compute, so that their edges are in one place. Names are grouped
    // byte for byte, as the lists keep them apart.
    const odbc::Result groups = run(QStringLiteral("select min(平台名称), 到期时间, count(*), sum(本金), sum(待收) from dsmx "
                                                   "where 是否还款=? and 到期时间<? "
                                                   "group by cast(平台名称 as binary), 到期时间"),
                                    {QStringLiteral("否"), today});
    input.groups.reserve(groups.rows.size());
    for (const auto& row : groups.rows) {
        const QVariant due = row.value(1);
        input.groups.append({cellText(row.value(0)),
                             due.typeId() == QMetaType::QDate ? due.toDate() : NumberText::parseDate(cellText(due)),
                             row.value(2).toLongLong(), Money::cents(cellText(row.value(3))),
                             Money::cents(cellText(row.value(4)))});
    }
    return input;
}

monthly::Input readMonthly(int year, qint64 previousStartBalance, MissingYearRow missing)
{
    monthly::Input input;
    input.year = year;
    input.previousStartBalance = previousStartBalance;
    conn::ScopedConnection connection;
    const auto lending = run(QStringLiteral("select month(到期时间), sum(利息) from dsmx "
                                            "where 是否还款 in ('是', '奖') and year(到期时间)=? group by month(到期时间)"),
                             {year});
    for (const auto& row : lending.rows) {
        const int m = row.value(0).toInt();
        if (m >= 1 && m <= 12)
            input.lendingCents[m] = Money::cents(cellText(row.value(1)));
    }
    // Write-offs undone since count in no month.
    const auto writtenOff = run(QStringLiteral("select month(日期), sum(本金) from hxjl where 撤销日期 is null and year(日期)=? "
                                               "group by month(日期)"),
                                {year});
    for (const auto& row : writtenOff.rows) {
        const int m = row.value(0).toInt();
        if (m >= 1 && m <= 12)
            input.writtenOffCents[m] = Money::cents(cellText(row.value(1)));
    }
    const auto recovered = run(QStringLiteral("select month(日期), sum(金额) from hsjl where year(日期)=? group by month(日期)"),
                               {year});
    for (const auto& row : recovered.rows) {
        const int m = row.value(0).toInt();
        if (m >= 1 && m <= 12)
            input.recoveredCents[m] = Money::cents(cellText(row.value(1)));
    }
    const auto income = run(QStringLiteral("select month(时间), 类别, sum(金额) from srtj where year(时间)=? "
                                           "group by month(时间), 类别"),
                            {year});
    for (const auto& row : income.rows) {
        const int m = row.value(0).toInt();
        const QString category = cellText(row.value(1));
        if (m < 1 || m > 12)
            continue;
        if (category == u"工资收入")
            input.salaryCents[m] += Money::cents(cellText(row.value(2)));
        else if (category == u"其他收入")
            input.otherCents[m] += Money::cents(cellText(row.value(2)));
    }
    const auto balances = run(QStringLiteral("select * from kyye where id=?"), {year});
    if (balances.rows.isEmpty()) {
        if (missing == MissingYearRow::Create)
            addYearRow(year, balances.columns);
    } else {
        QVector<qint64> row;
        for (int position = 1; position <= 13; ++position)
            row.append(Money::cents(cellText(balances.rows.first().value(position))));
        input.balanceRow = row;
    }
    return input;
}

bool ensureYearRow(int year)
{
    conn::ScopedConnection connection;
    const auto balances = run(QStringLiteral("select * from kyye where id=?"), {year});
    if (!balances.rows.isEmpty())
        return false;
    addYearRow(year, balances.columns);
    return true;
}

} // namespace views
