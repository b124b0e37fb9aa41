#include "export/ui/ExportOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

class DesktopWorkbookOpener : public WorkbookOpener {
public:
    bool open(const QString& file) override
    {
        // xdg-open reports success once it runs, whether or not anything can show a workbook;
        // the desktop's own answer says whether the user would see one.
        const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (!xdgMime.isEmpty()) {
            QProcess query;
            query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                                  QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
            if (query.waitForFinished() && query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
                && query.readAllStandardOutput().trimmed().isEmpty())
                return false;
        }
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    }
};

WorkbookOpener* g_opener = nullptr;

} // namespace

WorkbookOpener& workbookOpener()
{
    static DesktopWorkbookOpener desktop;
    return g_opener ? *g_opener : desktop;
}

WorkbookOpener* setWorkbookOpener(WorkbookOpener* opener)
{
    WorkbookOpener* previous = g_opener;
    g_opener = opener;
    return previous;
}
