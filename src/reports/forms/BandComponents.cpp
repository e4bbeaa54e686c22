/*
 * Turns a report's band and label components into a layout, runs the band engine on it and splits
 * the resulting records into pages. The report owns its bands and each band its labels; handles,
 * renderers, masters, footers and sum sources are plain pointers. BuildLayout compiles the detail
 * bands that have no master, and each of these pulls in its header, footer, groups and nested
 * detail bands. Plain settings are copied at that moment, but the layout's callbacks keep pointers
 * to components, which must therefore outlive its use. The current element of a band can be read
 * only while Generate runs.
 */
#include "reports/forms/BandComponents.h"

#include <algorithm>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "kern/KernComparer.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "reports/engine/BandEngine.h"
#include "reports/service/ReportRun.h"

namespace kalmor {
namespace {

// The data a handle gives a band: its list when it is a list handle, else
// its value.
TKernElement* HandleData(TKernElementHandle* handle) {
    // Callers must pass a handle that is not null: the cast would let null through to the GetValue
    // call.
    if (auto* list = dynamic_cast<TKernListHandle*>(handle)) return list->GetList();
    return handle->GetValue();
}

}  // namespace

// ------------------------------------------------------------------ labels

void TxonQRLabel::Compile(TReportLabel& label) const {
    label.Name = Name;
    label.Caption = Caption;
    label.Representation = Representation;
    label.DisplayFormat = DisplayFormat;
    label.Style = Style;
    if (DispRenderer && DispRenderer->OnGetAsString) {
        TKernAsStringRenderer* renderer = DispRenderer;
        // The handler is tested when the label compiles but called through the renderer when the
        // text is needed, so the renderer has to stay alive with its handler set. A value that is
        // no TKernDirectElement reaches the handler as nullptr.
        label.Display = [renderer](TKernElement* value, int32_t representation) {
            return renderer->OnGetAsString(dynamic_cast<TKernDirectElement*>(value), representation, "");
        };
    }
}

void TQRKernLabel::SetExpression(const std::string& expression) {
    expression_ = expression;
    // Clearing the expression keeps the last caption: after "name" and then "", Caption is still
    // "name" and now counts as fixed text.
    if (!expression.empty()) Caption = expression;
}

void TQRKernLabel::Compile(TReportLabel& label) const {
    TxonQRLabel::Compile(label);
    label.Expression = expression_;
    // Renderer takes precedence; OnEvaluate is passed on only when there is none. Both get nullptr
    // as subscriber, so printing subscribes to nothing.
    if (Renderer) {
        TKernAsStringRenderer* renderer = Renderer;
        label.Renderer = [renderer](TKernElement* element, int32_t representation, const std::string& expression) {
            return renderer->GetAsStringAndSubscribe(element, representation, expression, nullptr);
        };
    } else if (OnEvaluate) {
        TEvaluateEvent evaluate = OnEvaluate;
        label.Evaluate = [evaluate](TKernElement* element, const std::string& expression,
                                    TKernIndirectElement* result) { evaluate(element, expression, nullptr, result); };
    }
}

void TxonQRSumLabel::SetKernLabel(TQRKernLabel* label) { kernLabel_ = label; }

void TxonQRSumLabel::Compile(TReportLabel& label) const {
    TxonQRLabel::Compile(label);
    // The source goes into the layout by name, not by pointer, so label names have to be distinct.
    // A disabled source is not compiled by its band, so no name is given for it.
    if (kernLabel_ && kernLabel_->Enabled) label.SumOf = kernLabel_->Name;
    label.ResetAfterPrint = ResetAfterPrint;
}

void TQRSysData::Compile(TReportLabel& label) const {
    TxonQRLabel::Compile(label);
    label.System = Data;
}

void TQRExpr::Compile(TReportLabel& label) const {
    TxonQRLabel::Compile(label);
    // Goes into a field of its own and leaves label.Expression empty, so CompileBand still
    // translates this label's caption.
    label.EngineExpression = Expression;
}

void TQRShape::Compile(TReportLabel& label) const {
    TxonQRLabel::Compile(label);
    // Has to follow the base call, which overwrites the whole Style. A rectangle sets both flags,
    // a line only Rule.
    label.Style.Rule = true;
    label.Style.Frame = Shape == TShape::Rectangle;
}

// ------------------------------------------------------------------- bands

TQRCustomBand::~TQRCustomBand() = default;

void TQRCustomBand::Adopt(std::unique_ptr<TxonQRLabel> label, const std::string& name) {
    label->band_ = this;
    // A generated name needs a report; a given name is taken as it is, without a check for
    // duplicates.
    label->Name = name.empty() ? report_->UniqueName("QRLabel") : name;
    labels_.push_back(std::move(label));
}

TKernElement* TQRCustomBand::CurrentElement() const { return report_->CurrentOf(*this); }

std::unique_ptr<TReportBand> TQRCustomBand::CompileBand() const {
    auto band = MakeBand(Name, BandType, Height);
    for (const auto& label : labels_) {
        if (!label->Enabled) continue;
        TReportLabel compiled;
        label->Compile(compiled);
        // Only fixed texts are translated. A label with an expression usually carries that
        // expression as its caption, and this must not go to the translator.
        if (report_ && report_->TranslateCaption && compiled.Expression.empty() && !compiled.Caption.empty())
            compiled.Caption = report_->TranslateCaption(compiled.Caption);
        band->Add(std::move(compiled));
    }
    return band;
}

std::unique_ptr<TReportBand> TQRKernSimpleBand::Compile() const {
    std::unique_ptr<TReportBand> band = CompileBand();
    if (KernHandle) {
        TKernElementHandle* handle = KernHandle;
        band->Root = [handle](TKernElement*) { return HandleData(handle); };
    } else if (MasterBand && (dynamic_cast<TQRKernBand*>(MasterBand) || dynamic_cast<TxonQRGroup*>(MasterBand))) {
        // KernHandle wins over MasterBand, and a master that is neither a detail nor a group band
        // gives no root. The callback asks the report's running engine, so it yields an element
        // only during Generate, not when another engine runs the layout.
        const TQRCustomBand* master = MasterBand;
        band->Root = [master](TKernElement*) { return master->CurrentElement(); };
    }
    return band;
}

void TxonQRGroup::SetMaster(TQRKernBand* band) {
    // Setting the same master again keeps the group's place and avoids a second entry. A new
    // master gets the group last, and the order counts because a break also breaks the groups
    // after it.
    if (master_ == band) return;
    if (master_) std::erase(master_->groups_, this);
    master_ = band;
    if (band) band->groups_.push_back(this);
}

TKernElement* TQRKernController::CurrentElement() const { return band_.CurrentElement(); }

bool TQRKernGroupBands::GetHasHeader() const { return band_.GetHeaderBand() != nullptr; }

void TQRKernGroupBands::SetHasHeader(bool value) {
    if (value == GetHasHeader()) return;
    TxonKernQuickRep& report = *band_.Report();
    // RemoveBand also resets the band's own header pointer, so nothing is left to clear here.
    if (value) band_.SetHeaderBand(&report.NewSimpleBand(TBandKind::Header));
    else report.RemoveBand(band_.GetHeaderBand());
}

bool TQRKernGroupBands::GetHasFooter() const { return band_.GetFooterBand() != nullptr; }

void TQRKernGroupBands::SetHasFooter(bool value) {
    if (value == GetHasFooter()) return;
    TxonKernQuickRep& report = *band_.Report();
    if (value) {
        TQRKernSimpleBand& footer = report.NewSimpleBand(TBandKind::Footer);
        // Takes the master as it is now; a later SetMaster on the detail band does not change the
        // footer's.
        footer.MasterBand = band_.GetMaster();
        band_.SetFooterBand(&footer);
    } else {
        report.RemoveBand(band_.GetFooterBand());
    }
}

TQRKernBand::TQRKernBand(TxonKernQuickRep* report) : TQRCustomBand(report) { BandType = TBandKind::Detail; }

TQRKernBand::~TQRKernBand() = default;

void TQRKernBand::SetKernHandle(TKernElementHandle* handle) {
    kernHandle_ = handle;
    // Happens for a null handle too. A band that needs both must get its handle first and its
    // master afterwards, since SetMaster leaves the handle alone.
    master_ = nullptr;
}

void TQRKernBand::SetMaster(TQRKernBand* band) { master_ = band; }

void TQRKernBand::SetHeaderBand(TQRCustomBand* band) {
    headerBand_ = band;
    if (!band) return;
    // A group joins groups_ through SetMaster and keeps its own kind; any other band is turned
    // into a header.
    if (auto* group = dynamic_cast<TxonQRGroup*>(band)) group->SetMaster(this);
    else band->BandType = TBandKind::Header;
}

void TQRKernBand::SetFooterBand(TQRCustomBand* band) {
    footerBand_ = band;
    if (band && !dynamic_cast<TxonQRGroup*>(band)) band->BandType = TBandKind::Footer;
}

namespace {

// A header or footer: a simple band (any other band is no header).
std::unique_ptr<TReportBand> CompileSimple(const TQRCustomBand* band, TBandKind kind) {
    // The cast also turns a null band into nullptr, so callers can pass an unset footer.
    auto* simple = dynamic_cast<const TQRKernSimpleBand*>(band);
    if (!simple) return nullptr;
    std::unique_ptr<TReportBand> compiled = simple->Compile();
    compiled->Kind = kind;
    return compiled;
}

}  // namespace

std::unique_ptr<TReportBand> TQRKernBand::Compile() const {
    std::unique_ptr<TReportBand> band = CompileBand();
    // Fixed here whatever BandType says, because that field is public and can be changed.
    band->Kind = TBandKind::Detail;
    band->Expression = Expression;
    band->NewPage = ForceNewPage;
    if (Filter) {
        TKernFilter* filter = Filter;
        band->Filter = [filter](TKernObject* object) { return filter->Filter(object); };
    }
    if (Comparer) {
        TKernComparer* comparer = Comparer;
        // The test must be strict: when Compare gives 0, neither object comes before the other, as
        // a sort order requires.
        band->Before = [comparer](TKernObject* a, TKernObject* b) { return comparer->Compare(a, b) < 0; };
    }
    TKernElementHandle* handle = kernHandle_;
    if (OnMakeCurrent) {
        TMakeCurrentEvent make = OnMakeCurrent;
        // Shared so that copies of the callback use one result element and keep it alive. It is
        // cleared before each call, so a handler that sets nothing leaves no value from the call
        // before.
        std::shared_ptr<TKernIndirectElement> made = std::make_shared<TKernIndirectElement>();
        const std::string expression = Expression;
        // The handler receives the saved copy instead; left in place, the expression would still
        // stand in the layout beside the computed root.
        band->Expression.clear();
        band->Root = [handle, make, made, expression](TKernElement* given) {
            made->Clear();
            make(handle ? HandleData(handle) : given, made.get(), expression);
            return made->GetHeldValue();
        };
    } else if (handle) {
        band->Root = [handle](TKernElement*) { return HandleData(handle); };
    }
    // A group set as header is already in groups_ and is compiled below; taking it here too would
    // enter it twice.
    if (headerBand_ && !dynamic_cast<TxonQRGroup*>(headerBand_))
        band->Header = CompileSimple(headerBand_, TBandKind::Header);
    if (footerBand_) band->Footer = CompileSimple(footerBand_, TBandKind::Footer);
    for (const TxonQRGroup* group : groups_) {
        TReportGroup compiled;
        compiled.Name = group->Name;
        compiled.Expression = group->OCLExpression;
        compiled.NewPage = group->ForceNewPage;
        compiled.Header = group->CompileBand();
        compiled.Header->Kind = TBandKind::GroupHeader;
        compiled.Footer = CompileSimple(group->FooterBand, TBandKind::GroupFooter);
        band->Groups.push_back(std::move(compiled));
    }
    // Nested bands follow the report's band order, and the call recurses through their own nested
    // bands. Masters must not form a ring: such bands have no top-level band above them and never
    // reach BuildLayout's result.
    for (const auto& other : Report()->Bands())
        if (auto* sub = dynamic_cast<const TQRKernBand*>(other.get()); sub && sub->master_ == this)
            band->SubDetails.push_back(sub->Compile());
    return band;
}

// ------------------------------------------------------------------ report

TxonKernQuickRep::TxonKernQuickRep() = default;
TxonKernQuickRep::~TxonKernQuickRep() = default;

std::string TxonKernQuickRep::UniqueName(const std::string& base) const {
    // Bands and labels share one set of names. With QRLabel1 and QRLabel3 in use, the base
    // "QRLabel" gives QRLabel2.
    for (int n = 1;; ++n) {
        const std::string name = base + std::to_string(n);
        bool used = false;
        for (const auto& band : bands_) {
            if (band->Name == name) used = true;
            for (const auto& label : band->Labels())
                if (label->Name == name) used = true;
        }
        if (!used) return name;
    }
}

TQRCustomBand& TxonKernQuickRep::Add(std::unique_ptr<TQRCustomBand> band, const std::string& name,
                                     const std::string& base) {
    band->Name = name.empty() ? UniqueName(base) : name;
    bands_.push_back(std::move(band));
    return *bands_.back();
}

TQRKernBand& TxonKernQuickRep::NewKernBand(const std::string& name) {
    return static_cast<TQRKernBand&>(Add(std::make_unique<TQRKernBand>(this), name, "KernBand"));
}

TQRKernSimpleBand& TxonKernQuickRep::NewSimpleBand(TBandKind kind, const std::string& name) {
    auto band = std::make_unique<TQRKernSimpleBand>(this);
    band->BandType = kind;
    return static_cast<TQRKernSimpleBand&>(Add(std::move(band), name, "KernSimpleBand"));
}

TxonQRGroup& TxonKernQuickRep::NewGroup(const std::string& name) {
    return static_cast<TxonQRGroup&>(Add(std::make_unique<TxonQRGroup>(this), name, "QRGroup"));
}

TQRCustomBand* TxonKernQuickRep::FindBand(const std::string& name) const {
    for (const auto& band : bands_)
        if (band->Name == name) return band.get();
    return nullptr;
}

void TxonKernQuickRep::RemoveBand(TQRCustomBand* removed) {
    if (!removed) return;
    // References are cleared while the removed band still exists, because the sum label check
    // reads the source label's Band(), and that label is freed with its band.
    for (const auto& band : bands_) {
        if (auto* kern = dynamic_cast<TQRKernBand*>(band.get())) {
            if (kern->master_ == removed) kern->master_ = nullptr;
            if (kern->headerBand_ == removed) kern->headerBand_ = nullptr;
            if (kern->footerBand_ == removed) kern->footerBand_ = nullptr;
            std::erase(kern->groups_, removed);
        } else if (auto* group = dynamic_cast<TxonQRGroup*>(band.get())) {
            if (group->master_ == removed) group->master_ = nullptr;
            if (group->FooterBand == removed) group->FooterBand = nullptr;
        } else if (auto* simple = dynamic_cast<TQRKernSimpleBand*>(band.get())) {
            if (simple->MasterBand == removed) simple->MasterBand = nullptr;
        }
        for (const auto& label : band->Labels())
            if (auto* sum = dynamic_cast<TxonQRSumLabel*>(label.get());
                sum && sum->GetKernLabel() && sum->GetKernLabel()->Band() == removed)
                sum->SetKernLabel(nullptr);
    }
    std::erase_if(bands_, [removed](const std::unique_ptr<TQRCustomBand>& b) { return b.get() == removed; });
}

std::unique_ptr<TReportLayout> TxonKernQuickRep::BuildLayout() const {
    auto layout = std::make_unique<TReportLayout>();
    layout->Name = ReportTitle;
    layout->Page = Page;
    layout->FirstPageHeader = FirstPageHeader;
    for (const auto& band : bands_) {
        if (auto* kern = dynamic_cast<const TQRKernBand*>(band.get())) {
            // A band with a master is compiled by that master, so adding it here would print it
            // twice.
            if (!kern->GetMaster()) layout->Details.push_back(kern->Compile());
            continue;
        }
        auto* simple = dynamic_cast<const TQRKernSimpleBand*>(band.get());
        if (!simple) continue;
        // Each of these places holds one band: with two title bands, the later one in the report
        // replaces the earlier.
        switch (simple->BandType) {
            case TBandKind::Title: layout->Title = simple->Compile(); break;
            case TBandKind::PageHeader: layout->PageHeader = simple->Compile(); break;
            case TBandKind::PageFooter: layout->PageFooter = simple->Compile(); break;
            case TBandKind::Summary: layout->Summary = simple->Compile(); break;
            default: break;  // headers and footers print with their detail band
        }
    }
    return layout;
}

std::shared_ptr<TReportRun> TxonKernQuickRep::Generate(const std::string& date) {
    auto run = std::make_shared<TReportRun>();
    run->Title = ReportTitle;
    run->Layout = BuildLayout();
    TBandEngine engine(*run->Layout);
    // Resets running_ on every way out, exceptions included. Being declared after the engine, it
    // is destroyed first, so the pointer never refers to a dead engine.
    struct Running {
        const TBandEngine*& slot;
        ~Running() { slot = nullptr; }
    } running{running_};
    running_ = &engine;
    run->Stream = engine.Generate(nullptr);
    run->Pages = Paginate(*run->Layout, run->Stream, date);
    return run;
}

TKernElement* TxonKernQuickRep::CurrentOf(const TQRCustomBand& band) const {
    // The engine is asked by name, so bands sharing a name cannot be told apart here.
    return running_ ? running_->CurrentOf(band.Name) : nullptr;
}

}  // namespace kalmor
