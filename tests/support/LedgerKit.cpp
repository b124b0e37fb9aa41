/*
 * Builds ledgers straight through SQL, reads them back as text that tests can compare, and times
 * the moment a test interrupts a restore. All database work goes through query(), which opens a
 * new connection for each statement, so no session state such as a transaction or a default
 * database carries over from one call to the next. That is why table names are qualified with
 * their database. fillLedger() comes first, on empty tables; addBulk() and touchEveryTable() then
 * add to what it left, while contents() and fingerprint() only read.
 */
#include "LedgerKit.h"

#include "db/Conn.h"
#include "db/Odbc.h"
#include "db/Schema.h"

#include <QDate>
#include <QElapsedTimer>
#include <QThread>

#include <stdexcept>

namespace ledgerkit {

namespace {

QString in(const QString& database, const QString& table)
{
    return u'`' + database + QStringLiteral("`.") + table;
}

} // namespace

QStringList query(const QString& sql, const QVariantList& params)
{
    // The program's own way to the server: on a shared server's cluster, the next node when one
    // is down.
    conn::Connection connection;
    // Declared outside the try block because the rows are read after it.
    odbc::Result result;
    try {
        connection.open(conn::ConnectionKind::Server);
        result = connection.execute(sql, params);
    } catch (const DbError& e) {
        // The statement goes into the message, since one test sends many and the server's text
        // alone may not tell which one failed.
        throw std::runtime_error("test query failed: " + sql.toStdString() + ": " + e.message().toStdString());
    }
    QStringList out;
    for (const QVector<QVariant>& row : result.rows) {
        QStringList values;
        // Dates are written as yyyy-mm-dd whatever the locale. Other nulls become the word NULL,
        // which keeps them apart from an empty text in a comparison.
        for (const QVariant& v : row)
            values << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                       : v.isNull()                   ? QStringLiteral("NULL")
                                                      : v.toString());
        out << values.join(u'|');
    }
    return out;
}

QStringList contents(const QString& database)
{
    QStringList all;
    for (const QString& t : Schema::userTables()) {
        // The definition comes first and then the rows, so a changed column shows up even when the
        // table is empty.
        all << query(QStringLiteral("show create table ") + in(database, t));
        // Without the order by the server may return equal tables in different row orders, and two
        // equal ledgers would compare as different.
        all << query(QStringLiteral("select * from %1 order by %2").arg(in(database, t), Schema::keyColumn(t)));
    }
    return all;
}

QStringList fingerprint(const QString& database)
{
    QStringList out;
    for (const QString& t : Schema::userTables()) {
        const QString rows = query(QStringLiteral("select count(*) from ") + in(database, t)).value(0);
        // The server answers with the qualified table name and then the checksum. Keeping only
        // what follows the first "|" drops the database name, so fingerprints of two databases can
        // be compared: "d.ptsz|123" gives "123".
        const QString sum = query(QStringLiteral("checksum table ") + in(database, t)).value(0).section(u'|', 1);
        out << t + u'|' + rows + u'|' + sum;
    }
    return out;
}

QStringList databasesLike(const QString& prefix)
{
    // The appended "%" also matches nothing, so a database named exactly prefix is listed too.
    return query(QStringLiteral("select schema_name from information_schema.schemata where schema_name like ? "
                                "order by 1"),
                 {prefix + u'%'});
}

QStringList accountsLike(const QString& prefix)
{
    return query(QStringLiteral("select concat(user, '@', host) from mysql.user where user like ? order by 1"),
                 {prefix + u'%'});
}

void addAccount(const QString& user, const QString& passwordHash)
{
    // The hash is stored as given; nothing is hashed here.
    query(QStringLiteral("insert into asjk.xtyh (czy, pass, czyqx) values (?, ?, '111111')"), {user, passwordHash});
}

void removeAccount(const QString& user)
{
    query(QStringLiteral("delete from asjk.xtyh where czy=?"), {user});
}

void fillLedger(const QString& d)
{
    query(QStringLiteral("insert into %1 (平台名称, 还款方式, 利率, 管理费, 网址, 可用余额) values "
                         "('人人贷', 0, 12, 0, 'http://rrd.example', 5000), ('陆金所', 1, 8.5, 10, '', 0), "
                         "('红岭', 2, 10, 0, '', 123.45)")
              .arg(in(d, u"ptsz"_qs)));
    // The loop number doubles as the loan's id in the instalments' jgid, so jcxq must hand out the
    // ids 1, 2 and 3: call this once, on a ledger that has had no loans. Loans 1 and 2 belong to
    // 人人贷, loan 3 to 陆金所.
    for (int loan = 1; loan <= 3; ++loan) {
        const QString platform = loan == 3 ? u"陆金所"_qs : u"人人贷"_qs;
        query(QStringLiteral("insert into %1 (平台名称, 借出日期, 借出金额, 待收利息, 已收本金, 已收利息, 借出期限, 还款方式, "
                             "利率, 管理费, 固定还款日, 奖励金额, 期号, 到期日期, 最近收款日) values (?, '2016-01-15', ?, "
                             "30, 0, 0, '3月', 0, 12, 0, 15, 0, '0/3', '2016-04-15', null)")
                  .arg(in(d, u"jcxq"_qs)),
              {platform, 1000 * loan});
        // Instalment n falls due on the 15th of month 1 + n, so 3/3 lands on 2016-04-15, the
        // loan's own 到期日期. Principal comes back only with the third one, and only 1/3 of loan 1 is
        // marked received.
        for (int n = 1; n <= 3; ++n)
            query(QStringLiteral("insert into %1 (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                                 "values (?, ?, ?, ?, ?, 10, ?, '按月每月付息', ?)")
                      .arg(in(d, u"dsmx"_qs)),
                  {loan, platform, QStringLiteral("%1/3").arg(n), n == 3 ? 1010 * loan : 10, n == 3 ? 1000 * loan : 0,
                   QDate(2016, 1 + n, 15), loan == 1 && n == 1 ? u"是"_qs : u"否"_qs});
    }
    query(QStringLiteral("insert into %1 (类别, 金额, 备注, 时间) values ('工资', 8000, '五月', '2016-05-05'), "
                         "('奖金', 1200.5, '无', null)")
              .arg(in(d, u"srtj"_qs)));
    query(QStringLiteral("insert into %1 (公司名称, 公司地址, 邮政编码, 负责人, 联系电话, 移动电话) values "
                         "('测试公司', '北京市', '100000', '张三', '010-1234567', '13800000000')")
              .arg(in(d, u"gsxx"_qs)));
    query(QStringLiteral("insert into %1 (id, ncye, y1, y5) values (2016, 10000, 9000, 7500.25)")
              .arg(in(d, u"kyye"_qs)));
}

// Both dates shift by the same seq mod 300 days: loan 301 is lent 1301 on 2015-03-02 and ends on
// 2015-08-02.
void addBulk(const QString& d, int loans)
{
    // The server's sequence tables (seq_1_to_N) give the numbers.
    query(QStringLiteral("insert into %1 (平台名称, 借出日期, 借出金额, 待收利息, 借出期限, 期号, 到期日期) "
                         "select '红岭', '2015-03-01' + interval (seq mod 300) day, 1000 + seq, seq mod 97, '5月', '0/5', "
                         "'2015-08-01' + interval (seq mod 300) day from %2")
              .arg(in(d, u"jcxq"_qs), in(d, QStringLiteral("seq_1_to_%1").arg(loans))));
    // The loans are found by platform name, not by the ids just inserted. fillLedger() gives 红岭 no
    // loans, so one call matches only its own; a second call would give the earlier loans five
    // more rows each. 待收 is principal plus interest, 3/5 being 3 + 20 = 23, and instalments 1 and
    // 2 are received.
    query(QStringLiteral("insert into %1 (jgid, 平台名称, 期号, 待收, 本金, 利息, 到期时间, 还款方式, 是否还款) "
                         "select j.JLID, '红岭', concat(s.seq, '/5'), 20 + s.seq, s.seq, 20, "
                         "j.借出日期 + interval s.seq month, '按月每月付息', if(s.seq < 3, '是', '否') "
                         "from %2 j join %3 s where j.平台名称='红岭'")
              .arg(in(d, u"dsmx"_qs), in(d, u"jcxq"_qs), in(d, u"seq_1_to_5"_qs)));
}

// Each insert raises a row count, so the fingerprint of every table touched here differs from the
// one taken before.
void touchEveryTable(const QString& d)
{
    query(QStringLiteral("insert into %1 (平台名称, 网址) values ('新平台', '')").arg(in(d, u"ptsz"_qs)));
    query(QStringLiteral("insert into %1 (平台名称, 借出日期, 借出金额, 借出期限, 期号) values ('新平台', '2016-06-01', 1, "
                         "'1月', '0/1')")
              .arg(in(d, u"jcxq"_qs)));
    query(QStringLiteral("insert into %1 (jgid, 平台名称, 期号, 到期时间) values (1, '新平台', '1/1', '2016-07-01')")
              .arg(in(d, u"dsmx"_qs)));
    query(QStringLiteral("insert into %1 (类别, 金额) values ('其他', 1)").arg(in(d, u"srtj"_qs)));
    query(QStringLiteral("insert into %1 (公司名称) values ('另一家')").arg(in(d, u"gsxx"_qs)));
    // The year differs from fillLedger()'s 2016 row, so both can stand side by side.
    query(QStringLiteral("insert into %1 (id, ncye) values (2017, 1)").arg(in(d, u"kyye"_qs)));
}

QString Moment::text() const
{
    return database.isEmpty() ? QStringLiteral("%1 of the time").arg(share)
                              : QStringLiteral("when %1 appears").arg(database);
}

// A named database takes precedence, and share and whole then play no part. Otherwise whole is in
// milliseconds and the clock starts with this call: a share of 0.25 of 2000 returns after about
// 500 ms. The caller isn't told whether the moment came or running() ended the wait.
void waitFor(const Moment& moment, qint64 whole, const std::function<bool()>& running)
{
    QElapsedTimer clock;
    clock.start();
    while (running()) {
        if (moment.database.isEmpty() ? clock.elapsed() >= qint64(moment.share * double(whole))
                                      : !databasesLike(moment.database).isEmpty())
            return;
        // Only the clock needs a pause between looks; the other way each look already costs a
        // connection and a query.
        if (moment.database.isEmpty())
            QThread::msleep(2);
    }
}

} // namespace ledgerkit
