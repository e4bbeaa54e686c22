/*
 * Builds the landscape list of projects with something still open and its closing sums in the lead
 * currency. One column table drives the titles, the detail fields and the summary, so a column's
 * expression is both the value of a row's field and the key by which the summary picks its total.
 * The filter on the root list decides which projects are listed, and the summary takes its
 * projects from that same handle. The form's registration function is handed over during static
 * initialisation.
 */
#include "reports/projects/ProjectOpenEntries.h"

#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/forms/BuiltInFormParts.h"
#include "reports/service/ReaderValues.h"
#include "reports/service/ReportRegistry.h"

namespace kalmor {

namespace {

// Width of the title and summary rules; the last column ends exactly here, at 242 + 25 = 267.
constexpr double kLandscape = 267;

// The columns: caption, the expression of its value (empty: a field left
// empty), x, width, amount.
struct TColumn {
    const char* name;
    const char* caption;
    // A bare pointer, so the text behind it must live as long as the table: a literal or a string
    // of namespace scope.
    const char* expression;
    double x, width;
    bool amount;
};
constexpr const char* kOpen = "summeOffeneLeistungen + summeOffeneSpesen + offeneAuslagen.wertext->sum";
// Must stand before kColumns, which keeps its c_str(): objects of one file are initialised in the
// order of their definition.
const std::string kAfterAdvances = std::string(kOpen) + " - summeOffeneVorschuesse";
// The summary addresses these columns by index: 1 for the currency, 2 to 5 and 7 for amounts, with
// the remaining amount column as its fallback. Inserting or moving a column means adapting those
// indexes.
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

// The prefix keeps the names of the title band's captions apart from those of the page header,
// which is built from the same table.
void Titles(TQRCustomBand& band, const std::string& prefix, double y) {
    for (const TColumn& c : kColumns) Label(band, prefix + c.name, c, y, true).Caption = c.caption;
    PlaceRule(band, 0, y + 4.5, kLandscape);
}

// The value in the lead currency of each entry of the link, read under the
// read check.
TCheckedAmount LeadCurrencySum(TKernMultiLink* link) {
    std::vector<TKernObject*> entries;
    for (int i = 0; i < link->Count(); ++i)
        if (TKernObject* entry = link->GetKernObject(i)) entries.push_back(entry);
    return ReadSum(entries, "wertExtLW");
}

}  // namespace

// A null list gives untouched totals, and elements that are not projects are passed over.
TOpenEntriesTotals OpenEntriesTotals(TKernList* projects) {
    TOpenEntriesTotals totals;
    TWaehrung* lead = TWaehrung::GetLeitwaehrung();
    for (int i = 0; projects && i < projects->GetCount(); ++i) {
        auto* project = dynamic_cast<TProjekt*>(projects->GetElement(i));
        if (!project) continue;
        totals.Services.Add(LeadCurrencySum(project->OffeneLeistungenMember()));
        totals.Expenses.Add(LeadCurrencySum(project->OffeneSpesenMember()));
        totals.Outlays.Add(LeadCurrencySum(project->offeneAuslagenMember()));
        auto* currency = dynamic_cast<TWaehrung*>(project->WaehrungMember()->GetKernObject());
        TKernMultiLink* advances = project->VorschuesseMember();
        for (int k = 0; k < advances->Count(); ++k) {
            auto* advance = dynamic_cast<TVorschuss*>(advances->GetKernObject(k));
            if (!advance) continue;
            TCheckedAmount open = ReadAmount(advance, "betragOffen");
            // A withheld amount skips the conversion and is added as it is, so that its mark
            // reaches the sum. An amount already in the lead currency needs no conversion.
            if (!open.Withheld && currency && lead && currency != lead)
                open.Value = currency->ConvertTo(lead, advance->DatumMember()->GetAsDateTime(), open.Value);
            totals.Advances.Add(open);
        }
    }
    return totals;
}

bool HasOpenEntriesOrAdvances(TKernDirectElement* element) {
    auto* project = dynamic_cast<TProjekt*>(element);
    if (!project || !project->AktivMember()->GetAsBoolean() || !projectrows::IsProductive(project)) return false;
    // The number of linked objects decides, not their amounts: a project with one advance is
    // listed even if nothing of that advance is open.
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
        // The two columns to tick stop here and stay blank labels without expression or format.
        if (!*c.expression) continue;
        value.SetExpression(c.expression);
        value.Caption.clear();
        if (c.amount) {
            value.DisplayFormat = blocks::kTwoDigitsFormat;
            // Remembered because the summary below derives one sum label from each of these.
            amounts.push_back(&value);
        }
    }

    // The totals are in the lead currency, which the currency column names.
    bndSummary.KernHandle = &hdlRootList;
    bndSummary.Height = 8;
    PlaceRule(bndSummary, 0, 1, kLandscape);
    PlaceLabel(bndSummary, "lblTotalText", "Total:", 0, 2, 34, TLabelAlign::Left, true);
    // Ignores the element and the expression it is given: the summary names the lead currency
    // whatever project is current. Without a lead currency the text is empty.
    rndLeitwaehrung.OnGetAsString = [](TKernDirectElement*, int32_t, const std::string&) {
        TWaehrung* lead = TWaehrung::GetLeitwaehrung();
        return lead ? lead->GetStringRepresentation(1) : std::string();
    };
    TQRKernLabel& currency = Label(bndSummary, "lblWaehrungSumme", kColumns[1], 2, true);
    currency.SetExpression("waehrung");
    currency.Caption.clear();
    currency.Renderer = &rndLeitwaehrung;
    // Works out the sums of the whole list again for each label evaluated and picks one by the
    // label's expression. With services 70, expenses 20, outlays 10 and advances 30, the open
    // total is 100, and the expression of the last column falls through to the final branch, 100 -
    // 30 = 70.
    const auto total = [this](TKernElement*, const std::string& expression, TKernSubscriber*,
                              TKernIndirectElement* result) {
        const TOpenEntriesTotals t = OpenEntriesTotals(hdlRootList.GetList());
        const TCheckedAmount open = t.Services + t.Expenses + t.Outlays;
        TCheckedAmount value;
        if (expression == kColumns[2].expression) value = t.Services;
        else if (expression == kColumns[3].expression) value = t.Expenses;
        else if (expression == kColumns[4].expression) value = t.Outlays;
        else if (expression == kColumns[5].expression) value = open;
        else if (expression == kColumns[7].expression) value = t.Advances;
        else value = open - t.Advances;
        HoldChecked(result, value);
    };
    for (TQRKernLabel* amount : amounts) {
        TQRKernLabel& sum = bndSummary.AddLabel<TQRKernLabel>(amount->Name + "Summe");
        // The detail label's expression serves here as the key that the handler compares with the
        // column table.
        sum.SetExpression(amount->GetExpression());
        sum.Caption.clear();
        sum.OnEvaluate = total;
        // Copied first and then adjusted, so the sum keeps the place, width and alignment of its
        // column and differs in height on the band and in weight.
        sum.Style = amount->Style;
        sum.Style.Y = 2;
        sum.Style.Bold = true;
        sum.DisplayFormat = blocks::kTwoDigitsFormat;
    }
}

TrepProjOffLSVList::~TrepProjOffLSVList() = default;

void RegisterOpenEntriesListReport() { GetReportManager().RegisterReport(ReportFormClassOf<TrepProjOffLSVList>()); }

namespace {
// The value matters less than its initialiser, which passes the registration function on before
// the report manager is asked for the form.
const bool registered = AddReportRegistration(&RegisterOpenEntriesListReport);
}  // namespace

}  // namespace kalmor
