/*
 * Takes the table of a list view to a workbook on disk and then to the user. exportView looks up
 * the layout by the view's objectName, exportList writes the file, and ShowWorkbook opens it or
 * says where it was saved. Messages pass through tell, which swallows exceptions so that the
 * noexcept functions can still report a failure. installListExport ties this path to the list
 * views.
 */
#include "export/ui/ExportToExcel.h"

#include "base/Prompts.h"
#include "export/ExportFolder.h"
#include "export/ExportTemplates.h"
#include "export/ExportWorkbook.h"
#include "export/ui/ExportOpener.h"
#include "views/ui/ListViewWindow.h"

#include <QDateTime>
#include <QDir>
#include <QWidget>

namespace {

const QString ErrorTitle = QStringLiteral("错误提示");

void tell(QWidget* parent, const QString& text, const QString& title, Prompts::Icon icon) noexcept
{
    try {
        prompts().message(parent, text, title, icon);
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

} // namespace

namespace toExcel {

void ShowWorkbook(QWidget* parent, const QString& file, const std::function<void()>& beforeTelling)
{
    if (workbookOpener().open(file))
        return;
    if (beforeTelling)
        beforeTelling();
    tell(parent,
         QStringLiteral("没有找到能打开电子表格的程序。导出的工作簿已保存在：\n%1").arg(QDir::toNativeSeparators(file)),
         QStringLiteral("提示"), Prompts::Icon::Information);
}

// A notice followed by an error, or by a workbook nothing can open, runs beforeTelling twice, so
// it must bear being called again.
void exportList(QWidget* view, const views::ViewTable& table, const toExcel::ExportLayout& layout,
                const std::function<void()>& beforeTelling) noexcept
{
    // Whatever is said at the end is said with the work's busy panel gone.
    const auto say = [&](const QString& text, const QString& title, Prompts::Icon icon) {
        if (beforeTelling)
            beforeTelling();
        tell(view, text, title, icon);
    };
    try {
        const QString file = newExportFile(layout.templateName, QDateTime::currentDateTime());
        if (file.isEmpty()) {
            say(QStringLiteral("无法创建导出文件夹 %1，导出已停止。").arg(QDir::toNativeSeparators(exportsFolder())),
                ErrorTitle, Prompts::Icon::Warning);
            return;
        }
        QString notice;
        const QString error = exportTable(table, layout, file, &notice);
        // The notice is independent of the error: it is shown first, and the export still goes on
        // to the error or to the workbook.
        if (!notice.isEmpty())
            say(notice, QStringLiteral("提示"), Prompts::Icon::Information);
        if (!error.isEmpty()) {
            say(error, ErrorTitle, Prompts::Icon::Warning);
            return;
        }
        ShowWorkbook(view, file, beforeTelling);
    } catch (...) {
        // Out of memory, most likely, on a very long list.
        say(QStringLiteral("导出时发生内部错误，导出已停止。"), ErrorTitle, Prompts::Icon::Warning);
    }
}

void exportView(QWidget* view, const views::ViewTable& table, const std::function<void()>& beforeTelling) noexcept
{
    if (!view)
        return;
    // A view without a layout is passed over silently, with no message.
    if (const std::optional<ExportLayout> layout = layoutOfView(view->objectName()))
        exportList(view, table, *layout, beforeTelling);
}

void installListExport()
{
    listExporter() = &exportView;
    writeMissingTemplates();
}

} // namespace toExcel
