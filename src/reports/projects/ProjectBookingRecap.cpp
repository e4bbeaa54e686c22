/*
 * Lays out a report of bookings grouped by account and fills it each time it is created. The
 * constructor only places bands and labels, with one column table giving the titles, the row
 * expressions and the columns to be totalled. The creation handler then asks for the period, walks
 * from the projects through their invoices and booking documents to the bookings, and collects
 * those that match in a list. The bands read that list through hdlBuchungen, so the handle must
 * let go of it before the list is replaced or destroyed.
 */
#include "reports/projects/ProjectBookingRecap.h"

#include <vector>

#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "platform/DateCalc.h"
#include "reports/engine/LayoutBlocks.h"
#include "reports/projects/ProjectRowParts.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"
#include "reports/forms/BuiltInFormParts.h"

namespace kalmor {

namespace {

constexpr double kWidth = 180;
// The cast to Rechnung lets the column expressions and the sort order below read members of the
// invoice.
constexpr const char* kInvoice = "beleg.rechnung.oclAsType(Rechnung)";

// The columns: name, caption, expression, x, width, amount (summed).
struct TColumn {
    const char* name;
    const char* caption;
    // A string, since some expressions are put together from kInvoice; the table is therefore
    // const and not constexpr.
    std::string expression;
    double x, width;
    bool amount;
};
// Each column ends before the next begins, e.g. Mwst at 143 + 15 = 158 before Brutto at 159, and
// the last ends at 159 + 21 = 180, which is kWidth. Keep to that when changing a width.
const TColumn kColumns[] = {
    {"Datum", "Datum:", "beleg.valutadatum", 0, 16, false},
    {"Projekt", "Projekt:", std::string(kInvoice) + ".projekt", 17, 16, false},
    {"Nummer", "Rechnungsnr.:", std::string(kInvoice) + ".nummer", 34, 20, false},
    {"Text", "Text:", "buchungstext", 55, 30, false},
    {"Verrechnet", "Verrechnet :", std::string(kInvoice) + ".verrechnet", 86, 18, false},
    // A credit's amounts print negative.
    {"Netto", "Netto:", "if isthaben then -betrag else betrag endif", 105, 18, true},
    {"MwstCode", "MwSt Code:", "mwstcode", 125, 17, false},
    {"Mwst", "MwSt:", "if isthaben then -betragsteuer else betragsteuer endif", 143, 15, true},
    {"Brutto", "Brutto:", "if isthaben then -betragbrutto else betragbrutto endif", 159, 21, true},
};

// Titles and rows both take their alignment from here, so a caption stands over its values.
TLabelAlign Align(const TColumn& c) {
    if (c.amount) return TLabelAlign::Right;
    return std::string(c.name) == "Verrechnet" ? TLabelAlign::Center : TLabelAlign::Left;
}

// Adds the total of an amount column to a footer. The style is copied first, which puts the total
// under its column, and only then are Y and bold changed; copied later, it would overwrite them.
// With reset the sum starts again after printing, as the account footer needs; without it the sum
// runs on to the grand total.
void Sum(TQRCustomBand& band, const std::string& name, TQRKernLabel* of, double y, bool reset) {
    TxonQRSumLabel& sum = band.AddLabel<TxonQRSumLabel>(name);
    sum.SetKernLabel(of);
    sum.ResetAfterPrint = reset;
    sum.Style = of->Style;
    sum.Style.Y = y;
    sum.Style.Bold = true;
    sum.DisplayFormat = blocks::kTwoDigitsFormat;
}

}  // namespace

// An end of 0 or less, or one at or after OpenEndDate, counts as open. With only a start the text
// is the start followed by " - ".
std::string PeriodLabel(TDateTime from, TDateTime to) {
    const bool open = to <= 0 || to >= OpenEndDate();
    if (from <= 0 && open) return {};
    return (from <= 0 ? std::string() : DateText(from)) + " - " + (open ? std::string() : DateText(to));
}

TrepProjRekapBuchung::TrepProjRekapBuchung()
    : bndSummary(theReport.NewSimpleBand(TBandKind::Summary, "bndSummary")) {
    SetTitle("Rekapitulation Buchungen ");
    hdlRootList.SetExpression("self");
    hdlBuchungen.SetName("hdlBuchungen");
    hdlBuchungen.SetExpression("self");
    titleBand.Height = 20;
    PlaceLabel(titleBand, "lblPeriodeText", "Periode:", 0, 14, 16, TLabelAlign::Left, true);
    // Kept because the caption is known only after the prompt.
    periode_ = &PlaceLabel(titleBand, "lblPeriode", "", 17, 14, 80);
    pageHeaderBand.Height = 0;

    // Prints "x" only when the label's expression yields a Boolean that is true; a missing element
    // or a result of another type prints nothing.
    rndX.OnGetAsString = [](TKernDirectElement* e, int32_t, const std::string& expression) {
        auto* flag = dynamic_cast<TBABoolean*>(e ? e->EvaluateExpressionAsDirectElement(expression) : nullptr);
        return flag && flag->GetAsBoolean() ? std::string("x") : std::string();
    };

    detailBand.SetKernHandle(&hdlBuchungen);
    // The account has to be the first sort key: the group breaks when konto changes, so unsorted
    // bookings would start the same account several times.
    detailBand.Expression =
        "self->ordermulti('konto;beleg.datum;" + std::string(kInvoice) + ".projekt.code')";
    detailBand.Height = 4.5;
    // The labels of the summed columns, from which both footers below make their totals.
    std::vector<TQRKernLabel*> amounts;
    for (const TColumn& c : kColumns) {
        TQRKernLabel& label = PlaceLabel(detailBand, std::string("lbl") + c.name, "", c.x, 0.25, c.width, Align(c));
        label.SetExpression(c.expression);
        label.Caption.clear();
        if (c.amount) {
            label.DisplayFormat = blocks::kTwoDigitsFormat;
            amounts.push_back(&label);
        }
        if (std::string(c.name) == "Datum") label.DisplayFormat = "dd.mm.yyyy";
        if (std::string(c.name) == "Verrechnet") label.Renderer = &rndX;
    }

    TxonQRGroup& group = theReport.NewGroup("grpKonto");
    group.OCLExpression = "konto";
    group.SetMaster(&detailBand);
    group.Height = 13;
    PlaceLabel(group, "lblKontoText", "Konto :", 0, 1, 14, TLabelAlign::Left, true).Style.Size = 9;
    TQRKernLabel& konto = PlaceLabel(group, "lblKonto", "", 15, 1, 80, TLabelAlign::Left, true);
    konto.SetExpression("konto");
    konto.Caption.clear();
    konto.Style.Size = 9;
    for (const TColumn& c : kColumns)
        PlaceLabel(group, std::string("lblKopf") + c.name, c.caption, c.x, 7, c.width, Align(c), true);
    PlaceRule(group, 0, 11.5, kWidth);
    TQRKernSimpleBand& footer = theReport.NewSimpleBand(TBandKind::GroupFooter, "bndKontoFooter");
    group.FooterBand = &footer;
    footer.Height = 8;
    // The rule spans the amount columns only: from Netto at 105 it is 180 - 105 = 75 long. This
    // needs at least one column marked as an amount.
    PlaceRule(footer, amounts.front()->Style.X, 0.5, kWidth - amounts.front()->Style.X);
    PlaceLabel(footer, "lblKontoTotalText", "Total :", 0, 1.5, 30, TLabelAlign::Left, true);
    for (TQRKernLabel* amount : amounts) Sum(footer, amount->Name + "Konto", amount, 1.5, true);

    bndSummary.Height = 9;
    PlaceRule(bndSummary, 0, 1, kWidth);
    PlaceRule(bndSummary, 0, 1.6, kWidth);
    PlaceLabel(bndSummary, "lblTotalText", "Total :", 0, 2.5, 30, TLabelAlign::Left, true);
    for (TQRKernLabel* amount : amounts) Sum(bndSummary, amount->Name + "Total", amount, 2.5, false);
    theReport.OnCreateReport = [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); };
}

// buchungen_ is declared after the handle and so destroyed before it; without this the handle
// would still refer to a deleted list.
TrepProjRekapBuchung::~TrepProjRekapBuchung() { hdlBuchungen.SetRoot(nullptr); }

// The report counts as cancelled until the list is complete, so leaving at the prompt creates
// nothing.
void TrepProjRekapBuchung::theReportCreateReport(TObject*, bool& cancel) {
    cancel = true;
    TKernObject* root = GetRootObject();
    // Detached first, as the reset below deletes the list of the creation before.
    hdlBuchungen.SetRoot(nullptr);
    buchungen_.reset(TKernObjectList::CreateTypedList(root ? root->GetKernSystem() : nullptr, TBuchung::StaticClass()));
    Start = 0;
    End = Today();
    // The flag starts unchecked at every prompt.
    OffeneRechnungen = false;
    IReportPrompts& prompts = Prompts();
    const std::string caption = Translate("Datumsintervall");
    if (!prompts.AskPeriodCharged("Datumsintervall", caption, Start, End, OffeneRechnungen)) return;
    periode_->Caption = PeriodLabel(Start, End);
    // The upper bound is the day after the end and is excluded, so a document with a time of day
    // on the last day still counts: with an end of 100, a date of 100.75 lies below 101.
    const TDateTime first = DateOf(Start), afterLast = DateOf(End) + 1;
    for (TProjekt* project : projectrows::ProjectsOf(root)) {
        TKernMultiLink* invoices = project->RechnungenMember();
        for (int i = 0; i < invoices->Count(); ++i) {
            auto* invoice = dynamic_cast<TRechnung*>(invoices->GetKernObject(i));
            if (!invoice || !(OffeneRechnungen || invoice->VerrechnetMember()->GetAsBoolean())) continue;
            auto* beleg = dynamic_cast<TBeleg*>(invoice->buchungsbelegMember()->GetKernObject());
            // Without a document or its date an invoice can't be placed in the period and is
            // passed over.
            if (!beleg || beleg->DatumMember()->IsNull()) continue;
            const TDateTime date = beleg->DatumMember()->GetAsDateTime();
            if (date < first || date >= afterLast) continue;
            TKernMultiLink* bookings = beleg->BuchungenMember();
            for (int b = 0; b < bookings->Count(); ++b) {
                auto* booking = dynamic_cast<TBuchung*>(bookings->GetKernObject(b));
                // A booking without an account would have no group to stand in.
                if (booking && !booking->KontoMember()->GetAsString().empty()) buchungen_->AddKernObject(booking);
            }
        }
    }
    hdlBuchungen.SetRoot(buchungen_.get());
    cancel = false;
}

void RegisterBookingRecapReport() { GetReportManager().RegisterReport(ReportFormClassOf<TrepProjRekapBuchung>()); }

namespace {
// Initialised at program start, which hands the registration function to the registry without a
// call from elsewhere.
const bool registered = AddReportRegistration(&RegisterBookingRecapReport);
}  // namespace

}  // namespace kalmor
