/*
 * Carries out the ready lines of an import plan inside one ActionGroup and records what they did.
 * The ready lines are sorted by date, each is handed to store, and store's helpers throw
 * LineRefused when a line cannot be carried out; apply turns that into a refusal text and returns
 * before commit. Each loan's rows are read before its first line and again after the last one, and
 * the balance journal is read from where it stood at the start. These go as JSON into the drjl
 * row, and every plan line, applied or not, gets a drmx row.
 */
#include "import/ImportApply.h"

#include "base/ChineseCodec.h"
#include "base/Money.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "import/LoanRows.h"
#include "lending/EarlyRepaymentAction.h"
#include "lending/PlatformBalance.h"
#include "lending/RowActions.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace conn;

namespace statement {

namespace {

// Why a line stopped the import.
struct LineRefused {
    // Goes into the middle of the refusal sentence that apply builds, which adds the line number,
    // date and amount itself.
    QString reason;
};

// text with every character GB2312 lacks (a surrogate pair is one) written as "_".
QString fitted(const QString& text, int length)
{
    QString out;
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        out += ChineseCodec::fitsGb2312(one) ? one : QStringLiteral("_");
    }
    // Cut after the replacement: a surrogate pair is a single "_" by now, so the cut cannot split
    // one.
    return out.left(length);
}

// 确定回款, with 修改利息 first when the statement's interest is not the stored one.
QString receive(const PlannedLine& p, const Target& t, const QDate& today)
{
    // The instalment is read again here because the plan may be older than the database, or an
    // earlier line of this import may have changed the row.
    const odbc::Result row =
        SharedConnection().execute(QStringLiteral("select 本金, 利息 from dsmx where gjid=?"), {t.instalmentId});
    if (row.rows.isEmpty())
        throw LineRefused{RowActions::instalmentRefusal(RowActions::Outcome::Gone)};
    const qint64 principal = Money::cents(row.rows[0].value(0).toString());
    const qint64 stored = Money::cents(row.rows[0].value(1).toString());
    Target now = t;
    now.principal = principal;
    // The interest is worked out against the principal just read. With 105000 cents repaid, no
    // interest stated and a principal of 100000, it is 5000; if 4500 is stored, the interest is
    // changed to 5000 before the receipt is confirmed.
    const qint64 interest = receiptInterest(p.line, now);
    // Negative when the repayment does not even cover the principal, for example 90000 against
    // 100000.
    if (interest < 0)
        throw LineRefused{QStringLiteral("金额 %1 少于该期本金 %2").arg(Money::amount(std::llabs(p.line.amountCents)),
                                                                      Money::amount(principal))};
    QString done = QStringLiteral("确定回款");
    if (interest != stored) {
        const RowActions::InterestChange change = RowActions::changeInterest(t.instalmentId, interest);
        if (change.outcome != RowActions::Outcome::Done)
            throw LineRefused{RowActions::instalmentRefusal(change.outcome)};
        // Kept for the line's drmx row, so the record tells a plain receipt from one that also
        // changed the interest.
        done = QStringLiteral("修改利息为 %1 并确定回款").arg(Money::amount(interest));
    }
    const RowActions::Outcome outcome = RowActions::confirmReceipt(t.instalmentId, p.line.date, today);
    if (outcome != RowActions::Outcome::Done)
        throw LineRefused{RowActions::instalmentRefusal(outcome)};
    return done;
}

// Repays a loan early on the statement's day. An interest already in the request is used as it is;
// otherwise it is derived from the line before repaying.
QString repayEarly(const PlannedLine& p, const Target& t, const QDate& today)
{
    EarlyRepayment::Request request = p.early;
    request.date = p.line.date;
    if (!request.interest) {
        // The preview is needed for the principal the repayment will take. An interest stated on
        // the line comes first; without one it is the rest of the amount: 101000 cents received
        // for a principal of 100000 leaves 1000.
        const EarlyRepaymentAction::Result preview = EarlyRepaymentAction::preview(t.loanId, request, today);
        if (preview.outcome != EarlyRepaymentAction::Outcome::Done)
            throw LineRefused{EarlyRepaymentAction::refusal(preview)};
        const qint64 interest = p.line.interestCents ? *p.line.interestCents
                                                     : std::llabs(p.line.amountCents) - preview.plan.principal;
        if (interest < 0)
            throw LineRefused{QStringLiteral("金额少于提前还款的本金 %1").arg(Money::amount(preview.plan.principal))};
        request.interest = interest;
    }
    const EarlyRepaymentAction::Result done = EarlyRepaymentAction::repay(t.loanId, request, today);
    if (done.outcome != EarlyRepaymentAction::Outcome::Done)
        throw LineRefused{EarlyRepaymentAction::refusal(done)};
    return QStringLiteral("提前还款 本金%1 利息%2").arg(Money::amount(done.plan.principal), Money::amount(done.plan.interest));
}

// Moves a platform's balance without touching a loan. The direction comes from the line's kind
// alone; the sign of the statement's amount is dropped.
QString moveBalance(const PlannedLine& p)
{
    const qint64 size = std::llabs(p.line.amountCents);
    std::optional<PlatformBalance::LockedPlatform> platform = PlatformBalance::lock(p.platform);
    if (!platform)
        throw LineRefused{RowActions::missingPlatformRefusal(p.platform)};
    PlatformBalance::Cause cause = PlatformBalance::Cause::Deposit;
    qint64 delta = size;
    if (p.line.kind == Kind::Withdrawal) {
        cause = PlatformBalance::Cause::Withdrawal;
        delta = -size;
        // Taking out the whole balance is allowed; only a larger withdrawal is refused. As lines
        // run in date order, earlier deposits and receipts of the same import already count here.
        if (platform->balanceCents < size)
            throw LineRefused{QStringLiteral("平台“%1”的可用余额 %2 不够提现 %3")
                                  .arg(p.platform, Money::amount(platform->balanceCents), Money::amount(size))};
    } else if (p.line.kind == Kind::Reward) {
        cause = PlatformBalance::Cause::Reward;
    }
    // set takes the new balance, not the difference: 50000 cents with a withdrawal of 20000 is
    // passed as 30000.
    PlatformBalance::set(*platform, platform->balanceCents + delta, cause);
    return QStringLiteral("%1 %2%3").arg(PlatformBalance::causeText(cause), delta < 0 ? QStringLiteral("−") : QStringLiteral("+"),
                                          Money::amount(size));
}

// Stores one line; returns what it did.
QString store(const PlannedLine& p, const QDate& today)
{
    // Null for lines without a chosen target. The three kinds that dereference it are safe to do
    // so because apply passes only ready() lines, and ready() demands a target for them.
    const Target* t = p.target();
    switch (p.line.kind) {
    case Kind::Repayment:
        return receive(p, *t, today);
    case Kind::EarlyRepayment:
        return repayEarly(p, *t, today);
    case Kind::Transfer: {
        // The sale is dated as the statement dates it.
        const RowActions::Outcome outcome = RowActions::transferClaim(t->loanId, std::llabs(p.line.amountCents), p.line.date);
        if (outcome != RowActions::Outcome::Done)
            throw LineRefused{RowActions::claimRefusal(outcome)};
        return QStringLiteral("债权转让 售价%1").arg(Money::amount(std::llabs(p.line.amountCents)));
    }
    case Kind::Deposit:
    case Kind::Withdrawal:
    case Kind::Reward:
        return moveBalance(p);
    // These two kinds are never ready(), so apply does not bring them here.
    case Kind::Investment:
    case Kind::Ignore:
        break;
    }
    return {};
}

} // namespace

ApplyResult apply(const Plan& plan, const ImportFile& file, const QDate& today)
{
    ApplyResult result;
    // Holds positions in plan.lines, not copies; the same positions are the keys of did further
    // down.
    QList<int> order;
    for (qsizetype i = 0; i < plan.lines.size(); ++i) {
        if (plan.lines[i].ready())
            order << int(i);
    }
    // Nothing to do: the refusal counts the lines by state and quotes the first invalid line that
    // has a note. This returns before the group is opened.
    if (order.isEmpty()) {
        QStringList states;
        for (const StateTotal& t : totals(plan)) {
            if (t.lines > 0)
                states << QStringLiteral("%1 %2 行").arg(lineStateText(t.state)).arg(t.lines);
        }
        QString why;
        for (const PlannedLine& p : plan.lines) {
            if (p.state == LineState::Invalid && !p.note.isEmpty()) {
                why = QStringLiteral("；第 %1 行：%2").arg(p.line.lineNumber).arg(p.note);
                break;
            }
        }
        result.refusal = QStringLiteral("没有勾选可以导入的行（%1%2），未作任何更改。")
                             .arg(states.isEmpty() ? QStringLiteral("文件中没有数据行") : states.join(QStringLiteral("，")), why);
        return result;
    }
    // Money comes in the order it came: a withdrawal after the receipts that paid for it.
    std::stable_sort(order.begin(), order.end(), [&plan](int a, int b) {
        const Line& x = plan.lines[a].line;
        const Line& y = plan.lines[b].line;
        return x.date != y.date ? x.date < y.date : x.lineNumber < y.lineNumber;
    });

    // Opened before the first read and write, so that everything below belongs to the one group;
    // each return or exception before commit leaves it uncommitted.
    ActionGroup group;
    // The journal's highest lsid before the import; rows above it are later summed as the balances
    // moved. coalesce gives 0 for an empty journal.
    const qint64 journalBefore =
        SharedConnection().execute(QStringLiteral("select coalesce(max(lsid), 0) from yels")).rows[0].value(0).toLongLong();
    std::map<int, LoanRows> before;
    QHash<int, QString> did;
    for (int i : order) {
        const PlannedLine& p = plan.lines[i];
        // Only a loan's first line takes the snapshot. With two instalments of one loan in the
        // file, a second snapshot would already contain the first receipt, and taking the import
        // back would stop halfway.
        if (const Target* t = p.target(); t && !before.count(t->loanId))
            before.emplace(t->loanId, readLoanRows(t->loanId, true));
        try {
            // Only LineRefused is caught here; a DbError goes through to the caller.
            did.insert(i, store(p, today));
        } catch (const LineRefused& refused) {
            result.refusal = QStringLiteral("第 %1 行（%2，%3）不能导入：%4。未作任何更改。")
                                 .arg(p.line.lineNumber)
                                 .arg(NumberText::dateText(p.line.date), Money::amount(p.line.amountCents), refused.reason);
            return result;
        }
    }

    // What taking the import back needs: each loan's rows before and after, and the balances moved.
    QJsonArray loans;
    for (const auto& [loanId, rows] : before) {
        const LoanRows after = readLoanRows(loanId, false);
        loans.append(QJsonObject{{QStringLiteral("before"), toJson(rows)}, {QStringLiteral("after"), toJson(after)}});
        if (after.loan != rows.loan)
            result.changedLoans << loanId;
        // Goes through the rows that existed before, so instalments added by the import are not
        // listed.
        for (auto it = rows.instalments.cbegin(); it != rows.instalments.cend(); ++it) {
            if (after.instalments.value(it.key()) != it.value())
                result.changedInstalments << it.key();
        }
    }
    QJsonArray balances;
    // One net sum per ryid and platform: a deposit of 100.00 and a withdrawal of 30.00 give a
    // single entry of 70.00. The sum is kept as text, because a JSON number is a double.
    const odbc::Result moved = SharedConnection().execute(
        QStringLiteral("select ryid, 平台名称, sum(金额) from yels where lsid>? group by ryid, 平台名称 order by ryid"),
        {journalBefore});
    for (const auto& r : moved.rows)
        balances.append(QJsonObject{{QStringLiteral("ryid"), r.value(0).toInt()},
                                    {QStringLiteral("platform"), r.value(1).toString()},
                                    {QStringLiteral("amount"), r.value(2).toString()}});
    const QByteArray undo = asciiJson({{QStringLiteral("loans"), loans}, {QStringLiteral("balances"), balances}});

    ExecuteStatement(QStringLiteral("insert into drjl (文件名, 哈希, 时间, 平台, 行数, 应用, 还原) values (?, ?, ?, ?, ?, ?, ?)"),
                     {fitted(file.name, 255), file.sha256,
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      fitted(plan.platforms.join(u'|'), 255), int(plan.lines.size()), int(order.size()),
                      QString::fromLatin1(undo)});
    // Has to come right after the drjl insert: last_insert_id() is the connection's latest
    // generated id, and a later insert could replace it.
    result.importId = SharedConnection().execute(QStringLiteral("select last_insert_id()")).rows.first().value(0).toInt();

    QList<QVariantList> rows;
    for (qsizetype i = 0; i < plan.lines.size(); ++i) {
        const PlannedLine& p = plan.lines[i];
        // Lines that were not applied are recorded too, with their state as the result and 0 for
        // both ids. An applied balance line has 0 there as well when it has no target.
        const bool applied = did.contains(int(i));
        const Target* t = p.target();
        // Only what the program itself says is kept: a file's own words may not fit the database.
        const QString platform = plan.platforms.contains(p.platform) ? p.platform : QString();
        rows << QVariantList{result.importId,
                             p.line.lineNumber,
                             platform,
                             p.fingerprint,
                             p.line.date.isValid() ? QVariant(p.line.date) : QVariant(),
                             Money::amount(p.line.amountCents),
                             kindText(p.line.kind),
                             applied ? 1 : 0,
                             fitted(applied ? did.value(int(i)) : lineStateText(p.state), 100),
                             applied && t ? t->loanId : 0,
                             applied && t ? t->instalmentId : 0};
    }
    InsertRows(QStringLiteral("drmx"),
               {QStringLiteral("drid"), QStringLiteral("行号"), QStringLiteral("平台名称"), QStringLiteral("指纹"),
                QStringLiteral("日期"), QStringLiteral("金额"), QStringLiteral("类别"), QStringLiteral("已应用"),
                QStringLiteral("结果"), QStringLiteral("jgid"), QStringLiteral("gjid")},
               rows);
    // Comes after the record is written, so the changes and what is needed to take them back are
    // stored together or not at all.
    group.commit();
    result.done = true;
    result.applied = int(order.size());
    return result;
}

} // namespace statement
