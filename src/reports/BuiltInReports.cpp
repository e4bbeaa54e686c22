#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repFakturavorschlag.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterFakturavorschlagReports();
}

}  // namespace kalmor
