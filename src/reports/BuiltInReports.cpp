#include "reports/BuiltInReports.h"

#include "reports/rbDesignableReports.h"
#include "reports/repFakturavorschlag.h"
#include "reports/repProjFaktvorsch.h"

namespace kalmor {

void RegisterBuiltInReports() {
    RegisterDesignableReports();
    RegisterFakturavorschlagReports();
    RegisterProjFaktvorschReports();
}

}  // namespace kalmor
