#include "db/Schema.h"

namespace Schema {

QStringList userTables()
{
    return {QStringLiteral("dsmx"), QStringLiteral("gsxx"), QStringLiteral("jcxq"),
            QStringLiteral("kyye"), QStringLiteral("ptsz"), QStringLiteral("srtj"), QStringLiteral("yels")};
}

QStringList tablesAddedLater() { return {QStringLiteral("yels")}; }

QString keyColumn(const QString& table)
{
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
    return {};
}

bool keyIsGenerated(const QString& table)
{
    const QString t = table.toLower();
    return t != u"xtyh" && t != u"kyye" && !keyColumn(t).isEmpty();
}

} // namespace Schema
