#pragma once

#include "lending/EarlyRepaymentAction.h"

#include <QString>

// The texts the 提前还款 form shows of a plan before anything is stored.
namespace EarlyRepaymentText {

// What would be stored for request: the money that comes and where it goes, the proposed
// interest, the rows that will no longer come, the rows recomputed (old → new amounts) and the
// received row to be added. For a result that cannot be stored, why not.
QString preview(const EarlyRepaymentAction::Result& result, const EarlyRepayment::Request& request);

} // namespace EarlyRepaymentText
