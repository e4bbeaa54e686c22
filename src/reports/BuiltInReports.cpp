#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"

namespace kalmor {

void RegisterBuiltInReports() { RegisterDesignableReports(); }

}  // namespace kalmor
