/*
 * Turns the invoices of a project that were billed with a value date in the period into report
 * rows, and lays out the two reports that print them. A run sets cancel, clears its totals and
 * hands FillReportDetails to StartRun as the callback for a project; in both reports that callback
 * ends in FillTurnover, which rebuilds the rows. TrepProjKundenUmsatz then collects its totals
 * from the finished rows, while TrepProjektUmsatz adds up services and expenses as the projects go
 * by. Totals therefore have to be cleared before StartRun and are complete only after it.
 */
#include "reports/projects/ProjectTurnover.h"

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernMultiLink.h"
#include "reports/service/ReportRegistry.h"
#include "reports/service/ReportService.h"

namespace kalmor {

using namespace projectrows;

namespace {

// The order counts as well as the content: the summary of TrepProjektUmsatz takes the first three
// columns by the positions 0 to 2 and the printed labels of the last three by 3 to 5. A column
// that is moved or inserted here has to be followed up in that constructor.
const std::vector<TAmountColumn>& Columns() {
    static const std::vector<TAmountColumn> columns{
        {"Leistungen", "Leistungen:", "curr1", TAmountColumn::AllRows},
        {"Spesen", "Spesen:", "curr2", TAmountColumn::AllRows},
        {"Subtotal", "Subtotal:", "curr3", TAmountColumn::AllRows},
        {"Rabatt", "Zu-/Abschlag:", "curr4", TAmountColumn::TotalNegated},
        {"Vorschuss", "Vorschüsse:", "curr5", TAmountColumn::TotalRows},
        {"Total", "Total:", "curr6", TAmountColumn::TotalRows},
    };
    return columns;
}

void AppendAll(TKernMultiLink* link, std::vector<TKernObject*>& entries) {
    for (int i = 0; i < link->Count(); ++i)
        if (TKernObject* entry = link->GetKernObject(i)) entries.push_back(entry);
}

// Compares the phase itself and doesn't look at its parents: an entry on a sub-phase isn't found
// for the phase above it, and an entry without a phase is found for none.
std::vector<TKernObject*> OnPhase(const std::vector<TKernObject*>& entries, TProjektPhase* phase) {
    std::vector<TKernObject*> found;
    for (TKernObject* entry : entries)
        if (auto* e = dynamic_cast<TProjektEintrag*>(entry); e && e->GetPhase() == phase) found.push_back(entry);
    return found;
}

struct TProjectTurnover {
    TCheckedAmount Services, Expenses;
};

// The rows of one project: a row per phase (all phases or the direct
// ones) with invoiced services or expenses, and the total row.
TProjectTurnover FillTurnover(TProjekt* project, const TReportPeriod& period, TPeriodEntries& entries, bool allPhases,
                              bool withCode) {
    // The rows of the last run go first, or a second run would add its rows to them.
    DeleteRows(project);
    std::vector<TKernObject*> services, expenses;
    TCheckedAmount discount;
    TKernMultiLink* invoices = project->RechnungenMember();
    for (int i = 0; i < invoices->Count(); ++i) {
        auto* invoice = dynamic_cast<TRechnung*>(invoices->GetKernObject(i));
        const TDateTime valuta = BilledValueDate(invoice);
        // The value date decides for the whole invoice: its services, expenses and discount count
        // together, whatever the dates of the single entries are. A date of 0 is left out before
        // the period is asked.
        if (valuta == 0 || !period.Contains(valuta)) continue;
        AppendAll(invoice->LeistungenMember(), services);
        AppendAll(invoice->SpesenMember(), expenses);
        discount.Add(ReadAmount(invoice, "TotalRabattBetrag"));
    }
    const TCheckedAmount advances = AdvancesNotSetOff(project, period, entries, "NettoBetrag");
    const std::string code = withCode ? project->CodeMember()->GetAsString() : std::string();

    TProjectTurnover sums;
    TKernObjectList* phases = allPhases ? project->AllePhasenMember() : project->PhasenMember();
    if (phases->Count() > 0) {
        for (int i = 0; i < phases->Count(); ++i) {
            auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i));
            if (!phase) continue;
            TReportDetail* row = NewRow(project, false);
            row->string2Member()->SetAsString(code);
            row->string3Member()->SetAsString(phase->GetStringRepresentation(1));
            // Each phase is rounded on its own and the project's sums are read back from the rows,
            // so the total agrees with the printed lines. Two phases of 10.02 print 10.00 each and
            // total 20.00, while rounding their sum of 20.04 would give 20.05.
            SetRowAmount(row, 1, Rounded05(ReadSum(OnPhase(services, phase), "wertExt")));
            SetRowAmount(row, 2, Rounded05(ReadSum(OnPhase(expenses, phase), "wertExt")));
            sums.Services.Add(RowAmount(row, 1));
            sums.Expenses.Add(RowAmount(row, 2));
            SetRowAmount(row, 3, RowAmount(row, 1) + RowAmount(row, 2));
            // The amounts are already in the sums, so the project's total doesn't depend on
            // whether this row is kept.
            KeepRow(row, project, !RowAmount(row, 3).IsZero());
        }
    } else {
        // Without phases there are no rows to add up: the entries of all the invoices taken are
        // summed and rounded once, and the project gets its total row alone.
        sums.Services = Rounded05(ReadSum(services, "wertExt"));
        sums.Expenses = Rounded05(ReadSum(expenses, "wertExt"));
    }
    TReportDetail* total = NewRow(project, true);
    total->string2Member()->SetAsString(code);
    SetRowAmount(total, 1, sums.Services);
    SetRowAmount(total, 2, sums.Expenses);
    SetRowAmount(total, 3, sums.Services + sums.Expenses);
    SetRowAmount(total, 4, discount);
    SetRowAmount(total, 5, advances);
    // With a subtotal of 1000, a discount of 50 and advances of 200 this gives 200 + 1000 - 50 =
    // 1150. It reads column 3 back from the row, which must be set by then.
    SetRowAmount(total, 6, advances + RowAmount(total, 3) - discount);
    KeepRow(total, project, !RowAmount(total, 3).IsZero() || !discount.IsZero() || !advances.IsZero());
    return sums;
}

}  // namespace

// ---------------------------------------------------- TrepProjKundenUmsatz

TrepProjKundenUmsatz::TrepProjKundenUmsatz()
    : grpKunde(theReport.NewGroup("grpKunde")),
      bndgrpKundeFooter(theReport.NewSimpleBand(TBandKind::GroupFooter, "bndgrpKundeFooter")),
      bndSummary(theReport.NewSimpleBand(TBandKind::Summary, "bndSummary")) {
    hdlProjekt.SetName("hdlProjekt");
    // The run dereferences lblPeriode, which starts as null and is handed over here, so the frame
    // has to be laid out before a run can start.
    LayOutFrame(*this, "Kundenumsatz fakturiert", lblPeriode,
                [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); });
    BuildCustomerLayout(*this, grpKunde, bndgrpKundeFooter, bndSummary, Columns(), totals_);
}

TrepProjKundenUmsatz::~TrepProjKundenUmsatz() = default;

void TrepProjKundenUmsatz::SetTitle(const std::string& text) { TrepQorKern::SetTitle(text); }

// The returned sums aren't needed: this report takes its totals from the rows once all projects
// are filled.
void TrepProjKundenUmsatz::FillReportDetails(TProjekt* project) { FillTurnover(project, period_, entries_, false, false); }

void TrepProjKundenUmsatz::theReportCreateReport(TObject*, bool& cancel) {
    // Set first, so that leaving early after a StartRun that returns false keeps the report
    // cancelled.
    cancel = true;
    // Lets go of the rows of the last run before FillTurnover deletes them.
    totals_.Reset({});
    if (!StartRun(*this, hdlProjekt, period_, *lblPeriode, entries_, [this](TProjekt* p) { FillReportDetails(p); },
                  kByCustomer))
        return;
    // Without a root the totals stay empty, and the report still goes on.
    if (hdlRootList.GetRoot()) totals_.Reset(LastRows(hdlRootList.GetList()));
    cancel = false;
}

// ------------------------------------------------------- TrepProjektUmsatz

TrepProjektUmsatz::TrepProjektUmsatz()
    : grpKunde(theReport.NewGroup("grpKunde")), bndSummary(theReport.NewSimpleBand(TBandKind::Summary, "bndSummary")) {
    hdlProjekt.SetName("hdlProjekt");
    LayOutFrame(*this, "Kundenumsatz fakturiert", lblPeriode,
                [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); });
    // The labels come back in the order of the columns; the summary needs the last three to sum
    // what they print.
    const std::vector<TQRKernLabel*> printed = BuildDetailLine(*this, Columns());
    const TColumns c(static_cast<int>(Columns().size()));

    grpKunde.OCLExpression = kCustomerGroup;
    grpKunde.SetMaster(&detailBand);
    grpKunde.Height = 12;
    Fixed(grpKunde, "lblProjekt", "Projekt:", 0, 16).Style.Y = 1;
    // Filled because FillReportDetails asks FillTurnover for the code; the description below is
    // read from the project instead.
    Field(grpKunde, "lblProjektCode", "string2", 16, 30, true).Style.Y = 1;
    Field(grpKunde, "lblProjektBeschrieb", "eintrag.oclAsType(Projekt).beschrieb", 46, c.Amounts - 47, true).Style.Y =
        1;
    ColumnCaptions(grpKunde, Columns(), 6);

    bndSummary.KernHandle = &hdlProjekt;  // the report totals need an element to be evaluated on
    bndSummary.Height = 10;
    Rule(bndSummary, "shpSumme", 1, c.Amounts, kPageWidth - c.Amounts);
    Fixed(bndSummary, "lblGesamttotal", "Gesamttotal:", 0, 40).Style.Y = 2;
    auto reportTotal = [this](TKernElement*, const std::string& expression, TKernSubscriber*,
                              TKernIndirectElement* result) {
        // Here curr7 to curr9 are only keys for the running totals of the report and aren't read
        // from a row. Another expression would give a zero amount.
        TCheckedAmount value;
        if (expression == "curr7") value = services_;
        else if (expression == "curr8") value = expenses_;
        else if (expression == "curr9") value = services_ + expenses_;
        SetCurrencyResult(result, value);
    };
    const char* names[] = {"Leistungen", "Spesen", "Subtotal"};
    for (int i = 0; i < 3; ++i) {
        TQRKernLabel& label =
            Amount(bndSummary, std::string("lblGesamt") + names[i], "curr" + std::to_string(7 + i), c.At(i), true);
        label.Style.Y = 2;
        label.OnEvaluate = reportTotal;
    }
    // These three have no running total of their own and are summed from the printed labels,
    // Rabatt being printed[3] and Total printed[5].
    const char* summed[] = {"Rabatt", "Vorschuss", "Total"};
    for (int i = 0; i < 3; ++i)
        AmountSum(bndSummary, std::string("lblGesamt") + summed[i], *printed[3 + i], c.At(3 + i), false).Style.Y = 2;
}

TrepProjektUmsatz::~TrepProjektUmsatz() = default;

void TrepProjektUmsatz::SetTitle(const std::string& text) { TrepQorKern::SetTitle(text); }

void TrepProjektUmsatz::FillReportDetails(TProjekt* project) {
    const TProjectTurnover sums = FillTurnover(project, period_, entries_, true, true);
    services_.Add(sums.Services);
    expenses_.Add(sums.Expenses);
}

void TrepProjektUmsatz::theReportCreateReport(TObject*, bool& cancel) {
    cancel = true;
    // FillReportDetails only adds to these, so without the reset a second run would print both
    // runs together.
    services_ = expenses_ = TCheckedAmount();
    if (!StartRun(*this, hdlProjekt, period_, *lblPeriode, entries_, [this](TProjekt* p) { FillReportDetails(p); }, kByCode))
        return;
    cancel = false;
}

// ------------------------------------------------------------ registration

void RegisterTurnoverReports() {
    TReportManager& manager = GetReportManager();
    // Asking by name first lets the function be called again without registering a report twice.
    if (!manager.IsRegistered("REPPROJKUNDENUMSATZ")) manager.RegisterReport(ReportFormClassOf<TrepProjKundenUmsatz>());
    if (!manager.IsRegistered("REPPROJEKTUMSATZ")) manager.RegisterReport(ReportFormClassOf<TrepProjektUmsatz>());
}

namespace {
// The initialization of the constant is what counts: it hands the function over while the static
// objects are set up. Nothing here reads the value.
const bool registered = AddReportRegistration(&RegisterTurnoverReports);
}  // namespace

}  // namespace kalmor
