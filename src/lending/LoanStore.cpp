#include "lending/LoanStore.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "lending/PlatformBalance.h"
#include "db/Conn.h"

#include <cmath>

using namespace conn;

namespace LoanStore {

std::optional<EntryProblem> entryProblem(const LoanTerms& terms)
{
    if (terms.platform.isEmpty())
        return EntryProblem{EntryField::Platform, QStringLiteral("请先选择平台！")};
    if (terms.amount == 0)
        return EntryProblem{EntryField::Amount, QStringLiteral("请填写借出金额！")};
    // Money lent is more than nothing; a minus sign is a slip, and such a loan would enter
    // the balance and the returns the wrong way round.
    if (terms.amount < 0)
        return EntryProblem{EntryField::Amount, QStringLiteral("借出金额必须大于0！")};
    if (terms.term == 0)
        return EntryProblem{EntryField::Term, QStringLiteral("请填写借出期限！")};
    return std::nullopt;
}

QString outcomeMessage(SaveOutcome outcome)
{
    switch (outcome) {
    case SaveOutcome::LoanMissing:
        return QStringLiteral("该借款记录已不存在，修改未保存。");
    case SaveOutcome::Unchanged:
        return QStringLiteral("债权信息没有改动，无须修改。");
    case SaveOutcome::TermsLocked:
        return QStringLiteral("该借款已有收回或转让的还款，借款条件不能再修改，修改未保存。");
    case SaveOutcome::Saved:
        break;
    }
    return {};
}

QString refundQuestion(const QString& platform, double amount)
{
    return QStringLiteral("保存该借款时从平台“%1”的可用余额中扣除了 %2 元。删除借款时是否把这笔钱退回到可用余额？")
        .arg(platform, NumberText::amount(amount));
}

namespace {

const QString kOpen = QStringLiteral("否");
const QString kReward = QStringLiteral("奖");

// The loan's columns as saving writes them, in both modes.
QList<std::pair<QString, QVariant>> loanColumns(const LoanTerms& terms, const QList<ScheduleRow>& rows,
                                                const QString& total)
{
    return {
        {QStringLiteral("平台名称"), terms.platform},
        {QStringLiteral("借出金额"), NumberText::amount(terms.amount)},
        {QStringLiteral("借出日期"), NumberText::dateText(terms.loanDate)},
        {QStringLiteral("借出期限"), termText(terms.term, terms.unit)},
        {QStringLiteral("还款方式"), terms.method ? int(*terms.method) : 0},
        {QStringLiteral("利率"), NumberText::amount(terms.rate)},
        {QStringLiteral("管理费"), NumberText::plain(terms.fee)},
        {QStringLiteral("固定还款日"), terms.fixedDay},
        {QStringLiteral("待收利息"), total},
        {QStringLiteral("已收本金"), 0},
        {QStringLiteral("已收利息"), 0},
        {QStringLiteral("奖励金额"), NumberText::amount(terms.reward)},
        {QStringLiteral("期号"), QStringLiteral("0/%1").arg(rows.size())},
        {QStringLiteral("到期日期"), rows.last().due},
        {QStringLiteral("最近收款日"), rows.first().due},
    };
}

int insertLoan(const QList<std::pair<QString, QVariant>>& columns)
{
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const auto& [name, value] : columns) {
        names << name;
        marks << QStringLiteral("?");
        values << value;
    }
    const QString insert = QStringLiteral("insert into jcxq (%1) values (%2)").arg(names.join(u','), marks.join(u','));
    odbc::Result id;
    // Where the server can, the new key comes back with the insert: one round trip less.
    if (SharedConnection().returnsFromInsert()) {
        id = SharedConnection().execute(insert + QStringLiteral(" returning JLID"), values);
    } else {
        ExecuteStatement(insert, values);
        id = SharedConnection().execute(QStringLiteral("select last_insert_id()"));
    }
    return id.rows.isEmpty() ? 0 : int(id.rows.first().value(0).toLongLong());
}

// False when the loan no longer exists.
bool updateLoan(int loanId, const QList<std::pair<QString, QVariant>>& columns)
{
    QStringList sets;
    QVariantList values;
    for (const auto& [name, value] : columns) {
        sets << name + QStringLiteral("=?");
        values << value;
    }
    values << loanId;
    // The connection counts matched rows: an unchanged loan still counts 1.
    return ExecuteStatement(QStringLiteral("update jcxq set %1 where JLID=?").arg(sets.join(u',')), values) > 0;
}

// The interest total of the rows, added in whole cents.
QString interestTotal(const QList<ScheduleRow>& rows)
{
    long long cents = 0;
    for (const ScheduleRow& row : rows)
        cents += std::llround(NumberText::leadingNumber(row.interest) * 100.0);
    return NumberText::amount(double(cents) / 100.0);
}

// The reward row first, then the instalments in schedule order: their gjid ascend in that
// order, which is the order the lists and the loan window read them back in.
void writeInstalments(int loanId, const LoanTerms& terms, const QList<ScheduleRow>& rows)
{
    const QString methodName = terms.method ? repayMethodName(*terms.method) : QString();
    QList<QVariantList> values;
    values.reserve(rows.size() + 1);
    if (terms.reward > 0) {
        const QString reward = NumberText::amount(terms.reward);
        values.append({loanId, rows.first().platform, QStringLiteral("0/0"), reward, QStringLiteral("0"), reward,
                       NumberText::dateText(terms.loanDate), methodName, kReward});
    }
    for (const ScheduleRow& row : rows)
        values.append({loanId, row.platform, row.period, row.amount, row.principal, row.interest, row.due,
                       row.method, kOpen});
    InsertRows(QStringLiteral("dsmx"),
               {QStringLiteral("jgid"), QStringLiteral("平台名称"), QStringLiteral("期号"), QStringLiteral("待收"),
                QStringLiteral("本金"), QStringLiteral("利息"), QStringLiteral("到期时间"), QStringLiteral("还款方式"),
                QStringLiteral("是否还款")},
               values);
}

void takeFromPlatformBalance(int loanId, const LoanTerms& terms)
{
    if (terms.amount < 0)
        return;
    // Locked: a receipt credited by another copy of the program at the same moment is kept.
    std::optional<PlatformBalance::LockedPlatform> platform = PlatformBalance::lock(terms.platform);
    if (!platform)
        return;
    const qint64 left = platform->balanceCents - Money::cents(NumberText::amount(terms.amount));
    const qint64 reward = Money::cents(NumberText::amount(terms.reward));
    // Even when the balance was short, it never goes below the reward; the journal keeps what
    // was really taken, which is what deleting the loan may give back.
    PlatformBalance::set(*platform, left < 0 ? reward : left + reward, PlatformBalance::Cause::LoanAdded,
                         {loanId, 0});
}

// Money came in (an instalment received or sold), or the claim was lost with its platform.
bool hasCollectionHistory(int loanId)
{
    OpenReadOnly(QStringLiteral("select (select count(*) from dsmx where jgid=? and 是否还款 in ('是','转'))"
                                " + (select count(*) from jcxq where jlid=? and 坏账本金<>0)"),
                 {loanId, loanId});
    return SharedRecordset().number(0) > 0;
}

// Read inside the caller's connection; locks the loan and platform rows when lock is set.
BalanceRefund refundOf(int loanId, bool lock)
{
    const QString forUpdate = lock ? QStringLiteral(" for update") : QString();
    OpenReadOnly(QStringLiteral("select 平台名称, 借出金额 from jcxq where jlid=?") + forUpdate, {loanId});
    if (SharedRecordset().eof())
        return {};
    BalanceRefund refund;
    refund.platform = SharedRecordset().text(0);
    if (SharedRecordset().number(1) <= 0 || hasCollectionHistory(loanId))
        return {};
    OpenReadOnly(QStringLiteral("select ryid from ptsz where 平台名称=? order by ryid") + forUpdate, {refund.platform});
    if (SharedRecordset().eof())
        return {};
    // Exactly what the loan's saving took from this very platform, as the journal has it.
    const std::optional<qint64> taken = PlatformBalance::takenBySaving(loanId, int(SharedRecordset().number(0)));
    if (!taken || *taken <= 0)
        return {};
    refund.amount = double(*taken) / 100.0;
    return refund;
}

} // namespace

LoanTerms readTerms(const Recordset& rs)
{
    LoanTerms t;
    t.platform = rs.text(QStringLiteral("平台名称"));
    t.amount = rs.number(QStringLiteral("借出金额"));
    t.loanDate = NumberText::parseDate(rs.text(QStringLiteral("借出日期")));
    const QString term = rs.text(QStringLiteral("借出期限"));
    t.unit = term.endsWith(u'月') ? TermUnit::Months : TermUnit::Days;
    t.term = int(NumberText::leadingNumber(term));
    t.method = repayMethodFromNumber(int(rs.number(QStringLiteral("还款方式"))));
    t.rate = rs.number(QStringLiteral("利率"));
    t.fee = rs.number(QStringLiteral("管理费"));
    t.fixedDay = int(rs.number(QStringLiteral("固定还款日")));
    t.reward = rs.number(QStringLiteral("奖励金额"));
    return t;
}

namespace {

// Everything the user enters for a loan, as the table keeps it (amounts, rate and fee in cents).
QStringList storedForm(const LoanTerms& t)
{
    return {t.platform,
            NumberText::amount(t.amount),
            NumberText::dateText(t.loanDate),
            termText(t.term, t.unit),
            QString::number(t.method ? int(*t.method) : 0),
            NumberText::amount(t.rate),
            NumberText::amount(t.fee),
            QString::number(t.fixedDay),
            NumberText::amount(t.reward)};
}

// Modify mode, inside SaveLoan's transaction. The loan is locked first, as 确定回款 and 债权转让
// lock it before its instalments.
SaveResult modifyLoan(int loanId, const LoanTerms& terms, const QList<ScheduleRow>& rows,
                      const QList<std::pair<QString, QVariant>>& columns)
{
    SaveResult result;
    result.loanId = loanId;
    OpenReadOnly(QStringLiteral("select * from jcxq where jlid=? for update"), {loanId});
    if (SharedRecordset().eof()) {
        // Rows left by a loan that no longer exists belong to nothing: they go.
        ExecuteStatement(QStringLiteral("delete from dsmx where jgid=?"), {loanId});
        result.outcome = SaveOutcome::LoanMissing;
        return result;
    }
    // A claim lost with its platform stays lost: its terms are as fixed as those of one paid.
    const bool lost = SharedRecordset().number(QStringLiteral("坏账本金")) != 0;
    // Rewriting the same terms would still reset the instalments' states and fixed interest.
    if (storedForm(readTerms(SharedRecordset())) == storedForm(terms)) {
        result.outcome = SaveOutcome::Unchanged;
        return result;
    }
    // Every term shapes the schedule that received money was counted against, except the
    // reward, which went into the platform balance when the loan was added: none may change.
    OpenReadOnly(QStringLiteral("select count(*) from dsmx where jgid=? and 是否还款 in ('是','转') for update"),
                 {loanId});
    if (SharedRecordset().number(0) > 0 || lost) {
        result.outcome = SaveOutcome::TermsLocked;
        return result;
    }
    updateLoan(loanId, columns);
    ExecuteStatement(QStringLiteral("delete from dsmx where jgid=?"), {loanId});
    writeInstalments(loanId, terms, rows);
    return result;
}

} // namespace

SaveResult SaveLoan(const LoanTerms& terms, const QList<ScheduleRow>& rows, SaveMode mode, int editLoanId)
{
    if (rows.isEmpty())
        throw DbError(QStringLiteral("没有可保存的还款计划，请检查借款信息。"));
    const auto columns = loanColumns(terms, rows, interestTotal(rows));
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> SaveResult {
        SaveResult result;
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        if (mode == SaveMode::Add) {
            result.loanId = insertLoan(columns);
            writeInstalments(result.loanId, terms, rows);
            takeFromPlatformBalance(result.loanId, terms);
        } else {
            result = modifyLoan(editLoanId, terms, rows, columns);
        }
        transaction.commit();
        return result;
    });
}

BalanceRefund RefundOnDelete(int loanId)
{
    ScopedConnection connection;
    return refundOf(loanId, false);
}

bool DeleteLoan(int loanId, bool giveBack)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> bool {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        if (giveBack) {
            const BalanceRefund refund = refundOf(loanId, true);
            if (refund.amount > 0)
                PlatformBalance::add(refund.platform, Money::cents(NumberText::amount(refund.amount)),
                                     PlatformBalance::Cause::LoanDeleted, {loanId, 0});
        }
        const int removed = ExecuteStatement(QStringLiteral("delete from jcxq where jlid=?"), {loanId});
        ExecuteStatement(QStringLiteral("delete from dsmx where jgid=?"), {loanId});
        transaction.commit();
        return removed > 0;
    });
}

bool HasCollectionHistory(int loanId)
{
    ScopedConnection connection;
    return hasCollectionHistory(loanId);
}

std::optional<StoredLoan> LoadLoan(int loanId)
{
    ScopedConnection connection;
    OpenReadOnly(QStringLiteral("select * from jcxq where jlid=?"), {loanId});
    const Recordset& rs = SharedRecordset();
    if (rs.eof())
        return std::nullopt;
    return StoredLoan{loanId, readTerms(rs)};
}

} // namespace LoanStore
