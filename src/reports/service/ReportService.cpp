/*
 * Runs layout reports: a factory builds the compiled layout, a layout stored in the definition may
 * replace it, and the band engine and the paginator turn the result into pages. RunReport drives a
 * form in the order SetPrompts, BeforeRun, Generate, since BeforeRun builds the layout with those
 * prompts and Generate consumes it. Parameters come through IReportPrompts; TValuePrompts answers
 * them from named values, falling back to the caller's defaults, and CheckPromptValues tests the
 * generic names among such values. Installation runs the collected registrations and then
 * publishes the manager.
 */
#include "reports/service/ReportService.h"

#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "platform/DateCalc.h"
#include "platform/LocaleText.h"
#include "reports/engine/BandEngine.h"
#include "reports/service/ReportRegistry.h"
#include "reports/engine/LayoutText.h"
#include "reports/engine/ReportPainter.h"

namespace kalmor {
namespace {

constexpr const char* kLog = "reports";

// Shared ownership keeps prompts already handed out by DialogPrompts alive when SetDialogPrompts
// replaces them.
constinit ProcessValue<std::shared_ptr<IReportPrompts>> dialogPrompts{"reports.DialogPrompts"};

std::string DateText(TDateTime d) { return DateToStr(d); }

}  // namespace

// Answers nullptr whenever the compiled layout is to run: no designable definition, a null or
// empty blob, or text that is no layout text. Only the last case is logged. Errors raised by
// ReadLayoutText reach the caller.
std::unique_ptr<TReportLayout> StoredLayout(TBericht* definition) {
    auto* designable = dynamic_cast<TBerichtRb*>(definition);
    if (!designable) return nullptr;
    TBAxonBlob* blob = designable->reportDefMember();
    if (blob->IsNull()) return nullptr;
    const std::string& text = blob->InternalBytes();
    if (text.empty()) return nullptr;
    if (!IsLayoutText(text)) {
        LogWarn(kLog, Format("Report definition \"%s\": the stored layout is no layout text of this program; "
                             "the compiled layout runs.",
                             {definition->BerichtNameMember()->GetAsString()}));
        return nullptr;
    }
    return ReadLayoutText(text);
}

namespace {

// Moves the renderers, filters and comparers of the compiled layout's
// labels and bands onto the stored layout's by name, so that a designed
// layout prints its labels as the compiled one does.
void TakeOver(TReportBand& to, const TReportBand& from) {
    // Unnamed labels are skipped, as two empty names would otherwise match. If several compiled
    // labels share a name, the last one with a renderer wins.
    for (TReportLabel& label : to.Labels)
        for (const TReportLabel& compiled : from.Labels)
            if (!label.Name.empty() && label.Name == compiled.Name && compiled.Renderer) label.Renderer = compiled.Renderer;
    // Unlike a renderer, which is overwritten on a match, these are filled in only where the
    // stored band has none.
    if (!to.Filter) to.Filter = from.Filter;
    if (!to.Before) to.Before = from.Before;
}

void LogDefault(const std::string& name, const std::string& value) {
    LogInfo(kLog, Format("Report prompt \"%s\" without a value: the default %s is used.", {name, value}));
}

}  // namespace

// ------------------------------------------------------------------ prompts

bool TValuePrompts::Take(const std::string& name, Variant& value, const char* generic) {
    // The prompt's own name is searched through all values before the generic one, so the specific
    // value wins wherever it stands in the map.
    for (const std::string& wanted : {name, std::string(generic ? generic : "")}) {
        if (wanted.empty()) continue;
        // An empty or null value counts as not given, so a blank specific value falls through to
        // the generic name. The map is scanned because its own lookup would need the exact
        // spelling. On false, the caller's value is untouched.
        for (const auto& [key, v] : values_)
            if (text::SameText(key, wanted) && !v.IsEmptyOrNull()) {
                value = v;
                return true;
            }
    }
    return false;
}

// The incoming from and to are the defaults for values not given. There is no dialog to cancel, so
// the answer is true.
bool TValuePrompts::AskPeriod(const std::string& name, const std::string&, TDateTime& from, TDateTime& to) {
    Variant v;
    if (Take(name + "From", v, promptvalues::kStart)) from = v.AsDateTime();
    else LogDefault(name + "From", DateText(from));
    const bool given = Take(name + "To", v, promptvalues::kEnd);
    // An end of 0 becomes the open end whether it was given or was the caller's default. The
    // default is logged only after that, so that the log names the date really used.
    if (given) to = v.AsDateTime();
    // A period without end is open to the end, as the period dialog answers it.
    if (to == 0) to = OpenEndDate();
    if (!given) LogDefault(name + "To", DateText(to));
    return true;
}

bool TValuePrompts::AskPeriodFee(const std::string& name, const std::string& caption, TDateTime& from, TDateTime& to,
                                 bool& showFee) {
    AskPeriod(name, caption, from, to);
    Variant v;
    // The fee flag has no generic name: only the prompt's own name followed by "Honorar" is looked
    // up.
    if (Take(name + "Honorar", v)) showFee = v.AsBoolean();
    else LogDefault(name + "Honorar", showFee ? "ja" : "nein");
    return true;
}

bool TValuePrompts::AskPeriodCharged(const std::string& name, const std::string& caption, TDateTime& from,
                                     TDateTime& to, bool& withOpenInvoices) {
    AskPeriod(name, caption, from, to);
    Variant v;
    if (Take(name + "OffeneRechnungen", v, promptvalues::kOpenInvoices)) withOpenInvoices = v.AsBoolean();
    else LogDefault(name + "OffeneRechnungen", withOpenInvoices ? "ja" : "nein");
    return true;
}

bool TValuePrompts::AskDate(const std::string& name, const std::string&, TDateTime& date) {
    Variant v;
    // A single date is looked up under the bare prompt name, without a suffix such as "From" or
    // "To".
    if (Take(name, v, promptvalues::kReferenceDate)) date = v.AsDateTime();
    else LogDefault(name, DateText(date));
    return true;
}

bool TValuePrompts::AskYear(const std::string& name, const std::string&, int32_t& year) {
    Variant v;
    if (Take(name, v, promptvalues::kYear)) year = v.AsInteger();
    else LogDefault(name, std::to_string(year));
    return true;
}

bool TValuePrompts::AskMonth(const std::string& name, const std::string&, int32_t& month, int32_t& year) {
    Variant v;
    if (Take(name + "Month", v, promptvalues::kMonth)) {
        // Checked before it is assigned: 0 or 13 raises and leaves the caller's month as it was.
        const int32_t given = v.AsInteger();
        if (given < 1 || given > 12)
            throw Exception(Format("Der Berichtparameter %s verlangt einen Monat von 1 bis 12.", {name + "Month"}));
        month = given;
    } else {
        LogDefault(name + "Month", std::to_string(month));
    }
    // Month and year are resolved separately, so a given month can be paired with the default
    // year.
    if (Take(name + "Year", v, promptvalues::kYear)) year = v.AsInteger();
    else LogDefault(name + "Year", std::to_string(year));
    return true;
}

bool TValuePrompts::AskPeriodSelection(const std::string& name, const std::string& caption, TDateTime& from,
                                       TDateTime& to, int32_t& selection, const std::vector<std::string>& choices) {
    AskPeriod(name, caption, from, to);
    Variant v;
    if (Take(name + "Auswahl", v)) {
        const int32_t given = v.AsInteger();
        // The selection is a zero-based index: with three choices last is 2, so 0 to 2 pass and 3
        // raises. With no choices last is -1 and any given index raises.
        const int32_t last = static_cast<int32_t>(choices.size()) - 1;
        if (given < 0 || given > last)
            throw Exception(Format("Der Berichtparameter %s verlangt eine Auswahl von 0 bis %d.", {name + "Auswahl", last}));
        selection = given;
    } else {
        LogDefault(name + "Auswahl", std::to_string(selection));
    }
    return true;
}

bool TValuePrompts::AskPeriodProjectType(const std::string& name, const std::string& caption, TDateTime& from,
                                         TDateTime& to, std::string& projectType) {
    AskPeriod(name, caption, from, to);
    Variant v;
    if (Take(name + "Projekttyp", v, promptvalues::kProjectType)) {
        const std::string id = v.AsString();
        // Only the form of the id is tested here; CheckPromptValues looks for a project type that
        // has it. An empty projectType stands for no restriction and is logged as "alle".
        if (!IsObjectIdText(id))
            throw Exception(Format("Der Berichtparameter %s verlangt die Nummer eines Projekttyps.", {name + "Projekttyp"}));
        projectType = id;
    } else {
        LogDefault(name + "Projekttyp", projectType.empty() ? "alle" : projectType);
    }
    return true;
}

namespace {

// The pointer leads into the caller's map and holds only while that entry exists.
const Variant* Given(const std::map<std::string, Variant>& values, const char* key) {
    for (const auto& [name, value] : values)
        if (text::SameText(name, key) && !value.IsEmptyOrNull()) return &value;
    return nullptr;
}

[[noreturn]] void Refuse(const char* message, std::initializer_list<FormatArg> args) {
    throw Exception(Format(message, args));
}

}  // namespace

// Values that are not given pass, and so do values under a report's own prompt names, which are
// not looked at here. The first violation raises.
void CheckPromptValues(const std::map<std::string, Variant>& values) {
    using namespace promptvalues;
    // The kind itself must be DateTime, so a date written as a string is refused. The comparison
    // of start and end below relies on this.
    for (const char* key : {kStart, kEnd, kReferenceDate})
        if (const Variant* v = Given(values, key); v && v->Kind() != VarKind::DateTime)
            Refuse("Der Berichtparameter %s verlangt ein Datum.", {std::string(key)});
    const Variant* start = Given(values, kStart);
    const Variant* end = Given(values, kEnd);
    // An end of 0 is an open period and is not compared. Equal dates pass.
    if (start && end && end->AsDateTime() != 0 && start->AsDateTime() > end->AsDateTime())
        Refuse("Der Berichtparameter start (%s) liegt nach end (%s).",
               {DateText(start->AsDateTime()), DateText(end->AsDateTime())});
    const auto isInteger = [](const Variant& v) { return v.Kind() == VarKind::Int32 || v.Kind() == VarKind::Int64; };
    // The kind is tested first, so AsInt64 runs on integers only. Comparing in 64 bits keeps a
    // huge number from being cut down into the valid range.
    if (const Variant* month = Given(values, kMonth); month && (!isInteger(*month) || month->AsInt64() < 1 || month->AsInt64() > 12))
        Refuse("Der Berichtparameter %s verlangt einen Monat von 1 bis 12.", {std::string(kMonth)});
    if (const Variant* year = Given(values, kYear); year && (!isInteger(*year) || year->AsInt64() < 1900 || year->AsInt64() > 2899))
        Refuse("Der Berichtparameter %s verlangt ein Jahr von 1900 bis 2899.", {std::string(kYear)});
    if (const Variant* flag = Given(values, kOpenInvoices); flag && flag->Kind() != VarKind::Boolean)
        Refuse("Der Berichtparameter %s verlangt ja oder nein.", {std::string(kOpenInvoices)});
    if (const Variant* type = Given(values, kProjectType)) {
        // Any other kind yields an empty id, which IsObjectIdText rejects, so the value is refused
        // below.
        const std::string id = isInteger(*type) || type->Kind() == VarKind::String ? type->AsString() : std::string();
        bool known = false;
        // Without a default system or a list of project types, known stays false and the value is
        // refused.
        if (IsObjectIdText(id))
            if (TKernSystem* system = TKernSystem::FindDefaultSystem())
                if (TKernObjectList* types = system->GetClassByExpressionName("ProjektTyp"))
                    for (int i = 0; i < types->Count() && !known; ++i) {
                        TKernObject* candidate = types->GetKernObject(i);
                        known = candidate && candidate->GetId() && candidate->GetId()->AsString() == id;
                    }
        if (!known) Refuse("Der Berichtparameter projectType: kein Projekttyp hat die Nummer %s.", {type->AsString()});
    }
}

bool IsObjectIdText(const std::string& text) {
    // Eighteen digits make at most 999999999999999999, which fits a signed 64-bit integer. A sign,
    // a blank or a decimal point fails.
    return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

// ------------------------------------------------------------------ registry

void RegisterReport(const std::string& name, TReportFactory factory) {
    // All layout reports share one class token, so the name tells them apart; an empty name would
    // fall back to that class's name. The factory is copied into the lambda and runs once for each
    // form made.
    GetReportManager().RegisterReport(
        {TrepLayoutReport::StaticClass(), [factory] { return std::make_unique<TrepLayoutReport>(factory); }}, name);
}

bool IsReportRegistered(const std::string& name) { return GetReportManager().IsRegistered(name); }

std::string ReportNameOf(TBericht* definition) { return TReportManager::ReportNameOf(definition); }

// Compares the serialized text byte for byte. Without a stored layout the answer is true.
bool LayoutChanged(TBericht* definition, const TReportLayout& layout) {
    auto* designable = dynamic_cast<TBerichtRb*>(definition);
    if (!designable || designable->reportDefMember()->IsNull()) return true;
    return designable->reportDefMember()->InternalBytes() != WriteLayoutText(layout);
}

void SaveLayout(TBericht* definition, const TReportLayout& layout) {
    // A definition that is not designable is left unchanged, without an error.
    if (auto* designable = dynamic_cast<TBerichtRb*>(definition))
        designable->reportDefMember()->SetStringRepresentation(1, WriteLayoutText(layout));
}

void ApplyPrintOffsets(TPageSetup& page) {
    // The settings hold tenths of a millimetre; more than 5 cm either way
    // is taken for a slip of the pen and moves nothing.
    const auto mm = [](const std::string& name) {
        const std::string value = GetPropertyAsString(name);
        double v = 0;
        TFormatSettings fs;
        fs.DecimalSeparator = ".";
        // "-25" gives -2.5 mm and "12.5" gives 1.25 mm, whatever decimal separator the system
        // uses. "500" lies on the excluded bound and gives 0, as does empty or unreadable text.
        return !value.empty() && TryStrToFloat(value, v, fs) && v > -500 && v < 500 ? v / 10 : 0.0;
    };
    page.OffsetX = mm("PrintOffsetHorizontal");
    page.OffsetY = mm("PrintOffsetVertical");
}

void SetDialogPrompts(std::shared_ptr<IReportPrompts> prompts) { *dialogPrompts = std::move(prompts); }
std::shared_ptr<IReportPrompts> DialogPrompts() { return *dialogPrompts; }

// ------------------------------------------------------------ layout forms

TrepLayoutReport::TrepLayoutReport(TReportFactory factory) : report_(factory()) {}
TrepLayoutReport::~TrepLayoutReport() = default;

std::unique_ptr<TReportLayout> TrepLayoutReport::Build() {
    // Built even when a stored layout will replace it, because it supplies the renderers and
    // filters that stored text lacks. A null layout is passed on, and BeforeRun reads it as a
    // cancel.
    std::unique_ptr<TReportLayout> layout = report_->BuildLayout(root_, Prompts());
    if (!layout) return nullptr;
    if (std::unique_ptr<TReportLayout> stored = StoredLayout(Definition)) {
        // Bands are paired by position, not by name. Stored bands beyond the compiled count take
        // nothing over.
        for (size_t i = 0; i < stored->Details.size() && i < layout->Details.size(); ++i)
            TakeOver(*stored->Details[i], *layout->Details[i]);
        layout = std::move(stored);
    }
    // Done last, so that the offsets reach whichever layout was chosen.
    ApplyPrintOffsets(layout->Page);
    return layout;
}

void TrepLayoutReport::BeforeRun(TReport*, bool& cancel) {
    // Kept for Generate, so that the prompts are not put a second time.
    layout_ = Build();
    cancel = !layout_;
}

std::shared_ptr<TReportRun> TrepLayoutReport::Generate() {
    auto run = std::make_shared<TReportRun>();
    // The kept layout serves one run: moving it out leaves layout_ null, so a further Generate
    // builds again with the prompts.
    run->Layout = layout_ ? std::move(layout_) : Build();
    // Generate cannot report a cancel, so a null build becomes an empty layout.
    if (!run->Layout) run->Layout = std::make_unique<TReportLayout>();
    run->Title = caption_.empty() ? run->Layout->Name : caption_;
    TBandEngine engine(*run->Layout);
    run->Stream = engine.Generate(root_);
    // The placed bands point at records in run->Stream, so the stream must be in its final place
    // before pagination and live as long as the pages.
    run->Pages = Paginate(*run->Layout, run->Stream, DateToStr(Today()));
    return run;
}

void TrepLayoutReport::Print() { PrintRun(*Generate()); }

void TrepLayoutReport::Preview(TOwnerWindow ownerWindow) { PreviewRun(Generate(), ownerWindow); }

// ------------------------------------------------------------------ runs

std::unique_ptr<TReportRun> RunReport(const std::string& name, TBericht* definition, TKernObject* root,
                                      IReportPrompts& prompts) {
    std::unique_ptr<TReport> created;
    // With a definition, name serves only the error message below.
    if (definition) created = GetReportManager().CreateReport(root, nullptr, definition, false);
    else created = GetReportManager().CreateReportByName(name, root);
    auto* report = dynamic_cast<TIntReport*>(created.get());
    if (!report) throw Exception(Format("Der Bericht \"%s\" ist kein interner Bericht.", {name}));
    TrepXonKern& form = *report->ReportForm;
    // The empty deleter makes this a borrowed pointer: the caller keeps the prompts, which outlive
    // the form because created frees it when this function ends.
    form.SetPrompts(std::shared_ptr<IReportPrompts>(&prompts, [](IReportPrompts*) {}));
    bool cancel = false;
    form.BeforeRun(report, cancel);
    if (cancel) return nullptr;
    std::shared_ptr<TReportRun> run = form.Generate();
    // A shared_ptr cannot give up its object to a unique_ptr, so the parts are moved over one by
    // one.
    auto answer = std::make_unique<TReportRun>();
    answer->Title = run->Title;
    answer->Layout = std::move(run->Layout);
    // Taken before the move, as the pages still hold these addresses afterwards. Header and footer
    // are direct members of the stream, so their addresses change with it.
    const TReportRecord* header = &run->Stream.PageHeader;
    const TReportRecord* footer = &run->Stream.PageFooter;
    answer->Stream = std::move(run->Stream);
    answer->Pages = std::move(run->Pages);
    // The page header and footer records moved with the stream: the pages
    // point at them where they are now (the other records stay where they
    // were).
    for (TReportPage& page : answer->Pages.Pages)
        for (TPlacedBand& band : page.Bands) {
            if (band.Record == header) band.Record = &answer->Stream.PageHeader;
            else if (band.Record == footer) band.Record = &answer->Stream.PageFooter;
        }
    return answer;
}

void InstallReportService() {
    // Runs before the manager is published, so that its first user finds the built-in names.
    RegisterBuiltInReports();
    ReportsInterface::RegisterReportManager(SharedReportManager());
}

}  // namespace kalmor
