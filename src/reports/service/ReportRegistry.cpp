#include "reports/service/ReportRegistry.h"

#include <vector>

namespace kalmor {
namespace {

// Filled while the program starts (the units' constants), read afterwards.
std::vector<TReportRegistration>& Registrations() {
    static std::vector<TReportRegistration> registrations;
    return registrations;
}

}  // namespace

bool AddReportRegistration(TReportRegistration registration) {
    Registrations().push_back(registration);
    return true;
}

void RegisterBuiltInReports() {
    for (TReportRegistration registration : Registrations()) registration();
}

}  // namespace kalmor
