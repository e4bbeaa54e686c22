#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repRechLeistList.h"
#include "reports/repVesr.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterServiceListReports();
    RegisterVesrReports();
}

}  // namespace kalmor
