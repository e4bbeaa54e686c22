#include "reports/projects/ProjectOpenEntries.h"

#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernMultiLink.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/forms/BuiltInFormParts.h"
#include "reports/service/ReportRegistry.h"

namespace kalmor {

namespace {

constexpr double kLandscape = 267;

// The columns: caption, the expression of its value (empty: a field left
// empty), x, width, amount.
struct TColumn {
    const char* name;
    const char* caption;
    const char* expression;
    double x, width;
    bool amount;
};
constexpr const char* kOpen = "summeOffeneLeistungen + summeOffeneSpesen + offeneAuslagen.wertext->sum";
const std::string kAfterAdvances = std::string(kOpen) + " - summeOffeneVorschuesse";
const TColumn kColumns[] = {
    {"Projekt", "Projekt:", "code", 0, 34, false},
    {"Waehrung", "Währung:", "waehrung", 35, 18, false},
    {"Leistungen", "Leistungen:", "summeOffeneLeistungen", 54, 24, true},
    {"Spesen", "Spesen:", "summeOffeneSpesen", 79, 24, true},
    {"Auslagen", "Auslagen:", "offeneAuslagen.wertext->sum", 104, 24, true},
    {"Total", "Total:", kOpen, 129, 24, true},
    {"Verrechnen", "Verrechnen:", "", 156, 22, false},
    {"Vorschuss", "Vorschuss:", "summeOffeneVorschuesse", 179, 24, true},
    {"TotalNachVorschuss", "Total nach Vorschuss:", kAfterAdvances.c_str(), 204, 34, true},
    {"Abrechnen", "Abrechnen:", "", 242, 25, false},
};

TQRKernLabel& Label(TQRCustomBand& band, const std::string& name, const TColumn& c, double y, bool bold) {
    return PlaceLabel(band, name, "", c.x, y, c.width, c.amount ? TLabelAlign::Right : TLabelAlign::Left, bold);
}

void Titles(TQRCustomBand& band, const std::string& prefix, double y) {
    for (const TColumn& c : kColumns) Label(band, prefix + c.name, c, y, true).Caption = c.caption;
    PlaceRule(band, 0, y + 4.5, kLandscape);
}

}  // namespace

bool HasOpenEntriesOrAdvances(TKernDirectElement* element) {
    auto* project = dynamic_cast<TProjekt*>(element);
    if (!project || !project->AktivMember()->GetAsBoolean() || !projectrows::IsProductive(project)) return false;
    for (TKernMultiLink* link : {project->OffeneLeistungenMember(), project->OffeneSpesenMember(),
                                 project->offeneAuslagenMember(), project->VorschuesseMember()})
        if (link->Count() > 0) return true;
    return false;
}

TrepProjOffLSVList::TrepProjOffLSVList() : bndSummary(theReport.NewSimpleBand(TBandKind::Summary, "bndSummary")) {
    SetTitle("Offene Leistungen, Spesen und Vorschüsse nach Projekt");
    theReport.Page.Orientation = TPageOrientation::Landscape;
    FitToWidth(*this, kLandscape);
    theReport.FirstPageHeader = false;
    titleBand.Height = 22;
    Titles(titleBand, "lblTitel", 15);
    pageHeaderBand.Height = 7;
    Titles(pageHeaderBand, "lblKopf", 0);

    fltProjekteFilter.OnFilter = HasOpenEntriesOrAdvances;
    hdlRootList.SetKernFilter(&fltProjekteFilter);
    detailBand.Expression = "self.oclAsType(Projekt)->orderby(code)";
    detailBand.Height = 5;
    std::vector<TQRKernLabel*> amounts;
    for (const TColumn& c : kColumns) {
        TQRKernLabel& value = Label(detailBand, std::string("lbl") + c.name, c, 0.5, false);
        if (!*c.expression) continue;
        value.SetExpression(c.expression);
        value.Caption.clear();
        if (c.amount) {
            value.DisplayFormat = blocks::kTwoDigitsFormat;
            amounts.push_back(&value);
        }
    }

    bndSummary.Height = 8;
    PlaceRule(bndSummary, 0, 1, kLandscape);
    PlaceLabel(bndSummary, "lblTotalText", "Total:", 0, 2, 34, TLabelAlign::Left, true);
    for (TQRKernLabel* amount : amounts) {
        TxonQRSumLabel& sum = bndSummary.AddLabel<TxonQRSumLabel>(amount->Name + "Summe");
        sum.SetKernLabel(amount);
        sum.Style = amount->Style;
        sum.Style.Y = 2;
        sum.Style.Bold = true;
        sum.DisplayFormat = blocks::kTwoDigitsFormat;
    }
}

TrepProjOffLSVList::~TrepProjOffLSVList() = default;

void RegisterOpenEntriesListReport() { GetReportManager().RegisterReport(ReportFormClassOf<TrepProjOffLSVList>()); }

namespace {
const bool registered = AddReportRegistration(&RegisterOpenEntriesListReport);
}  // namespace

}  // namespace kalmor
