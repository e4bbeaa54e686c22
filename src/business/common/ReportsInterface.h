#pragma once
// The report manager as the business classes see it: registered by the
// reports when they start.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/Interface.h"
#include "base/Variant.h"

namespace kalmor {

class TBericht;
class TKernObject;

// One report run as scripts, automation and menus ask for it: the object
// it runs on, the optional object, the definition or the name of the
// report, where to save it, and whether to show the print dialog, print and
// show the application. Prompt values answer the report's prompts (periods,
// years, dates) by their names, so that a script needs no dialog.
struct TReportRequest {
    TKernObject* Object = nullptr;
    TKernObject* OptArg = nullptr;
    TBericht* Definition = nullptr;
    std::string TemplateName;
    std::optional<std::string> SaveAs;
    std::optional<bool> ShowDialog;
    bool DoPrint = false;
    bool ShowApp = true;
    std::map<std::string, Variant> PromptValues;
};

struct TReportManager {
    // Whether the report definition can be used: an internal one only when
    // its name is registered with the manager.
    std::function<bool(TBericht* definition)> IsReportAvailable;
    // Runs the request; raises what the run raises.
    std::function<void(const TReportRequest& request)> ExecuteReport = nullptr;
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
// Runs the request through the registered manager; raises
// "ReportsInterface.ReportManager: no ReportManager registered" when no
// report engine is installed.
void ExecuteReport(const TReportRequest& request);
// The file reports of the registered manager (an empty one removes them);
// FileReportExecutor raises "ReportsInterface.ReportManager: no
// ReportManager registered" when there is no manager or it offers none.
void SetFileReportExecutor(TFileReportExecutor executor);
const TFileReportExecutor& FileReportExecutor();

}  // namespace ReportsInterface
}  // namespace kalmor
