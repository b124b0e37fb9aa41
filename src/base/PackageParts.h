#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The parts of a workbook file (a zip of XML parts tied together by relationship parts), as
// the exports write them and the statement import reads them.
namespace PackageParts {

// The folder of a part's name ("xl/worksheets/sheet1.xml" → "xl/worksheets"; "" at the top).
QString folderOf(const QString& part);

// A relationship's target as a part name: absolute, or relative to the folder of its source.
QString resolvePart(const QString& sourceFolder, const QString& target);

// The relationship part of a part ("xl/workbook.xml" → "xl/_rels/workbook.xml.rels").
QString relationshipsOf(const QString& part);

struct Relationship {
    QString id;
    QString type;
    QString target;
};

// The relationships of a relationship part; nothing when its XML is broken.
std::optional<QList<Relationship>> readRelationships(const QByteArray& xml);

} // namespace PackageParts
