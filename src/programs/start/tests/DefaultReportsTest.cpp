// The default report definitions of a new database against the reports the
// program registers: the print menu must never offer a built-in definition
// that has no report to run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbsetup/DefaultData.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"

namespace kalmor {
namespace {

TEST(DefaultReports, EveryBuiltInDefinitionNamesARegisteredReport) {
    InstallReportService();
    const std::vector<std::string> names = DefaultBuiltInReportNames();
    ASSERT_FALSE(names.empty());
    std::vector<std::string> missing;
    for (const std::string& name : names)
        if (!GetReportManager().IsRegistered(name)) missing.push_back(name);
    EXPECT_EQ(missing, std::vector<std::string>{}) << "default definitions without a registered report";
}

}  // namespace
}  // namespace kalmor
