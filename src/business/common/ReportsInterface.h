#pragma once
// The report manager as the business classes see it: registered by the
// reports when they start.
#include <functional>
#include <string>

#include "base/Interface.h"

namespace kalmor {

class TBericht;
class TKernObject;

struct TReportManager {
    // Whether the report definition can be used: an internal one only when
    // its name is registered with the manager.
    std::function<bool(TBericht* definition)> IsReportAvailable;
};

// Makes a report from a template file for the root object (and the option
// object); answers the document made for it, or nil.
using TFileReportExecutor = std::function<InterfacePtr<IInterface>(
    const std::string& templatePath, TKernObject* root, TKernObject* optarg, const std::string& fileName,
    const std::string& subject, const std::string& text, bool linkToRoot, bool linkToOptarg, bool showWord)>;

namespace ReportsInterface {

// Registers the manager (an empty one removes it).
void SetReportManager(TReportManager manager);
// The registered manager; raises "ReportsInterface.ReportManager: no
// ReportManager registered" when there is none.
const TReportManager& ReportManager();
// The file reports of the registered manager (an empty one removes them);
// FileReportExecutor raises "ReportsInterface.ReportManager: no
// ReportManager registered" when there is no manager or it offers none.
void SetFileReportExecutor(TFileReportExecutor executor);
const TFileReportExecutor& FileReportExecutor();

}  // namespace ReportsInterface
}  // namespace kalmor
