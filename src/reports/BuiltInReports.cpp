#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repAngefArb.h"
#include "reports/repProjektUmsatz.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterWorkInProgressReports();
    RegisterTurnoverReports();
}

}  // namespace kalmor
