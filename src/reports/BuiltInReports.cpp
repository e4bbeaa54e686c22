#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repBearbShared.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterEmployeeTimeReports();
}

}  // namespace kalmor
