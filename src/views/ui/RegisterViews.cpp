#include "views/ui/RegisterViews.h"

#include "views/ui/LoanListWindow.h"
#include "views/ui/MonthlyWindow.h"
#include "views/ui/OverdueWindow.h"
#include "views/ui/OverviewWindow.h"
#include "views/ui/RecoveryWindow.h"
#include "views/ui/ReturnsWindow.h"
#include "views/ui/StatisticsWindow.h"
#include "windowkit/ViewMakers.h"

#include <memory>

namespace {

// A view that could not read what it shows is not handed out: its first error is thrown, for
// the main window to report once.
template <typename View>
QWidget* makeLoaded()
{
    LoadErrors errors;
    auto view = std::make_unique<View>();
    if (errors.first)
        throw *errors.first;
    return view.release();
}

} // namespace

void registerViews()
{
    setViewMaker(QStringLiteral("frmGK"), &makeLoaded<OverviewWindow>);
    setViewMaker(QStringLiteral("frmJCDA"), &makeLoaded<LoanListWindow>);
    setViewMaker(QStringLiteral("frmJC"), &makeLoaded<StatisticsWindow>);
    setViewMaker(QStringLiteral("frm1GZGL"), &makeLoaded<MonthlyWindow>);
    setViewMaker(QStringLiteral("frmSYFX"), &makeLoaded<ReturnsWindow>);
    setViewMaker(QStringLiteral("frmYQZL"), &makeLoaded<OverdueWindow>);
    setViewMaker(QStringLiteral("frmHSJD"), &makeLoaded<RecoveryWindow>);
}
