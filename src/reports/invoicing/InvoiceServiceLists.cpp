/*
 * Lays out and fills the reports that itemise one invoice: its services row by row, summed per
 * activity, or set against the planned costs of the project's phases. The row lists share one
 * builder, which turns an entry of a variant table into columns, bands, groups and totals; their
 * constructors differ only in the entry they pass. The activity list writes its sums into
 * temporary objects linked to the invoice, prints from them and deletes them, while the phase
 * report computes its cost column in renderers during printing. The layout is built once, in the
 * constructor; Generate then fits the period labels to the current invoice before the base class
 * produces the run.
 */
#include "reports/invoicing/InvoiceServiceLists.h"

#include "base/Text.h"
#include "foundation/CurrencyMath.h"
#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "platform/LocaleCompare.h"
#include "platform/NumberFormat.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReaderValues.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportRun.h"

namespace kalmor {

namespace {

constexpr const char* kMinutes = "hn";
// Evaluated on the invoice itself, not on the printed rows, so a service that the row filter drops
// still counts. Flat-rate services are left out, matching the variants that use it: they also
// blank the effort column of such rows.
constexpr const char* kEffortTotal = "leistungen->select(not pauschal).minutenext->sum";

// Shorthand for PlaceLabel with defaults: left-aligned, no display format, not bold.
TQRKernLabel& Put(TQRCustomBand& band, const std::string& name, const std::string& expression,
                  const std::string& caption, double x, double y, double width, TLabelAlign align = TLabelAlign::Left,
                  const std::string& format = "", bool bold = false) {
    return PlaceLabel(band, name, expression, caption, x, y, width, align, format, bold);
}

// Puts a running sum under a column: the style is copied from the summed label, so X, width and
// alignment follow it, and only Y and bold are then changed. The source label must therefore be
// fully placed and formatted before this call. With reset the sum starts again after each print,
// as a group footer needs; without it the sum runs to the end of the report.
TxonQRSumLabel& SumOf(TQRCustomBand& band, TQRKernLabel& of, double y, bool reset) {
    TxonQRSumLabel& sum = band.AddLabel<TxonQRSumLabel>(of.Name + (reset ? "Gruppe" : "Summe"));
    sum.SetKernLabel(&of);
    sum.ResetAfterPrint = reset;
    sum.Style = of.Style;
    sum.Style.Y = y;
    sum.Style.Bold = true;
    sum.DisplayFormat = of.DisplayFormat;
    return sum;
}

void Rule(TQRCustomBand& band, double x, double y, double width) {
    band.AddLabel<TQRShape>().Style = blocks::RulePlace(x, y, width);
}

// The value of a flat-rate service's column stays empty.
void HideForFlatRate(TQRKernLabel& label) {
    label.OnEvaluate = [](TKernElement* element, const std::string& expression, TKernSubscriber*,
                          TKernIndirectElement* result) {
        // The handler evaluates the expression itself for ordinary services. For a flat-rate one
        // it returns without touching the result, so the label has no value to print.
        auto* service = dynamic_cast<TLeistung*>(element);
        if (service && service->PauschalMember()->GetAsBoolean()) return;
        element->EvaluateExpression(expression, result);
    };
}

}  // namespace

// A label shows either an expression or a fixed caption: when both are given the expression wins
// and the caption is ignored. The style is replaced as a whole, so changes to single style fields
// have to come after this call.
TQRKernLabel& PlaceLabel(TQRCustomBand& band, const std::string& name, const std::string& expression,
                         const std::string& caption, double x, double y, double width, TLabelAlign align,
                         const std::string& format, bool bold) {
    TQRKernLabel& label = band.AddLabel<TQRKernLabel>(name);
    if (!expression.empty()) label.SetExpression(expression);
    else label.Caption = caption;
    label.Style = blocks::Place(x, y, width, align, bold);
    label.DisplayFormat = format;
    return label;
}

TQRKernLabel& SmallLabel(TQRCustomBand& band, const std::string& name, const std::string& expression,
                         const std::string& caption, double x, double y, double width, TLabelAlign align,
                         const std::string& format, bool bold) {
    TQRKernLabel& label = PlaceLabel(band, name, expression, caption, x, y, width, align, format, bold);
    // Set after PlaceLabel, which assigns the complete style and would overwrite an earlier size.
    label.Style.Size = 8;
    return label;
}

// Every object in the list must be a TReportDetail, since the cast below is unchecked. The list is
// emptied at the end, so calling this again does nothing and no pointer to a deleted line stays
// behind.
void DeleteReportLines(std::vector<TKernObject*>& lines) {
    for (TKernObject* line : lines) {
        // Takes the line off its invoice before deleting it, so that the link is undone while both
        // ends still exist.
        static_cast<TReportDetail*>(line)->SetEintragObject(nullptr);
        line->Delete();
    }
    lines.clear();
}

// Reads an object list directly and goes through the element for other kinds of list. The result
// is null when the element is not an object; the index must lie within the list's count.
TKernObject* ObjectAt(TKernList* list, int index) {
    if (auto* objects = dynamic_cast<TKernObjectList*>(list)) return objects->GetKernObject(index);
    return dynamic_cast<TKernObject*>(list->GetElement(index));
}

// Places the head shared by the invoice reports and returns the five period labels that
// AdjustInvoicePeriod moves or hides later. The returned pointers refer to labels of the band and
// are of use only as long as the band exists.
TInvoicePeriodLabels AddInvoiceHead(TQRCustomBand& band) {
    Put(band, "lblProjektText", "", "Projekt:", 0, 0, 35);
    Put(band, "lblProjekt", "projekt.beschrieb", "", 36, 0, 144);
    Put(band, "lblNummerText", "", "Rechnungsnummer:", 0, 5, 35);
    Put(band, "lblNummer", "nummer", "", 36, 5, 60);
    Put(band, "lblBetreffendText", "", "Betreffend:", 0, 10, 35);
    Put(band, "lblBetreffend", "projekt.betreffend", "", 36, 10, 144);
    TInvoicePeriodLabels p;
    p.periode = &Put(band, "lblPeriodeText", "", "Rechnungsperiode:", 0, 15, 35);
    p.vom = &Put(band, "lblVomText", "", "vom:", 36, 15, 10);
    p.von = &Put(band, "lblVon", "von", "", 47, 15, 22, TLabelAlign::Left, "dd.mm.yyyy");
    p.bisText = &Put(band, "lblBisText", "", "bis:", 72, 15, 10);
    p.bis = &Put(band, "lblBis", "bis", "", 83, 15, 22, TLabelAlign::Left, "dd.mm.yyyy");
    // The designed positions are kept because AdjustInvoicePeriod overwrites the X of the labels;
    // without them a second run could not get back to the full layout.
    p.vomX = p.vom->Style.X;
    p.vonX = p.von->Style.X;
    p.bisTextX = p.bisText->Style.X;
    p.bisX = p.bis->Style.X;
    return p;
}

// Fits the period line to the dates the invoice has. With both it reads "vom: … bis: …"; with only
// an end date, "bis:" moves from 72 to 36 and its date from 83 to 47, closing the gap; with only a
// start date it reads "ab: …"; with neither the whole line goes, its heading included.
void AdjustInvoicePeriod(TInvoicePeriodLabels& p, TKernObject* root) {
    auto* invoice = dynamic_cast<TRechnung*>(root);
    // Everything is first put back to the full layout, because the labels outlive a run and may
    // still carry the changes made for the previous invoice.
    for (TQRKernLabel* label : {p.periode, p.vom, p.von, p.bisText, p.bis}) label->Enabled = true;
    p.vom->Caption = "vom:";
    p.vom->Style.X = p.vomX;
    p.von->Style.X = p.vonX;
    p.bisText->Style.X = p.bisTextX;
    p.bis->Style.X = p.bisX;
    // Without an invoice as root the full layout stays as it is.
    if (!invoice) return;
    const bool von = !invoice->EvaluateExpressionAsString("von", 1).empty();
    const bool bis = !invoice->EvaluateExpressionAsString("bis", 1).empty();
    if (!von && bis) {
        p.vom->Enabled = p.von->Enabled = false;
        p.bisText->Style.X = p.vomX;
        p.bis->Style.X = p.vonX;
    } else if (von && !bis) {
        p.vom->Caption = "ab:";  // translated with every caption
        p.bisText->Enabled = p.bis->Enabled = false;
    } else if (!von && !bis) {
        for (TQRKernLabel* label : {p.periode, p.vom, p.von, p.bisText, p.bis}) label->Enabled = false;
    }
}

// Decides which services a list shows, for the row filter and the activity sums alike. Null and
// objects that are not services give false. A hidden service is dropped even if it is marked to be
// printed always; a visible one needs a fee or that mark, so 90 minutes at a fee of 0.00 are
// listed only with the mark.
bool ListsService(TKernElement* element) {
    auto* service = dynamic_cast<TLeistung*>(element);
    if (!service || service->VerdecktMember()->GetAsBoolean()) return false;
    // Compares the stored integer of the amount, so even the smallest fee counts as not zero.
    return service->WertExtMember()->GetAsCurrency().Scaled != 0 || service->PrintLeistungAlwaysMember()->GetAsBoolean();
}

// ---------------------------------------------------------------- the family

enum class TLeistGroup { None, Phase, Bearbeiter };

// One row of switches describes one list report; ColumnsOf and Build read nothing else about the
// variant. It stands outside the unnamed namespace because constructors of the report classes take
// it as a parameter. Some switches exclude each other: erfasst makes the columns "Erfasst" and
// "Aufwand" itself, so it must not be combined with erfasstVorg or aufwand, or two columns would
// share a name and XOf would find only the first.
struct TLeistListVariant {
    const char* title;
    bool bearbeiter;   // "Bearbeiter:"
    bool modul;        // "Modul:" phase.code
    bool aufwand;      // "Aufwand:" minutenExt
    bool erfasst;      // "Aufwand:" over "erfasst:" minutenInt and "verrechnet:" minutenExt
    bool erfasstVorg;  // "Aufwand erfasst:" minutenInt beside "verrechnet:"
    bool nichtVerr;    // "nicht verrechnet:" minutenInt-minutenExt
    bool ansatz;       // "Ansatz:" ansatzExt
    bool honorar;      // "Honorar:" wertExt
    bool diffLine;     // "nicht verr.:" under each row
    bool feeTotal;     // leistWertExt
    bool effortTotal;  // the effort of the services that are not flat rate
    // Blank the effort columns and the rate column for flat-rate services; the fee is printed for
    // them all the same.
    bool hideEffort, hideRate;
    TLeistGroup group;
};

namespace {

// clang-format off
//                                   title                         Bearb  Modul  Aufw   Erf    ErfV   nVerr  Ansatz Honor  Diff   Fee    Effort hideE  hideR  group
constexpr TLeistListVariant kList     {"Leistungen",                 false, false, false, false, false, false, false, false, false, false, false, false, false, TLeistGroup::None};
constexpr TLeistListVariant kBS       {"Leistungen",                 true,  false, false, false, false, false, false, false, false, true,  false, false, false, TLeistGroup::None};
constexpr TLeistListVariant kAS       {"Leistungen",                 false, false, true,  false, false, false, false, false, false, true,  true,  true,  false, TLeistGroup::None};
constexpr TLeistListVariant kBA       {"Leistungen",                 true,  false, true,  false, false, false, false, false, false, true,  true,  true,  false, TLeistGroup::None};
constexpr TLeistListVariant kBAK      {"Leistungen",                 true,  false, true,  false, false, false, false, true,  false, true,  true,  true,  false, TLeistGroup::None};
constexpr TLeistListVariant kG        {"Leistungen",                 true,  false, true,  false, false, false, true,  true,  false, true,  true,  true,  true,  TLeistGroup::None};
// effortTotal stays false where erfasst is set: that switch prints its own total under "Aufwand",
// and both together would put two labels of one name in the same place.
constexpr TLeistListVariant kInt      {"Leistungen",                 true,  false, false, true,  false, false, true,  true,  false, true,  false, true,  true,  TLeistGroup::None};
// diffLine needs the column "Aufwand", which erfasst supplies here, because the second line of a
// row is placed by that column's position.
constexpr TLeistListVariant kIntDiff  {"Leistungen",                 true,  false, false, true,  false, false, true,  true,  true,  true,  false, true,  true,  TLeistGroup::None};
constexpr TLeistListVariant kGrpPhase {"Leistungen",                 false, false, true,  false, false, false, true,  true,  false, true,  true,  true,  true,  TLeistGroup::Phase};
constexpr TLeistListVariant kVorg     {"Leistungen",                 true,  false, true,  false, false, false, true,  true,  false, true,  true,  true,  true,  TLeistGroup::Phase};
// Together with aufwand, erfasstVorg changes the caption of the effort column to "verrechnet:", so
// recorded and billed minutes stand side by side.
constexpr TLeistListVariant kVorgErf  {"Leistungen",                 true,  false, true,  false, true,  false, true,  true,  false, true,  true,  true,  true,  TLeistGroup::Phase};
// The employee is the group heading here, so the row has no employee column of its own.
constexpr TLeistListVariant kBearb    {"Leistungen nach Bearbeiter", false, false, true,  false, false, false, true,  true,  false, true,  true,  true,  true,  TLeistGroup::Bearbeiter};
constexpr TLeistListVariant kPhaseDiff{"Leistungen nach Bearbeiter", false, true,  true,  false, false, true,  true,  true,  false, true,  true,  true,  true,  TLeistGroup::Bearbeiter};
// clang-format on

struct TColumn {
    // The name is the key for XOf and the stem of the label names: "Honorar" gives "lblHonorar" in
    // the rows and "lblHonorarTitel" in the titles. The text in over is printed one line above the
    // caption and may run across two columns.
    std::string name, caption, over, expression;
    // 0 marks the column that takes the width left over by the others.
    double width;
    TLabelAlign align;
    std::string format;
    bool hide;
    bool sum;  // summed per group
};

// Turns the switches into columns in print order. Title, row and total positions are all derived
// from this list, so a column inserted here shifts all of them together.
std::vector<TColumn> ColumnsOf(const TLeistListVariant& v) {
    std::vector<TColumn> c;
    const auto R = TLabelAlign::Right;
    c.push_back({"Datum", "Datum:", "", "datum", 18, TLabelAlign::Left, "dd.mm.yyyy", false, false});
    if (v.modul) c.push_back({"Modul", "Modul:", "", "phase.code", 14, TLabelAlign::Left, "", false, false});
    c.push_back({"Taetigkeit", "Tätigkeit:", "", "textVoll", 0, TLabelAlign::Left, "", false, false});
    if (v.bearbeiter) c.push_back({"Bearbeiter", "Bearbeiter:", "", "bearbeiter", 24, TLabelAlign::Left, "", false, false});
    if (v.erfasst) {
        c.push_back({"Erfasst", "erfasst:", "Aufwand:", "minutenInt", 16, R, kMinutes, v.hideEffort, true});
        c.push_back({"Aufwand", "verrechnet:", "", "minutenExt", 18, R, kMinutes, v.hideEffort, true});
    }
    if (v.erfasstVorg) c.push_back({"Erfasst", "Aufwand erfasst:", "", "minutenInt", 24, R, kMinutes, v.hideEffort, true});
    if (v.aufwand)
        c.push_back({"Aufwand", v.erfasstVorg ? "verrechnet:" : "Aufwand:", "", "minutenExt", 18, R, kMinutes, v.hideEffort,
                     true});
    if (v.nichtVerr)
        c.push_back({"NichtVerr", "nicht verrechnet:", "", "minutenInt-minutenExt", 24, R, kMinutes, false, true});
    if (v.ansatz)
        c.push_back({"Ansatz", "Ansatz:", "", "ansatzExt", 18, R, blocks::kTwoDigitsFormat, v.hideRate, false});
    if (v.honorar) c.push_back({"Honorar", "Honorar:", "", "wertExt", 22, R, blocks::kTwoDigitsFormat, false, true});
    // A gap of 1 follows each column, and the activity text gets the rest. For kG the fixed widths
    // and gaps add up to 19+1+25+19+19+23 = 106, so the text is 180-106-1 = 73 wide and the last
    // column ends at 178. More columns narrow the text; nothing here stops it from reaching zero
    // or less.
    double fixed = 0;
    for (const TColumn& col : c) fixed += col.width + 1;
    for (TColumn& col : c)
        if (col.width == 0) col.width = 180 - fixed - 1;
    return c;
}

// Left edge of a column, found by adding widths and gaps up to it. In kG "Aufwand" comes after 19,
// 74 and 25 and so starts at 118. -1 means the variant has no such column; callers use this to
// leave out a total.
double XOf(const std::vector<TColumn>& columns, const std::string& name) {
    double x = 0;
    for (const TColumn& c : columns) {
        if (c.name == name) return x;
        x += c.width + 1;
    }
    return -1;
}

// Takes three levels from y downwards: the shared caption at y, the column captions at y+4.5 and
// the rule at y+9.5. The band must be high enough for the last of these.
void Titles(TQRCustomBand& band, const std::vector<TColumn>& columns, double y, bool withBearbeiter) {
    double x = 0;
    for (const TColumn& c : columns) {
        if (withBearbeiter || c.name != "Bearbeiter") {
            if (!c.over.empty()) Put(band, "lbl" + c.name + "Over", "", c.over, x, y, c.width * 2, TLabelAlign::Left, "", true);
            Put(band, "lbl" + c.name + "Titel", "", c.caption, x, y + 4.5, c.width, c.align, "", true);
        }
        // A skipped column still takes up its width, so the titles after it stay above their
        // values.
        x += c.width + 1;
    }
    Rule(band, 0, y + 9.5, 180);
}

// Both elements must be services, as the casts are unchecked. Equal dates give 0 and leave the
// order of the two open.
int CompareDates(TKernDirectElement* a, TKernDirectElement* b) {
    const TDateTime da = static_cast<TLeistung*>(a)->DatumMember()->GetAsDateTime();
    const TDateTime db = static_cast<TLeistung*>(b)->DatumMember()->GetAsDateTime();
    return da < db ? -1 : db < da ? 1 : 0;
}

}  // namespace

TrepRechLeistList::TrepRechLeistList() : TrepRechLeistList(kList) {}

// The bands are created in the initialisers because Build places labels on them and links them to
// each other.
TrepRechLeistList::TrepRechLeistList(const TLeistListVariant& variant)
    : bndSubDetail(theReport.NewKernBand("bndSubDetail")),
      bndPageHeader(theReport.NewSimpleBand(TBandKind::PageHeader, "bndPageHeader")),
      bndTotal(theReport.NewSimpleBand(TBandKind::Summary, "bndTotal")) {
    Build(variant);
}

TrepRechLeistList::~TrepRechLeistList() = default;

// Builds the whole layout from one variant: the invoice head with titles, the rows, the optional
// groups with their footers, and the invoice totals. It runs once per form from the base
// constructor; nothing in it depends on the invoice, which the bands reach later through hdlRoot.
void TrepRechLeistList::Build(const TLeistListVariant& v) {
    SetTitle(v.title);
    theReport.FirstPageHeader = false;  // the invoice band has the titles on the first page
    const std::vector<TColumn> columns = ColumnsOf(v);
    const bool byBearbeiter = v.group == TLeistGroup::Bearbeiter;

    bndDetail.SetKernHandle(&hdlRoot);
    bndDetail.Expression = "self";
    period_ = AddInvoiceHead(bndDetail);
    // When grouped by employee the invoice band needs no room for titles, since each group header
    // carries them. Otherwise the titles start at 23 and their rule lies at 32.5, which the height
    // of 35 has to hold.
    bndDetail.Height = byBearbeiter ? 24 : 35;
    if (!byBearbeiter) Titles(bndDetail, columns, 23, true);
    bndPageHeader.Height = 12;
    Titles(bndPageHeader, columns, 0, !byBearbeiter);

    fltVerdecktoderNull.OnFilter = [](TKernDirectElement* element) { return ListsService(element); };
    // Subscribes to the members ListsService reads, so that a change to one of them makes the
    // filter run again. The two must be kept in step: a member tested there but missing here would
    // leave the list out of date. Members the object does not have are passed over.
    fltVerdecktoderNull.OnSubscribe = [](TKernElement* element, TKernSubscriber* subscriber) {
        if (auto* object = dynamic_cast<TKernObject*>(element))
            for (const char* member : {"verdeckt", "wertExt", "printLeistungAlways"})
                if (auto* m = dynamic_cast<TKernDirectElement*>(object->MemberByName(member)))
                    m->DefaultSubscribe(subscriber, RequestReevaluate);
    };
    bndSubDetail.SetMaster(&bndDetail);
    // Grouped lists leave the order to cmpGruppe, which is set further down; only the plain list
    // sorts by date in the expression.
    bndSubDetail.Expression = v.group == TLeistGroup::None ? "leistungen->orderby(datum)" : "leistungen";
    bndSubDetail.Filter = &fltVerdecktoderNull;
    // The second line of a row, with the minutes not billed, starts at 5 and needs the double
    // height.
    bndSubDetail.Height = v.diffLine ? 10 : 5;
    std::vector<TQRKernLabel*> printed;
    double x = 0;
    // Steps through the columns as Titles does, so values and captions share their left edges.
    // Labels with sum set are collected for the group footers; lists without groups do not use the
    // collection.
    for (const TColumn& c : columns) {
        if (!(byBearbeiter && c.name == "Bearbeiter")) {
            TQRKernLabel& label = Put(bndSubDetail, "lbl" + c.name, c.expression, "", x, 0, c.width, c.align, c.format);
            if (c.hide) HideForFlatRate(label);
            if (c.sum) printed.push_back(&label);
        }
        x += c.width + 1;
    }
    if (v.diffLine) {
        // In kIntDiff "Aufwand" starts at 118, so the text runs from 88 to 117 and ends one unit
        // before the value below the billed minutes.
        const double at = XOf(columns, "Aufwand");
        TQRKernLabel& text = Put(bndSubDetail, "lblNichtVerrText", "", "nicht verr.:", at - 30, 5, 29, TLabelAlign::Right);
        text.Style.Size = 8;
        TQRKernLabel& diff =
            Put(bndSubDetail, "lblNichtVerr", "minutenInt-minutenExt", "", at, 5, 18, TLabelAlign::Right, kMinutes);
        diff.Style.Size = 8;
        HideForFlatRate(diff);
        // the text of a flat-rate service's line goes with its value
        rndNichtVerrText.OnGetAsString = [](TKernDirectElement* element, int32_t, const std::string&) {
            auto* service = dynamic_cast<TLeistung*>(element);
            return service && service->PauschalMember()->GetAsBoolean() ? std::string() : std::string("nicht verr.:");
        };
        text.Renderer = &rndNichtVerrText;
    }

    // Groups.
    if (v.group != TLeistGroup::None) {
        const bool phase = v.group == TLeistGroup::Phase;
        // Sorts by group key first and by date within the group. The key must match the group's
        // expression below: the group changes when that value changes, so rows of one group that
        // were not adjacent would print as several groups.
        cmpGruppe.OnCompare = [phase](TKernDirectElement* a, TKernDirectElement* b) {
            const char* key = phase ? "phase.code" : "bearbeiter";
            const int c = LocaleCompareText(static_cast<TKernObject*>(a)->EvaluateExpressionAsString(key, 1),
                                            static_cast<TKernObject*>(b)->EvaluateExpressionAsString(key, 1));
            return c != 0 ? c : CompareDates(a, b);
        };
        bndSubDetail.Comparer = &cmpGruppe;
        TxonQRGroup& group = theReport.NewGroup("grpGruppe");
        group.OCLExpression = phase ? "phase.code.asstring" : "bearbeiter.asstring";
        // The employee header also holds the column titles from 7 to 16.5; the phase header holds
        // only its name.
        group.Height = phase ? 7 : 18;
        Put(group, "lblGruppe", phase ? "phase.beschreibung" : "bearbeiter", "", 0, 1.5, 180, TLabelAlign::Left, "", true);
        if (!phase) Titles(group, columns, 7, false);
        bndSubDetail.SetHeaderBand(&group);
        TQRKernSimpleBand& footer = theReport.NewSimpleBand(TBandKind::GroupFooter, "bndGruppenFuss");
        // Rows, header and footer have to refer to one another: the rows name the header, the
        // footer its master, and the header its footer.
        footer.MasterBand = &bndSubDetail;
        footer.Height = 8;
        group.FooterBand = &footer;
        Rule(footer, 0, 0.5, 180);
        if (phase) Put(footer, "lblGruppeTotalText", "", "Total:", 0, 1, 60, TLabelAlign::Left, "", true);
        else {
            Put(footer, "lblGruppeTotalText", "", "Total für ", 0, 1, 17, TLabelAlign::Left, "", true);
            Put(footer, "lblGruppeTotalWer", "bearbeiter", "", 15.5, 1, 60, TLabelAlign::Left, "", true);
        }
        // These sums add up the labels of the printed rows and start again after each footer,
        // unlike the totals of the invoice, which are evaluated on the invoice object.
        for (TQRKernLabel* label : printed) SumOf(footer, *label, 1, true);
        if (phase) {
            // Lists the invoice's flat-rate phases with their planned value on a band of their own
            // under the invoice. Their labels are not among the summed columns, so they do not
            // enter a group total.
            TQRKernBand& flat = theReport.NewKernBand("bndPauschalphasen");
            flat.SetMaster(&bndDetail);
            flat.Expression = "pauschalphasen";
            flat.Height = 5;
            Put(flat, "lblPauschalphase", "beschreibung", "", 0, 0, 120);
            Put(flat, "lblPauschalphaseWert", "planWertExt", "", 158, 0, 22, TLabelAlign::Right,
                blocks::kTwoDigitsFormat);
        }
    }

    // Totals on the invoice.
    bndTotal.KernHandle = &hdlRoot;
    // Only the height depends on this: 13 makes room for the second line of totals at 7.5, 8 is
    // for a line with values and 7 for the caption alone.
    const bool any = v.feeTotal || v.effortTotal || v.erfasst;
    bndTotal.Height = any ? (v.diffLine ? 13 : 8) : 7;
    Rule(bndTotal, 0, 1, 180);
    Put(bndTotal, "lblTotalText", "", v.group == TLeistGroup::Phase ? "Gesamttotal:" : "Total:", 0, 2, 40,
        TLabelAlign::Left, "", true);
    // Places a total exactly under its column, taking position and width from the column list, and
    // does nothing if the variant lacks the column. Everything but "Honorar" is formatted as
    // minutes, so a new total over an amount would need that test extended.
    const auto total = [&](const char* name, const std::string& column, const std::string& expression) {
        const double cx = XOf(columns, column);
        if (cx < 0) return;
        double width = 0;
        for (const TColumn& c : columns)
            if (c.name == column) width = c.width;
        const bool minutes = column != "Honorar";
        Put(bndTotal, name, expression, "", cx, 2, width, TLabelAlign::Right,
            minutes ? kMinutes : blocks::kTwoDigitsFormat, true);
    };
    if (v.effortTotal) total("lblTotalAufwand", "Aufwand", kEffortTotal);
    if (v.erfasst) {
        total("lblTotalErfasst", "Erfasst", "leistMinutenInt");
        total("lblTotalAufwand", "Aufwand", "leistMinutenExt");
    }
    if (v.erfasstVorg) total("lblTotalErfasst", "Erfasst", "leistMinutenInt");
    if (v.nichtVerr) total("lblTotalNichtVerr", "NichtVerr", "leistMinutenInt-leistMinutenExt");
    if (v.feeTotal) {
        if (XOf(columns, "Honorar") >= 0) {
            total("lblTotalHonorar", "Honorar", "leistWertExt");
        } else {
            Put(bndTotal, "lblTotalHonorar", "leistWertExt", "", 156, 2, 24, TLabelAlign::Right,
                blocks::kTwoDigitsFormat, true);
        }
    }
    if (v.diffLine) {
        Put(bndTotal, "lblTotalNichtVerrText", "", "Total nicht verrechneter Leistungen:", 0, 7.5, 80);
        Put(bndTotal, "lblTotalNichtVerr", "leistMinutenInt-leistMinutenExt", "", XOf(columns, "Aufwand"), 7.5, 18,
            TLabelAlign::Right, kMinutes);
    }
}

// Adjusts the period labels for the invoice that is root now, not the one known when the form was
// built.
void TrepRechLeistList::theReportBeforePrint() { AdjustInvoicePeriod(period_, GetRootObject()); }

std::shared_ptr<TReportRun> TrepRechLeistList::Generate() {
    // Has to come before the base class generates, because the labels must be in place when the
    // invoice band is printed.
    theReportBeforePrint();
    return TrepQorKernSingle::Generate();
}

// Gives each class two constructors: the default one passes its own table row, the other hands a
// derived class's row on to the base. Thus TrepPOMRechLeistListPhaseDiff sends kPhaseDiff through
// Bearb and G to TrepRechLeistList, and Build runs a single time with that row. Without the second
// constructor a derived class could not replace the row of its base.
#define KALMOR_LEISTLIST(Name, Base, row)                      \
    Name::Name() : Base(row) {}                                \
    Name::Name(const TLeistListVariant& variant) : Base(variant) {}
KALMOR_LEISTLIST(TrepRechLeistListBS, TrepRechLeistList, kBS)
KALMOR_LEISTLIST(TrepRechLeistListAS, TrepRechLeistList, kAS)
KALMOR_LEISTLIST(TrepRechLeistListBA, TrepRechLeistList, kBA)
KALMOR_LEISTLIST(TrepRechLeistListBAK, TrepRechLeistList, kBAK)
KALMOR_LEISTLIST(TrepRechLeistListG, TrepRechLeistList, kG)
KALMOR_LEISTLIST(TrepRechLeistListInt, TrepRechLeistList, kInt)
KALMOR_LEISTLIST(TrepRechLeistListIntDiff, TrepRechLeistList, kIntDiff)
KALMOR_LEISTLIST(TrepRechLeistListgrpPhase, TrepRechLeistList, kGrpPhase)
KALMOR_LEISTLIST(TrepRechLeistListVorg, TrepRechLeistListgrpPhase, kVorg)
KALMOR_LEISTLIST(TrepRechLeistListVorgErf, TrepRechLeistListgrpPhase, kVorgErf)
KALMOR_LEISTLIST(TrepRechLeistListBearb, TrepRechLeistListG, kBearb)
KALMOR_LEISTLIST(TrepPOMRechLeistListPhaseDiff, TrepRechLeistListBearb, kPhaseDiff)
#undef KALMOR_LEISTLIST

// ------------------------------------------------------------ activities

TrepRechLeistListTaet::TrepRechLeistListTaet()
    : bndSubDetail(theReport.NewKernBand("bndSubDetail")),
      bndTotal(theReport.NewSimpleBand(TBandKind::Summary, "bndTotal")) {
    // This layout does not use the variant table: the rows are the TReportDetail objects made for
    // the run, with code, text, minutes and fee in string1, string2, curr1 and curr2.
    SetTitle("Leistungen");
    bndDetail.SetKernHandle(&hdlRoot);
    bndDetail.Expression = "self";
    period_ = AddInvoiceHead(bndDetail);
    bndDetail.Height = 35;
    Put(bndDetail, "lblCodeTitel", "", "Code:", 0, 27.5, 20, TLabelAlign::Left, "", true);
    Put(bndDetail, "lblTaetigkeitTitel", "", "Tätigkeit:", 21, 27.5, 110, TLabelAlign::Left, "", true);
    Put(bndDetail, "lblAufwandTitel", "", "Aufwand:", 134, 27.5, 20, TLabelAlign::Right, "", true);
    Put(bndDetail, "lblHonorarTitel", "", "Honorar:", 156, 27.5, 24, TLabelAlign::Right, "", true);
    Rule(bndDetail, 0, 32.5, 180);
    bndSubDetail.SetMaster(&bndDetail);
    // string3 holds the running number given on creation, so the lines print in the order in which
    // they were made.
    bndSubDetail.Expression = "reportdetail->orderby(string3)";
    bndSubDetail.Height = 5;
    TQRKernLabel& code = Put(bndSubDetail, "lblCode", "string1", "", 0, 0, 20);
    (void)code;
    Put(bndSubDetail, "lblTaetigkeit", "string2", "", 21, 0, 110);
    TQRKernLabel& effort = Put(bndSubDetail, "lblAufwand", "curr1", "", 134, 0, 20, TLabelAlign::Right, kMinutes);
    TQRKernLabel& fee =
        Put(bndSubDetail, "lblHonorar", "curr2", "", 156, 0, 24, TLabelAlign::Right, blocks::kTwoDigitsFormat);
    bndTotal.Height = 8;
    Rule(bndTotal, 0, 1, 180);
    Put(bndTotal, "lblTotalText", "", "Total:", 0, 2, 40, TLabelAlign::Left, "", true);
    // Both totals add up the printed lines and are not reset, so they cover the whole invoice.
    SumOf(bndTotal, effort, 2, false);
    SumOf(bndTotal, fee, 2, false);
    // The lines are made per run and not in the constructor, since they depend on the root invoice
    // at that moment.
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
}

// The lines live in the invoice's object space, not in the form, so they have to be deleted
// explicitly when the form goes.
TrepRechLeistListTaet::~TrepRechLeistListTaet() { FreeLines(); }

void TrepRechLeistListTaet::FreeLines() { DeleteReportLines(lines_); }

// Walks the services sorted by activity and opens a new line whenever the activity code changes.
// Services coded A, A, B with 30, 45 and 20 minutes give a line A with 75 and a line B with 20.
// Sums are collected outside the line and written when it is closed. If the root is not an
// invoice, no lines are made.
void TrepRechLeistListTaet::theReportCreateReport(TObject*, bool&) {
    // Removes the lines of an earlier run first; otherwise they would still be linked to the
    // invoice and be printed again.
    FreeLines();
    auto* invoice = dynamic_cast<TRechnung*>(GetRootObject());
    if (!invoice) return;
    TKernIndirectElement result;
    invoice->EvaluateExpression("leistungen->orderby(typ.asstring)", &result);
    auto* services = dynamic_cast<TKernList*>(result.GetHeldValue());
    if (!services) return;
    // A start value that is not empty, so that a first service without activity also opens a line:
    // its code is empty, and an empty start value would look like a line already open.
    std::string current = "%";
    TReportDetail* line = nullptr;
    // Each line's minutes and fee are read under the reader's read check: a
    // line with a value he may not read prints none.
    TCheckedCount minutes;
    TCheckedAmount fee;
    // Writes the collected sums into the open line. Before the first line there is none, and the
    // call does nothing.
    const auto close = [&] {
        if (!line) return;
        SetChecked(line->curr1Member(), TCheckedAmount(curr::FromInt(minutes.Value), minutes.Withheld));
        SetChecked(line->curr2Member(), fee);
    };
    for (int i = 0; i < services->GetCount(); ++i) {
        auto* service = dynamic_cast<TLeistung*>(ObjectAt(services, i));
        // A list element that is not a service arrives here as null and is skipped by the same
        // test.
        if (!ListsService(service)) continue;
        TKernObject* activity = service->typObject();
        const std::string code = activity ? activity->EvaluateExpressionAsString("code", 1) : std::string();
        if ((activity && code != current) || (!activity && !current.empty())) {
            // The finished line must get its sums before line points to the new one and the
            // counters are cleared.
            close();
            line = TKernObject::CreateOfClass<TReportDetail>(invoice->GetKernSystem());
            lines_.push_back(line);
            current = code;
            line->string1Member()->SetAsString(code);
            line->string2Member()->SetAsString(activity ? service->TypTextMember()->GetAsString() : "");
            char key[16];
            // Zero-padded because string3 is sorted as text: "000002" comes before "000010",
            // whereas "10" would come before "2". The size is taken after the line was added, so
            // numbering starts at 1.
            std::snprintf(key, sizeof key, "%06zu", lines_.size());
            line->string3Member()->SetAsString(key);
            // Ties the line to the invoice, whose reportdetail the row band reads;
            // DeleteReportLines undoes this link again.
            line->SetEintragObject(invoice);
            minutes = {};
            fee = {};
        }
        minutes.Add(ReadCount(service, "MinutenExt"));
        fee.Add(ReadAmount(service, "WertExt"));
    }
    // The loop closes a line only when the next one begins, so the last line is written here.
    close();
}

std::shared_ptr<TReportRun> TrepRechLeistListTaet::Generate() {
    AdjustInvoicePeriod(period_, GetRootObject());
    return TrepQorKernSingle::Generate();
}

// ------------------------------------------------------------ phase costs

TCheckedAmount InvoiceCostsOfPhase(TKernObject* invoice, TKernObject* phase, const std::string& expression) {
    // Adds up one phase's share of the invoice, from its services or its expenses. The sum stays
    // empty if the object is not an invoice or the list cannot be had. ListsService is not
    // applied, so hidden services count as well.
    TCheckedAmount sum;
    auto* r = dynamic_cast<TRechnung*>(invoice);
    if (!r) return sum;
    // The comparison ignores case, and anything other than "leistungen" selects the expenses.
    auto* list = dynamic_cast<TKernList*>(
        r->EvaluateExpressionAsDirectElement(text::SameText(expression, "leistungen") ? "leistungen" : "spesen"));
    if (!list) return sum;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* entry = dynamic_cast<TProjektEintrag*>(ObjectAt(list, i));
        // A null phase means no restriction. Otherwise the entry must belong to exactly this phase
        // object; entries of another phase with the same code do not count.
        if (!entry || (phase && entry->GetPhase() != phase)) continue;
        sum.Add(ReadAmount(entry, "wertExt"));
    }
    return sum;
}

TrepRechProjektphasen::TrepRechProjektphasen()
    : TrepRechProjektphasen("Leistungen nach Projektphasen", "Code:", "Projektphase:") {}

// Builds the layout for both phase reports, which differ in title and two captions only.
TrepRechProjektphasen::TrepRechProjektphasen(const char* title, const char* codeCaption, const char* phaseCaption)
    : bndSubDetail(theReport.NewKernBand("bndSubDetail")),
      bndTotal(theReport.NewSimpleBand(TBandKind::Summary, "bndTotal")) {
    SetTitle(title);
    bndDetail.SetKernHandle(&hdlRoot);
    bndDetail.Expression = "self";
    period_ = AddInvoiceHead(bndDetail);
    bndDetail.Height = 35;
    const double xs[] = {58, 88, 118, 148};
    const char* titles[] = {"Kostendach:", "Kosten:", "Kosten kumuliert:", "Rest Kostendach:"};
    Put(bndDetail, "lblCodeTitel", "", codeCaption, 0, 27.5, 14, TLabelAlign::Left, "", true);
    Put(bndDetail, "lblPhaseTitel", "", phaseCaption, 15, 27.5, 42, TLabelAlign::Left, "", true);
    for (int i = 0; i < 4; ++i)
        Put(bndDetail, std::string("lblTitel") + char('1' + i), "", titles[i], xs[i], 27.5, 32, TLabelAlign::Right, "",
            true);
    Rule(bndDetail, 0, 32.5, 180);

    // The label's expression is not evaluated here but serves as the key that tells
    // InvoiceCostsOfPhase which list to add up. The invoice is fetched at print time, so one form
    // can serve several invoices in turn.
    rndKosten.OnGetAsString = [this](TKernDirectElement* e, int32_t, const std::string& expression) {
        // A phase's costs with a value the reader may not read print none,
        // and their total "#", as a report's sums do.
        auto* invoice = dynamic_cast<TRechnung*>(GetRootObject());
        const TCheckedAmount costs =
            invoice ? InvoiceCostsOfPhase(invoice, dynamic_cast<TKernObject*>(e), expression) : TCheckedAmount{};
        return costs.Withheld ? std::string() : FormatFloat(blocks::kTwoDigitsFormat, costs.Value);
    };
    rndKostenTotal.OnGetAsString = [this](TKernDirectElement*, int32_t, const std::string& expression) {
        TKernObject* invoice = GetRootObject();
        TCheckedAmount sum;
        // Adds phase by phase over the same project phases the rows show, so the total agrees with
        // the cost column; an entry without a phase is in neither. Phases with 100.00 and 50.00
        // give 150.00.
        if (auto* r = dynamic_cast<TRechnung*>(invoice))
            if (auto* phases = dynamic_cast<TKernList*>(r->EvaluateExpressionAsDirectElement("projekt.phasen")))
                for (int i = 0; i < phases->GetCount(); ++i) sum.Add(InvoiceCostsOfPhase(r, ObjectAt(phases, i), expression));
        return sum.Withheld ? std::string("#") : FormatFloat(blocks::kTwoDigitsFormat, sum.Value);
    };

    bndSubDetail.SetMaster(&bndDetail);
    bndSubDetail.Expression = "projekt.phasen->orderby(code)";
    bndSubDetail.Height = 16;
    Put(bndSubDetail, "lblCode", "code", "", 0, 1, 14, TLabelAlign::Left, "", true);
    Put(bndSubDetail, "lblBeschreibung", "beschreibung", "", 15, 1, 165, TLabelAlign::Left, "", true);
    struct Line {
        const char* caption;
        const char* plan;
        const char* kosten;
        const char* kumuliert;
        const char* rest;
        const char* name;
    };
    // Holds plan, cumulated and rest for the services, then the same three for the expenses; the
    // totals below rely on this order. The cost labels are left out because their text comes from
    // a renderer and is totalled by rndKostenTotal.
    std::vector<TQRKernLabel*> summed;
    int row = 0;
    for (const Line& l : {Line{"Leistungen:", "planWertExt", "leistungen", "sumWertExtRech", "planwertExt - sumWertExtRech", "L"},
                          Line{"Spesen:", "planSpesenWert", "spesen", "sumSpesenWertRech", "planSpesenWert - sumSpesenWertRech", "S"}}) {
        // The services stand at 6 and the expenses at 11, under the line with the phase name at 1.
        const double y = 6 + row++ * 5;
        Put(bndSubDetail, std::string("lblText") + l.name, "", l.caption, 15, y, 50);
        summed.push_back(&Put(bndSubDetail, std::string("lblPlan") + l.name, l.plan, "", xs[0], y, 32,
                              TLabelAlign::Right, blocks::kTwoDigitsFormat));
        Put(bndSubDetail, std::string("lblKosten") + l.name, l.kosten, "", xs[1], y, 32, TLabelAlign::Right).Renderer = &rndKosten;
        summed.push_back(&Put(bndSubDetail, std::string("lblKumuliert") + l.name, l.kumuliert, "", xs[2], y, 32,
                              TLabelAlign::Right, blocks::kTwoDigitsFormat));
        summed.push_back(&Put(bndSubDetail, std::string("lblRest") + l.name, l.rest, "", xs[3], y, 32,
                              TLabelAlign::Right, blocks::kTwoDigitsFormat));
    }
    bndTotal.KernHandle = &hdlRoot;
    bndTotal.Height = 13;
    Rule(bndTotal, 0, 1, 180);
    Put(bndTotal, "lblTotalText", "", "Totale:", 0, 2, 40, TLabelAlign::Left, "", true);
    // The first three labels belong to the services and go to the upper line at 2, the other three
    // to the expenses at 7. A further column summed per row would move this boundary.
    for (size_t i = 0; i < summed.size(); ++i) SumOf(bndTotal, *summed[i], i < 3 ? 2 : 7, false);
    // The expression again only names the list for the renderer, as in the rows.
    Put(bndTotal, "lblKostenTotalL", "leistungen", "", xs[1], 2, 32, TLabelAlign::Right, "", true).Renderer = &rndKostenTotal;
    Put(bndTotal, "lblKostenTotalS", "spesen", "", xs[1], 7, 32, TLabelAlign::Right, "", true).Renderer = &rndKostenTotal;
}

TrepRechProjektphasen::~TrepRechProjektphasen() = default;

std::shared_ptr<TReportRun> TrepRechProjektphasen::Generate() {
    // Done before the base class generates, since the period labels must fit the current invoice
    // when its band prints.
    AdjustInvoicePeriod(period_, GetRootObject());
    return TrepQorKernSingle::Generate();
}

TrepRechPOMProjektphasen::TrepRechPOMProjektphasen()
    : TrepRechProjektphasen("Leistungen nach Modulen", "Nr.:", "Modul:") {}

// Each report class of this unit is registered by its own line, those derived from another report
// as well; registering a base does not cover its descendants.
void RegisterServiceListReports() {
    TReportManager& m = GetReportManager();
    m.RegisterReport(ReportFormClassOf<TrepRechLeistList>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListBS>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListAS>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListBA>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListBAK>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListG>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListInt>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListIntDiff>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListgrpPhase>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListVorg>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListVorgErf>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListBearb>());
    m.RegisterReport(ReportFormClassOf<TrepPOMRechLeistListPhaseDiff>());
    m.RegisterReport(ReportFormClassOf<TrepRechLeistListTaet>());
    m.RegisterReport(ReportFormClassOf<TrepRechProjektphasen>());
    m.RegisterReport(ReportFormClassOf<TrepRechPOMProjektphasen>());
}

namespace {
// The initialiser passes on the registration function while the program's static objects are set
// up; the constant exists only to give that call a place to run.
const bool registered = AddReportRegistration(&RegisterServiceListReports);
}  // namespace

}  // namespace kalmor
