#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repVesr.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterVesrReports();
}

}  // namespace kalmor
