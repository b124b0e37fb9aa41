/*
 * Works out part names inside the package by text alone, without touching the disk, and reads
 * relationship XML into a list. A target read by readRelationships() becomes a part name through
 * resolvePart(), given the folderOf() its source part.
 */
#include "base/PackageParts.h"

#include <QDir>
#include <QXmlStreamReader>

namespace PackageParts {

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

QString resolvePart(const QString& sourceFolder, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    // cleanPath folds the dots: "xl/worksheets" with "../media/a.png" gives "xl/media/a.png".
    return QDir::cleanPath(sourceFolder.isEmpty() ? target : sourceFolder + u'/' + target);
}

QString relationshipsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

std::optional<QList<Relationship>> readRelationships(const QByteArray& xml)
{
    QList<Relationship> found;
    QXmlStreamReader in(xml);
    while (!in.atEnd()) {
        if (in.readNext() == QXmlStreamReader::StartElement && in.name() == u"Relationship") {
            const QXmlStreamAttributes a = in.attributes();
            found.append({a.value(QLatin1String("Id")).toString(), a.value(QLatin1String("Type")).toString(),
                          a.value(QLatin1String("Target")).toString()});
        }
    }
    // A parse error also ends the loop, so entries gathered before it are discarded rather than
    // returned as a partial list.
    if (in.hasError())
        return std::nullopt;
    return found;
}

} // namespace PackageParts
