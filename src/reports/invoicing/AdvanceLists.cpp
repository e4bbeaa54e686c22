/*
 * Prints the advances of projects as a table, with a row per advance under its project and a grand
 * total at the end. The list's constructor builds the bands and labels once and hangs a filter, a
 * comparer and renderers on them; these lambdas run later, while the report prints. The totals do
 * not add up printed rows: they start again from the root object and pick the projects with the
 * same test as the filter. A registration function hands both report classes to the report
 * manager.
 */
#include "reports/invoicing/AdvanceLists.h"

#include "business/BusinessClasses.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "platform/LocaleCompare.h"
#include "platform/NumberFormat.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/invoicing/InvoiceServiceLists.h"
#include "reports/service/ReportRegistry.h"

namespace kalmor {

namespace {

// The cast gives null for a null pointer and for an object that is no project, so both count as
// having no advances.
bool HasAdvances(TKernObject* object) {
    auto* project = dynamic_cast<TProjekt*>(object);
    return project && project->VorschuesseMember()->GetCount() > 0;
}

TQRKernLabel& Put(TQRCustomBand& band, const std::string& name, const std::string& expression,
                  const std::string& caption, double x, double width, TLabelAlign align = TLabelAlign::Left,
                  const std::string& format = "", bool bold = false, double y = 0) {
    return PlaceLabel(band, name, expression, caption, x, y, width, align, format, bold);
}

// The columns: caption, x, width, alignment.
struct TColumn {
    const char* caption;
    double x, width;
    TLabelAlign align;
};
// Title captions, page header and row labels share these positions. The constructor picks columns
// by index, 3 being Betrag and 7 Verrechnet, so a column inserted in the middle shifts them.
// Neighbours are 1 apart: 0 + 20 leads to 21, and the last ends at 159 + 21 = 180.
constexpr TColumn kColumns[] = {
    {"Projekt:", 0, 20, TLabelAlign::Left},         {"Datum:", 21, 18, TLabelAlign::Left},
    {"Bezeichnung:", 40, 35, TLabelAlign::Left},    {"Betrag:", 76, 18, TLabelAlign::Right},
    {"MWSt-Satz:", 95, 19, TLabelAlign::Right},     {"Brutto:", 115, 19, TLabelAlign::Right},
    {"Betrag offen:", 135, 23, TLabelAlign::Right}, {"Verrechnet:", 159, 21, TLabelAlign::Right},
};

// A root that has advances itself is returned alone and its entries are not searched. Otherwise
// its direct entries are filtered, in list order. No root, or a result that is no list, gives an
// empty vector and so a total of zero.
std::vector<TKernObject*> ProjectsOf(TKernObject* root) {
    std::vector<TKernObject*> projects;
    if (!root) return projects;
    if (HasAdvances(root)) return {root};
    TKernIndirectElement result;
    root->EvaluateExpression("eintraege", &result);
    if (auto* list = dynamic_cast<TKernList*>(result.GetHeldValue()))
        for (int i = 0; i < list->GetCount(); ++i)
            if (TKernObject* o = ObjectAt(list, i); HasAdvances(o)) projects.push_back(o);
    return projects;
}

}  // namespace

// Adds the named currency member over all advances and rounds once, after the last addition, so no
// rounding differences pile up. Objects that are no project, null advances and members that are no
// currency add nothing.
Currency AdvanceGrandTotal(const std::vector<TKernObject*>& projects, const std::string& member) {
    Currency sum;
    for (TKernObject* object : projects) {
        auto* project = dynamic_cast<TProjekt*>(object);
        if (!project) continue;
        TKernMultiLink* advances = project->VorschuesseMember();
        for (int i = 0; i < advances->GetCount(); ++i)
            if (TKernObject* advance = advances->GetKernObject(i))
                if (auto* value = dynamic_cast<TBACurrency*>(advance->MemberByName(member)))
                    sum = curr::Add(sum, value->GetAsCurrency());
    }
    return RoundCurrency05(sum);
}

TrepVorschuesseList::TrepVorschuesseList()
    : bndVorschuesse(theReport.NewKernBand("bndVorschuesse")),
      bndTotal(theReport.NewSimpleBand(TBandKind::Summary, "bndTotal")) {
    SetTitle("Vorschüsse");
    titleBand.Height = 22;
    pageHeaderBand.Height = 7;
    // The title band already carries the column captions, so the page header with the same
    // captions is left off the first page.
    theReport.FirstPageHeader = false;
    int i = 0;
    for (const TColumn& c : kColumns) {
        Put(titleBand, std::string("lblTitel") + char('A' + i), "", c.caption, c.x, c.width, c.align, "", true, 15);
        Put(pageHeaderBand, std::string("lblKopf") + char('A' + i), "", c.caption, c.x, c.width, c.align, "", true, 0);
        ++i;
    }

    fltProjekte.OnFilter = [](TKernDirectElement* element) { return HasAdvances(dynamic_cast<TKernObject*>(element)); };
    // Both elements are cast without a check, so this comparer may only be given lists of
    // TKernObject.
    cmpCode.OnCompare = [](TKernDirectElement* a, TKernDirectElement* b) {
        return LocaleCompareText(static_cast<TKernObject*>(a)->EvaluateExpressionAsString("code", 1),
                                 static_cast<TKernObject*>(b)->EvaluateExpressionAsString("code", 1));
    };
    detailBand.Filter = &fltProjekte;
    detailBand.Comparer = &cmpCode;
    detailBand.Height = 6;
    Put(detailBand, "lblCode", "code", "", 0, 60, TLabelAlign::Left, "", true, 1);

    // Gives an empty text when there is no element or the value is no currency; otherwise the rate
    // with one decimal and a percent sign.
    rndMWSTSatz.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) {
        auto* rate = dynamic_cast<TBACurrency*>(e ? e->EvaluateExpressionAsDirectElement(expression) : nullptr);
        return rate ? FormatFloat("#,##0.0", rate->GetAsCurrency()) + "%" : std::string();
    };
    rndTranslate.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) {
        auto* flag = dynamic_cast<TBABoolean*>(e ? e->EvaluateExpressionAsDirectElement(expression) : nullptr);
        return flag ? Translate(flag->GetAsBoolean() ? "Ja" : "Nein") : std::string();
    };
    // The row's element is ignored, and the label's expression serves as the member name for the
    // sum. The root is read here and not in the constructor, because it is set only after the form
    // has been built.
    rndTotalBetrag.OnGetAsString = [this](TKernDirectElement*, int32_t, const std::string& expression) {
        return FormatFloat(blocks::kTwoDigitsFormat, AdvanceGrandTotal(ProjectsOf(GetRootObject()), expression));
    };
    bndVorschuesse.SetMaster(&detailBand);
    bndVorschuesse.Expression = "vorschuesse->orderby(datum)";
    bndVorschuesse.Height = 5;
    Put(bndVorschuesse, "lblDatum", "datum", "", kColumns[1].x, kColumns[1].width, TLabelAlign::Left, "dd.mm.yyyy");
    Put(bndVorschuesse, "lblBezeichnung", "bezeichnung", "", kColumns[2].x, kColumns[2].width);
    Put(bndVorschuesse, "lblBetrag", "betrag", "", kColumns[3].x, kColumns[3].width, TLabelAlign::Right,
        blocks::kTwoDigitsFormat);
    Put(bndVorschuesse, "lblMWSTSatz", "mWSTSatz", "", kColumns[4].x, kColumns[4].width, TLabelAlign::Right).Renderer = &rndMWSTSatz;
    Put(bndVorschuesse, "lblBrutto", "bruttobetrag", "", kColumns[5].x, kColumns[5].width, TLabelAlign::Right,
        blocks::kTwoDigitsFormat);
    Put(bndVorschuesse, "lblOffen", "betragoffen", "", kColumns[6].x, kColumns[6].width, TLabelAlign::Right,
        blocks::kTwoDigitsFormat);
    Put(bndVorschuesse, "lblVerrechnet", "verrechnet", "", kColumns[7].x, kColumns[7].width, TLabelAlign::Right).Renderer = &rndTranslate;

    bndTotal.KernHandle = &hdlRootList;
    bndTotal.Height = 8;
    TQRShape& line = bndTotal.AddLabel<TQRShape>();
    line.Style.Width = 180;
    line.Style.Y = 1;
    // No height makes the shape a horizontal line; its width of 180 reaches the right edge of the
    // last column.
    line.Style.Height = 0;
    Put(bndTotal, "lblTotalText", "", "Total:", 0, 40, TLabelAlign::Left, "", true, 2);
    Put(bndTotal, "lblTotalBetrag", "betrag", "", kColumns[3].x, kColumns[3].width, TLabelAlign::Right, "", true, 2).Renderer = &rndTotalBetrag;
    Put(bndTotal, "lblTotalBrutto", "bruttobetrag", "", kColumns[5].x, kColumns[5].width, TLabelAlign::Right, "", true, 2).Renderer = &rndTotalBetrag;
    Put(bndTotal, "lblTotalOffen", "betragOffen", "", kColumns[6].x, kColumns[6].width, TLabelAlign::Right, "", true, 2).Renderer = &rndTotalBetrag;
}

TrepVorschuesseList::~TrepVorschuesseList() = default;

TrepVorschuesseDetail::TrepVorschuesseDetail() { SetTitle("Vorschüsse"); }

void RegisterAdvanceListReports() {
    GetReportManager().RegisterReport(ReportFormClassOf<TrepVorschuesseList>());
    GetReportManager().RegisterReport(ReportFormClassOf<TrepVorschuesseDetail>());
}

namespace {
// The constant exists for its initializer, which hands over the registration function during
// static initialization. Removing it as unused would drop both reports from that registration.
const bool registered = AddReportRegistration(&RegisterAdvanceListReports);
}  // namespace

}  // namespace kalmor
