#pragma once
// The report manager as the business classes, scripts and automation see
// it: one abstract manager, registered by the reports when they start
// (src/reports, TReportManager of reports/service/ReportManager.h, the only
// implementation).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Interface.h"
#include "base/Variant.h"

namespace kalmor {

class TBericht;
class TKernClassRTInfo;
class TKernObject;

// The values a caller hands a run for its prompts, whatever a report names
// them (xonapp.executereport's keywords, docs/Python.md): the period's start
// and end, the reference date, the month and the year, the project type's
// object id and whether open invoices count too. A value of a prompt's own
// name goes first.
namespace promptvalues {
inline constexpr const char* kStart = "start";
inline constexpr const char* kEnd = "end";
inline constexpr const char* kReferenceDate = "referenceDate";
inline constexpr const char* kMonth = "month";
inline constexpr const char* kYear = "year";
inline constexpr const char* kProjectType = "projectType";
inline constexpr const char* kOpenInvoices = "openInvoices";
}  // namespace promptvalues

// One report run as scripts, automation and menus ask for it: the object
// it runs on, the optional object, the definition or the name of the
// report, where to save it, and whether to show the print dialog, print and
// show the application. Prompt values answer the report's prompts (periods,
// years, dates) by their names or by those of promptvalues, so that a
// script needs no dialog; without any, the desktop asks through its dialogs
// and a run without a display keeps the prompts' defaults.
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

// A window handle of the desktop (0: none), the owner of a preview.
using TOwnerWindow = uintptr_t;

class TAbstractReportManager {
public:
    virtual ~TAbstractReportManager() = default;

    // Whether the definition can be used: an internal one only when its
    // name is registered with the manager.
    virtual bool IsReportAvailable(TBericht* definition) = 0;
    virtual void PrintReport(TKernObject* root, TKernObject* optArg, TBericht* definition) = 0;
    virtual void PreviewReport(TKernObject* root, TKernObject* optArg, TBericht* definition,
                               TOwnerWindow ownerWindow) = 0;
    virtual void DesignReport(TBericht* definition) = 0;
    // A report from a template file for the root (and the optional object);
    // answers the document made, or nil.
    virtual InterfacePtr<IInterface> ExecuteFileReport(const std::string& templatePath, TKernObject* root,
                                                       TKernObject* optArg, const std::string& fileName,
                                                       const std::string& betreff, const std::string& kommentar,
                                                       bool linkToRoot, bool linkToOptArg, bool showApplication) = 0;
    // Runs the request; raises what the run raises.
    virtual void ExecuteReport(const TReportRequest& request) = 0;
    virtual void ExecuteFileReportSimple(TKernObject* root, TKernObject* optArg, TBericht* definition) = 0;
    // Appends the definitions offered for the object (or, without one, for
    // the business class).
    virtual void GetReports(TKernObject* object, TKernClassRTInfo* businessClass,
                            std::vector<TBericht*>& resultList) = 0;
    // Frees the report objects still held by open preview windows.
    virtual void PurgeReports() = 0;
};

// Makes a report from a template file (the automation's ExecuteFileReport).
using TFileReportExecutor = std::function<InterfacePtr<IInterface>(
    const std::string& templatePath, TKernObject* root, TKernObject* optarg, const std::string& fileName,
    const std::string& subject, const std::string& text, bool linkToRoot, bool linkToOptarg, bool showWord)>;

namespace ReportsInterface {

// Registers the manager (nullptr removes it).
void RegisterReportManager(std::shared_ptr<TAbstractReportManager> manager);
// The registered manager; raises "ReportsInterface.ReportManager: no
// ReportManager registered" when there is none.
TAbstractReportManager& ReportManager();
// ReportManager().ExecuteReport(request).
void ExecuteReport(const TReportRequest& request);
// ExecuteFileReport of the registered manager as one callable; raises as
// ReportManager() when there is none.
const TFileReportExecutor& FileReportExecutor();

}  // namespace ReportsInterface
}  // namespace kalmor
