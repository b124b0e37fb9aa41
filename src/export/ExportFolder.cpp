#include "export/ExportFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString g_folder;

} // namespace

namespace toExcel {

QString exportsFolder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/corvalt/exports");
}

void setExportsFolder(const QString& folder)
{
    g_folder = folder;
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
    return templateName;
}

QString newExportFile(const QString& templateName, const QDateTime& now)
{
    const QString folder = exportsFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString stem = folder + u'/' + exportTitle(templateName) + u'-' + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem + QStringLiteral(".xlsx");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + u'-' + QString::number(n) + QStringLiteral(".xlsx");
    return path;
}

} // namespace toExcel
