#include "views/ui/RegisterViews.h"

#include "shell/ViewMakers.h"
#include "views/ui/frm1GZGL.h"
#include "views/ui/frmGK.h"
#include "views/ui/frmJC.h"
#include "views/ui/frmJCDA.h"

void registerViews()
{
    setViewMaker(QStringLiteral("frmGK"), [] { return new OverviewWindow; });
    setViewMaker(QStringLiteral("frmJCDA"), [] { return new LoanListWindow; });
    setViewMaker(QStringLiteral("frmJC"), [] { return new StatisticsWindow; });
    setViewMaker(QStringLiteral("frm1GZGL"), [] { return new MonthlyWindow; });
}
