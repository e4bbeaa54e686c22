#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repAngefArb.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterWorkInProgressReports();
}

}  // namespace kalmor
