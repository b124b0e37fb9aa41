/*
 * Maps each exported list view to its template, first sheet row and column order, with
 * layoutOfView choosing by the view's object name. The numbers must match both the list's columns
 * and the template's sheet.
 */
#include "export/ExportLayout.h"

#include "views/Overdue.h"

namespace toExcel {

ExportLayout overviewExport()
{
    return {QStringLiteral("jcda"), 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
}

ExportLayout loanListExport()
{
    // List columns 4, 8 and 13 are left out, so from the fourth on the positions shift: sheet
    // column 4 takes list column 5, and sheet column 11 takes 14.
    return {QStringLiteral("jcmx"), 4, {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 14}};
}

ExportLayout statisticsExport()
{
    return {QStringLiteral("mztj"), 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
}

// The visible columns; the unrounded rates stay behind.
ExportLayout returnsExport()
{
    return {QStringLiteral("syfx"), 4, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
}

ExportLayout recoveryExport()
{
    return {QStringLiteral("hsjd"), 4, {0, 1, 2, 3, 4, 5, 6, 7}};
}

// Every column, the totals row first as the list shows it.
ExportLayout overdueExport()
{
    QVector<int> columns;
    for (int c = 0; c < views::overdue::ColumnCount; ++c)
        columns << c;
    return {QStringLiteral("yqzl"), 4, columns};
}

std::optional<ExportLayout> layoutOfView(const QString& viewObjectName)
{
    if (viewObjectName == u"frmGK")
        return overviewExport();
    // The view frmJCDA uses template jcmx; template jcda belongs to frmGK.
    if (viewObjectName == u"frmJCDA")
        return loanListExport();
    if (viewObjectName == u"frmJC")
        return statisticsExport();
    if (viewObjectName == u"frmSYFX")
        return returnsExport();
    if (viewObjectName == u"frmYQZL")
        return overdueExport();
    if (viewObjectName == u"frmHSJD")
        return recoveryExport();
    return std::nullopt;
}

} // namespace toExcel
