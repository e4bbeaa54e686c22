/*
 * Holds the process's registered report manager and forwards report calls to it. Registration must
 * come before the first call that needs the manager, since the lookup raises while none is held.
 */
#include "business/common/ReportsInterface.h"

#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"

namespace kalmor {
namespace {

constinit ProcessValue<std::shared_ptr<TAbstractReportManager>> manager{"ReportsInterface.ReportManager"};

}  // namespace

namespace ReportsInterface {

void RegisterReportManager(std::shared_ptr<TAbstractReportManager> value) { *manager = std::move(value); }

TAbstractReportManager& ReportManager() {
    if (!*manager) throw Exception("ReportsInterface.ReportManager: no ReportManager registered");
    return **manager;
}

void ExecuteReport(const TReportRequest& request) { ReportManager().ExecuteReport(request); }

const TFileReportExecutor& FileReportExecutor() {
    // Called just for its exception, so a missing manager shows here and not at the first report.
    // The callable looks the manager up again on each run, so a later registration takes effect.
    ReportManager();
    static const TFileReportExecutor forward =
        [](const std::string& templatePath, TKernObject* root, TKernObject* optarg, const std::string& fileName,
           const std::string& subject, const std::string& text, bool linkToRoot, bool linkToOptarg, bool showWord) {
            return ReportManager().ExecuteFileReport(templatePath, root, optarg, fileName, subject, text, linkToRoot,
                                                     linkToOptarg, showWord);
        };
    return forward;
}

}  // namespace ReportsInterface
}  // namespace kalmor
