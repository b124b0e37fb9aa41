#include "views/ui/RegisterViews.h"

#include "views/ui/LoanListWindow.h"
#include "views/ui/MonthlyWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/StatisticsWindow.h"
#include "windowkit/ViewMakers.h"

void registerViews()
{
    setViewMaker(QStringLiteral("frmGK"), [] { return new OverviewWindow; });
    setViewMaker(QStringLiteral("frmJCDA"), [] { return new LoanListWindow; });
    setViewMaker(QStringLiteral("frmJC"), [] { return new StatisticsWindow; });
    setViewMaker(QStringLiteral("frm1GZGL"), [] { return new MonthlyWindow; });
}
