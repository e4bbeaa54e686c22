/*
 * Creates reports from a definition or a registered name and prints them, previews them or saves
 * them as PDF. CreateReport decides the kind: an internal definition becomes a TIntReport around a
 * registered form, anything else a TExtReport that fills an office template. The root object has
 * to be set before the report language is worked out, and language and prompts before the run. The
 * preview window, the office functions and the report designer are plugged in from outside as
 * process-wide hooks, so the code here tests for them before use. Reports held by preview windows
 * are counted and kept in a shared set until released or purged.
 */
#include "reports/service/ReportManager.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/dbmMultilizerU.h"
#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"
#include "reports/engine/BandEngine.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"

namespace kalmor {
namespace {

constexpr const char* kLog = "reports";

// Both parts may be unset. Without a designer DesignReport does nothing, and without a version
// function GetOfficeVersion assumes 16.0.
struct OfficeState {
    TOfficeReports office;
    std::function<void(TrepXonKern&)> designer;
};

constinit ProcessValue<TPreviewHook> previewHook{"reports.PreviewHook"};
constinit ProcessValue<OfficeState> officeState{"reports.Office"};
// The report objects that preview windows hold (PurgeReports frees them).
constinit ProcessValue<std::set<TReport*>> heldReports{"reports.HeldReports", kKeptOnReset};
// Empty until SharedReportManager is first called, which creates the manager.
constinit ProcessValue<std::shared_ptr<TReportManager>> theManager{"reports.Manager", kKeptOnReset};

[[noreturn]] void NeedsWindow(const std::string& title) {
    throw Exception(Format("Der Bericht \"%s\" braucht ein Fenster; ohne Bildschirm kann er nur mit saveAs als "
                           "PDF-Datei gespeichert werden.",
                           {title}));
}

// The extension keeps its dot and is empty when the path has none: "Brief.DOTX" gives ".dotx".
std::string LowerExtension(const std::string& path) {
    return text::LowerCase(std::filesystem::path(path).extension().string());
}

// Whether the path has a folder part that exists.
bool FolderExists(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // A bare file name has an empty parent path and so counts as having no folder. The overload
    // with an error code keeps an unreachable path from throwing; it then counts as missing.
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

// Ends with a separator, so callers can append a relative path directly.
std::string TemplateFolder() { return IncludeTrailingBackslashText(GetPropertyAsString("GlobalWordTemplatePath")); }

// Gives nullptr for a null object, a missing member and a member that is no object reference, so
// callers need only one test.
TKernObject* LinkedObject(TKernObject* object, const std::string& member) {
    auto* reference = object ? dynamic_cast<TKernObjectReference*>(object->FindMemberByName(member)) : nullptr;
    return reference ? reference->GetKernObject() : nullptr;
}

// The display text of the element, empty for nothing.
std::string DisplayText(TKernElement* element) {
    Variant value;
    std::string shown;
    ValueOfElement(element, 1, value, shown);
    return shown;
}

// The text of an OCL expression on the element, read-checked.
std::string EvaluateText(TKernElement* element, const std::string& expression, TKernSubscriber* subscriber) {
    TKernIndirectElement result;
    EvaluateOclReadChecked(element, expression, &result, false, subscriber);
    // The text is copied out while result is still alive, because result holds the evaluated
    // element.
    return DisplayText(result.GetHeldValue());
}

// A class counts as inheriting from itself. A null base matches nothing, since the walk ends
// before a null class is compared; GetReports relies on this when the class lookup finds nothing.
bool InheritsFrom(TKernClassRTInfo* info, TKernClassRTInfo* base) {
    for (; info; info = info->GetSuperClass())
        if (info == base) return true;
    return false;
}

bool IsOfficeTemplateName(const std::string& name) {
    static const char* const kExtensions[] = {".dot", ".dotx", ".dotm", ".xlt", ".xltx", ".xltm",
                                              ".doc", ".docx", ".xls", ".xlsx"};
    // A folder separator is enough, whatever the extension: "Vorlagen/Brief" and "Brief.dotx" are
    // office templates, while "REPBEARBLIST" is looked up as a registered report.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return true;
    const std::string extension = LowerExtension(name);
    return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

// The prompts of a run: the request's values, else the desktop's dialogs
// where there is a display.
std::shared_ptr<IReportPrompts> PromptsFor(const std::map<std::string, Variant>& values) {
    // A single given value rules the dialogs out, so a run that brings its own values is not
    // interrupted by questions.
    if (values.empty() && HasDisplay())
        if (std::shared_ptr<IReportPrompts> dialogs = DialogPrompts()) return dialogs;
    return std::make_shared<TValuePrompts>(values);
}

}  // namespace

// ---------------------------------------------------------------- preview

void SetPreviewHook(TPreviewHook hook) { *previewHook = std::move(hook); }
bool HasPreviewHook() { return static_cast<bool>(*previewHook); }

// ------------------------------------------------------------ report forms

TrepXonKern::TrepXonKern() = default;
TrepXonKern::~TrepXonKern() = default;

TObject* TrepXonKern::GetReportComponent() { return reinterpret_cast<TObject*>(GetQuickRep()); }

IReportPrompts& TrepXonKern::Prompts() {
    // A form that was given no prompts gets an empty set of values here, so the returned reference
    // is valid in either case.
    if (!prompts_) prompts_ = std::make_shared<TValuePrompts>();
    return *prompts_;
}

void TrepXonKern::SavePdf(const std::string& path) {
    // Checked before Generate, so a wrong extension fails without the cost of a run. ".PDF" is
    // accepted as well.
    if (!text::SameText(LowerExtension(path), ".pdf")) throw Exception(Format("Berichte werden als PDF gespeichert: %s", {path}));
    std::shared_ptr<TReportRun> run = Generate();
    WritePdf(run->Pages, path, caption_);
}

void TrepXonKern::PrintRun(const TReportRun& run) {
    // Qt needs its application object before printers are queried or a QPrinter is made, so this
    // has to stay first.
    EnsureGuiApplication();
    if (QPrinterInfo::defaultPrinter().isNull()) throw Exception("Es ist kein Drucker eingerichtet.");
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
    printer.setDocName(QString::fromStdString(caption_));
    PrintPages(run.Pages, printer);
}

void TrepXonKern::PreviewRun(std::shared_ptr<TReportRun> run, TOwnerWindow ownerWindow) {
    ownerWindow_ = ownerWindow;
    if (!*previewHook) NeedsWindow(caption_);
    // The window is made once per form and used again for later runs. The hook therefore sees only
    // the owner window of the first preview, while ownerWindow_ follows each call.
    if (!previewWindow_) previewWindow_ = (*previewHook)(*this, ownerWindow);
    previewWindow_->ShowModal(std::move(run));
}

void TrepXonKern::SwitchReportLanguage(const std::string& code) {
    if (TdbmMultilizer* multilizer = dbmMultilizer()) multilizer->SetReportLanguage(code);
}

// --------------------------------------------------------- report objects

TReport::~TReport() { heldReports->erase(this); }

void TReport::SetRootObject(TKernObject* object) { RootObject = object; }
void TReport::SetTitle(const std::string& text) { Title = text; }

void TReport::Run() { throw Exception("TReport.Run: this report runs no template"); }

// A repeated hold raises only the count; the set keeps one entry per report.
void TReport::AddRef() {
    ++UseCount;
    heldReports->insert(this);
}

void TReport::Release() {
    // The comparison uses the count before the decrement, so the step from 1 to 0 deletes the
    // report. The last holder must not touch the report after this call.
    if (UseCount-- == 1) delete this;
}

// Builds a language code followed by the number of the "Jargon" setting, for example "DE" and 1
// give "DE1". TExtReport::Create takes this text apart again by position, so the order of the two
// parts matters.
std::string TReport::GetReportLanguage() {
    std::string code;
    if (TranslateFlag && RootObject) {
        TKernObject* carrier = RootObject;
        // These objects take the language from their project, the other kinds below from their own
        // links. An object of none of these classes is asked for its own "sprache".
        if (dynamic_cast<TRechnung*>(RootObject) || dynamic_cast<TProjektEintrag*>(RootObject) ||
            dynamic_cast<TVorschuss*>(RootObject) || dynamic_cast<TOfferte*>(RootObject)) {
            carrier = LinkedObject(RootObject, "projekt");
        } else if (auto* phase = dynamic_cast<TProjektPhase*>(RootObject)) {
            carrier = phase->GetProjekt();
        } else if (auto* activity = dynamic_cast<TAktivitaet*>(RootObject)) {
            carrier = activity->projektObject();
            // An activity without a project falls back on its address entry.
            if (!carrier) carrier = activity->adresseintragObject();
        }
        if (carrier)
            if (TKernMember* language = carrier->FindMemberByName("sprache")) code = language->GetStringRepresentation(1);
    }
    const std::string interfaceLanguage = HasTranslationMgr() ? GetTranslationMgr().GetLanguageCode() : std::string();
    // An empty code means that translation is off, that there is no carrier or that the carrier
    // names no language; then the interface language is used unchanged. Only a "DE" from the
    // carrier is turned into "DD", so with interface language "DD" and Jargon 0 the result is
    // "DD0".
    if (code.empty()) code = interfaceLanguage;
    else if (code == "DE" && (interfaceLanguage == "DD" || GetPropertyAsString("DefaultCountry") == "DE")) code = "DD";
    return code + std::to_string(GetIntegerProperty("Jargon"));
}

TIntReport::~TIntReport() = default;

// The root object is kept both here and in the form, so it has to be changed through this method
// for the two to agree.
void TIntReport::SetRootObject(TKernObject* object) {
    TReport::SetRootObject(object);
    if (ReportForm) ReportForm->SetRootObject(object);
}

void TIntReport::SetTitle(const std::string& text) {
    TReport::SetTitle(text);
    if (ReportForm) ReportForm->SetTitle(text);
}

void TIntReport::SetReportForm(std::unique_ptr<TrepXonKern> form) {
    ReportForm = std::move(form);
    // The form gets the title already set, but not the root object. MakeInternal therefore calls
    // SetRootObject after attaching the form.
    if (ReportForm) ReportForm->SetTitle(Title);
}

void TIntReport::Print() {
    // An empty language leaves the form's own setting alone. ReportForm must be attached, as
    // neither Print nor Preview tests for it.
    if (!Language.empty()) ReportForm->SetLanguage(Language);
    ReportForm->Print();
}

// Returns false only when BeforeRun cancels. An aborted run is logged and still returns true, so
// the result does not tell whether pages were shown.
bool TIntReport::Preview(TOwnerWindow ownerWindow) {
    if (!Language.empty()) ReportForm->SetLanguage(Language);
    bool cancel = false;
    ReportForm->BeforeRun(this, cancel);
    if (cancel) return false;
    try {
        ReportForm->Preview(ownerWindow);
    } catch (const std::exception& e) {
        // Only an exception from a run that the form reports as aborted ends here; a real failure
        // goes on to the caller.
        if (!ReportForm->IsRunAborted()) throw;
        LogInfo(kLog, Format("Report \"%s\" aborted: %s", {Title, e.what()}));
    }
    return true;
}

// Subject and comment are free-standing attributes rather than strings, which lets
// ExpandPlaceholders subscribe to changes of the subject. TranslateFlag is set so that
// GetReportLanguage asks the root object for its language.
TExtReport::TExtReport()
    : betreff_(TKernAttribute::CreateFreeStanding<TBAString>(nullptr)),
      kommentar_(TKernAttribute::CreateFreeStanding<TBAxonBlob>(nullptr)) {
    TranslateFlag = true;
}

TExtReport::~TExtReport() = default;

double TExtReport::GetOfficeVersion() {
    return officeState->office.WordVersion ? officeState->office.WordVersion() : 16.0;
}

// Prepares an office report without running it. The root object comes first, because the language,
// the choice of template document and the placeholders depend on it. With no definition the links,
// flags and template path keep their defaults for the caller to fill in.
std::unique_ptr<TExtReport> TExtReport::Create(TKernObject* root, TKernObject* optArg, TBericht* definition) {
    std::unique_ptr<TExtReport> report(new TExtReport);
    report->Definition = definition;
    report->OfficeVersion = GetOfficeVersion();
    report->SetRootObject(root);
    report->OptArg = optArg;
    auto* entry = dynamic_cast<TUserEintrag*>(root);
    // A given argument wins; only without one does a user entry supply its default address.
    if (!optArg && entry) report->OptArg = entry->GetDefaultAdresse();
    report->Language = report->GetReportLanguage();
    // The default from the settings, replaced below when the definition links an activity type of
    // its own.
    report->ActivityType = GetObjectProperty("AktivitaetstypDokument");
    TBerichtWordDoc* chosen = nullptr;
    if (definition) {
        if (auto* word = dynamic_cast<TBerichtWord*>(definition)) {
            TKernMultiLink* docs = word->DocsMember();
            // Splits what GetReportLanguage joined: "DE1" becomes language "DE" and jargon "1".
            // This relies on language codes of two letters.
            const std::string language = text::Sub(report->Language, 0, 2);
            const std::string jargon = text::Sub(report->Language, 2, 1);
            for (int i = 0; i < docs->Count() && !chosen; ++i) {
                auto* doc = dynamic_cast<TBerichtWordDoc*>(docs->GetKernObject(i));
                if (!doc || doc->SpracheMember()->GetStringRepresentation(1) != language) continue;
                // A document with no jargon fits any jargon. The first match ends the search, so
                // the order of the documents decides between a general and a specific one.
                if (doc->JargonMember()->IsNull() || std::to_string(doc->JargonMember()->GetAsInteger()) == jargon)
                    chosen = doc;
            }
            // With no match the first document is used, whatever its language, so that a
            // definition with documents still gets a template.
            if (!chosen && docs->Count() > 0) chosen = dynamic_cast<TBerichtWordDoc*>(docs->GetKernObject(0));
        }
        if (TKernObject* type = LinkedObject(definition, "aktivitaetstyp")) report->ActivityType = type;
    }
    report->TemplateDocument = chosen;
    // A document is only chosen from a definition, so definition is not null inside this block.
    if (chosen) {
        const std::string path = chosen->DocPfadMember()->GetAsString();
        // A path whose folder exists is used as it is. Otherwise it counts as relative to the
        // template folder; leading backslashes are stripped because that folder already ends with
        // a separator.
        report->TemplatePath = FolderExists(path) ? path : TemplateFolder() + StripLeadingBackslashes(path);
        const std::string savePfad = definition->SavePfadMember()->GetAsString();
        if (!savePfad.empty())
            report->SetSavePattern(IncludeTrailingBackslashText(savePfad) + chosen->SaveNameMember()->GetAsString());
        const std::string betreff = definition->DefaultBetreffMember()->GetAsString();
        if (!betreff.empty()) report->SetBetreff(report->ExpandPlaceholders(betreff, nullptr));
        report->LinkToRoot = definition->DefaultLinkToRootMember()->GetAsBoolean();
        report->LinkToOptArg = definition->DefaultLinkToOptArgMember()->GetAsBoolean();
        report->MakeNotiz = definition->DefaultMakeNotizMember()->GetAsBoolean();
        report->MakeDokument = definition->DefaultMakeDokumentMember()->GetAsBoolean();
        report->ShowDialog = definition->ShowDialogMember()->GetAsBoolean();
        report->SetTitle(definition->BerichtNameMember()->GetAsString());
    } else if (entry) {
        // Without a template document only the folder of the user entry is known, so the pattern
        // holds no file name.
        report->SetSavePattern(IncludeTrailingBackslashText(entry->DokPfadMember()->GetAsString()));
    }
    return report;
}

std::string TExtReport::GetBetreff() const { return betreff_->GetAsString(); }
void TExtReport::SetBetreff(const std::string& text) { betreff_->SetAsString(text); }
std::string TExtReport::GetKommentar() const { return kommentar_->GetStringRepresentation(1); }
void TExtReport::SetKommentar(const std::string& text) { kommentar_->SetStringRepresentation(1, text); }

void TExtReport::SetSavePattern(const std::string& text) {
    SavePattern = text;
    // The placeholders are expanded at this call with the values of the moment. SavePattern keeps
    // the raw text.
    SavePath = ExpandPlaceholders(text, nullptr);
}

// Replaces each "%expression%" by its value on the root object, or by the subject for "%betreff%"
// in any case. With nummer being "12/3", "Rechnung %nummer%" becomes "Rechnung 12-3". With a
// subscriber, the values read are also subscribed to, so that a change asks for a new evaluation.
std::string TExtReport::ExpandPlaceholders(const std::string& text, TKernSubscriber* subscriber) const {
    std::string result;
    std::string expression;
    try {
        size_t at = 0;
        while (true) {
            const size_t open = text.find('%', at);
            if (open == std::string::npos) {
                result += text.substr(at);
                break;
            }
            result += text.substr(at, open - at);
            const size_t close = text.find('%', open + 1);
            if (close == std::string::npos) {
                // A percent sign without a partner is ordinary text and is kept with the rest.
                result += text.substr(open);
                break;
            }
            expression = text.substr(open + 1, close - open - 1);
            std::string value;
            if (text::SameText(expression, "betreff")) {
                value = GetBetreff();
                if (subscriber) betreff_->SubscribeToStringRepresentation(1, subscriber, RequestReevaluate);
            } else {
                // Only expressions need a root object; plain text and the subject expand without
                // one.
                if (!RootObject) throw Exception("no root object");
                value = EvaluateText(RootObject, expression, subscriber);
            }
            // "/" delimits folders here: a value holds no folder.
            std::replace(value.begin(), value.end(), '/', '-');
            std::replace(value.begin(), value.end(), '\\', '-');
            result += value;
            // Cleared so that a later failure does not name an expression that was already
            // finished.
            expression.clear();
            at = close + 1;
        }
    } catch (const std::exception&) {
        // A failure does not reach the caller as an exception: it gets the text expanded so far,
        // followed by the failing expression. This text skips the trimming and path cleaning
        // below.
        return result + "Fehler: " + expression;
    }
    return ReplaceInvalidPathChars(text::Trim(result));
}

std::string TExtReport::ResolveTemplatePath(const std::string& name) const {
    std::string path = name;
    if (!FolderExists(path)) path = TemplateFolder() + StripLeadingBackslashes(name);
    // The order is the preference. From version 12 on the newer formats are tried before the old
    // ones, and in both lists spreadsheet templates come before text templates of the same base
    // name.
    const std::vector<std::string> extensions =
        OfficeVersion >= 12 ? std::vector<std::string>{".xltm", ".xltx", ".xlt", ".dotm", ".dotx", ".dot"}
                            : std::vector<std::string>{".xlt", ".xltm", ".xltx", ".dot", ".dotm", ".dotx"};
    const std::string extension = LowerExtension(path);
    // A name that already has a template extension is returned without a look at the disk, so a
    // missing file shows only when the template is opened.
    if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) return path;
    for (const std::string& candidate : extensions) {
        // The candidate is appended, not exchanged: "Brief.v2" is tried as "Brief.v2.xltm". If no
        // candidate exists, the name goes back as it was given.
        const std::string tried = path + candidate;
        std::error_code error;
        if (std::filesystem::exists(tried, error)) return tried;
    }
    return name;
}

std::string TExtReport::MakeOutputFileName(const std::string& savePath, const std::string& templateExtension) {
    std::string path = savePath;
    const std::string extension = LowerExtension(path);
    // The added ".tmp" gives the step below something to remove, so a dot inside the name
    // survives. "Offerte 1.5" becomes "Offerte 1.5.tmp", then "Offerte 1.5" again, and with a
    // ".dotx" template "Offerte 1.5.docx". An office extension is itself replaced: "Brief.doc"
    // becomes "Brief.docx".
    if (extension != ".doc" && extension != ".docx" && extension != ".xls" && extension != ".xlsx") path += ".tmp";
    const std::string replaced = std::filesystem::path(path).extension().string();
    path.erase(path.size() - replaced.size());
    const std::string from = text::LowerCase(templateExtension);
    if (from == ".dotx" || from == ".dotm") return path + ".docx";
    if (from == ".dot") return path + ".doc";
    if (from == ".xltx" || from == ".xltm") return path + ".xlsx";
    if (from == ".xlt") return path + ".xls";
    // For any other template extension the path is returned without an extension.
    return path;
}

void TExtReport::Print() {
    // The flag has to be set before Run. Printing shows no dialog, even when ShowDialog is set.
    PrintFlag = true;
    Run();
}

bool TExtReport::Preview(TOwnerWindow) {
    PrintFlag = false;
    if (ShowDialog) {
        if (!officeState->office.FileReportDialog) NeedsWindow(Title.empty() ? TemplatePath : Title);
        // A declined dialog ends the preview without a run but still returns true, so callers
        // cannot tell it from a finished one.
        if (!officeState->office.FileReportDialog(*this)) return true;
    }
    Run();
    return true;
}

void SetOfficeReports(TOfficeReports office) { officeState->office = std::move(office); }
const TOfficeReports& OfficeReports() { return officeState->office; }
void SetReportDesigner(std::function<void(TrepXonKern& form)> designer) { officeState->designer = std::move(designer); }

// ---------------------------------------------------------------- manager

void TReportManager::RegisterReport(TReportFormClass formClass, const std::string& name) {
    std::string key = name;
    // Without a name the class name serves, minus its first character.
    if (key.empty()) key = text::Sub(formClass.Class->Name, 1, 100);
    registry_.emplace_back(text::UpperCase(key), std::move(formClass));
}

const TReportFormClass* TReportManager::Find(const std::string& name) const {
    const std::string key = text::UpperCase(name);
    // The first registration of a name wins. A second one under the same name stays in the list
    // but is not found, and RegisteredNames shows the name once.
    for (const auto& [registered, formClass] : registry_)
        if (registered == key) return &formClass;
    return nullptr;
}

bool TReportManager::IsRegistered(const std::string& name) const { return Find(name) != nullptr; }

std::vector<std::string> TReportManager::RegisteredNames() const {
    std::vector<std::string> names;
    for (const auto& entry : registry_)
        if (std::find(names.begin(), names.end(), entry.first) == names.end()) names.push_back(entry.first);
    return names;
}

// Gives the registry key of an internal definition in upper case, and an empty string for other
// definitions. An unnamed TBerichtRb falls back on a fixed name, under which a form has to be
// registered for it to run.
std::string TReportManager::ReportNameOf(TBericht* definition) {
    auto* internal = dynamic_cast<TBerichtIntern*>(definition);
    if (!internal) return "";
    std::string name = text::UpperCase(internal->InternalNameMember()->GetAsString());
    if (name.empty() && dynamic_cast<TBerichtRb*>(definition)) name = "RBQORDEFAULT";
    return name;
}

bool TReportManager::IsReportAvailable(TBericht* definition) {
    // Anything that is not an internal definition needs no registered form, so it counts as
    // available; this includes a null definition.
    if (!dynamic_cast<TBerichtIntern*>(definition)) return true;
    const TReportFormClass* formClass = Find(ReportNameOf(definition));
    return formClass && formClass->Runs;
}

// Builds the form, loads its layout and wraps it in a report ready to run. Both refusals come
// before the form is created. Without a definition TranslateFlag is false, so the report uses the
// interface language.
std::unique_ptr<TIntReport> TReportManager::MakeInternal(const std::string& name, TKernObject* root,
                                                         TBericht* definition, bool forDesign) {
    const TReportFormClass* formClass = Find(name);
    if (!formClass) throw Exception(Format(Translate("Interner Report nicht registriert: %s."), {name}));
    if (!formClass->Runs)
        throw Exception(Format(
            Translate("Der Bericht %s ist nicht verfügbar: er druckt nur als Grundlage anderer Berichte."), {name}));
    std::unique_ptr<TrepXonKern> form = formClass->Create();
    form->Definition = definition;
    form->LoadLayout(definition);
    // Only the first class of the definition sets the type that the designer offers expressions
    // for.
    if (definition && form->IsDesignable() && definition->KlassenMember()->Count() > 0)
        form->SetDesignTypeExpression(text::LowerCase(definition->KlassenMember()->ClassNames(0)));
    // Read before SetReportForm, which hands the form the report's own title, still unset at this
    // point.
    const std::string caption = form->Caption();
    auto report = std::make_unique<TIntReport>();
    // The form moves into the report below, so this pointer is what still reaches it here. The
    // report owns the form, which keeps the form's link back to the report valid for as long as
    // the form lives.
    TrepXonKern* attached = form.get();
    report->SetReportForm(std::move(form));
    report->TranslateFlag = definition && definition->TranslateFlagMember()->GetAsBoolean();
    attached->Report = report.get();
    report->SetRootObject(root);
    // Needs the root object and TranslateFlag from the lines above. In design mode the language
    // stays empty, so the form is not switched.
    if (!forDesign) report->Language = report->GetReportLanguage();
    // Without a definition a report keeps its own caption; the name titles
    // only one without.
    if (definition) report->SetTitle(Translate(definition->BerichtNameMember()->GetAsString()));
    else report->SetTitle(caption.empty() ? name : caption);
    return report;
}

std::unique_ptr<TReport> TReportManager::CreateReport(TKernObject* root, TKernObject* optArg, TBericht* definition,
                                                      bool forDesign) {
    // A null definition also fails this cast and gives an office report; ExecuteReport relies on
    // that for template files.
    if (!dynamic_cast<TBerichtIntern*>(definition)) return TExtReport::Create(root, optArg, definition);
    return MakeInternal(ReportNameOf(definition), root, definition, forDesign);
}

std::unique_ptr<TIntReport> TReportManager::CreateReportByName(const std::string& name, TKernObject* root) {
    return MakeInternal(text::UpperCase(name), root, nullptr, false);
}

void TReportManager::CheckReportingMethod(const std::string& methodName) {
    TQorSession* session = BusinessSession();
    // Without a session the type is empty, so the call is refused just as for another kind of
    // application.
    const std::string type = session ? text::UpperCase(session->AppTypeMember()->GetStringRepresentation(1)) : "";
    if (type != "CLASSIC" && type != "DESKTOP")
        throw Exception(Format("Reporting method \"%s\" may only be used in Kalmor Classic or Kalmor Desktop App",
                               {methodName}));
}

void TReportManager::PrintReport(TKernObject* root, TKernObject* optArg, TBericht* definition) {
    std::unique_ptr<TReport> report = CreateReport(root, optArg, definition, false);
    report->Print();
}

void TReportManager::PreviewReport(TKernObject* root, TKernObject* optArg, TBericht* definition,
                                   TOwnerWindow ownerWindow) {
    std::unique_ptr<TReport> report = CreateReport(root, optArg, definition, false);
    if (auto* internal = dynamic_cast<TIntReport*>(report.get())) internal->ReportForm->SetPrompts(PromptsFor({}));
    report->Preview(ownerWindow);
}

void TReportManager::DesignReport(TBericht* definition) {
    // The linked test object serves as root and may be missing; the layout is then designed
    // without data.
    std::unique_ptr<TReport> report = CreateReport(LinkedObject(definition, "testData"), nullptr, definition, true);
    auto* internal = dynamic_cast<TIntReport*>(report.get());
    // Office reports, forms that cannot be designed and a missing designer end here without a
    // message. The designer has to be done with the form when it returns, because the report ends
    // with this method.
    if (internal && internal->ReportForm->IsDesignable() && officeState->designer)
        officeState->designer(*internal->ReportForm);
}

InterfacePtr<IInterface> TReportManager::ExecuteFileReport(const std::string& templatePath, TKernObject* root,
                                                           TKernObject* optArg, const std::string& fileName,
                                                           const std::string& betreff, const std::string& kommentar,
                                                           bool linkToRoot, bool linkToOptArg, bool showApplication) {
    CheckReportingMethod("executefilereport");
    std::unique_ptr<TExtReport> report = TExtReport::Create(root, optArg, nullptr);
    report->TemplatePath = templatePath;
    // Create may have set the folder of the user entry as save path. It is cleared so that only
    // the given file name counts.
    report->SavePath.clear();
    // The file name is used only when the root is a user entry; otherwise the save path stays
    // empty.
    if (auto* entry = dynamic_cast<TUserEintrag*>(root); entry && !fileName.empty()) {
        const std::string folder = entry->DokPfadMember()->GetAsString();
        // A name that is absolute or already contains the entry's folder is taken as it is. Any
        // other is placed in that folder, or left relative when the entry has none.
        if ((!folder.empty() && fileName.find(folder) != std::string::npos) || IsAbsolutePath(fileName))
            report->SavePath = fileName;
        else
            report->SavePath = (folder.empty() ? folder : IncludeTrailingBackslashText(folder)) + fileName;
    }
    report->SetBetreff(betreff);
    report->SetKommentar(kommentar);
    report->LinkToRoot = linkToRoot;
    report->LinkToOptArg = linkToOptArg;
    // A document entry is asked for as soon as one of the two links is wanted.
    report->MakeDokument = linkToRoot || linkToOptArg;
    report->ShowApplication = showApplication;
    report->KeepApplication = true;
    report->Run();
    return report->ResultDocument;
}

void TReportManager::ExecuteFileReportSimple(TKernObject* root, TKernObject* optArg, TBericht* definition) {
    CheckReportingMethod("executefilereportSimple");
    std::unique_ptr<TExtReport> report = TExtReport::Create(root, optArg, definition);
    // Overrides the setting of the definition, so the dialog appears before each such run.
    report->ShowDialog = true;
    report->Preview(0);
}

void TReportManager::ExecuteReport(const TReportRequest& request) {
    CheckReportingMethod("executereport");
    // A bad prompt value stops the run before anything of it is made.
    CheckPromptValues(request.PromptValues);
    const bool hasSaveAs = request.SaveAs.has_value();
    std::unique_ptr<TReport> report;
    // A definition wins over the template name. Without one, an empty name or one that looks like
    // an office file leads to an office report; any other name is looked up in the registry.
    if (request.Definition || request.TemplateName.empty() || IsOfficeTemplateName(request.TemplateName))
        report = CreateReport(request.Object, request.OptArg, request.Definition, false);
    else
        report = CreateReportByName(request.TemplateName, request.Object);

    if (auto* office = dynamic_cast<TExtReport*>(report.get())) {
        // The requested template replaces the one that the definition chose.
        if (!request.TemplateName.empty()) office->TemplatePath = request.TemplateName;
        // For an office report even an empty SaveAs replaces the pattern, whereas an internal
        // report treats it as no file at all.
        if (hasSaveAs) office->SetSavePattern(*request.SaveAs);
        if (request.ShowDialog) office->ShowDialog = *request.ShowDialog;
        if (request.DoPrint) {
            office->ShowApplication = false;
            office->Print();
        } else {
            office->ShowApplication = request.ShowApp;
            office->Preview(0);
        }
        return;
    }

    // CreateReport makes only two kinds of report and the office kind has returned above, so the
    // static cast holds.
    auto* internal = static_cast<TIntReport*>(report.get());
    TrepXonKern& form = *internal->ReportForm;
    const bool toFile = hasSaveAs && !request.SaveAs->empty();
    // SavePdf makes the same test, but only after BeforeRun. Here a wrong extension is refused
    // before the form has done anything.
    if (toFile && LowerExtension(*request.SaveAs) != ".pdf")
        throw Exception(Format("Berichte werden als PDF gespeichert: %s", {*request.SaveAs}));
    const bool preview = !toFile && !request.DoPrint;
    // A window is needed before anything runs: nothing is half done.
    if (preview && !HasPreviewHook()) NeedsWindow(internal->Title);
    form.SetPrompts(PromptsFor(request.PromptValues));
    if (toFile) {
        // SavePdf neither applies the report's language nor calls BeforeRun itself, so both happen
        // here in the same order as in TIntReport::Preview.
        if (!internal->Language.empty()) form.SetLanguage(internal->Language);
        bool cancel = false;
        form.BeforeRun(internal, cancel);
        if (cancel) return;
        form.SavePdf(*request.SaveAs);
        // A request may ask for both; the file is then written first and printing follows.
        if (request.DoPrint) form.Print();
        return;
    }
    if (request.DoPrint) {
        internal->Print();
        return;
    }
    // A previewed report is released by its window (when it holds it).
    if (internal->Preview(0) && internal->UseCount > 0) (void)report.release();
}

void TReportManager::GetReports(TKernObject* object, TKernClassRTInfo* businessClass,
                                std::vector<TBericht*>& resultList) {
    // The class of a given object replaces the one passed in, so businessClass matters only when
    // there is no object.
    if (object) businessClass = object->GetKernClassRTInfo();
    TKernSystem* system = object ? object->GetKernSystem() : TKernSystem::DefaultSystem();
    if (!system) return;
    TKernClassRTInfo* userEintrag = system->GetSystemRTInfo()->FindClassByExpressionName("UserEintrag");
    // Only the answer "N" withholds a report. Any other text counts as consent, and so does a
    // condition that fails, which is logged so that a faulty expression does not hide the report.
    const auto saysNo = [](TKernObject* on, const std::string& condition) {
        try {
            return EvaluateText(on, condition, nullptr) == "N";
        } catch (const std::exception& e) {
            LogWarn(kLog, Format("Report condition \"%s\" failed: %s", {condition, e.what()}));
            return false;
        }
    };
    TKernObjectList* definitions = system->GetClassByExpressionName("Bericht");
    for (int i = 0; i < definitions->Count(); ++i) {
        auto* definition = dynamic_cast<TBericht*>(definitions->GetKernObject(i));
        // These tests do not depend on the object and come first, so conditions are evaluated only
        // for reports that can be offered at all.
        if (!definition || !IsReportAvailable(definition) || !definition->AktivMember()->GetAsBoolean() ||
            !definition->CheckObjectVisible() || definition->IsServerReportMember()->GetAsBoolean())
            continue;
        TBATypeList* classes = definition->KlassenMember();
        const std::string condition = definition->CondExpressionMember()->GetAsString();
        bool offered = false;
        if (auto* container = dynamic_cast<TContainer*>(object);
            container && definition->ListReportMember()->GetAsBoolean()) {
            // A list report is matched by the class of the container's entries, not by that of the
            // container.
            TClass entries = container->GetEintraegeType();
            TKernClassRTInfo* entryClass = entries ? system->GetSystemRTInfo()->GetClasses().FindByClass(entries) : nullptr;
            if (entryClass && classes->IncludesClassOf(entryClass)) {
                offered = true;
                if (!condition.empty()) {
                    TKernIndirectElement list;
                    container->EvaluateExpression("eintraege", &list);
                    // One entry that says no withdraws the report and ends the loop. A container
                    // without entries keeps it on offer.
                    if (auto* entriesList = dynamic_cast<TKernObjectList*>(list.GetHeldValue()))
                        for (int n = 0; n < entriesList->Count() && offered; ++n)
                            if (saysNo(entriesList->GetKernObject(n), condition)) offered = false;
                }
            }
        }
        // When this branch applies, its result replaces that of the list branch, so a definition
        // that is both list and single report follows the condition on the object itself. Without
        // an object the condition cannot be asked and the report is offered.
        if (businessClass && InheritsFrom(businessClass, userEintrag) &&
            definition->SingleReportMember()->GetAsBoolean() && classes->IncludesClassOf(businessClass))
            offered = !(object && !condition.empty() && saysNo(object, condition));
        // Appended at most once per definition; entries the caller already had in the list stay.
        if (offered) resultList.push_back(definition);
    }
}

void TReportManager::PurgeReports() {
    // A copy is walked because each destructor erases its report from heldReports, which would
    // break a loop over the set itself. The reports are deleted whatever their use count, so no
    // holder may call Release afterwards.
    const std::set<TReport*> held = *heldReports;
    for (TReport* report : held) delete report;
    heldReports->clear();
}

std::shared_ptr<TReportManager> SharedReportManager() {
    if (!*theManager) *theManager = std::make_shared<TReportManager>();
    return *theManager;
}

// The reference stays valid after the temporary pointer is gone, because theManager keeps its own
// share.
TReportManager& GetReportManager() { return *SharedReportManager(); }

}  // namespace kalmor
