/*
 * Produces reproducible batches of JSON command lines for a ledger, and creates, copies, dumps and
 * compares the databases they run on. seedLines() gives the lines that fill an empty ledger.
 * mixedBatch() reads an existing ledger into a Generator, which updates its own picture of loans,
 * incomes and platforms with each line it emits, so that later lines still make sense. The lines
 * therefore have to run in order, from the state that was read. Random choices come from a seeded
 * generator, so adding, removing or reordering a draw changes what follows it.
 */
#include "LedgerBatch.h"

#include "LedgerInvariants.h"
#include "LedgerKit.h"

#include "db/Schema.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <functional>
#include <optional>
#include <utility>

namespace ledgerbatch {

namespace {

QString in(const QString& database, const QString& table)
{
    return u'`' + database + QStringLiteral("`.") + table;
}

// Writes cents as a decimal text with two padded digits: 1205 gives 12.05. Rates go through here
// too, so 400 becomes 4.00. The amount has to be zero or more, because a negative remainder would
// bring its own sign behind the point.
QString money(qint64 cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Takes values by copy so that the command can be added to it. Compact JSON holds no raw line
// break, which keeps one command on one line, and QJsonObject sorts its keys, so equal values give
// equal text.
QByteArray commandLine(const QString& command, QJsonObject values)
{
    values.insert(QStringLiteral("command"), command);
    return QJsonDocument(values).toJson(QJsonDocument::Compact);
}

// The terms of a new loan on platform as the loan window takes them: every method, months
// and (for the methods that pay by the day) days, sometimes a fee, a reward or a fixed day.
QJsonObject loanTerms(QRandomGenerator& r, const QString& platform)
{
    const int method = int(r.bounded(4));
    const bool byDay = method == 1 || method == 3;
    // The draw happens just for the methods that pay by the day; for the others the random
    // sequence moves on without it.
    const bool days = byDay && r.bounded(3) == 0;
    // The braces evaluate their entries from left to right, which fixes the order of the draws.
    // Amounts run from 100.00 to 49999.99, terms from 30 to 720 days or 1 to 36 months, dates from
    // today back to 699 days ago, and rates from 4.00 to 19.99.
    QJsonObject o{
        {QStringLiteral("platform"), platform},
        {QStringLiteral("amount"), money(10000 + r.bounded(4990000))},
        {QStringLiteral("term"), QString::number(days ? 30 + r.bounded(691) : 1 + r.bounded(36))},
        {QStringLiteral("date"), today().addDays(-qint64(r.bounded(700))).toString(Qt::ISODate)},
        {QStringLiteral("unit"), days ? QStringLiteral("day") : QStringLiteral("month")},
        {QStringLiteral("method"), QString::number(method)},
        {QStringLiteral("rate"), money(400 + r.bounded(1600))},
    };
    if (r.bounded(4) == 0)
        o.insert(QStringLiteral("fee"), money(r.bounded(2000)));
    if (r.bounded(4) == 0)
        o.insert(QStringLiteral("reward"), money(1 + r.bounded(20000)));
    // Days stop at 28 so that the fixed day exists in every month.
    if (byDay && r.bounded(3) == 0)
        o.insert(QStringLiteral("day"), QString::number(1 + r.bounded(28)));
    return o;
}

// Some notes carry quotes, a semicolon, dashes or a literal backslash, to show whether text
// survives the way into the ledger unchanged. The empty one stands for an income without a note.
const QStringList Notes = {QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("稿费 三月"),
                           QStringLiteral("利息'\";--"), QStringLiteral("备注\\n"), QString()};

// Draws 1.00 to 20000.99. Category and note are optional, and an empty note leaves the field out
// instead of sending an empty text.
QJsonObject incomeFields(QRandomGenerator& r)
{
    QJsonObject o{{QStringLiteral("amount"), money(100 + r.bounded(2000000))}};
    if (r.bounded(2) == 0)
        o.insert(QStringLiteral("category"), r.bounded(2) == 0 ? QStringLiteral("工资收入") : QStringLiteral("其他收入"));
    const QString note = Notes[r.bounded(Notes.size())];
    if (!note.isEmpty())
        o.insert(QStringLiteral("note"), note);
    return o;
}

// What the generator knows of the ledger as the lines so far leave it.
struct Loan {
    int id = 0;
    // Stays -1 when the loan names a platform that was not found, which matches no platform later.
    int platform = 0; // index into the platforms
    QDate date;
    qint64 amountCents = 0;
    QList<int> open;     // open instalments (gjid), while their keys are known
    QList<int> received; // instalments this batch received
    bool rowsKnown = true; // false once a change replaced its instalments
    bool collected = false; // money came in (a receipt or the sale): its terms are locked
    bool closed = false;    // sold, or nothing open any more
    bool gone = false;      // deleted, or lost with its platform
};

struct Platform {
    QString name;
    // A deleted platform keeps its place in the list, because loans refer to platforms by index.
    bool gone = false;
};

// Draws lines that fit the ledger as the earlier lines leave it. The bookkeeping changes when a
// line is emitted, not when it runs, so it holds as long as the lines meant to succeed do succeed.
class Generator {
public:
    // Reads the ledger in key order, so that the same contents and seed lead to the same picks.
    // Receipts and sales are not read: loans start out as neither collected nor closed, which fits
    // a ledger where nothing has been received or sold yet.
    Generator(const QString& database, quint32 seed, bool refusals)
        : m_random(seed)
        , m_refusals(refusals)
    {
        for (const QString& name : ledgerkit::query(QStringLiteral("select 平台名称 from %1 order by ryid").arg(in(database, u"ptsz"_qs))))
            m_platforms.append({name});
        QHash<int, int> loanIndex;
        for (const QString& row : ledgerkit::query(QStringLiteral("select JLID, 平台名称, 借出日期, 借出金额 from %1 order by JLID")
                                                       .arg(in(database, u"jcxq"_qs)))) {
            const QStringList v = row.split(u'|');
            Loan loan;
            loan.id = v[0].toInt();
            loan.platform = platformIndex(v[1]);
            loan.date = QDate::fromString(v[2], Qt::ISODate);
            loan.amountCents = centsOf(v[3]);
            loanIndex.insert(loan.id, int(m_loans.size()));
            m_loans.append(loan);
        }
        for (const QString& row : ledgerkit::query(
                 QStringLiteral("select jgid, gjid from %1 where 是否还款='否' and 期号<>'0/0' order by gjid").arg(in(database, u"dsmx"_qs)))) {
            const int loan = row.section(u'|', 0, 0).toInt();
            // Links the instalment to its loan through the index built above; rows whose loan is
            // not in the ledger are skipped.
            if (loanIndex.contains(loan))
                m_loans[loanIndex.value(loan)].open.append(row.section(u'|', 1, 1).toInt());
        }
        for (const QString& id : ledgerkit::query(QStringLiteral("select dwid from %1 order by dwid").arg(in(database, u"srtj"_qs))))
            m_incomes.append(id.toInt());
    }

    Batch generate(int count)
    {
        using Kind = std::pair<int, std::function<std::optional<QByteArray>()>>;
        // The weights add up to 100, so they read as percentages of the draws. The real shares
        // shift a little, because a kind with nothing to act on returns no line and is drawn
        // again.
        const QList<Kind> kinds = {
            {18, [this] { return addLoan(false); }},
            {1, [this] { return addLoan(true); }},
            {22, [this] { return receive(); }},
            {10, [this] { return interest(); }},
            {7, [this] { return transfer(); }},
            {5, [this] { return changeLoan(); }},
            {4, [this] { return deleteLoan(); }},
            {6, [this] { return balance(); }},
            {9, [this] { return addIncome(); }},
            {3, [this] { return changeIncome(); }},
            {2, [this] { return deleteIncome(); }},
            {3, [this] { return addPlatform(); }},
            {4, [this] { return changePlatform(); }},
            {1, [this] { return renamePlatform(); }},
            {1, [this] { return deletePlatform(); }},
            {2, [this] { return monthBalance(); }},
            {1, [this] { return yearBalance(); }},
            {1, [this] { return setCompany(); }},
        };
        int total = 0;
        for (const Kind& k : kinds)
            total += k.first;
        while (m_batch.lines.size() < count) {
            // Numbers count from 1, and the blank and refused sets hold these numbers, not list
            // indexes.
            const int number = int(m_batch.lines.size()) + 1;
            // Without refusals neither chance is drawn, so the same seed gives a different batch
            // than with them. With them, about one line in 150 is blank and one in 30 of the rest
            // is meant to fail.
            if (m_refusals && m_random.bounded(150) == 0) {
                m_batch.lines.append(QByteArray());
                m_batch.blank.insert(number);
                continue;
            }
            if (m_refusals && m_random.bounded(30) == 0) {
                m_batch.lines.append(refusedLine());
                m_batch.refused.insert(number);
                continue;
            }
            std::optional<QByteArray> line;
            // Tries up to 20 draws until a kind has something to act on. After that an added
            // income fills the place, since it needs nothing from the ledger.
            for (int attempt = 0; attempt < 20 && !line; ++attempt) {
                int draw = int(m_random.bounded(total));
                // Walks the weights, taking off each one passed. A draw of 20 becomes 2 after the
                // first weight of 18 and 1 after the next of 1, which is below 22 and so selects
                // receive().
                for (const Kind& k : kinds) {
                    if (draw < k.first) {
                        line = k.second();
                        break;
                    }
                    draw -= k.first;
                }
            }
            m_batch.lines.append(line ? *line : *addIncome());
        }
        return m_batch;
    }

private:
    // Skips deleted platforms and gives -1 when no live one has the name.
    int platformIndex(const QString& name) const
    {
        for (qsizetype i = 0; i < m_platforms.size(); ++i) {
            if (m_platforms[i].name == name && !m_platforms[i].gone)
                return int(i);
        }
        return -1;
    }

    // The pointers lead into the list itself, so that changes made through them stick. They must
    // be used before anything is appended to or removed from that list.
    template <typename T, typename Keep>
    QList<T*> where(QList<T>& items, const Keep& keep)
    {
        QList<T*> out;
        for (T& item : items) {
            if (keep(item))
                out.append(&item);
        }
        return out;
    }

    // The list must not be empty; callers test that first.
    template <typename T>
    T& any(const QList<T*>& items)
    {
        return *items[m_random.bounded(items.size())];
    }

    Platform* livePlatform()
    {
        const QList<Platform*> live = where(m_platforms, [](const Platform& p) { return !p.gone; });
        return live.isEmpty() ? nullptr : &any(live);
    }

    // One counter serves platforms, renames and companies, so no two names made within a batch are
    // the same.
    QString newName(const QString& prefix) { return prefix + QString::number(++m_serial); }

    // The new loan is not added to m_loans, since its key is not known here. Lines that name a
    // loan or an instalment therefore pick among those the constructor read.
    std::optional<QByteArray> addLoan(bool preview)
    {
        const Platform* platform = livePlatform();
        if (!platform)
            return std::nullopt;
        QJsonObject o = loanTerms(m_random, platform->name);
        if (preview)
            o.insert(QStringLiteral("preview"), true);
        else if (m_random.bounded(5) == 0)
            o.remove(QStringLiteral("date")); // today, as the window fills it in
        return commandLine(QStringLiteral("loan-add"), o);
    }

    std::optional<QByteArray> receive()
    {
        const QList<Loan*> open = where(m_loans, [](const Loan& l) { return !l.gone && !l.closed && !l.open.isEmpty(); });
        if (open.isEmpty())
            return std::nullopt;
        Loan& loan = any(open);
        // Moving the key from open to received keeps it from being received a second time by a
        // regular line, and gives refusedLine() a row for doing just that on purpose.
        const int row = loan.open.takeAt(m_random.bounded(loan.open.size()));
        loan.received.append(row);
        loan.collected = true;
        // The last open instalment closes the loan, which then counts as sold for refusedLine() as
        // well.
        loan.closed = loan.open.isEmpty();
        QJsonObject o{{QStringLiteral("row"), QString::number(row)}};
        // The extra 1 lets the draw reach today: a loan made 10 days ago draws 0 to 10 days. The
        // loan's date must not lie after today.
        if (m_random.bounded(3) == 0)
            o.insert(QStringLiteral("date"), loan.date.addDays(m_random.bounded(loan.date.daysTo(today()) + 1)).toString(Qt::ISODate));
        return commandLine(QStringLiteral("receive"), o);
    }

    // Changes the interest of an open instalment to between 0.00 and 1999.99. The instalment stays
    // open, so it can still be received afterwards.
    std::optional<QByteArray> interest()
    {
        const QList<Loan*> open = where(m_loans, [](const Loan& l) { return !l.gone && !l.closed && !l.open.isEmpty(); });
        if (open.isEmpty())
            return std::nullopt;
        const Loan& loan = any(open);
        return commandLine(QStringLiteral("interest"),
                           {{QStringLiteral("row"), QString::number(loan.open[m_random.bounded(loan.open.size())])},
                            {QStringLiteral("amount"), money(m_random.bounded(200000))}});
    }

    // Asks for a loan that is not closed, without requiring known instalments, so a loan whose
    // terms were changed can still be sold.
    std::optional<QByteArray> transfer()
    {
        const QList<Loan*> open = where(m_loans, [](const Loan& l) { return !l.gone && !l.closed; });
        if (open.isEmpty())
            return std::nullopt;
        Loan& loan = any(open);
        loan.closed = loan.collected = true;
        loan.open.clear();
        // The price lies between half the amount and about 1.1 times it: for a loan of 1000.00,
        // from 500.00 to roughly 1100.00.
        const qint64 price = loan.amountCents / 2 + m_random.bounded(qint64(loan.amountCents * 0.6) + 1);
        return commandLine(QStringLiteral("transfer"),
                           {{QStringLiteral("row"), QString::number(loan.id)}, {QStringLiteral("amount"), money(price)}});
    }

    // Picks loans without any money received, because a receipt or a sale locks the terms.
    std::optional<QByteArray> changeLoan()
    {
        const QList<Loan*> untouched = where(m_loans, [](const Loan& l) { return !l.gone && !l.collected; });
        if (untouched.isEmpty())
            return std::nullopt;
        Loan& loan = any(untouched);
        // Raises the amount by 1.00 to 5000.00 in whole units, so it differs from the old one, and
        // remembers it for a later change or sale price.
        loan.amountCents += 100 * (1 + m_random.bounded(5000));
        loan.rowsKnown = false;
        // The old instalment keys no longer hold after the change. With the list empty, receive()
        // and interest() pass the loan over for the rest of the batch.
        loan.open.clear();
        loan.closed = false;
        QJsonObject o{{QStringLiteral("loan"), QString::number(loan.id)}, {QStringLiteral("amount"), money(loan.amountCents)}};
        if (m_random.bounded(2) == 0)
            o.insert(QStringLiteral("rate"), money(500 + m_random.bounded(1500)));
        return commandLine(QStringLiteral("loan-change"), o);
    }

    // Takes any loan still there, sold and partly received ones included. The id is kept so that
    // refusedLine() can ask to delete it again.
    std::optional<QByteArray> deleteLoan()
    {
        const QList<Loan*> stored = where(m_loans, [](const Loan& l) { return !l.gone; });
        if (stored.isEmpty())
            return std::nullopt;
        Loan& loan = any(stored);
        loan.gone = true;
        m_deletedLoans.append(loan.id);
        return commandLine(QStringLiteral("loan-delete"),
                           {{QStringLiteral("loan"), QString::number(loan.id)},
                            {m_random.bounded(2) == 0 ? QStringLiteral("refund") : QStringLiteral("no-refund"), true}});
    }

    std::optional<QByteArray> balance()
    {
        const Platform* platform = livePlatform();
        if (!platform)
            return std::nullopt;
        return commandLine(QStringLiteral("balance"), {{QStringLiteral("platform"), platform->name},
                                                       {QStringLiteral("amount"), money(m_random.bounded(200000000))}});
    }

    std::optional<QByteArray> addIncome() { return commandLine(QStringLiteral("income-add"), incomeFields(m_random)); }

    std::optional<QByteArray> changeIncome()
    {
        if (m_incomes.isEmpty())
            return std::nullopt;
        QJsonObject o = incomeFields(m_random);
        o.insert(QStringLiteral("id"), QString::number(m_incomes[m_random.bounded(m_incomes.size())]));
        return commandLine(QStringLiteral("income-change"), o);
    }

    std::optional<QByteArray> deleteIncome()
    {
        if (m_incomes.isEmpty())
            return std::nullopt;
        // Taking the id out of the list keeps later changes and deletions from naming an income
        // that is gone.
        const int id = m_incomes.takeAt(m_random.bounded(m_incomes.size()));
        m_deletedIncomes.append(id);
        return commandLine(QStringLiteral("income-delete"), {{QStringLiteral("id"), QString::number(id)}});
    }

    // With all set, rate and address are certain to be present, as a new platform gets them.
    // Otherwise each field is left to chance.
    QJsonObject platformFields(bool all)
    {
        QJsonObject o;
        if (all || m_random.bounded(2) == 0)
            o.insert(QStringLiteral("rate"), money(100 + m_random.bounded(2000)));
        if (all || m_random.bounded(2) == 0)
            o.insert(QStringLiteral("address"), QStringLiteral("https://p%1.example/借").arg(m_random.bounded(1000)));
        if (m_random.bounded(2) == 0)
            o.insert(QStringLiteral("method"), QString::number(m_random.bounded(3)));
        if (m_random.bounded(3) == 0)
            o.insert(QStringLiteral("fee"), money(m_random.bounded(3000)));
        // A change must carry at least one field, so a fee is added when the draws left none.
        if (o.isEmpty())
            o.insert(QStringLiteral("fee"), money(m_random.bounded(3000)));
        return o;
    }

    std::optional<QByteArray> addPlatform()
    {
        QJsonObject o = platformFields(true);
        const QString name = newName(QStringLiteral("新"));
        o.insert(QStringLiteral("name"), name);
        // Known at once, so the lines that follow may already lend on this platform or rename it.
        m_platforms.append({name});
        return commandLine(QStringLiteral("platform-add"), o);
    }

    std::optional<QByteArray> changePlatform()
    {
        const Platform* platform = livePlatform();
        if (!platform)
            return std::nullopt;
        QJsonObject o = platformFields(false);
        o.insert(QStringLiteral("platform"), platform->name);
        return commandLine(QStringLiteral("platform-change"), o);
    }

    std::optional<QByteArray> renamePlatform()
    {
        Platform* platform = livePlatform();
        if (!platform)
            return std::nullopt;
        // The old name has to be copied before it is overwritten, because the command needs both.
        // Loans refer to the platform by index and need no update.
        const QString old = platform->name;
        platform->name = newName(QStringLiteral("改"));
        return commandLine(QStringLiteral("platform-rename"),
                           {{QStringLiteral("platform"), old}, {QStringLiteral("new-name"), platform->name}});
    }

    // Rare, and never the last platforms: a deletion ends every claim of the platform.
    std::optional<QByteArray> deletePlatform()
    {
        const QList<Platform*> live = where(m_platforms, [](const Platform& p) { return !p.gone; });
        // At least four platforms stay alive, and even then two of three draws are turned down.
        if (live.size() <= 4 || m_random.bounded(3) != 0)
            return std::nullopt;
        Platform& platform = any(live);
        platform.gone = true;
        // The reference points into m_platforms, so its distance from the start is the index that
        // loans store.
        const int index = int(&platform - m_platforms.data());
        for (Loan& loan : m_loans) {
            // These loans are not added to m_deletedLoans; they just drop out of later picks.
            if (loan.platform == index)
                loan.gone = true;
        }
        return commandLine(QStringLiteral("platform-delete"), {{QStringLiteral("platform"), platform.name}});
    }

    std::optional<QByteArray> monthBalance()
    {
        return commandLine(QStringLiteral("month-balance"),
                           {{QStringLiteral("year"), QString::number(today().year() - int(m_random.bounded(2)))},
                            {QStringLiteral("month"), QString::number(1 + m_random.bounded(12))},
                            {QStringLiteral("amount"), money(m_random.bounded(100000000))}});
    }

    std::optional<QByteArray> yearBalance()
    {
        return commandLine(QStringLiteral("year-balance"),
                           {{QStringLiteral("year"), QString::number(today().year() - int(m_random.bounded(2)))},
                            {QStringLiteral("amount"), money(m_random.bounded(100000000))}});
    }

    std::optional<QByteArray> setCompany()
    {
        // The number part keeps seven digits, from 1000000 to 9999998.
        return commandLine(QStringLiteral("company-set"),
                           {{QStringLiteral("name"), newName(QStringLiteral("投资工作室"))},
                            {QStringLiteral("phone"), QStringLiteral("010-%1").arg(1000000 + m_random.bounded(8999999))}});
    }

    // A line the program refuses whatever the lines before it did, as long as they were done.
    QByteArray refusedLine()
    {
        // Closed covers both sold loans and those whose instalments were all received; either way
        // a further sale is expected to fail.
        const QList<Loan*> sold = where(m_loans, [](const Loan& l) { return !l.gone && l.closed; });
        const QList<Loan*> received = where(m_loans, [](const Loan& l) { return !l.gone && !l.received.isEmpty(); });
        // A case without a suitable loan, income or platform breaks out of the switch and ends in
        // the cut-off JSON line below, as does the last number drawn.
        switch (m_random.bounded(8)) {
        case 0:
            if (!received.isEmpty()) {
                const Loan& loan = any(received);
                return commandLine(QStringLiteral("receive"),
                                   {{QStringLiteral("row"), QString::number(loan.received[m_random.bounded(loan.received.size())])}});
            }
            break;
        case 1:
            if (!sold.isEmpty())
                return commandLine(QStringLiteral("transfer"),
                                   {{QStringLiteral("row"), QString::number(any(sold).id)}, {QStringLiteral("amount"), u"100"_qs}});
            break;
        case 2:
            if (!m_deletedLoans.isEmpty())
                return commandLine(QStringLiteral("loan-delete"),
                                   {{QStringLiteral("loan"), QString::number(m_deletedLoans[m_random.bounded(m_deletedLoans.size())])},
                                    {QStringLiteral("refund"), true}});
            break;
        case 3:
            if (!m_deletedIncomes.isEmpty())
                return commandLine(QStringLiteral("income-delete"),
                                   {{QStringLiteral("id"), QString::number(m_deletedIncomes[m_random.bounded(m_deletedIncomes.size())])}});
            break;
        case 4: {
            // Neither the seed nor newName() produces this name, so the loan has no platform to go
            // to.
            QJsonObject o = loanTerms(m_random, QStringLiteral("无此平台"));
            return commandLine(QStringLiteral("loan-add"), o);
        }
        case 5:
            if (const Platform* platform = livePlatform()) {
                QJsonObject o = loanTerms(m_random, platform->name);
                // Replaces the term that loanTerms() drew; the other fields stay valid, so the
                // zero alone is the reason to refuse.
                o.insert(QStringLiteral("term"), u"0"_qs);
                return commandLine(QStringLiteral("loan-add"), o);
            }
            break;
        case 6:
            return commandLine(QStringLiteral("balance"), {{QStringLiteral("platform"), QStringLiteral("甲")},
                                                           {QStringLiteral("amount"), u"-1.00"_qs}});
        default:
            break;
        }
        // Ends before the value and the closing brace, so it cannot be parsed as JSON.
        return QByteArrayLiteral(R"({"command": "receive", "row": )");
    }

    QRandomGenerator m_random;
    bool m_refusals = false;
    QList<Platform> m_platforms;
    QList<Loan> m_loans;
    QList<int> m_incomes;
    QList<int> m_deletedIncomes;
    QList<int> m_deletedLoans;
    int m_serial = 0;
    Batch m_batch;
};

} // namespace

// A fixed day instead of the clock's, so that a seed yields the same dates whenever the tests run.
QDate today()
{
    return QDate(2025, 6, 18);
}

// Platforms and their balances come first, because the loans after them name those platforms. The
// result has loans + 34 lines: 12 for the platforms, 2 for company and year balance, and 20
// incomes.
QList<QByteArray> seedLines(int loans, quint32 seed)
{
    QRandomGenerator r(seed);
    const QStringList platforms = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                                   QStringLiteral("丁"), QStringLiteral("戊"), QStringLiteral("己")};
    QList<QByteArray> lines;
    for (qsizetype i = 0; i < platforms.size(); ++i) {
        lines << commandLine(QStringLiteral("platform-add"), {{QStringLiteral("name"), platforms[i]},
                                                              {QStringLiteral("method"), QString::number(i % 3)},
                                                              {QStringLiteral("rate"), QString::number(8 + i)},
                                                              {QStringLiteral("fee"), i % 2 ? u"5"_qs : u"0"_qs},
                                                              {QStringLiteral("address"), QStringLiteral("https://p%1.example").arg(i)}});
        // Enough for the principal of a hundred loans of the largest amount loanTerms() draws,
        // even if they fall on one platform.
        lines << commandLine(QStringLiteral("balance"),
                             {{QStringLiteral("platform"), platforms[i]}, {QStringLiteral("amount"), u"5000000.00"_qs}});
    }
    lines << commandLine(QStringLiteral("company-set"),
                         {{QStringLiteral("name"), QStringLiteral("测试投资")}, {QStringLiteral("person"), QStringLiteral("张三")}});
    lines << commandLine(QStringLiteral("year-balance"),
                         {{QStringLiteral("year"), QString::number(today().year())}, {QStringLiteral("amount"), u"100000"_qs}});
    for (int i = 0; i < loans; ++i)
        lines << commandLine(QStringLiteral("loan-add"), loanTerms(r, platforms[r.bounded(platforms.size())]));
    for (int i = 0; i < 20; ++i)
        lines << commandLine(QStringLiteral("income-add"), incomeFields(r));
    return lines;
}

// Counts over an inclusive range of line numbers, cut to the lines there are: 0 to 1000 on a batch
// of 40 looks at 1 to 40. A range that ends before it starts gives 0.
int Batch::successes(int from, int to) const
{
    int n = 0;
    for (int line = std::max(from, 1); line <= std::min(to, int(lines.size())); ++line)
        n += succeeds(line) ? 1 : 0;
    return n;
}

Batch mixedBatch(const QString& database, int count, quint32 seed, bool refusals)
{
    return Generator(database, seed, refusals).generate(count);
}

// Ends each line with a line break, the last one too, and replaces what the file held. A failure
// can leave a partly written file behind.
bool writeLines(const QString& path, const QList<QByteArray>& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QByteArray& line : lines) {
        if (file.write(line + '\n') != line.size() + 1)
            return false;
    }
    // Writes are buffered, so an error such as a full disk may first show up here.
    return file.flush();
}

void dropLedger(const QString& database)
{
    ledgerkit::query(QStringLiteral("drop database if exists `%1`").arg(database));
}

// Starts from nothing: an existing database of that name is dropped. The tables take their
// structure from asjk but none of its rows.
void createLedger(const QString& database)
{
    dropLedger(database);
    ledgerkit::query(QStringLiteral("create database `%1`").arg(database));
    for (const QString& table : Schema::userTables())
        ledgerkit::query(QStringLiteral("create table %1 like asjk.%2").arg(in(database, table), table));
}

// Replaces the copy and leaves the source as it is. The two names must differ, because the copy is
// dropped before the source is read.
void copyLedger(const QString& database, const QString& copy)
{
    dropLedger(copy);
    ledgerkit::query(QStringLiteral("create database `%1`").arg(copy));
    for (const QString& table : Schema::userTables()) {
        // Creating the table like the source keeps its keys and column defaults, which creating it
        // from a select would lose.
        ledgerkit::query(QStringLiteral("create table %1 like %2").arg(in(copy, table), in(database, table)));
        ledgerkit::query(QStringLiteral("insert into %1 select * from %2").arg(in(copy, table), in(database, table)));
    }
}

// Dumps the tables one after the other, sorted by key, with the table name in front, so that two
// ledgers can be compared row by row and a difference tells where it lies.
QStringList ledgerRows(const QString& database)
{
    QStringList rows;
    for (const QString& table : Schema::userTables()) {
        // Columns of yels outside this list take no part in a comparison, so two ledgers may
        // differ there and still count as equal.
        const QString columns = table == u"yels" ? QStringLiteral("lsid, 平台名称, 金额, 变动前, 变动后, 原因, ryid, jgid, gjid")
                                                 : QStringLiteral("*");
        for (const QString& row : ledgerkit::query(QStringLiteral("select %1 from %2 order by %3")
                                                       .arg(columns, in(database, table), Schema::keyColumn(table))))
            rows << table + u'|' + row;
    }
    return rows;
}

QString firstDifference(const QStringList& expected, const QStringList& actual)
{
    // Runs to the end of the longer list, so surplus rows count as differences too: with three
    // rows expected and two found, row 3 is reported against "(no row)". Equal lists give an empty
    // text.
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const QString e = expected.value(i, QStringLiteral("(no row)"));
        const QString a = actual.value(i, QStringLiteral("(no row)"));
        // Both rows are filled in by one call, so a percent sign followed by a digit inside the
        // first is not taken for a placeholder.
        if (e != a)
            return QStringLiteral("row %1: expected %2, found %3").arg(i + 1).arg(e, a);
    }
    return {};
}

} // namespace ledgerbatch
