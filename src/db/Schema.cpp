/*
 * Holds fixed lists of table names and maps each table to its key column. The lists and the key
 * lookup are kept by hand and must agree: a table added to userTables() also needs a branch in
 * keyColumn(), or it counts as unknown and its key as not generated.
 */
#include "db/Schema.h"

namespace Schema {

QStringList userTables()
{
    return {QStringLiteral("drjl"), QStringLiteral("drmx"), QStringLiteral("drpz"),
            QStringLiteral("dsmx"), QStringLiteral("gsxx"), QStringLiteral("hsjl"), QStringLiteral("hsmx"),
            QStringLiteral("hxjl"), QStringLiteral("jcxq"), QStringLiteral("kyye"), QStringLiteral("ptsz"),
            QStringLiteral("ptzt"), QStringLiteral("srtj"), QStringLiteral("yels")};
}

QStringList tablesAddedLater()
{
    // Each name here also stands in userTables(), though in another order.
    return {QStringLiteral("yels"), QStringLiteral("ptzt"), QStringLiteral("hxjl"), QStringLiteral("hsjl"),
            QStringLiteral("hsmx"), QStringLiteral("drjl"), QStringLiteral("drmx"), QStringLiteral("drpz")};
}

QString keyColumn(const QString& table)
{
    // Table names match in any case, so "PTSZ" finds "ryid"; the column name comes back exactly as
    // spelled here.
    const QString t = table.toLower();
    if (t == u"xtyh")
        return QStringLiteral("czy");
    if (t == u"ptsz")
        return QStringLiteral("ryid");
    if (t == u"jcxq")
        return QStringLiteral("JLID");
    if (t == u"dsmx")
        return QStringLiteral("gjid");
    if (t == u"kyye")
        return QStringLiteral("id");
    if (t == u"srtj")
        return QStringLiteral("dwid");
    if (t == u"gsxx")
        return QStringLiteral("gsid");
    if (t == u"yels")
        return QStringLiteral("lsid");
    if (t == u"ptzt")
        return QStringLiteral("ztid");
    if (t == u"hxjl")
        return QStringLiteral("hxid");
    if (t == u"hsjl")
        return QStringLiteral("hsid");
    if (t == u"hsmx")
        return QStringLiteral("hmid");
    if (t == u"drjl")
        return QStringLiteral("drid");
    if (t == u"drmx")
        return QStringLiteral("dmid");
    if (t == u"drpz")
        return QStringLiteral("pzid");
    return {};
}

bool keyIsGenerated(const QString& table)
{
    const QString t = table.toLower();
    // xtyh and kyye have a key column, but the server does not assign its value. The last test
    // makes an unknown table answer false instead of passing as generated.
    return t != u"xtyh" && t != u"kyye" && !keyColumn(t).isEmpty();
}

} // namespace Schema
