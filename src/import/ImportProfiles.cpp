/*
 * Stores column mappings in drpz as JSON, under the platform and a hash of the header, and finds
 * them again by that hash. Both functions must derive the hash through headerHash, or a saved
 * profile would not be found.
 */
#include "import/ImportProfiles.h"

#include "db/Conn.h"
#include "import/LoanRows.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>

using namespace conn;

namespace statement {

namespace {

QString headerHash(const QStringList& header)
{
    return QString::fromLatin1(QCryptographicHash::hash(headerKey(header).toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

void saveProfile(const QString& platform, const QStringList& header, const Mapping& mapping)
{
    // Escaping everything beyond ASCII lets the text pass through Latin-1 here and in findProfile
    // without loss.
    const QByteArray json = asciiJson(QJsonDocument::fromJson(toJson(mapping)).object());
    ScopedConnection connection;
    ExecuteStatement(QStringLiteral("insert into drpz (平台名称, 表头, 配置, 时间) values (?, ?, ?, ?) "
                                    "on duplicate key update 配置=values(配置), 时间=values(时间)"),
                     {platform, headerHash(header), QString::fromLatin1(json),
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

std::optional<StoredProfile> findProfile(const QStringList& header, const QString& platform)
{
    ScopedConnection connection;
    // The comparison gives 1 for the platform's own rows, so descending order puts them first.
    const odbc::Result rows = SharedConnection().execute(
        QStringLiteral("select 平台名称, 配置 from drpz where 表头=? order by 平台名称=? desc, 时间 desc, pzid desc"),
        {headerHash(header), platform});
    // A stored mapping that cannot be read against this header is passed over, and the next best
    // row is tried.
    for (const auto& r : rows.rows) {
        QString problem;
        std::optional<Mapping> mapping = fromJson(r.value(1).toString().toLatin1(), header, &problem);
        if (mapping)
            return StoredProfile{r.value(0).toString(), *mapping};
    }
    return std::nullopt;
}

} // namespace statement
