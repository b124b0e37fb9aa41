/*
 * Applies the edits behind the lists' menus to the loan, instalment, platform and month-balance
 * tables. Each OpenForEdit loads its row into the one shared recordset that rs refers to, so a
 * step finishes its update, and copies what later steps need into locals, before the next open.
 * The actions that touch several tables hold a Transaction from before the first read and commit
 * after the last write, while the plain balance setters overwrite a single row.
 */
#include "views/RowActions.h"

#include "base/NumberText.h"
#include "db/Conn.h"

using namespace conn;

namespace RowActions {

namespace {

// These words are both stored in 是否还款 and compared with it as exact text, so changing one here
// would stop existing rows from matching.
const QString kOpen = QStringLiteral("否");
const QString kReceived = QStringLiteral("是");
const QString kTransferred = QStringLiteral("转");

QString amount(double value) { return NumberText::amount(value); }

// The rows are read "for update": a second copy of the program confirming or selling the same
// instalment or loan waits for this transaction and then sees its result, instead of both
// counting the same money.
void openLoan(int loanId) { OpenForEdit(QStringLiteral("select * from jcxq where jlid=? for update"), {loanId}); }

void openInstalment(int instalmentId)
{
    // gjid picks one instalment. The similar jgid, used when a claim is sold, holds the loan's id,
    // and swapping the two would still be valid SQL on the wrong rows.
    OpenForEdit(QStringLiteral("select * from dsmx where gjid=? for update"), {instalmentId});
}

void openPlatform(const QString& platform)
{
    OpenForEdit(QStringLiteral("select * from ptsz where 平台名称=? for update"), {platform});
}

} // namespace

Question interestQuestion() { return {QStringLiteral("请输入修改后的回款利息"), QStringLiteral("修改回款利息")}; }
Question platformBalanceQuestion() { return {QStringLiteral("请输入该平台可用余额"), QStringLiteral("修改余额")}; }
Question transferQuestion() { return {QStringLiteral("请输入该债权转出金额"), QStringLiteral("债权转让")}; }
Question balanceQuestion() { return {QStringLiteral("请输入修改后的本月余额"), QStringLiteral("修改本月余额")}; }

std::optional<double> answerValue(const std::optional<QString>& answer)
{
    // Cancel and an empty text stay distinct from a typed 0: "12.5元" gives 12.5 and "-3" gives 0,
    // but "" gives no value.
    if (!answer || answer->isEmpty())
        return std::nullopt;
    const double value = NumberText::leadingNumber(*answer);
    return value < 0 ? 0.0 : value;
}

bool confirmReceipt(int instalmentId, int loanId, const QString& platform, const QDate& today)
{
    ScopedConnection connection;
    Transaction transaction;
    Recordset& rs = SharedRecordset();

    openInstalment(instalmentId);
    // Received or transferred already (the list was stale, or this is a second click): the
    // money was counted then and must not be counted twice.
    if (rs.eof() || rs.text(QStringLiteral("是否还款")) != kOpen)
        return false;
    // Copied out now because openLoan puts the loan's row into the same recordset, after which
    // these columns can no longer be read.
    const double principal = rs.number(QStringLiteral("本金"));
    const double interest = rs.number(QStringLiteral("利息"));
    // The due date of a received instalment becomes the day of receipt.
    rs.setValue(QStringLiteral("到期时间"), NumberText::dateText(today));
    rs.setValue(QStringLiteral("是否还款"), kReceived);
    rs.update();

    openLoan(loanId);
    // A loan that is not found is passed over; the instalment's new state and the platform's
    // balance are still stored.
    if (!rs.eof()) {
        rs.setValue(QStringLiteral("已收本金"), amount(rs.number(QStringLiteral("已收本金")) + principal));
        rs.setValue(QStringLiteral("已收利息"), amount(rs.number(QStringLiteral("已收利息")) + interest));
        rs.update();
    }

    openPlatform(platform);
    if (!rs.eof()) {
        // Rounding comes before the sign test so that a tiny negative remainder of floating-point
        // addition counts as 0. A balance of -500.00 with a receipt of 105.00 gives -395.00 and is
        // left at -500.00, while the instalment and loan changes are still committed.
        const double balance = NumberText::roundToCents(rs.number(QStringLiteral("可用余额")) + principal + interest);
        if (balance >= 0) {
            rs.setValue(QStringLiteral("可用余额"), amount(balance));
            rs.update();
        }
    }
    transaction.commit();
    return true;
}

InterestCells changeInterest(int instalmentId, int loanId, const QString& shownInterest,
                             const QString& shownPrincipal, double interest)
{
    ScopedConnection connection;
    Transaction transaction;
    Recordset& rs = SharedRecordset();

    openLoan(loanId);
    if (!rs.eof()) {
        // The loan's sum moves by the difference from the interest the list showed: with 50.00 on
        // the loan, 12.00 shown and 10.00 entered, it becomes 48.00.
        const double total =
            interest + rs.number(QStringLiteral("待收利息")) - NumberText::leadingNumber(shownInterest);
        rs.setValue(QStringLiteral("待收利息"), amount(total));
        rs.update();
    }

    openInstalment(instalmentId);
    if (!rs.eof()) {
        rs.setValue(QStringLiteral("利息"), amount(interest));
        rs.setValue(QStringLiteral("待收"), amount(interest + rs.number(QStringLiteral("本金"))));
        rs.update();
    }
    transaction.commit();

    InterestCells cells;
    // The cells come from the entered interest and the shown principal, not from the rows, so they
    // are filled even when a lookup found nothing. Adding the already rounded interest keeps the
    // two cells consistent: 10.00 with "100.00元" gives 110.00.
    cells.interest = amount(interest);
    cells.amount = amount(NumberText::leadingNumber(cells.interest) + NumberText::leadingNumber(shownPrincipal));
    return cells;
}

void transferClaim(const ClaimRow& row, double price, const QDate& today)
{
    // Taken from the row's text ("600.00元" gives 600) for the sale record below; the loan's own
    // update works from its stored columns.
    const double principalDue = NumberText::leadingNumber(row.outstandingPrincipal);
    ScopedConnection connection;
    Transaction transaction;
    Recordset& rs = SharedRecordset();

    openLoan(row.loanId);
    if (!rs.eof()) {
        const double lent = rs.number(QStringLiteral("借出金额"));
        const double principalReceived = rs.number(QStringLiteral("已收本金"));
        const double interestReceived = rs.number(QStringLiteral("已收利息"));
        // With 1000 lent, 400 of principal and 30 of interest received, a price of 620 exceeds the
        // outstanding 600 by 20, so received interest becomes 50. A price of 580 makes it 10.
        const QString received = amount(interestReceived + price - (lent - principalReceived));
        rs.setValue(QStringLiteral("已收利息"), received);
        // Both interest columns get the same text, so their difference is zero once the claim is
        // sold.
        rs.setValue(QStringLiteral("待收利息"), received);
        rs.setValue(QStringLiteral("已收本金"), amount(lent));
        rs.update();
    }

    openPlatform(row.platform);
    if (!rs.eof()) {
        rs.setValue(QStringLiteral("可用余额"), amount(price + rs.number(QStringLiteral("可用余额"))));
        rs.update();
    }

    // Instalments already received keep their state. The ones marked here no longer pass
    // confirmReceipt's test for an open row, so they cannot be counted again.
    ExecuteStatement(QStringLiteral("update dsmx set 是否还款=? where jgid=? and 是否还款=?"),
                     {kTransferred, row.loanId, kOpen});

    // The condition matches no row: this opens an empty recordset that has the table's columns,
    // ready for addNew.
    OpenForEdit(QStringLiteral("select * from dsmx where 1=0"));
    rs.addNew();
    rs.setValue(QStringLiteral("jgid"), row.loanId);
    rs.setValue(QStringLiteral("平台名称"), row.platform);
    rs.setValue(QStringLiteral("期号"), QStringLiteral("0/0"));
    rs.setValue(QStringLiteral("待收"), amount(price));
    rs.setValue(QStringLiteral("本金"), amount(principalDue));
    // A sale at 580 against 600 of principal records -20 here, so 本金 and 利息 still add up to the
    // price.
    rs.setValue(QStringLiteral("利息"), amount(price - principalDue));
    rs.setValue(QStringLiteral("到期时间"), NumberText::dateText(today));
    rs.setValue(QStringLiteral("还款方式"), row.method);
    rs.setValue(QStringLiteral("是否还款"), kReceived);
    rs.update();
    transaction.commit();
}

QString setPlatformBalance(const QString& platform, double balance)
{
    // Formed before the lookup because it is returned whether or not the platform exists.
    const QString text = amount(balance);
    ScopedConnection connection;
    OpenForEdit(QStringLiteral("select * from ptsz where 平台名称=?"), {platform});
    Recordset& rs = SharedRecordset();
    if (!rs.eof()) {
        rs.setValue(QStringLiteral("可用余额"), text);
        rs.update();
    }
    return text;
}

bool setMonthBalance(int year, int month, double balance, const QDate& today)
{
    // The month becomes part of a column name, y1 to y12, so it must be in range before any column
    // is addressed.
    if (month < 1 || month > 12)
        return false;
    ScopedConnection connection;
    OpenForEdit(QStringLiteral("select * from kyye where id=?"), {year});
    Recordset& rs = SharedRecordset();
    if (rs.eof())
        return false;
    // The balance of this month or of the month just past carries on into the months ahead.
    const bool carries = year == today.year() && (month == today.month() || month + 1 == today.month());
    // If today is in May, setting April or May fills up to y12, but setting March changes y3
    // alone. In January, last December belongs to another year and does not carry.
    const int last = carries ? 12 : month;
    for (int m = month; m <= last; ++m)
        rs.setValue(QStringLiteral("y%1").arg(m), balance);
    rs.update();
    return true;
}

bool setYearStartBalance(int year, double balance)
{
    ScopedConnection connection;
    OpenForEdit(QStringLiteral("select * from kyye where id=?"), {year});
    Recordset& rs = SharedRecordset();
    if (rs.eof())
        return false;
    // Sets the opening balance alone; the month columns keep their values.
    rs.setValue(QStringLiteral("ncye"), balance);
    rs.update();
    return true;
}

} // namespace RowActions
