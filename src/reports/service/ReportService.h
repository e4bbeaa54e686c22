#pragma once
// The report service: the prompts of report runs, the reports whose layout
// is built in C++ (registered with the report manager, ReportManager.h, as report
// forms), the stored layouts of designable definitions, and the
// installation of the manager as the business layer's.
//
// A run of a request is the manager's (TReportManager::ExecuteReport):
// - save-as ".pdf": the PDF file is written, with or without a display;
//   any other save-as raises "Berichte werden als PDF gespeichert: %s";
// - print: the default printer;
// - otherwise the preview.
// A preview needs a window: without the desktop's preview (batch mode, the
// server) it raises "Der Bericht \"%s\" braucht ein Fenster; ohne
// Bildschirm kann er nur mit saveAs als PDF-Datei gespeichert werden." and
// does nothing.
//
// Prompts go through one interface: the desktop installs its dialogs
// (SetDialogPrompts); a request's prompt values answer by name; without
// either, the defaults stay and are logged on "reports".
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"
#include "business/common/ReportsInterface.h"
#include "platform/DateTime.h"
#include "reports/engine/ReportLayout.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportManager.h"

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
    // A month (1 to 12) of a year.
    virtual bool AskMonth(const std::string& name, const std::string& caption, int32_t& month, int32_t& year) = 0;
    // A period and a project type: the object id of one project type in
    // decimal digits, or empty for all project types.
    virtual bool AskPeriodProjectType(const std::string& name, const std::string& caption, TDateTime& from,
                                      TDateTime& to, std::string& projectType) = 0;
    // A period and one of the choices (selection: its index); without a
    // dialog of its own, the period alone is asked and the selection kept.
    virtual bool AskPeriodSelection(const std::string& name, const std::string& caption, TDateTime& from,
                                    TDateTime& to, int32_t& selection, const std::vector<std::string>& choices) {
        (void)choices;
        (void)selection;
        return AskPeriod(name, caption, from, to);
    }
    // A period and whether fees show ("Honorar anzeigen"); without a
    // dialog of its own, the period alone and the flag as it came in.
    virtual bool AskPeriodFee(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                              bool& showFee) {
        (void)showFee;
        return AskPeriod(name, caption, from, to);
    }
    // A period of invoices and whether open invoices count too ("auch
    // offene Rechnungen"); without a dialog of its own, the period alone and
    // the flag as it came in.
    virtual bool AskPeriodCharged(const std::string& name, const std::string& caption, TDateTime& from,
                                  TDateTime& to, bool& withOpenInvoices) {
        (void)withOpenInvoices;
        return AskPeriod(name, caption, from, to);
    }
};


// Checks the values of promptvalues (business/common/ReportsInterface.h)
// before a run begins, so that a bad one
// prints nothing: the dates must be dates ("Der Berichtparameter %s verlangt
// ein Datum."), the start no later than the end ("Der Berichtparameter start
// (%s) liegt nach end (%s)."), the month 1 to 12, the year 1900 to 2899
// ("Der Berichtparameter %s verlangt ein Jahr von 1900 bis 2899."), the
// project type the object id of a project type of the object space ("Der
// Berichtparameter projectType: kein Projekttyp hat die Nummer %s."), the
// flag a boolean ("Der Berichtparameter %s verlangt ja oder nein.").
void CheckPromptValues(const std::map<std::string, Variant>& values);

// Answers from values by name ("<name>" for a date or year, "<name>From"
// and "<name>To" for a period, "<name>Month" and "<name>Year" for a month,
// "<name>Projekttyp" for the project type's object id, "<name>Auswahl" for
// the index of a choice, "<name>Honorar" for whether fees show,
// "<name>OffeneRechnungen" for whether open invoices count), else from the
// values of promptvalues; a value
// that is not given keeps its default, and every default used is logged; a
// period's end of zero is the open end (30 December 2899), as the period
// dialog answers it. A month
// outside 1 to 12 raises "Der Berichtparameter %s verlangt einen Monat von
// 1 bis 12."; a project type that is not an object id (decimal digits)
// raises "Der Berichtparameter %s verlangt die Nummer eines Projekttyps.";
// a choice outside the choices raises "Der Berichtparameter %s verlangt eine
// Auswahl von 0 bis %d.".
class TValuePrompts : public IReportPrompts {
public:
    explicit TValuePrompts(std::map<std::string, Variant> values = {}) : values_(std::move(values)) {}
    bool AskPeriod(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to) override;
    bool AskDate(const std::string& name, const std::string& caption, TDateTime& date) override;
    bool AskYear(const std::string& name, const std::string& caption, int32_t& year) override;
    bool AskMonth(const std::string& name, const std::string& caption, int32_t& month, int32_t& year) override;
    bool AskPeriodProjectType(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                              std::string& projectType) override;
    bool AskPeriodSelection(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                            int32_t& selection, const std::vector<std::string>& choices) override;
    bool AskPeriodFee(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                      bool& showFee) override;
    bool AskPeriodCharged(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                          bool& withOpenInvoices) override;

private:
    // The value of the prompt's own name, else the one of the generic key
    // (nullptr: none).
    bool Take(const std::string& name, Variant& value, const char* generic = nullptr);
    std::map<std::string, Variant> values_;
};

// Whether the text is an object id as prompts answer it: 1 to 18 decimal
// digits and nothing else.
bool IsObjectIdText(const std::string& text);

// A built-in report whose layout is built in C++: its layout for the root
// (asking its prompts); answers nullptr when the run is cancelled.
class TBuiltInReport {
public:
    virtual ~TBuiltInReport() = default;
    virtual std::unique_ptr<TReportLayout> BuildLayout(TKernObject* root, IReportPrompts& prompts) = 0;
};
using TReportFactory = std::function<std::unique_ptr<TBuiltInReport>()>;

// Registers the layout builder with the report manager (ReportManager.h) under
// the name (upper-cased), as a report form (TrepLayoutReport) that builds
// its layout in BeforeRun; the first registration of a name is found.
void RegisterReport(const std::string& name, TReportFactory factory);
bool IsReportRegistered(const std::string& name);

// The report form of a layout builder: a designable definition's stored
// layout text (LoadLayout) replaces the built one, unless the text is no
// layout of ours, which is logged and the built layout runs.
class TrepLayoutReport : public TrepXonKern {
    KERN_CLASS(TrepLayoutReport, TrepXonKern)
public:
    explicit TrepLayoutReport(TReportFactory factory);
    ~TrepLayoutReport() override;
    void SetRootObject(TKernObject* object) override { root_ = object; }
    TKernObject* GetRootObject() override { return root_; }
    void SetLanguage(const std::string& code) override { SwitchReportLanguage(code); }
    void BeforeRun(TReport* report, bool& cancel) override;
    void Print() override;
    void Preview(TOwnerWindow ownerWindow) override;
    void SetTitle(const std::string& text) override { caption_ = text; }
    // Builds the layout when BeforeRun did not (a cancelled build gives no
    // pages).
    std::shared_ptr<TReportRun> Generate() override;

private:
    std::unique_ptr<TReportLayout> Build();
    std::unique_ptr<TBuiltInReport> report_;
    TKernObject* root_ = nullptr;
    std::unique_ptr<TReportLayout> layout_;
};

// Runs the named report on the root through the report manager (BeforeRun
// with the prompts, then the pages); nullptr when it was cancelled.
std::unique_ptr<TReportRun> RunReport(const std::string& name, TBericht* definition, TKernObject* root,
                                      IReportPrompts& prompts);
// The name a definition runs under (TReportManager::ReportNameOf).
std::string ReportNameOf(TBericht* definition);
// Whether the layout differs from the definition's stored layout text, byte
// for byte: true for a definition that is not designable and for one
// without a stored layout.
bool LayoutChanged(TBericht* definition, const TReportLayout& layout);
// The stored layout of a designable definition: nullptr when there is none
// or it is no layout of ours (logged); a refused text raises
// ELayoutTextError and nothing of it is used.
std::unique_ptr<TReportLayout> StoredLayout(TBericht* definition);
// Stores the layout's text in a designable definition (saved with the
// next save of the object space).
void SaveLayout(TBericht* definition, const TReportLayout& layout);
// Moves the page by the settings "PrintOffsetHorizontal" and
// "PrintOffsetVertical" (tenths of a millimetre: 25 moves by 2.5 mm).
void ApplyPrintOffsets(TPageSetup& page);

// The desktop's prompt dialogs; empty in batch mode and the server.
void SetDialogPrompts(std::shared_ptr<IReportPrompts> prompts);
std::shared_ptr<IReportPrompts> DialogPrompts();

// Registers the built-in reports and installs the report manager as the
// business layer's.
void InstallReportService();

}  // namespace kalmor
