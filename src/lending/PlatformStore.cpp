#include "lending/PlatformStore.h"

#include "base/NumberText.h"
#include "db/Conn.h"

using namespace conn;

namespace PlatformStore {

namespace {

// Rates and fees travel as their plain decimal text, which the DECIMAL columns take exactly.
QVariantList fieldValues(const PlatformFields& f)
{
    return {f.name, f.method, NumberText::plain(f.rate), NumberText::plain(f.fee), f.address};
}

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
    ScopedConnection connection(CommitMode::Manual);
    Transaction transaction;
    if (findOnOpenConnection(fields.name))
        return Outcome::NameTaken;
    ExecuteStatement(QStringLiteral("insert into ptsz (平台名称,还款方式,利率,管理费,网址,可用余额) values (?,?,?,?,?,0)"),
                     fieldValues(fields));
    transaction.commit();
    return Outcome::Done;
}

Outcome ModifyPlatform(int id, const PlatformFields& fields)
{
    ScopedConnection connection(CommitMode::Manual);
    Transaction transaction;
    // The row is read with a lock so that the name carried into the loans is the one stored.
    OpenReadOnly(QStringLiteral("select 平台名称 from ptsz where ryid=? for update"), {id});
    if (SharedRecordset().eof())
        return Outcome::Missing;
    const QString oldName = SharedRecordset().text(0);
    const bool renamed = oldName != fields.name;
    if (renamed) {
        OpenReadOnly(QStringLiteral("select count(*) from ptsz where 平台名称=? and ryid<>?"), {fields.name, id});
        if (SharedRecordset().number(0) > 0)
            return Outcome::NameTaken;
    }
    QVariantList values = fieldValues(fields);
    values << id;
    ExecuteStatement(QStringLiteral("update ptsz set 平台名称=?,还款方式=?,利率=?,管理费=?,网址=? where ryid=?"), values);
    if (renamed) {
        ExecuteStatement(QStringLiteral("update jcxq set 平台名称=? where 平台名称=?"), {fields.name, oldName});
        ExecuteStatement(QStringLiteral("update dsmx set 平台名称=? where 平台名称=?"), {fields.name, oldName});
    }
    transaction.commit();
    return Outcome::Done;
}

bool DeletePlatform(int id)
{
    ScopedConnection connection(CommitMode::Manual);
    Transaction transaction;
    OpenReadOnly(QStringLiteral("select 平台名称 from ptsz where ryid=? for update"), {id});
    if (SharedRecordset().eof())
        return false;
    const QString name = SharedRecordset().text(0);
    ExecuteStatement(QStringLiteral("delete from ptsz where ryid=?"), {id});
    ExecuteStatement(QStringLiteral("delete from dsmx where 平台名称=? and 是否还款='否'"), {name});
    transaction.commit();
    return true;
}

} // namespace PlatformStore
