/*
 * Builds the spreadsheet templates from embedded resources and keeps the files in the xlt folder
 * present and current. writeMissingTemplates goes through templateNames and rewrites a file that
 * is absent or still holds a superseded sheet. builtInTemplate zips the parts in memory, and
 * writeBuiltInTemplate puts the finished bytes on disk. An empty byte array is the sign of failure
 * between them.
 */
#include "export/ExportTemplates.h"

#include "base/ProgramFolder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <quazip.h>
#include <quazipfile.h>

// Stands outside any namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initTemplateResources()
{
    Q_INIT_RESOURCE(templates);
}

namespace {

// The parts of a template: the name inside the file, and the resource it comes from ("*" is
// the template's own folder).
struct Part {
    const char* name;
    const char* resource;
};
// Only the workbook and the sheet differ between templates; a change to a common part, such as the
// styles, reaches all of them.
constexpr Part kParts[] = {
    {"[Content_Types].xml", "common/content-types.xml"},
    {"_rels/.rels", "common/rels.xml"},
    {"xl/workbook.xml", "*/workbook.xml"},
    {"xl/_rels/workbook.xml.rels", "common/workbook-rels.xml"},
    {"xl/styles.xml", "common/styles.xml"},
    {"xl/worksheets/sheet1.xml", "*/sheet1.xml"},
};

QString resourcePath(const QString& name, const char* resource)
{
    QString path = QLatin1String(resource);
    if (path.startsWith(u'*'))
        path.replace(0, 1, name);
    return QStringLiteral(":/templates/") + path;
}

} // namespace

namespace toExcel {

QStringList templateNames()
{
    return {QStringLiteral("jcda"), QStringLiteral("jcmx"), QStringLiteral("mztj"), QStringLiteral("syfx"),
            QStringLiteral("yqzl"), QStringLiteral("hsjd")};
}

QString templatePath(const QString& name)
{
    return ProgramFolder::file(QStringLiteral("xlt/") + name + QStringLiteral(".xltx"));
}

QByteArray builtInTemplate(const QString& name)
{
    if (!templateNames().contains(name))
        return {};
    initTemplateResources();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    bool ok = true;
    for (const Part& part : kParts) {
        QFile source(resourcePath(name, part.resource));
        QuaZipFile entry(&zip);
        if (!source.open(QIODevice::ReadOnly)
            || !entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QLatin1String(part.name)))) {
            ok = false;
            break;
        }
        const QByteArray content = source.readAll();
        ok = entry.write(content) == content.size();
        // A zip being written takes one entry at a time, so this one is closed before the next
        // opens, and its error is read after closing.
        entry.close();
        if (!ok || entry.getZipError() != ZIP_OK) {
            ok = false;
            break;
        }
    }
    // Closing writes the zip's directory, so the archive is complete only after this and the error
    // is checked once more.
    zip.close();
    if (!ok || zip.getZipError() != ZIP_OK)
        return {};
    return bytes;
}

bool writeBuiltInTemplate(const QString& name)
{
    const QByteArray bytes = builtInTemplate(name);
    if (bytes.isEmpty())
        return false;
    const QString path = templatePath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing template
    // as it was.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

namespace {

// The worksheets (SHA-256) of built-in templates that a later version changed: a template
// still holding one was written by the program and never changed by the user, and is brought
// up to date. syfx: its column 加权年化 became 加权年利率.
const struct {
    const char* name;
    const char* sheetSha256;
} kSupersededSheets[] = {
    {"syfx", "129c626f436df899b630a74dfa7b479546d4e9ffb3ab7d2d2d674a671392b792"},
};

bool holdsSupersededSheet(const QString& name)
{
    QuaZip zip(templatePath(name));
    // A file that cannot be opened as a zip, or has no such sheet, counts as not superseded and is
    // left alone.
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("xl/worksheets/sheet1.xml")))
        return false;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    const QByteArray sheet = entry.readAll();
    // The hash covers the unpacked sheet, so compression and time stamps in the zip do not matter.
    const QByteArray hash = QCryptographicHash::hash(sheet, QCryptographicHash::Sha256).toHex();
    for (const auto& superseded : kSupersededSheets) {
        if (name == QLatin1String(superseded.name) && hash == superseded.sheetSha256)
            return true;
    }
    return false;
}

} // namespace

bool writeMissingTemplates()
{
    bool ok = true;
    for (const QString& name : templateNames()) {
        if (!QFileInfo(templatePath(name)).isFile() || holdsSupersededSheet(name))
            ok = writeBuiltInTemplate(name) && ok;
    }
    return ok;
}

} // namespace toExcel
