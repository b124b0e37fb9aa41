/*
 * Chooses where an export is saved and under which name. The folder in g_folder, when set,
 * replaces the default for every function here, so newExportFile and isInExportsFolder agree on
 * the place.
 */
#include "export/ExportFolder.h"

#include "base/PrivateFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString g_folder;

} // namespace

namespace toExcel {

QString exportsFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return PrivateFolder::dataFolder() + QStringLiteral("/exports");
}

void setExportsFolder(const QString& folder)
{
    g_folder = folder;
}

bool isInExportsFolder(const QString& file)
{
    // Compares the file's parent folder as text after making both paths absolute, so a file in a
    // subfolder does not count and symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(file).absolutePath()) == QDir::cleanPath(QFileInfo(exportsFolder()).absoluteFilePath());
}

QString exportTitle(const QString& templateName)
{
    if (templateName == u"jcda")
        return QStringLiteral("总体概况");
    if (templateName == u"jcmx")
        return QStringLiteral("借出明细");
    if (templateName == u"mztj")
        return QStringLiteral("每站统计");
    if (templateName == u"syfx")
        return QStringLiteral("收益分析");
    if (templateName == u"yqzl")
        return QStringLiteral("逾期账龄");
    if (templateName == u"hsjd")
        return QStringLiteral("回收进度");
    return templateName;
}

QString newExportFile(const QString& templateName, const QDateTime& now)
{
    const QString folder = exportsFolder();
    // The exports hold the ledger: the folder, and the data folder it sits in by default, are
    // the user's alone.
    if ((g_folder.isEmpty() && !PrivateFolder::make(PrivateFolder::dataFolder())) || !PrivateFolder::make(folder))
        return {};
    const QString stem = folder + u'/' + exportTitle(templateName) + u'-' + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + QStringLiteral(".xlsx");
    // Only searches for a free name and creates no file: until the caller writes one, a second
    // call in the same second returns the same path.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + u'-' + QString::number(n) + QStringLiteral(".xlsx");
    return path;
}

} // namespace toExcel
