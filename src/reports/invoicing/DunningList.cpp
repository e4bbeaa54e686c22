/*
 * Builds a printed list of unpaid invoices, grouped by the deputy of their projects, with totals
 * per group. The constructor lays out rows, group header and footer once and installs a filter
 * expression and a comparer on the root list handle. Each run then enters through the create hook,
 * which looks at the root object and either points that handle at invoices or cancels. The
 * comparer and the group belong together: the sort brings a deputy's invoices next to each other
 * so that they share one group.
 */
#include "reports/invoicing/DunningList.h"

#include "business/BusinessClasses.h"
#include "kern/KernObject.h"
#include "platform/LocaleCompare.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportRoots.h"
#include "reports/service/ReportService.h"
#include "reports/invoicing/InvoiceServiceLists.h"

namespace kalmor {

namespace {

// Shared by the group header and the footer, so both name the deputy with the same text.
constexpr const char* kDeputy =
    "if (projekt.hbstv->notempty) then (projekt.hbstv.asstring) else 'kein HBStv' endif";

// The text of the object, one blank without one.
std::string TextOrBlank(TKernObject* object) {
    // A null object takes the same path as one with an empty text: both come out as a single
    // blank, so the comparison treats them alike.
    const std::string text = object ? object->GetStringRepresentation(1) : std::string();
    return text.empty() ? std::string(" ") : text;
}

// The passed style replaces the label's whole style, so position and size must already be in it.
TQRShape& Shape(TQRCustomBand& band, const std::string& name, const TLabelStyle& place, TQRShape::TShape shape) {
    TQRShape& line = band.AddLabel<TQRShape>(name);
    line.Style = place;
    line.Shape = shape;
    return line;
}

// The style is copied from the summed column first and only then given its own Y and bold, which
// keeps x, width and alignment under the rows. ResetAfterPrint starts the next group from zero;
// without it the amounts would run on from deputy to deputy.
TxonQRSumLabel& GroupSum(TQRCustomBand& band, const std::string& name, TQRKernLabel& of, double y) {
    TxonQRSumLabel& sum = band.AddLabel<TxonQRSumLabel>(name);
    sum.SetKernLabel(&of);
    sum.ResetAfterPrint = true;
    sum.Style = of.Style;
    sum.Style.Y = y;
    sum.Style.Bold = true;
    sum.DisplayFormat = blocks::kTwoDigitsFormat;
    return sum;
}

// The columns: x and width.
struct TColumn {
    // One unit stays free between most neighbours, for example kNummer ends at 22 and kDatum
    // starts at 23. The last column ends at 164 + 16 = 180, the width of the header rule.
    double x, width;
};
constexpr TColumn kNummer{0, 22}, kDatum{23, 18}, kKunde{42, 46}, kTotal{89, 22}, kAusstehend{112, 22},
    kAktuell{137, 12}, kNeu{150, 12}, kMahnen{164, 16};

}  // namespace

int CompareDunningInvoices(TRechnung* a, TRechnung* b) {
    // A null on either side counts as equal, which covers list elements that the comparer's casts
    // turn into null.
    if (!a || !b) return 0;
    TProjekt* pa = a->ProjektObject();
    TProjekt* pb = b->ProjektObject();
    if (!pa || !pb) return LocaleCompareText(a->GetStringRepresentation(1), b->GetStringRepresentation(1));
    // The deputy must be the first key, since the groups are formed from neighbouring rows. A
    // result other than zero decides at once; the customer and the number matter only on a tie.
    if (int c = LocaleCompareText(TextOrBlank(pa->HBStvObject()), TextOrBlank(pb->HBStvObject()))) return c;
    if (int c = LocaleCompareText(TextOrBlank(pa->KundeObject()), TextOrBlank(pb->KundeObject()))) return c;
    const auto number = [](TRechnung* r) {
        const std::string n = r->NummerMember()->GetAsString();
        return n.empty() ? std::string(" ") : n;
    };
    // Numbers are compared as text, not by value, so "10" comes before "9".
    return LocaleCompareText(number(a), number(b));
}

// The group and its footer are references to bands made by theReport, so they have to be bound
// here in the initializer list.
TrepMahnliste::TrepMahnliste()
    : grpHBStv(theReport.NewGroup("grpHBStv")),
      bndHBStvFooter(theReport.NewSimpleBand(TBandKind::GroupFooter, "bndHBStvFooter")) {
    SetTitle("Mahnliste");
    hdlRechnung.SetName("hdlRechnung");
    hdlRechnung.SetExpression("self");
    // Nobody is dunned for an invoice that was cancelled or is pro-forma.
    hdlRootList.SetExpression("self->oclAsType(Rechnung)->select(not bezahlt and not storniert and not proforma)");
    // The handle sorts general elements; the casts give null for anything but an invoice, and the
    // comparison then returns 0.
    srtRechnungen.OnCompare = [](TKernDirectElement* a, TKernDirectElement* b) {
        return CompareDunningInvoices(dynamic_cast<TRechnung*>(a), dynamic_cast<TRechnung*>(b));
    };
    hdlRootList.SetKernComparer(&srtRechnungen);
    // The column captions stand in the group header, so the page header takes no room.
    pageHeaderBand.Height = 0;

    // The rows.
    detailBand.Height = 6;
    SmallLabel(detailBand, "lblNummer", "nummer", "", kNummer.x, 0.5, kNummer.width);
    SmallLabel(detailBand, "lblDatum", "datum", "", kDatum.x, 0.5, kDatum.width, TLabelAlign::Left, "dd.mm.yyyy");
    SmallLabel(detailBand, "lblKunde", "if projekt.kunde->notempty then projekt.kunde.asstring else '' endif", "",
               kKunde.x, 0.5, kKunde.width);
    // This label and the next are kept by reference because the footer sums are bound to them
    // further down.
    TQRKernLabel& total = SmallLabel(detailBand, "lblTotal", "total", "", kTotal.x, 0.5, kTotal.width,
                                     TLabelAlign::Right, blocks::kTwoDigitsFormat);
    TQRKernLabel& outstanding = SmallLabel(detailBand, "lblAusstehend", "total-betragbezahlt", "", kAusstehend.x, 0.5,
                                           kAusstehend.width, TLabelAlign::Right, blocks::kTwoDigitsFormat);
    SmallLabel(detailBand, "lblMahnstufe", "mahnstufe", "", kAktuell.x, 0.5, kAktuell.width, TLabelAlign::Center);
    Shape(detailBand, "shpNeu", blocks::RulePlace(kNeu.x + 1, 4.8, kNeu.width - 2), TQRShape::TShape::HorLine);
    // The box is 4 by 4 and centred in its column: 164 + 16 / 2 - 2 gives x = 170.
    Shape(detailBand, "shpMahnen",
          blocks::Place(kMahnen.x + kMahnen.width / 2 - 2, 0.6, 4, 4, 8, false, TLabelAlign::Left),
          TQRShape::TShape::Rectangle);

    // A group per deputy main employee, each on a page of its own: the
    // deputy, then the column captions ("Mahnstufe:" over its two columns).
    grpHBStv.OCLExpression = "if (projekt.hbstv->notempty) then (projekt.hbstv.name) else ' ' endif";
    grpHBStv.ForceNewPage = true;
    grpHBStv.SetMaster(&detailBand);
    grpHBStv.Height = 20;
    TQRKernLabel& deputy = SmallLabel(grpHBStv, "lblHBStv", kDeputy, "", 0, 1, 180, TLabelAlign::Left, "", true);
    deputy.Style.Size = 10;
    deputy.Style.Height = 5.5;
    struct TCaption {
        const char* name;
        const char* text;
        TColumn column;
        TLabelAlign align;
    };
    // Captions take the same TColumn constants as the rows, so moving a column moves both.
    for (const TCaption& c : {TCaption{"lblKopfNummer", "Rech.-Nr.:", kNummer, TLabelAlign::Left},
                              TCaption{"lblKopfDatum", "Datum:", kDatum, TLabelAlign::Left},
                              TCaption{"lblKopfKunde", "Kunde:", kKunde, TLabelAlign::Left},
                              TCaption{"lblKopfTotal", "Total:", kTotal, TLabelAlign::Right},
                              TCaption{"lblKopfAusstehend", "Ausstehend:", kAusstehend, TLabelAlign::Right},
                              TCaption{"lblKopfAktuell", "aktuell:", kAktuell, TLabelAlign::Center},
                              TCaption{"lblKopfNeu", "neu:", kNeu, TLabelAlign::Center},
                              TCaption{"lblKopfMahnen", "Mahnen?", kMahnen, TLabelAlign::Center}})
        SmallLabel(grpHBStv, c.name, "", c.text, c.column.x, 13, c.column.width, c.align, "", true);
    // Spans the current and the new level: from 137 over 150 + 12 - 137 = 25 units.
    SmallLabel(grpHBStv, "lblKopfMahnstufe", "", "Mahnstufe:", kAktuell.x, 8.5, kNeu.x + kNeu.width - kAktuell.x,
               TLabelAlign::Center, "", true);
    Shape(grpHBStv, "shpKopf", blocks::RulePlace(0, 18, 180), TQRShape::TShape::HorLine);

    grpHBStv.FooterBand = &bndHBStvFooter;
    bndHBStvFooter.MasterBand = &detailBand;
    bndHBStvFooter.Height = 10;
    // The rule covers just the two summed columns, from 89 over 112 + 22 - 89 = 45 units.
    Shape(bndHBStvFooter, "shpFuss", blocks::RulePlace(kTotal.x, 0.5, kAusstehend.x + kAusstehend.width - kTotal.x),
          TQRShape::TShape::HorLine);
    SmallLabel(bndHBStvFooter, "lblTotalFuer", "", "Total für", 0, 1.5, 14, TLabelAlign::Left, "", true);
    SmallLabel(bndHBStvFooter, "lblTotalHBStv", kDeputy, "", 14, 1.5, kTotal.x - 15, TLabelAlign::Left, "", true);
    GroupSum(bndHBStvFooter, "lblSummeTotal", total, 1.5);
    GroupSum(bndHBStvFooter, "lblSummeAusstehend", outstanding, 1.5);

    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
}

TrepMahnliste::~TrepMahnliste() = default;

void TrepMahnliste::theReportCreateReport(TObject*, bool& cancel) {
    // Cancelling is the default, so the early return for an unsuitable root stops the run; the
    // flag is cleared only after a root was set.
    cancel = true;
    TKernObject* root = GetRootObject();
    if (TContainer* container = ContainerOfClass(root, TRechnung::StaticClass())) {
        hdlRootList.SetRoot(container->EintraegeMember());
    } else if (auto* invoice = dynamic_cast<TRechnung*>(root)) {
        // A paid invoice leaves the handle without a root, yet the run goes on and prints no rows.
        // Cancelled and pro-forma ones are dropped later by the handle's expression.
        hdlRootList.SetRoot(invoice->BezahltMember()->GetAsBoolean() ? nullptr : invoice);
    } else {
        return;
    }
    cancel = false;
}

void RegisterDunningListReports() { GetReportManager().RegisterReport(ReportFormClassOf<TrepMahnliste>()); }

namespace {
// Initializing this constant at program start is what hands over the registration function;
// nothing else here calls it.
const bool registered = AddReportRegistration(&RegisterDunningListReports);
}  // namespace

}  // namespace kalmor
