#include "views/ui/RegisterViews.h"

#include "shell/ViewMakers.h"
#include "views/ui/frmGK.h"
#include "views/ui/frmJCDA.h"

void registerViews()
{
    setViewMaker(QStringLiteral("frmGK"), [] { return new OverviewWindow; });
    setViewMaker(QStringLiteral("frmJCDA"), [] { return new LoanListWindow; });
}
