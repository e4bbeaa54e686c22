/*
 * Runs reports whose layout is data that can be loaded, edited, saved and exchanged as files. A
 * run first settles parameters and variables, then works on a copy of the layout: data views feed
 * the band engine, and its stream is split into pages. One OCL engine, created on first use,
 * serves the variables, the data views and the band engine. The flags cancelled_ and calculate_
 * carry decisions between the steps, so the order in which they are set and read matters.
 */
#include "reports/forms/DesignableFormBase.h"

#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "ocl/KernOcl.h"
#include "platform/LocaleText.h"
#include "app/DesktopSession.h"
#include "base/Text.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "reports/engine/BandEngine.h"
#include "reports/engine/ReportDataViews.h"
#include "reports/engine/LayoutText.h"
#include "reports/engine/Pagination.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"

namespace kalmor {

// Just the first two characters count, in upper case, so "FR-CH" gives French. German is the
// fallback for other codes, including an empty one, which substr accepts.
TReportTextLanguage ReportTextLanguageOf(const std::string& code) {
    const std::string two = code.substr(0, 2);
    if (two == "FR") return TReportTextLanguage::French;
    if (two == "IT") return TReportTextLanguage::Italian;
    if (two == "EN") return TReportTextLanguage::English;
    return TReportTextLanguage::German;
}

const std::vector<TDesignerMenuItem>& DesignerFileMenu() {
    static const std::vector<TDesignerMenuItem> items = {
        {"&Speichern", "Ctrl+S"}, {"Aus Datei importieren...", ""}, {"In Datei exportieren...", ""}, {"", ""},
        {"Seite einrichten...", ""}, {"&Drucken", "Ctrl+P"},          {"", ""},                        {"Schliessen", ""},
    };
    return items;
}

// Declaring the variables here already creates the OCL engine; each run declares them again for
// its current root.
TrbQorBase::TrbQorBase() : layout_(std::make_unique<TReportLayout>()) { DeclareVariables(); }

TrbQorBase::~TrbQorBase() = default;

// Null becomes an empty layout, because saving, exporting and running dereference layout_ without
// a check.
void TrbQorBase::SetReport(std::unique_ptr<TReportLayout> layout) {
    layout_ = layout ? std::move(layout) : std::make_unique<TReportLayout>();
}

TKernOcl& TrbQorBase::GetOclEngine() {
    if (!engine_) {
        engine_ = std::make_unique<TKernOcl>();
        // The filter accepts each element it is given; it exists for the ReadCheck call made on
        // the way.
        engine_->SetElementFilter([](TKernElement* element) {
            ReadCheck(element);
            return true;
        });
    }
    return *engine_;
}

// Names are compared without regard to case. An unknown name gives null, and so does "Eintraege"
// while no entry list is held.
TKernElement* TrbQorBase::HandleValue(const std::string& name) const {
    if (text::SameText(name, "Root")) return root_;
    if (text::SameText(name, "Eintraege")) return eintraege_ ? eintraege_->GetHeldValue() : nullptr;
    if (text::SameText(name, "CurrentUser")) return LoggedInUser();
    return nullptr;
}

void TrbQorBase::ImportLayout(const std::string& path) {
    layout_ = ReadLayoutFile(path);
}

void TrbQorBase::ExportLayout(const std::string& path) const { WriteLayoutFile(path, *layout_); }

void TrbQorBase::DefineVariable(const std::string& name, TKernElement* object, TKernMetaElement* type) {
    // The declared type is passed on just for a missing object, where there is no value to take a
    // type from.
    GetOclEngine().DefineVariable(name, object, object ? nullptr : type, false);
}

// Puts the entries in a new list owned by the result, so work on that list leaves the container's
// own list alone. A single TUserEintrag becomes a list of one, which lets the same layout serve
// both kinds of root. The result is cleared first and stays empty for other roots, including null.
void TrbQorBase::ComputeEintraege(TKernObject* root, TKernIndirectElement& result) {
    result.SetOwnedValue(nullptr);
    if (auto* container = dynamic_cast<TContainer*>(root)) {
        TKernObjectList* entries = container->EintraegeMember();
        auto* list = new TKernObjectList(nullptr);
        // The type is copied from the source list, so even an empty copy tells expressions what
        // its elements are.
        if (entries->GetKernType()) list->SetKernType(entries->GetKernType());
        for (int i = 0; i < entries->Count(); ++i)
            if (TKernObject* o = entries->GetKernObject(i)) list->AddKernObject(o);
        result.SetOwnedValue(list);
    } else if (dynamic_cast<TUserEintrag*>(root)) {
        auto* list = new TKernObjectList(nullptr);
        // Typed by the entry's class, so that expressions on it know its
        // elements.
        if (TKernSystem* system = root->GetKernSystem())
            if (auto* type = dynamic_cast<TKernValueTypeInfo*>(root->GetKernType()))
                if (TKernListTypeInfo* listType = system->GetSystemTypeInfo()->GetListTypeInfoByElement(type))
                    list->SetKernType(listType);
        list->AddKernObject(root);
        result.SetOwnedValue(list);
    }
}

void TrbQorBase::DeclareVariables() {
    auto entries = std::make_unique<TKernIndirectElement>();
    ComputeEintraege(root_, *entries);
    DefineVariable("varEintraege", entries->GetHeldValue());
    DefineVariable("varRoot", root_);
    DefineVariable("varCurrentUser", LoggedInUser());
    // The old list is released last, after varEintraege has been pointed at the new one, so the
    // variable does not refer to a freed list in between.
    eintraege_ = std::move(entries);
}

void TrbQorBase::SetLanguage(const std::string& code) {
    SwitchReportLanguage(code);
    textLanguage_ = ReportTextLanguageOf(code);
}

// A definition that is null or no TBerichtRb changes nothing. Without a stored layout the current
// one is kept, but the text language still follows the translation manager.
void TrbQorBase::LoadLayout(TBericht* definition) {
    if (!dynamic_cast<TBerichtRb*>(definition)) return;
    if (std::unique_ptr<TReportLayout> stored = StoredLayout(definition)) layout_ = std::move(stored);
    if (HasTranslationMgr()) textLanguage_ = ReportTextLanguageOf(GetTranslationMgr().GetLanguageCode());
}

void TrbQorBase::SaveLayout(TBericht* definition) { kalmor::SaveLayout(definition, *layout_); }

bool TrbQorBase::LayoutChanged() const { return kalmor::LayoutChanged(Definition, *layout_); }

// True means the designer may close. Yes stores the edits first, No reloads the definition's
// layout over them, and Cancel keeps the designer open, as does a value outside the enumeration.
bool TrbQorBase::DesignerClose(const std::function<TSaveAnswer(const std::string& question)>& ask) {
    if (!LayoutChanged()) return true;
    switch (ask(Translate(kSaveQuestion))) {
        case TSaveAnswer::Yes: SaveLayout(Definition); return true;
        case TSaveAnswer::No: LoadLayout(Definition); return true;
        case TSaveAnswer::Cancel: return false;
    }
    return false;
}

// Clearing calculate_ as well makes a cancel during AskParameters skip DoCalcReport, since
// ReportBeforePrint tests the flag again after asking.
void TrbQorBase::CancelReport() {
    cancelled_ = true;
    calculate_ = false;
}

// A screen run sets the defaults, asks and calculates, with the defaults in place before the
// questions. A printer run does none of this and goes on with what is already there. The variables
// are declared for both devices, ahead of the calculation.
void TrbQorBase::ReportBeforePrint(TReportDevice device) {
    calculate_ = device == TReportDevice::Screen;
    if (calculate_) {
        SetDefaultParameters();
        AskParameters();
    }
    DeclareVariables();
    if (calculate_) DoCalcReport();
}

std::shared_ptr<TReportRun> TrbQorBase::Run(TReportDevice device) {
    ReportBeforePrint(device);
    auto run = std::make_shared<TReportRun>();
    // The run prints a copy, so that the designer keeps the layout.
    run->Layout = ReadLayoutText(WriteLayoutText(*layout_));
    run->Title = caption_.empty() ? layout_->Name : caption_;
    // A cancelled run returns with layout and title but without generated pages, so callers get a
    // valid pointer and must look at cancelled_ themselves.
    if (cancelled_) return run;
    ApplyPrintOffsets(run->Layout->Page);
    // The views are built from the copied layout and must stay alive while the engine reads their
    // pipelines. HandleValue supplies the objects they ask for by name.
    TReportDataViews views(*run->Layout, GetOclEngine(), [this](const std::string& name) { return HandleValue(name); });
    views.Attach(*run->Layout);
    TBandEngine engine(*run->Layout);
    engine.SetEvaluator(&GetOclEngine());
    engine.SetPipelines(views.Pipelines());
    run->Stream = engine.Generate(root_);
    views.Attach(*run->Layout, true);
    run->Pages = Paginate(*run->Layout, run->Stream, DateToStr(Today()));
    return run;
}

std::shared_ptr<TReportRun> TrbQorBase::Generate() {
    // The flag outlasts a run, so it is reset here; otherwise an earlier cancel would leave this
    // run without pages.
    cancelled_ = false;
    return Run(TReportDevice::Screen);
}

void TrbQorBase::Print() { PrintRun(*Run(TReportDevice::Printer)); }

void TrbQorBase::Preview(TOwnerWindow ownerWindow) {
    cancelled_ = false;
    std::shared_ptr<TReportRun> run = Run(TReportDevice::Screen);
    // The test has to follow Run, because the user can cancel while parameters are asked; no
    // window opens then.
    if (cancelled_) return;
    PreviewRun(std::move(run), ownerWindow);
}

}  // namespace kalmor
