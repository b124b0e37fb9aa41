/*
 * Keeps the rows of ptsz and carries each change of a platform into the loans and instalments that
 * name it. Reads copy values out of the one shared recordset, which the next query reuses. Writes
 * run inside conn::retryOnConflict, each attempt with its own connection and transaction, and
 * return early before commit() when the platform is missing or the name is taken. Deletion hands
 * its balance change to PlatformBalance, so that it is journalled.
 */
#include "lending/PlatformStore.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "lending/PlatformBalance.h"
#include "db/Conn.h"

using namespace conn;

namespace PlatformStore {

QString takenNameRefusal(const QString& name)
{
    return QStringLiteral("平台名称“%1”已被其他平台使用，请换一个名称！").arg(name);
}

QString missingRefusal()
{
    return QStringLiteral("该平台已不存在，可能已被删除！");
}

QString takeOverQuestion(const QString& name, qint64 loans)
{
    return QStringLiteral("已删除的平台“%1”还留有 %2 笔借款记录（其未收本金已计为坏账）。\n"
                          "新增的平台“%1”将接管这些借款记录，它们属于这个平台吗？\n"
                          "坏账不会因此恢复为待收。选择“否”则不新增该平台。")
        .arg(name)
        .arg(loans);
}

// Stops at the first problem, in the order name, rate, address, so one message is shown at a time.
// A name or address made only of spaces counts as empty.
std::optional<EntryProblem> entryProblem(const QString& name, const QString& rateText, const QString& address)
{
    if (name.trimmed().isEmpty())
        return EntryProblem{EntryField::Name, QStringLiteral("请先输入平台名称！")};
    if (rateText.isEmpty())
        return EntryProblem{EntryField::Rate, QStringLiteral("请填写平台利率！")};
    if (address.trimmed().isEmpty())
        return EntryProblem{EntryField::Address, QStringLiteral("请填写平台网址！")};
    return std::nullopt;
}

namespace {

// Rates and fees travel as their plain decimal text, which the DECIMAL columns take exactly.
QVariantList fieldValues(const PlatformFields& f)
{
    // The order must match the column lists of both the insert in AddPlatform and the update in
    // ModifyPlatform, which bind these values by position.
    return {f.name, f.method, NumberText::plain(f.rate), NumberText::plain(f.fee), f.address};
}

// Opens no connection itself: the caller must hold one. That lets AddPlatform run the lookup
// inside its own transaction, while FindPlatform opens a connection just for it.
std::optional<int> findOnOpenConnection(const QString& name)
{
    OpenReadOnly(QStringLiteral("select ryid from ptsz where 平台名称=? order by ryid"), {name});
    if (SharedRecordset().eof())
        return std::nullopt;
    return int(SharedRecordset().number(0));
}

} // namespace

QList<Platform> ListPlatforms()
{
    ScopedConnection connection;
    OpenReadOnly(QStringLiteral("select ryid,平台名称,还款方式,利率,管理费,网址 from ptsz order by ryid"));
    QList<Platform> platforms;
    for (Recordset& rs = SharedRecordset(); !rs.eof(); rs.moveNext()) {
        Platform p;
        p.id = int(rs.number(0));
        p.fields.name = rs.text(1);
        p.fields.method = int(rs.number(2));
        p.fields.rate = rs.number(3);
        p.fields.fee = rs.number(4);
        p.fields.address = rs.text(5);
        platforms.append(p);
    }
    return platforms;
}

std::optional<int> FindPlatform(const QString& name)
{
    ScopedConnection connection;
    return findOnOpenConnection(name);
}

Outcome AddPlatform(const PlatformFields& fields)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> Outcome {
        // Declared inside the lambda so that a repeated attempt starts afresh. The transaction
        // comes second and is therefore destroyed first, while its connection still exists.
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        if (findOnOpenConnection(fields.name))
            return Outcome::NameTaken;
        ExecuteStatement(QStringLiteral("insert into ptsz (平台名称,还款方式,利率,管理费,网址,可用余额) values (?,?,?,?,?,0)"),
                         fieldValues(fields));
        transaction.commit();
        return Outcome::Done;
    });
}

Outcome ModifyPlatform(int id, const PlatformFields& fields)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> Outcome {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        // The row is read with a lock so that the name carried into the loans is the one stored.
        OpenReadOnly(QStringLiteral("select 平台名称 from ptsz where ryid=? for update"), {id});
        if (SharedRecordset().eof())
            return Outcome::Missing;
        // Copied before the next query reuses the shared recordset; the loans and instalments are
        // found by this old name further down.
        const QString oldName = SharedRecordset().text(0);
        const bool renamed = oldName != fields.name;
        if (renamed) {
            // Leaves out the platform's own row, so a new spelling that the database compares as
            // equal to the old one does not collide with itself.
            OpenReadOnly(QStringLiteral("select count(*) from ptsz where 平台名称=? and ryid<>?"), {fields.name, id});
            if (SharedRecordset().number(0) > 0)
                return Outcome::NameTaken;
        }
        QVariantList values = fieldValues(fields);
        // Goes last, for the ryid placeholder of the where clause.
        values << id;
        ExecuteStatement(QStringLiteral("update ptsz set 平台名称=?,还款方式=?,利率=?,管理费=?,网址=? where ryid=?"), values);
        if (renamed) {
            // Journal rows in yels keep the old name; takenBySaving() finds them by ryid, so a
            // rename does not cut them off.
            ExecuteStatement(QStringLiteral("update jcxq set 平台名称=? where 平台名称=?"), {fields.name, oldName});
            ExecuteStatement(QStringLiteral("update dsmx set 平台名称=? where 平台名称=?"), {fields.name, oldName});
        }
        transaction.commit();
        return Outcome::Done;
    });
}

std::optional<DeletionSummary> DeletionSummaryOf(int id)
{
    // Reads without locks, so the figures are a preview for the question; DeletePlatform works
    // from the rows as they are when it runs.
    ScopedConnection connection;
    OpenReadOnly(QStringLiteral("select 平台名称, 可用余额 from ptsz where ryid=?"), {id});
    if (SharedRecordset().eof())
        return std::nullopt;
    DeletionSummary s;
    s.name = SharedRecordset().text(0);
    s.balanceCents = Money::cents(SharedRecordset().text(1));
    OpenReadOnly(QStringLiteral("select count(*) from dsmx where 平台名称=? and 是否还款='否'"), {s.name});
    s.openInstalments = qint64(SharedRecordset().number(0));
    // Selecting loans by "in" counts a loan once however many open instalments it has, where a
    // join would add its principal once per instalment. A loan of 1000.00 with 400.00 received
    // adds 600.00; one that received more than was lent adds 0.
    OpenReadOnly(QStringLiteral("select count(*), coalesce(sum(greatest(借出金额-已收本金, 0)), 0) from jcxq where JLID in "
                                "(select jgid from dsmx where 平台名称=? and 是否还款='否')"),
                 {s.name});
    s.loans = qint64(SharedRecordset().number(0));
    s.principalCents = Money::cents(SharedRecordset().text(1));
    return s;
}

bool DeletePlatform(int id)
{
    // Again, whole, when another computer's change got in its way (see conn::retryOnConflict).
    return conn::retryOnConflict([&]() -> bool {
        ScopedConnection connection(CommitMode::Manual);
        Transaction transaction;
        // Read without a lock, only to learn the name by which the loans are found. Locking the
        // platform here would break the lock order below.
        OpenReadOnly(QStringLiteral("select 平台名称 from ptsz where ryid=?"), {id});
        if (SharedRecordset().eof())
            return false;
        const QString name = SharedRecordset().text(0);
        // The order every action locks in: loans, their instalments, then the platform.
        SharedConnection().execute(QStringLiteral("select JLID from jcxq where 平台名称=? for update"), {name});
        SharedConnection().execute(QStringLiteral("select gjid from dsmx where 平台名称=? and 是否还款='否' for update"), {name});
        // The name was read unlocked, so by now it may belong to no platform or to another one;
        // comparing the id catches the second case.
        std::optional<PlatformBalance::LockedPlatform> platform = PlatformBalance::lock(name);
        // Renamed or deleted in between: the caller reads the list again.
        if (!platform || platform->id != id)
            return false;
        // Must come before the row is deleted, as set() updates the balance by ryid and journals
        // the amount that is lost.
        PlatformBalance::set(*platform, 0, PlatformBalance::Cause::PlatformDeleted);
        // What the loan still owed is what the views count as outstanding: 借出金额 - 已收本金 (the
        // schedule's principal may differ from it by a rounding cent).
        ExecuteStatement(QStringLiteral(
                             "update jcxq j join (select jgid, sum(利息) i from dsmx "
                             "where 平台名称=? and 是否还款='否' group by jgid) o on o.jgid=j.JLID "
                             "set j.坏账本金=greatest(j.借出金额-j.已收本金, 0), j.待收利息=j.待收利息-o.i"),
                         {name});
        ExecuteStatement(QStringLiteral("delete from ptsz where ryid=?"), {id});
        // Comes after the loan update, which sums the interest of these same rows. With 待收利息 at
        // 30.00 and two open instalments of 10.00 interest each, the loan keeps 10.00; had the
        // rows gone first, the join would find nothing and the loan would stay unchanged.
        ExecuteStatement(QStringLiteral("delete from dsmx where 平台名称=? and 是否还款='否'"), {name});
        transaction.commit();
        return true;
    });
}

qint64 LoansOfDeletedPlatform(const QString& name)
{
    ScopedConnection connection;
    // Gives 0 as soon as a platform has the name, however many loans carry it, so the count is
    // useful only before the new platform is added.
    OpenReadOnly(QStringLiteral("select count(*) from jcxq where 平台名称=? "
                                "and not exists (select 1 from ptsz where ptsz.平台名称=jcxq.平台名称)"),
                 {name});
    return qint64(SharedRecordset().number(0));
}

} // namespace PlatformStore
