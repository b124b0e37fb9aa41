#include "lending/LoanStore.h"

#include "base/NumberText.h"
#include "db/Conn.h"

#include <cmath>

using namespace conn;

namespace LoanStore {

namespace {

const QString kOpen = QStringLiteral("否");
const QString kReward = QStringLiteral("奖");

void writeLoanColumns(Recordset& rs, const LoanTerms& terms, const QList<ScheduleRow>& rows, const QString& total)
{
    rs.setValue(QStringLiteral("平台名称"), terms.platform);
    rs.setValue(QStringLiteral("借出金额"), NumberText::amount(terms.amount));
    rs.setValue(QStringLiteral("借出日期"), NumberText::dateText(terms.loanDate));
    rs.setValue(QStringLiteral("借出期限"), termText(terms.term, terms.unit));
    rs.setValue(QStringLiteral("还款方式"), terms.method ? int(*terms.method) : 0);
    rs.setValue(QStringLiteral("利率"), NumberText::amount(terms.rate));
    rs.setValue(QStringLiteral("管理费"), NumberText::plain(terms.fee));
    rs.setValue(QStringLiteral("固定还款日"), terms.fixedDay);
    rs.setValue(QStringLiteral("待收利息"), total);
    rs.setValue(QStringLiteral("已收本金"), 0);
    rs.setValue(QStringLiteral("已收利息"), 0);
    rs.setValue(QStringLiteral("奖励金额"), NumberText::amount(terms.reward));
    rs.setValue(QStringLiteral("期号"), QStringLiteral("0/%1").arg(rows.size()));
    rs.setValue(QStringLiteral("到期日期"), rows.last().due);
    rs.setValue(QStringLiteral("最近收款日"), rows.first().due);
}

// The interest total of the rows, added in whole cents.
QString interestTotal(const QList<ScheduleRow>& rows)
{
    long long cents = 0;
    for (const ScheduleRow& row : rows)
        cents += std::llround(NumberText::leadingNumber(row.interest) * 100.0);
    return NumberText::amount(double(cents) / 100.0);
}

void writeInstalments(int loanId, const LoanTerms& terms, const QList<ScheduleRow>& rows)
{
    OpenForEdit(QStringLiteral("select * from dsmx where 1=0"));
    Recordset& rs = SharedRecordset();
    const QString methodName = terms.method ? repayMethodName(*terms.method) : QString();
    if (terms.reward > 0) {
        const QString reward = NumberText::amount(terms.reward);
        rs.addNew();
        rs.setValue(QStringLiteral("jgid"), loanId);
        rs.setValue(QStringLiteral("平台名称"), rows.first().platform);
        rs.setValue(QStringLiteral("期号"), QStringLiteral("0/0"));
        rs.setValue(QStringLiteral("待收"), reward);
        rs.setValue(QStringLiteral("本金"), QStringLiteral("0"));
        rs.setValue(QStringLiteral("利息"), reward);
        rs.setValue(QStringLiteral("到期时间"), NumberText::dateText(terms.loanDate));
        rs.setValue(QStringLiteral("还款方式"), methodName);
        rs.setValue(QStringLiteral("是否还款"), kReward);
        rs.update();
    }
    for (const ScheduleRow& row : rows) {
        rs.addNew();
        rs.setValue(QStringLiteral("jgid"), loanId);
        rs.setValue(QStringLiteral("平台名称"), row.platform);
        rs.setValue(QStringLiteral("期号"), row.period);
        rs.setValue(QStringLiteral("待收"), row.amount);
        rs.setValue(QStringLiteral("本金"), row.principal);
        rs.setValue(QStringLiteral("利息"), row.interest);
        rs.setValue(QStringLiteral("到期时间"), row.due);
        rs.setValue(QStringLiteral("还款方式"), row.method);
        rs.setValue(QStringLiteral("是否还款"), kOpen);
        rs.update();
    }
}

void takeFromPlatformBalance(const LoanTerms& terms)
{
    if (terms.amount < 0)
        return;
    // Locked: a receipt credited by another copy of the program at the same moment is kept.
    OpenForEdit(QStringLiteral("select * from ptsz where 平台名称=? for update"), {terms.platform});
    Recordset& rs = SharedRecordset();
    if (rs.eof())
        return;
    const double balance = rs.number(QStringLiteral("可用余额"));
    const double left = NumberText::roundToCents(balance - terms.amount);
    const double updated = left < 0 ? terms.reward : left + terms.reward;
    rs.setValue(QStringLiteral("可用余额"), NumberText::amount(updated));
    rs.update();
}

bool hasCollectionHistory(int loanId)
{
    OpenReadOnly(QStringLiteral("select count(*) from dsmx where jgid=? and 是否还款 in ('是','转')"), {loanId});
    return SharedRecordset().number(0) > 0;
}

// Read inside the caller's connection; locks the loan and platform rows when lock is set.
BalanceRefund refundOf(int loanId, bool lock)
{
    const QString forUpdate = lock ? QStringLiteral(" for update") : QString();
    OpenReadOnly(QStringLiteral("select 平台名称, 借出金额, 奖励金额 from jcxq where jlid=?") + forUpdate, {loanId});
    if (SharedRecordset().eof())
        return {};
    BalanceRefund refund;
    refund.platform = SharedRecordset().text(0);
    const double amount = SharedRecordset().number(1);
    const double reward = SharedRecordset().number(2);
    if (amount <= 0 || hasCollectionHistory(loanId))
        return {};
    OpenReadOnly(QStringLiteral("select count(*) from ptsz where 平台名称=?") + forUpdate, {refund.platform});
    if (SharedRecordset().number(0) == 0)
        return {};
    refund.amount = NumberText::roundToCents(amount - reward);
    return refund.amount > 0 ? refund : BalanceRefund{};
}

} // namespace

SaveResult SaveLoan(const LoanTerms& terms, const QList<ScheduleRow>& rows, SaveMode mode, int editLoanId)
{
    if (rows.isEmpty())
        throw DbError(QStringLiteral("没有可保存的还款计划，请检查借款信息。"));
    const QString total = interestTotal(rows);
    SaveResult result;
    ScopedConnection connection;
    Transaction transaction;
    if (mode == SaveMode::Add) {
        OpenForEdit(QStringLiteral("select * from jcxq where 1=0"));
        SharedRecordset().addNew();
        writeLoanColumns(SharedRecordset(), terms, rows, total);
        SharedRecordset().update();
        result.loanId = SharedRecordset().value(QStringLiteral("JLID")).toInt();
        writeInstalments(result.loanId, terms, rows);
        takeFromPlatformBalance(terms);
    } else {
        OpenForEdit(QStringLiteral("select * from jcxq where jlid=?"), {editLoanId});
        const bool exists = !SharedRecordset().eof();
        if (exists) {
            writeLoanColumns(SharedRecordset(), terms, rows, total);
            SharedRecordset().update();
        }
        // Rows left by a loan that no longer exists belong to nothing: they go too.
        ExecuteStatement(QStringLiteral("delete from dsmx where jgid=?"), {editLoanId});
        result.loanId = editLoanId;
        if (exists)
            writeInstalments(editLoanId, terms, rows);
        else
            result.outcome = SaveOutcome::LoanMissing;
    }
    transaction.commit();
    return result;
}

BalanceRefund RefundOnDelete(int loanId)
{
    ScopedConnection connection;
    return refundOf(loanId, false);
}

bool DeleteLoan(int loanId, bool giveBack)
{
    ScopedConnection connection;
    Transaction transaction;
    if (giveBack) {
        const BalanceRefund refund = refundOf(loanId, true);
        if (refund.amount > 0)
            ExecuteStatement(QStringLiteral("update ptsz set 可用余额=可用余额+? where 平台名称=?"),
                             {NumberText::amount(refund.amount), refund.platform});
    }
    const int removed = ExecuteStatement(QStringLiteral("delete from jcxq where jlid=?"), {loanId});
    ExecuteStatement(QStringLiteral("delete from dsmx where jgid=?"), {loanId});
    transaction.commit();
    return removed > 0;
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
    StoredLoan loan;
    loan.id = loanId;
    LoanTerms& t = loan.terms;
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
    return loan;
}

} // namespace LoanStore
