#include "reports/BuiltInReports.h"

#include "reports/Reports.h"
#include "reports/rbDesignableReports.h"
#include "reports/repSimpleLists.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterSimpleListReports(GetReportManager());
}

}  // namespace kalmor
