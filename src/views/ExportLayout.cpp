/*
 * Fixed layouts for three lists, each leaving out list column 0, the key.
 */
#include "views/ExportLayout.h"

namespace views {

ExportLayout overviewExport()
{
    return {QStringLiteral("jcda"), 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
}

ExportLayout loanListExport()
{
    // Outstanding, RepayDay and NetRate (4, 8, 13) are skipped.
    return {QStringLiteral("jcmx"), 4, {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 14}};
}

ExportLayout statisticsExport()
{
    return {QStringLiteral("mztj"), 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
}

} // namespace views
