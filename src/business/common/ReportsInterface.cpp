#include "business/common/ReportsInterface.h"

#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"

namespace kalmor {
namespace {

constinit ProcessValue<TReportManager> manager{"ReportsInterface.ReportManager"};
constinit ProcessValue<TFileReportExecutor> fileReports{"ReportsInterface.FileReports"};

}  // namespace

namespace ReportsInterface {

void SetReportManager(TReportManager value) { *manager = std::move(value); }

const TReportManager& ReportManager() {
    if (!manager->IsReportAvailable) throw Exception("ReportsInterface.ReportManager: no ReportManager registered");
    return *manager;
}

void ExecuteReport(const TReportRequest& request) {
    const TReportManager& m = ReportManager();
    if (!m.ExecuteReport) throw Exception("ReportsInterface.ReportManager: no ReportManager registered");
    m.ExecuteReport(request);
}

void SetFileReportExecutor(TFileReportExecutor executor) { *fileReports = std::move(executor); }

const TFileReportExecutor& FileReportExecutor() {
    ReportManager();
    if (!*fileReports) throw Exception("ReportsInterface.ReportManager: no ReportManager registered");
    return *fileReports;
}

}  // namespace ReportsInterface
}  // namespace kalmor
