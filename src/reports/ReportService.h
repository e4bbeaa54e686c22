#pragma once
// The report service: the registry of the built-in reports, the run of a
// report from its request (business/common/ReportsInterface.h), and the
// installation of both as the business layer's report manager.
//
// A run: the report is found by the definition's internal name (upper
// case; a designable definition without one is "RBQORDEFAULT") or by the
// request's name, otherwise "Interner Report nicht registriert: %s.". The
// report builds its layout (and asks its prompts); a designable
// definition's stored layout text replaces it, unless the text is no
// layout of ours (a template of another designer), which is logged and
// the compiled layout runs. Generation, pagination, then:
// - save-as ".pdf": the PDF file is written, with or without a display;
//   any other save-as raises "Berichte werden als PDF gespeichert: %s";
// - print: the default printer, or the print dialog when asked;
// - otherwise the preview.
// A preview or a print dialog needs a window: without a display or
// without an installed preview it raises "Der Bericht \"%s\" braucht ein
// Fenster; ohne Bildschirm kann er nur mit saveAs als PDF-Datei
// gespeichert werden." and does nothing.
//
// Prompts go through one interface: the desktop installs its dialogs
// (SetDialogPrompts); a request's prompt values answer by name; without
// either, the defaults stay and are logged on "reports".
#include <functional>
#include <memory>
#include <string>

#include "base/Variant.h"
#include "business/common/ReportsInterface.h"
#include "platform/DateTime.h"
#include "reports/Pagination.h"
#include "reports/ReportLayout.h"
#include "reports/ReportRecords.h"

namespace kalmor {

class TKernObject;

class IReportPrompts {
public:
    virtual ~IReportPrompts() = default;
    // Each answers false when the user declines (the run is cancelled);
    // the values come in with their defaults.
    virtual bool AskPeriod(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to) = 0;
    virtual bool AskDate(const std::string& name, const std::string& caption, TDateTime& date) = 0;
    virtual bool AskYear(const std::string& name, const std::string& caption, int32_t& year) = 0;
};

// Answers from values by name ("<name>" for a date or year, "<name>From"
// and "<name>To" for a period); a value that is not given keeps its
// default, and every default used is logged.
class TValuePrompts : public IReportPrompts {
public:
    explicit TValuePrompts(std::map<std::string, Variant> values = {}) : values_(std::move(values)) {}
    bool AskPeriod(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to) override;
    bool AskDate(const std::string& name, const std::string& caption, TDateTime& date) override;
    bool AskYear(const std::string& name, const std::string& caption, int32_t& year) override;

private:
    bool Take(const std::string& name, Variant& value);
    std::map<std::string, Variant> values_;
};

// A built-in report: its title and its layout for the root (asking its
// prompts); answers nullptr when the run is cancelled.
class TBuiltInReport {
public:
    virtual ~TBuiltInReport() = default;
    virtual std::unique_ptr<TReportLayout> BuildLayout(TKernObject* root, IReportPrompts& prompts) = 0;
};
using TReportFactory = std::function<std::unique_ptr<TBuiltInReport>()>;

// Registers under the name (upper-cased); a later registration of the same
// name is not found (the first wins).
void RegisterReport(const std::string& name, TReportFactory factory);
bool IsReportRegistered(const std::string& name);

// A generated and paginated report.
struct TReportRun {
    std::string Title;
    std::unique_ptr<TReportLayout> Layout;
    TRecordStream Stream;
    TPagedReport Pages;
};

// Runs the named report on the root; nullptr when it was cancelled.
std::unique_ptr<TReportRun> RunReport(const std::string& name, TBericht* definition, TKernObject* root,
                                      IReportPrompts& prompts);
// The name a definition runs under.
std::string ReportNameOf(TBericht* definition);
// Whether the layout differs from the definition's stored layout text, byte
// for byte: true for a definition that is not designable and for one
// without a stored layout.
bool LayoutChanged(TBericht* definition, const TReportLayout& layout);
// Stores the layout's text in a designable definition (saved with the
// next save of the object space).
void SaveLayout(TBericht* definition, const TReportLayout& layout);

// The desktop's preview (src/gui) and its prompt dialogs; empty in batch
// mode and the server.
using TPreviewHook = std::function<void(std::shared_ptr<TReportRun> run)>;
void SetPreviewHook(TPreviewHook hook);
void SetDialogPrompts(std::shared_ptr<IReportPrompts> prompts);

void ExecuteReportRequest(const TReportRequest& request);
// Installs the service as the report manager of the business layer.
void InstallReportService();

}  // namespace kalmor
