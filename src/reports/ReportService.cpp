/*
 * Turns a report request into a paginated report and hands the pages to a PDF file, the printer or
 * the preview. InstallReportService fills the registry and gives the business layer the entry
 * point ExecuteReportRequest, which settles the name, checks the wanted output, picks the source
 * of the prompt answers and calls RunReport. RunReport goes from factory to layout, then to the
 * record stream and the pages. The registry, the preview hook and the dialog prompts are
 * process-wide values, so they have to be set before the requests that need them.
 */
#include "reports/ReportService.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "platform/LocaleText.h"
#include "reports/BandEngine.h"
#include "reports/BuiltInReports.h"
#include "reports/LayoutText.h"
#include "reports/ReportPainter.h"

namespace kalmor {
namespace {

constexpr const char* kLog = "reports";

// Pairs of upper-case name and factory in the order of registration. FindReport searches from the
// front, which is why the first of two equal names is the one that runs.
struct Registry {
    std::vector<std::pair<std::string, TReportFactory>> reports;
};
// Only the registry carries kKeptOnReset; the two values below are declared without it.
constinit ProcessValue<Registry> registry{"reports.Registry", kKeptOnReset};
constinit ProcessValue<TPreviewHook> previewHook{"reports.PreviewHook"};
constinit ProcessValue<std::shared_ptr<IReportPrompts>> dialogPrompts{"reports.DialogPrompts"};

// The pointer leads into the registry's vector, and a later RegisterReport can move the elements.
// Use it at once, as RunReport does, and don't store it.
const TReportFactory* FindReport(const std::string& name) {
    const std::string key = text::UpperCase(name);
    for (const auto& [n, factory] : registry->reports)
        if (n == key) return &factory;
    return nullptr;
}

std::string DateText(TDateTime d) { return DateToStr(d); }

// The stored layout of a designable definition: nullptr when there is none
// or it is no layout of ours.
std::unique_ptr<TReportLayout> StoredLayout(TBericht* definition) {
    // The cast gives nullptr for a null definition too, so a request that has only a template name
    // comes through here without a check of its own.
    auto* designable = dynamic_cast<TBerichtRb*>(definition);
    if (!designable) return nullptr;
    TBAxonBlob* blob = designable->reportDefMember();
    if (blob->IsNull()) return nullptr;
    const std::string& text = blob->InternalBytes();
    if (text.empty()) return nullptr;
    // A null or empty blob means that nothing was designed and stays silent. Only text that is
    // present but not in the layout format is worth a warning.
    if (!IsLayoutText(text)) {
        LogWarn(kLog, Format("Report definition \"%s\": the stored layout is no layout text of this program; "
                             "the compiled layout runs.",
                             {definition->BerichtNameMember()->GetAsString()}));
        return nullptr;
    }
    return ReadLayoutText(text);
}

// Moves the renderers, filters and comparers of the compiled layout's
// labels and bands onto the stored layout's by name, so that a designed
// layout prints its labels as the compiled one does.
void TakeOver(TReportBand& to, const TReportBand& from) {
    // Labels without a name never match, and a stored label whose name the compiled band lacks
    // keeps what it has. When several compiled labels share the name, the last one with a renderer
    // wins.
    for (TReportLabel& label : to.Labels)
        for (const TReportLabel& compiled : from.Labels)
            if (!label.Name.empty() && label.Name == compiled.Name && compiled.Renderer) label.Renderer = compiled.Renderer;
    // A filter or Before handler that the stored band already has takes precedence; the compiled
    // one only fills the gap.
    if (!to.Filter) to.Filter = from.Filter;
    if (!to.Before) to.Before = from.Before;
}

void ApplyPrintOffsets(TPageSetup& page) {
    // Reads an offset with "." as decimal separator, whatever the locale. A missing or unreadable
    // value and one outside the open range -50 to 50 count as 0: "2.5" gives 2.5, "50" gives 0.
    const auto mm = [](const std::string& name) {
        const std::string value = GetPropertyAsString(name);
        double v = 0;
        TFormatSettings fs;
        fs.DecimalSeparator = ".";
        return !value.empty() && TryStrToFloat(value, v, fs) && v > -50 && v < 50 ? v : 0.0;
    };
    page.OffsetX = mm("PrintOffsetHorizontal");
    page.OffsetY = mm("PrintOffsetVertical");
}

void LogDefault(const std::string& name, const std::string& value) {
    LogInfo(kLog, Format("Report prompt \"%s\" without a value: the default %s is used.", {name, value}));
}

[[noreturn]] void NeedsWindow(const std::string& title) {
    throw Exception(Format("Der Bericht \"%s\" braucht ein Fenster; ohne Bildschirm kann er nur mit saveAs als "
                           "PDF-Datei gespeichert werden.",
                           {title}));
}

}  // namespace

// ------------------------------------------------------------------ prompts

bool TValuePrompts::Take(const std::string& name, Variant& value) {
    // An entry that is empty or null counts as not given, and the search goes on. The map's keys
    // differ by case but the comparison here ignores it, so of "Year" and "YEAR" the first usable
    // one in key order answers.
    for (const auto& [key, v] : values_)
        if (text::SameText(key, name) && !v.IsEmptyOrNull()) {
            value = v;
            return true;
        }
    return false;
}

// The two ends are answered independently: a request may give only "<name>To" and keep the default
// start. The answer is true in each case, so a run with given values is never cancelled at a
// prompt.
bool TValuePrompts::AskPeriod(const std::string& name, const std::string&, TDateTime& from, TDateTime& to) {
    Variant v;
    if (Take(name + "From", v)) from = v.AsDateTime();
    else LogDefault(name + "From", DateText(from));
    if (Take(name + "To", v)) to = v.AsDateTime();
    else LogDefault(name + "To", DateText(to));
    return true;
}

bool TValuePrompts::AskDate(const std::string& name, const std::string&, TDateTime& date) {
    Variant v;
    if (Take(name, v)) date = v.AsDateTime();
    else LogDefault(name, DateText(date));
    return true;
}

bool TValuePrompts::AskYear(const std::string& name, const std::string&, int32_t& year) {
    Variant v;
    if (Take(name, v)) year = v.AsInteger();
    else LogDefault(name, std::to_string(year));
    return true;
}

// ------------------------------------------------------------------ registry

void RegisterReport(const std::string& name, TReportFactory factory) {
    registry->reports.emplace_back(text::UpperCase(name), std::move(factory));
}

bool IsReportRegistered(const std::string& name) { return FindReport(name) != nullptr; }

// An empty result means that the definition is not an internal report or is one without a name;
// ExecuteReportRequest turns it into an exception. The default name applies only when the stored
// name is empty.
std::string ReportNameOf(TBericht* definition) {
    auto* internal = dynamic_cast<TBerichtIntern*>(definition);
    if (!internal) return "";
    std::string name = text::UpperCase(internal->InternalNameMember()->GetAsString());
    if (name.empty() && dynamic_cast<TBerichtRb*>(definition)) name = "RBQORDEFAULT";
    return name;
}

bool LayoutChanged(TBericht* definition, const TReportLayout& layout) {
    auto* designable = dynamic_cast<TBerichtRb*>(definition);
    if (!designable || designable->reportDefMember()->IsNull()) return true;
    // Compares against freshly written text, so stored text in another format also counts as
    // changed.
    return designable->reportDefMember()->InternalBytes() != WriteLayoutText(layout);
}

void SaveLayout(TBericht* definition, const TReportLayout& layout) {
    // A definition that is not designable is left alone without a message.
    if (auto* designable = dynamic_cast<TBerichtRb*>(definition))
        designable->reportDefMember()->SetStringRepresentation(1, WriteLayoutText(layout));
}

void SetPreviewHook(TPreviewHook hook) { *previewHook = std::move(hook); }
void SetDialogPrompts(std::shared_ptr<IReportPrompts> prompts) { *dialogPrompts = std::move(prompts); }

// ------------------------------------------------------------------ runs

std::unique_ptr<TReportRun> RunReport(const std::string& name, TBericht* definition, TKernObject* root,
                                      IReportPrompts& prompts) {
    const TReportFactory* factory = FindReport(name);
    if (!factory) throw Exception(Format(Translate("Interner Report nicht registriert: %s."), {name}));
    // A new report object for each run, so that nothing a report keeps while it builds its layout
    // reaches the next run.
    std::unique_ptr<TBuiltInReport> report = (*factory)();
    auto run = std::make_unique<TReportRun>();
    // The compiled layout is built even when a stored one will replace it: building asks the
    // prompts, and TakeOver needs its renderers, filters and handlers.
    run->Layout = report->BuildLayout(root, prompts);
    if (!run->Layout) return nullptr;
    if (std::unique_ptr<TReportLayout> stored = StoredLayout(definition)) {
        // Detail bands are paired by position, not by name. A stored band beyond the compiled
        // count takes nothing over.
        for (size_t i = 0; i < stored->Details.size() && i < run->Layout->Details.size(); ++i)
            TakeOver(*stored->Details[i], *run->Layout->Details[i]);
        run->Layout = std::move(stored);
    }
    run->Title = definition ? Translate(definition->BerichtNameMember()->GetAsString()) : std::string();
    if (run->Title.empty()) run->Title = run->Layout->Name;
    // Has to follow the exchange of the layout, otherwise the offsets would be lost with the
    // compiled page, and has to precede Paginate, which gets the layout.
    ApplyPrintOffsets(run->Layout->Page);
    TBandEngine engine(*run->Layout);
    run->Stream = engine.Generate(root);
    run->Pages = Paginate(*run->Layout, run->Stream, DateToStr(Today()));
    return run;
}

void ExecuteReportRequest(const TReportRequest& request) {
    std::string name = request.Definition ? ReportNameOf(request.Definition) : text::UpperCase(request.TemplateName);
    if (request.Definition && name.empty())
        throw Exception(Format("Der Bericht \"%s\" ist kein interner Bericht; Office-Berichte laufen hier nicht.",
                               {request.Definition->BerichtNameMember()->GetAsString()}));
    // Saving and printing don't exclude each other: a request with both writes the file and then
    // prints. The preview is left for requests with neither.
    const bool toFile = request.SaveAs.has_value() && !request.SaveAs->empty();
    const bool dialog = request.ShowDialog.value_or(false);
    const bool preview = !toFile && !request.DoPrint;
    const std::string shownName = request.Definition ? request.Definition->BerichtNameMember()->GetAsString() : name;
    // Compares the last four characters without regard to case. For "list.PDF" the length is 8,
    // the part from 4 on is ".PDF", and the name passes; a name shorter than four characters is
    // compared whole.
    if (toFile && !text::SameText(text::Sub(*request.SaveAs, text::Length(*request.SaveAs) >= 4
                                                                 ? text::Length(*request.SaveAs) - 4 : 0),
                                  ".pdf"))
        throw Exception(Format("Berichte werden als PDF gespeichert: %s", {*request.SaveAs}));
    // A window is needed before anything runs: nothing is half done.
    if ((preview && !*previewHook) || ((preview || (request.DoPrint && dialog)) && !HasDisplay()) ||
        (request.DoPrint && dialog && !*previewHook))
        NeedsWindow(shownName);

    // Given prompt values switch the dialogs off for the whole run, so a prompt they don't name
    // takes its default instead of opening a dialog. The shared pointer keeps the installed
    // dialogs alive while the run uses them.
    std::shared_ptr<IReportPrompts> prompts;
    if (!request.PromptValues.empty() || !*dialogPrompts || !HasDisplay())
        prompts = std::make_shared<TValuePrompts>(request.PromptValues);
    else
        prompts = *dialogPrompts;
    // Shared, because the preview hook receives the run and may hold it longer than this call.
    std::shared_ptr<TReportRun> run = RunReport(name, request.Definition, request.Object, *prompts);
    if (!run) return;
    // Written before the printer is looked for, so the file exists even when printing then fails
    // for want of a printer.
    if (toFile) WritePdf(run->Pages, *request.SaveAs, run->Title);
    if (request.DoPrint) {
        // Qt needs its application object before a QPrinter is created.
        EnsureGuiApplication();
        QPrinter printer(QPrinter::HighResolution);
        if (QPrinterInfo::defaultPrinter().isNull()) throw Exception("Es ist kein Drucker eingerichtet.");
        printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
        printer.setDocName(QString::fromStdString(run->Title));
        if (dialog) {
            // The dialog is the desktop's (src/gui); it prints from the preview.
            (*previewHook)(run);
            return;
        }
        PrintPages(run->Pages, printer);
    }
    if (preview) (*previewHook)(run);
}

void InstallReportService() {
    RegisterBuiltInReports();
    TReportManager manager;
    // Only internal definitions are looked up in the registry; for other kinds the answer is true
    // without a lookup.
    manager.IsReportAvailable = [](TBericht* definition) {
        if (!dynamic_cast<TBerichtIntern*>(definition)) return true;
        return IsReportRegistered(ReportNameOf(definition));
    };
    manager.ExecuteReport = ExecuteReportRequest;
    ReportsInterface::SetReportManager(std::move(manager));
}

}  // namespace kalmor
