/*
 * Writes a fixed set of loans and dsmx rows into a test database, with amounts and dates chosen so
 * that expected returns can be worked out by hand. fill() inserts the platforms, then each loan
 * through addLoan(), whose returned id ties the rows from addRow() to it. The dates are meant to
 * be read against Today, 2022-01-01: a row still 否 with an earlier due date is overdue.
 */
#include "support/ReturnsLedger.h"

#include "support/TestDatabase.h"

#include <QStringList>

namespace returnsledger {

namespace {

int addLoan(const TestDatabase& db, const QString& platform, const QString& lentOn, const QString& amount,
            const QString& principalReceived, const QString& rate, const QString& dueOn)
{
    db.exec(u"insert into jcxq (平台名称, 借出日期, 借出金额, 已收本金, 利率, 到期日期, 借出期限, 期号) "
            "values (?, ?, ?, ?, ?, ?, '12月', '0/1')"_qs,
            {platform, lentOn, amount, principalReceived, rate, dueOn});
    // The highest JLID is the loan just inserted as long as nothing else writes to jcxq in
    // between.
    return db.scalar(u"select max(JLID) from jcxq"_qs).toInt();
}

// 本金 and 利息 are stored as 0, so the whole amount of a row is found in 待收 alone.
void addRow(const TestDatabase& db, int loan, const QString& platform, const QString& period, const QString& amount,
            const QString& due, const QString& state)
{
    db.exec(u"insert into dsmx (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
            "values (?, ?, ?, ?, 0, 0, ?, '按月每月付息', ?)"_qs,
            {loan, platform, period, amount, due, state});
}

} // namespace

// Expects a database without these platforms and loans. The last loan's platform is deliberately
// absent from ptsz, and its name holds an apostrophe, which passes here because values travel as
// parameters.
void fill(const TestDatabase& db)
{
    for (const QString& name : {u"人人贷"_qs, u"拍拍贷"_qs, u"翼龙贷"_qs})
        db.exec(u"insert into ptsz (平台名称, 网址, 可用余额) values (?, '', 0)"_qs, {name});

    // 人人贷: monthly interest, half received, a reward on the loan day; a second loan sold on.
    int a = addLoan(db, u"人人贷"_qs, u"2021-01-10"_qs, u"10000.00"_qs, u"0.00"_qs, u"12.00"_qs, u"2021-07-10"_qs);
    const QStringList months{u"2021-02-10"_qs, u"2021-03-10"_qs, u"2021-04-10"_qs,
                             u"2021-05-10"_qs, u"2021-06-10"_qs, u"2021-07-10"_qs};
    // 12% a year on 10000 is 100 a month, and the last row adds the principal. February to April
    // are received; May to July are open and already overdue on Today.
    for (int i = 0; i < 6; ++i)
        addRow(db, a, u"人人贷"_qs, QString::number(i + 1) + u"/6"_qs, i == 5 ? u"10100.00"_qs : u"100.00"_qs,
               months[i], i < 3 ? u"是"_qs : u"否"_qs);
    // The reward has a state of its own, 奖, so it counts neither as a received nor as an open
    // instalment by state.
    addRow(db, a, u"人人贷"_qs, u"奖励"_qs, u"50.00"_qs, u"2021-01-10"_qs, u"奖"_qs);
    int b = addLoan(db, u"人人贷"_qs, u"2021-03-01"_qs, u"5000.00"_qs, u"5000.00"_qs, u"10.00"_qs, u"2022-03-01"_qs);
    addRow(db, b, u"人人贷"_qs, u"1/3"_qs, u"125.00"_qs, u"2021-07-01"_qs, u"是"_qs);
    addRow(db, b, u"人人贷"_qs, u"2/3"_qs, u"125.00"_qs, u"2021-11-01"_qs, u"转"_qs);
    addRow(db, b, u"人人贷"_qs, u"3/3"_qs, u"5125.00"_qs, u"2022-03-01"_qs, u"转"_qs);
    // The sale brings 4950 between the first instalment and the two marked 转. With the 125
    // received before, 5075 came back on 5000 lent.
    addRow(db, b, u"人人贷"_qs, u"0/0"_qs, u"4950.00"_qs, u"2021-09-15"_qs, u"是"_qs);

    // 拍拍贷: repaid at maturity, and one loan overdue.
    int c = addLoan(db, u"拍拍贷"_qs, u"2020-06-01"_qs, u"2000.00"_qs, u"2000.00"_qs, u"9.00"_qs, u"2021-06-01"_qs);
    // One year at 9% on 2000 is 180, paid together with the principal.
    addRow(db, c, u"拍拍贷"_qs, u"1/1"_qs, u"2180.00"_qs, u"2021-06-01"_qs, u"是"_qs);
    int d = addLoan(db, u"拍拍贷"_qs, u"2021-05-20"_qs, u"3000.00"_qs, u"0.00"_qs, u"8.50"_qs, u"2021-11-20"_qs);
    // Half a year at 8.5% on 3000 is 127.50. Due on 2021-11-20 and still 否, it is overdue on
    // Today.
    addRow(db, d, u"拍拍贷"_qs, u"1/1"_qs, u"3127.50"_qs, u"2021-11-20"_qs, u"否"_qs);

    // 翼龙贷 failed: the principal is written off as received, nothing came back.
    int e = addLoan(db, u"翼龙贷"_qs, u"2021-04-01"_qs, u"1500.00"_qs, u"1500.00"_qs, u"14.00"_qs, u"2021-10-01"_qs);
    // The row is 转 as after a sale, but there is no 0/0 row beside it, so no money came back.
    addRow(db, e, u"翼龙贷"_qs, u"1/1"_qs, u"1605.00"_qs, u"2021-10-01"_qs, u"转"_qs);

    // A deleted platform: its loans stay, their rows are gone.
    addLoan(db, u"已删'平台"_qs, u"2021-02-15"_qs, u"800.00"_qs, u"300.00"_qs, u"11.00"_qs, u"2021-08-15"_qs);
}

} // namespace returnsledger
