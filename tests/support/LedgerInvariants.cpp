#include "LedgerInvariants.h"

#include "db/Conn.h"
#include "db/Odbc.h"

#include <QHash>
#include <QSet>

#include <stdexcept>

namespace {

QString text(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }

QString amount(qint64 cents)
{
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 a = cents < 0 ? -cents : cents;
    return sign + QStringLiteral("%1.%2").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

class Reader {
public:
    explicit Reader(const QString& database)
        : m_database(database)
    {
        try {
            m_connection.open(conn::connectionText(conn::ConnectionKind::Server), odbc::Connection::Encoding::Utf8);
        } catch (const DbError& e) {
            throw std::runtime_error("invariant check cannot connect: " + e.message().toStdString());
        }
    }

    // sql names the tables as {jcxq}, {dsmx}, {ptsz}, {yels}, ...: they are taken from the database checked.
    odbc::Result rows(QString sql)
    {
        for (const char* table : {"jcxq", "dsmx", "ptsz", "yels", "hxjl", "hsjl", "hsmx"}) {
            const QString name = QString::fromLatin1(table);
            sql.replace(u'{' + name + u'}', u'`' + m_database + QStringLiteral("`.") + name);
        }
        try {
            return m_connection.execute(sql);
        } catch (const DbError& e) {
            throw std::runtime_error("invariant check failed to read: " + e.message().toStdString());
        }
    }

private:
    QString m_database;
    odbc::Connection m_connection;
};

// What the dsmx rows of one loan add up to. Instalments are the k/N rows; "0/0" rows are the
// reward ("奖") and the sale of the claim ("是").
struct LoanRows {
    qint64 instalments = 0;
    qint64 open = 0;
    qint64 transferred = 0;
    qint64 rewards = 0;
    qint64 sales = 0;
    qint64 interest = 0;
    qint64 receivedPrincipal = 0;
    qint64 receivedInterest = 0;
    qint64 otherPlatform = 0;
    qint64 receivedInstalments = 0; // k/N rows received
    qint64 scheduledPrincipal = 0;  // the k/N rows' principal: what the schedule lends out
};

QHash<qint64, LoanRows> loanRows(Reader& reader)
{
    const odbc::Result result = reader.rows(QStringLiteral(
        "select d.jgid,"
        " sum(d.期号 not in ('0/0', '提前还款')), sum(d.期号<>'0/0' and d.是否还款='否'),"
        " sum(d.期号<>'0/0' and d.是否还款='转'),"
        " sum(d.期号='0/0' and d.是否还款='奖'), sum(d.期号='0/0' and d.是否还款='是'),"
        " sum(if(d.期号<>'0/0' and d.是否还款 not in ('提', '核'), d.利息, 0)),"
        " sum(if(d.期号<>'0/0' and d.是否还款='是', d.本金, 0)), sum(if(d.期号<>'0/0' and d.是否还款='是', d.利息, 0)),"
        " sum(j.JLID is not null and binary d.平台名称<>binary j.平台名称),"
        " sum(d.期号 not in ('0/0', '提前还款') and d.是否还款='是'), sum(if(d.期号 not in ('0/0', '提前还款'), d.本金, 0))"
        " from {dsmx} d left join {jcxq} j on j.JLID=d.jgid group by d.jgid"));
    QHash<qint64, LoanRows> out;
    for (const auto& row : result.rows) {
        LoanRows r;
        r.instalments = text(row[1]).toLongLong();
        r.open = text(row[2]).toLongLong();
        r.transferred = text(row[3]).toLongLong();
        r.rewards = text(row[4]).toLongLong();
        r.sales = text(row[5]).toLongLong();
        r.interest = centsOf(text(row[6]));
        r.receivedPrincipal = centsOf(text(row[7]));
        r.receivedInterest = centsOf(text(row[8]));
        r.otherPlatform = text(row[9]).toLongLong();
        r.receivedInstalments = text(row[10]).toLongLong();
        r.scheduledPrincipal = centsOf(text(row[11]));
        out.insert(row[0].toLongLong(), r);
    }
    return out;
}

void checkLoans(Reader& reader, QStringList& breaks)
{
    QHash<qint64, LoanRows> rows = loanRows(reader);
    const odbc::Result loans = reader.rows(QStringLiteral(
        "select j.JLID, j.平台名称, j.期号, j.待收利息, j.已收本金, j.已收利息, j.借出金额, j.奖励金额,"
        " (select count(*) from {ptsz} p where p.平台名称=j.平台名称), j.坏账本金 from {jcxq} j order by j.JLID"));
    for (const auto& loan : loans.rows) {
        const qint64 id = loan[0].toLongLong();
        const QString where = QStringLiteral("loan %1 (%2)").arg(id).arg(text(loan[1]));
        const LoanRows r = rows.take(id);
        const qint64 toCollect = centsOf(text(loan[3]));
        const qint64 principal = centsOf(text(loan[4]));
        const qint64 interest = centsOf(text(loan[5]));
        const qint64 lent = centsOf(text(loan[6]));
        const qint64 reward = centsOf(text(loan[7]));
        const bool platformKept = text(loan[8]).toLongLong() > 0;
        const qint64 lost = centsOf(text(loan[9]));

        bool counted = false;
        const qint64 expected = text(loan[2]).section(u'/', 1).toLongLong(&counted);
        if (counted && platformKept && r.instalments != expected)
            breaks << QStringLiteral("%1: %2 instalment rows, its 期号 %3 counts %4")
                          .arg(where)
                          .arg(r.instalments)
                          .arg(text(loan[2]))
                          .arg(expected);
        if (counted && !platformKept && r.instalments > expected)
            breaks << QStringLiteral("%1: %2 instalment rows, more than the %3 of its 期号").arg(where).arg(r.instalments).arg(expected);
        if (!platformKept && r.open > 0)
            breaks << QStringLiteral("%1: its platform is gone but %2 open instalments remain").arg(where).arg(r.open);
        if (r.rewards != (reward > 0 ? 1 : 0))
            breaks << QStringLiteral("%1: %2 reward rows for a reward of %3").arg(where).arg(r.rewards).arg(amount(reward));
        if (r.otherPlatform > 0)
            breaks << QStringLiteral("%1: %2 dsmx rows name another platform").arg(where).arg(r.otherPlatform);

        const bool sold = r.sales > 0 || r.transferred > 0;
        if (sold) {
            if (r.sales != 1 || r.open != 0)
                breaks << QStringLiteral("%1: sold with %2 sale rows and %3 open instalments").arg(where).arg(r.sales).arg(r.open);
            if (toCollect != interest || principal != lent)
                breaks << QStringLiteral("%1: sold, but 待收利息 %2 / 已收利息 %3 / 已收本金 %4 / 借出金额 %5")
                              .arg(where, amount(toCollect), amount(interest), amount(principal), amount(lent));
            continue;
        }
        if (r.open > 0 && lost != 0)
            breaks << QStringLiteral("%1: %2 open instalments beside 坏账本金 %3").arg(where).arg(r.open).arg(amount(lost));
        // A loan that ran to plan has what its schedule lent out: equal instalments may round
        // their principal to a cent or two less than the amount.
        const bool ranToPlan = lost == 0 && r.receivedInstalments == r.instalments && principal == r.scheduledPrincipal;
        if (r.open == 0 && r.instalments > 0 && lent > 0 && principal + lost != lent && !ranToPlan)
            breaks << QStringLiteral("%1: no open instalment, but 已收本金 %2 + 坏账本金 %3 is not 借出金额 %4")
                          .arg(where, amount(principal), amount(lost), amount(lent));
        if (toCollect != r.interest)
            breaks << QStringLiteral("%1: 待收利息 %2, its instalments' interest adds up to %3")
                          .arg(where, amount(toCollect), amount(r.interest));
        if (principal != r.receivedPrincipal || interest != r.receivedInterest)
            breaks << QStringLiteral("%1: 已收本金 %2 / 已收利息 %3, its received instalments add up to %4 / %5")
                          .arg(where, amount(principal), amount(interest), amount(r.receivedPrincipal),
                               amount(r.receivedInterest));
    }
    // What is left belongs to no loan.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        breaks << QStringLiteral("dsmx rows of loan %1, which is not stored").arg(it.key());
}

// A balance and its journal change in one transaction: a platform's last journal row ends
// at the balance it has.
void checkJournal(Reader& reader, QStringList& breaks)
{
    const odbc::Result rows = reader.rows(QStringLiteral(
        "select p.平台名称, p.可用余额, y.变动后 from {ptsz} p join {yels} y on y.lsid="
        " (select max(z.lsid) from {yels} z where z.ryid=p.ryid)"));
    for (const auto& row : rows.rows) {
        if (centsOf(text(row[1])) != centsOf(text(row[2])))
            breaks << QStringLiteral("platform %1: balance %2, its journal ends at %3")
                          .arg(text(row[0]), amount(centsOf(text(row[1]))), amount(centsOf(text(row[2]))));
    }
}

// Write-offs and recoveries: a loan's written-off rows ("核") go with a write-off not undone,
// recoveries never exceed what was written off, and every cent of a recovery is given to a loan.
void checkFailures(Reader& reader, QStringList& breaks)
{
    const odbc::Result loans = reader.rows(QStringLiteral(
        "select j.JLID, j.坏账本金, j.已回收,"
        " (select coalesce(sum(m.金额), 0) from {hsmx} m where m.jgid=j.JLID),"
        " (select count(*) from {dsmx} d where d.jgid=j.JLID and d.是否还款='核'),"
        " (select count(*) from {hxjl} h where h.jgid=j.JLID and h.撤销日期 is null),"
        " (select coalesce(sum(h.本金), 0) from {hxjl} h where h.jgid=j.JLID and h.撤销日期 is null)"
        " from {jcxq} j"));
    for (const auto& row : loans.rows) {
        const QString where = QStringLiteral("loan %1").arg(text(row[0]));
        const qint64 lost = centsOf(text(row[1]));
        const qint64 recovered = centsOf(text(row[2]));
        if (recovered > lost)
            breaks << QStringLiteral("%1: 已回收 %2 above 坏账本金 %3").arg(where, amount(recovered), amount(lost));
        if (recovered != centsOf(text(row[3])))
            breaks << QStringLiteral("%1: 已回收 %2, its recovery shares add up to %3")
                          .arg(where, amount(recovered), amount(centsOf(text(row[3]))));
        const bool writtenOffRows = text(row[4]).toLongLong() > 0;
        const bool writeOff = text(row[5]).toLongLong() > 0;
        if (writtenOffRows != writeOff)
            breaks << QStringLiteral("%1: %2 written-off instalments, %3 write-offs in force")
                          .arg(where, text(row[4]), text(row[5]));
        if (writeOff && centsOf(text(row[6])) > lost)
            breaks << QStringLiteral("%1: written off %2, above its 坏账本金 %3")
                          .arg(where, amount(centsOf(text(row[6]))), amount(lost));
    }
    const odbc::Result recoveries = reader.rows(QStringLiteral(
        "select r.hsid, r.金额, (select coalesce(sum(m.金额), 0) from {hsmx} m where m.hsid=r.hsid) from {hsjl} r"));
    for (const auto& row : recoveries.rows) {
        if (centsOf(text(row[1])) != centsOf(text(row[2])))
            breaks << QStringLiteral("recovery %1 of %2: its shares add up to %3")
                          .arg(text(row[0]), amount(centsOf(text(row[1]))), amount(centsOf(text(row[2]))));
    }
}

void checkBalances(const QString& database, const LedgerInvariantOptions& options, QStringList& breaks)
{
    if (options.expectedBalances.isEmpty() && options.absentPlatforms.isEmpty())
        return;
    const QMap<QString, qint64> balances = platformBalances(database);
    for (auto it = options.expectedBalances.cbegin(); it != options.expectedBalances.cend(); ++it) {
        if (!balances.contains(it.key()))
            breaks << QStringLiteral("platform %1 is missing (expected balance %2)").arg(it.key(), amount(it.value()));
        else if (balances.value(it.key()) != it.value())
            breaks << QStringLiteral("platform %1: balance %2, expected %3")
                          .arg(it.key(), amount(balances.value(it.key())), amount(it.value()));
    }
    for (const QString& name : options.absentPlatforms)
        if (balances.contains(name))
            breaks << QStringLiteral("platform %1 is still stored").arg(name);
}

} // namespace

qint64 centsOf(const QString& decimal)
{
    const QString t = decimal.trimmed();
    if (t.isEmpty())
        return 0;
    const bool negative = t.startsWith(u'-');
    const QString digits = negative ? t.mid(1) : t;
    const qint64 whole = digits.section(u'.', 0, 0).toLongLong();
    const QString fraction = (digits.section(u'.', 1, 1) + QStringLiteral("00")).left(2);
    const qint64 cents = whole * 100 + fraction.toLongLong();
    return negative ? -cents : cents;
}

QMap<QString, qint64> platformBalances(const QString& database)
{
    Reader reader(database);
    QMap<QString, qint64> out;
    for (const auto& row : reader.rows(QStringLiteral("select 平台名称, 可用余额 from {ptsz}")).rows)
        out.insert(text(row[0]), centsOf(text(row[1])));
    return out;
}

QStringList ledgerInvariantBreaks(const QString& database, const LedgerInvariantOptions& options)
{
    Reader reader(database);
    QStringList breaks;
    checkLoans(reader, breaks);
    checkJournal(reader, breaks);
    checkFailures(reader, breaks);
    checkBalances(database, options, breaks);
    return breaks;
}
