#pragma once

#include "views/ViewTable.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// Loans by platform (frmJCDA): the loans with money still outstanding, and four totals.
namespace views::loanlist {

enum ListColumn {
    Id, Number, Platform, Lent, Outstanding, PrincipalDue, InterestDue, Term, RepayDay, LoanDate, EndDate,
    Rate, Fee, NetRate, Method
};

// One loan as read: the texts of JLID, 平台名称, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限,
// 固定还款日, 借出日期, 到期日期 (dates yyyy-mm-dd), 利率, 管理费, 还款方式, 坏账本金 (principal lost
// with a deleted platform, no longer outstanding; 0 when left out) and 提前还款日 (the day of its
// latest early repayment; empty when it had none or when left out), in this order.
enum SourceField {
    SId, SPlatform, SLent, SInterest, SPrincipalReceived, SInterestReceived, STerm, SRepayDay, SLoanDate,
    SEndDate, SRate, SFee, SMethod, SLost, SEarlyRepaid
};

// The kinds of list rows: a loan, and one that had an early repayment (part of its principal
// came back before its due dates), whose cells are another colour and which says so in a tooltip.
enum RowKind : quint8 { PlainLoan, RepaidEarly };
inline constexpr int RepaidEarlyColour = rgb(0, 110, 140);
using SourceRow = QStringList;

struct Result {
    ViewTable table;
    QVector<QPair<QString, QString>> labels; // objectName -> text
};

QVector<Column> columns();
// A total's text: above 10000 in 万元 with two decimals, else plain number text + " 元".
QString moneyText(qint64 cents);

Result compute(const TextGrid& rows);

// The same list made a loan at a time, as the rows come from the server: no list of the read
// texts is kept. compute() is add() for every row, then finish().
class Builder {
public:
    Builder();
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    // Room for the list, when how many loans come is known.
    void reserve(qsizetype loans);
    // The loan of row r of rows, in the order of SourceField.
    void add(const TextGrid& rows, qsizetype r);
    Result finish();

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace views::loanlist
