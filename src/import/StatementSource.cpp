/*
 * Turns a request for one statement file into a Source that holds the table, the column mapping
 * and the lines read with it. load runs the steps in a fixed order, because a saved profile is
 * looked up by the header and the header exists only once the file is read. Settings in the
 * request win over those of a profile. A step that fails puts a message in problem and returns
 * early, so the caller still gets whatever was filled before it.
 */
#include "import/StatementSource.h"

#include "import/ImportProfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace statement {

// The date is checked first, so a mapping that lacks both date and amount reports only the date.
QString mappingProblem(const Mapping& m)
{
    if (!m.columns.contains(Field::Date))
        return QStringLiteral("没有找到日期列：请指定哪一列是日期。");
    // Credit or Debit alone is enough, but Principal counts only together with Interest.
    const bool amount = m.columns.contains(Field::Amount) || m.columns.contains(Field::Credit)
                        || m.columns.contains(Field::Debit)
                        || (m.columns.contains(Field::Principal) && m.columns.contains(Field::Interest));
    if (!amount)
        return QStringLiteral("没有找到金额列：请指定金额（或收入、支出，或本金和利息）在哪一列。");
    return {};
}

namespace {

// The reading options of a profile's JSON, whatever its columns name.
Mapping readingOf(const QByteArray& json)
{
    // Unreadable JSON gives an empty object here and so the defaults below; load reports the error
    // later, through fromJson.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    Mapping m;
    m.encoding = encodingFromName(o.value(QStringLiteral("encoding")).toString());
    const QString delimiter = o.value(QStringLiteral("delimiter")).toString();
    // Any other length leaves the delimiter null, which means it is detected.
    if (delimiter.size() == 1)
        m.delimiter = delimiter.front();
    m.sheet = o.value(QStringLiteral("sheet")).toInt(0);
    m.headerRow = o.value(QStringLiteral("headerRow")).toInt(-1);
    return m;
}

ReadOptions optionsFor(const SourceRequest& request, const std::optional<Mapping>& profile)
{
    ReadOptions options;
    if (profile) {
        options.encoding = profile->encoding;
        options.delimiter = profile->delimiter;
        options.sheet = profile->sheet;
        options.headerRow = profile->headerRow;
    }
    // Auto, a null delimiter and negative numbers mean "not set". With sheet 2 in the profile, a
    // request of 0 reads sheet 0, while -1 keeps 2.
    if (request.encoding != Encoding::Auto)
        options.encoding = request.encoding;
    if (!request.delimiter.isNull())
        options.delimiter = request.delimiter;
    if (request.sheet >= 0)
        options.sheet = request.sheet;
    if (request.headerRow >= 0)
        options.headerRow = request.headerRow;
    return options;
}

} // namespace

Source load(const SourceRequest& request)
{
    Source source;
    QFile file(request.path);
    if (!file.open(QIODevice::ReadOnly)) {
        source.problem = QStringLiteral("无法打开文件“%1”：%2").arg(request.path, file.errorString());
        return source;
    }
    const QByteArray bytes = file.readAll();
    // Taken over the raw bytes before any decoding, so it is set even when reading the table
    // fails.
    source.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());

    // A given profile's reading options apply before the header is known; its columns after.
    std::optional<Mapping> given;
    if (request.profile)
        given = readingOf(*request.profile);
    ReadResult read = readFile(request.path, optionsFor(request, given));
    if (!read.table) {
        source.problem = read.problem;
        return source;
    }
    source.table = *read.table;

    std::optional<Mapping> mapping;
    if (request.profile) {
        QString problem;
        mapping = fromJson(*request.profile, source.table.header, &problem);
        if (!mapping) {
            source.problem = QStringLiteral("配置不适用于这个文件：") + problem;
            return source;
        }
        source.mappingFrom = request.profileLabel.isEmpty() ? QStringLiteral("指定的配置") : request.profileLabel;
    } else if (request.useSavedProfile) {
        const QString whose = request.profileOf.isEmpty() ? request.platform : request.profileOf;
        const std::optional<StoredProfile> saved = findProfile(source.table.header, whose);
        // When profileOf names a platform, another platform's profile is refused; without it,
        // whichever profile findProfile returns is used.
        if (!request.profileOf.isEmpty() && (!saved || saved->platform != request.profileOf)) {
            source.problem = QStringLiteral("平台“%1”没有适用于这个文件表头的导入配置。").arg(request.profileOf);
            return source;
        }
        if (saved) {
            mapping = saved->mapping;
            source.mappingFrom = QStringLiteral("平台“%1”保存的配置").arg(saved->platform);
            // A profile saved with another reading than this file needs (its encoding, its
            // header row) still maps the columns; the file itself was read as asked.
        }
    }
    if (!mapping) {
        mapping = guessMapping(source.table.header);
        source.mappingFrom = QStringLiteral("按常用列名识别");
    }
    // These describe the file as it was actually read, replacing what a profile or guess held.
    mapping->header = source.table.header;
    mapping->encoding = source.table.encoding;
    mapping->delimiter = source.table.delimiter;
    mapping->sheet = source.table.sheet;
    if (request.headerRow >= 0)
        mapping->headerRow = request.headerRow;
    // A platform column takes precedence over the request's single platform.
    if (!request.platform.isEmpty() && !mapping->columns.contains(Field::Platform))
        mapping->platform = request.platform;
    if (request.dayOrder != DayOrder::Unknown)
        mapping->dayOrder = request.dayOrder;
    source.mapping = *mapping;

    // On a problem here, table and mapping stay filled while lines is empty.
    source.problem = mappingProblem(source.mapping);
    if (!source.problem.isEmpty())
        return source;
    const Lines lines = readLines(source.table, source.mapping);
    source.lines = lines.lines;
    source.needsDayOrder = lines.needsDayOrder;
    // The lines are kept alongside this problem; 03/05/2026 could be 3 May or March 5.
    if (lines.needsDayOrder)
        source.problem = QStringLiteral("日期的日和月的先后无法从文件看出（如 03/05/2026）：请指定是“日/月/年”还是“月/日/年”。");
    return source;
}

} // namespace statement
