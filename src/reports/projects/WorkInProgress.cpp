/*
 * Works out what a project has in services and expenses that weren't billed by the end of the
 * period, and sets its advances against them. For each project or phase the billed and the open
 * entries of the period are gathered, those with an invoice billed up to the period's end are
 * dropped, and the rest is summed into report rows. TrepAngefArb totals the rows by customer,
 * TrepAngefArbNachProjekt prints a footer per project. In both, StartRun settles the period and
 * calls FillReportDetails for the projects; the rows are collected for the totals only after that,
 * and cancel is taken back last.
 */
#include "reports/projects/WorkInProgress.h"

#include <algorithm>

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

// Looks the link up by name, as the entry comes as a plain TKernObject. Null means that there is
// no such link or that it holds no invoice.
TRechnung* OwnInvoice(TKernObject* entry) {
    auto* link = dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("Rechnung"));
    return link ? dynamic_cast<TRechnung*>(link->GetKernObject()) : nullptr;
}

// The invoice that decides whether an entry is billed: the phase's for a
// closed phase billed at a flat rate of the entry's kind, else its own.
TRechnung* DecidingInvoice(TKernObject* entry, bool expense) {
    auto* projectEntry = dynamic_cast<TProjektEintrag*>(entry);
    TProjektPhase* phase = projectEntry ? projectEntry->GetPhase() : nullptr;
    // Both flags are needed: a flat-rate phase that is still open leaves the decision to the
    // entry's own invoice. The kind matters as well: on a closed phase with a flat rate for
    // services only, a service follows the phase's invoice and an expense its own. A closed
    // flat-rate phase without an invoice gives null, even if the entry has one.
    if (phase && phase->AbgeschlossenMember()->GetAsBoolean() &&
        (expense ? phase->PauschalSpesenMember() : phase->PauschalMember())->GetAsBoolean())
        return phase->RechnungObject();
    return OwnInvoice(entry);
}

// Drops, from the last to the first, the entries billed up to the period end.
void DropBilled(std::vector<TKernObject*>& entries, const TReportPeriod& period, bool byPhase, bool expense) {
    // The index is tested before it is lowered, so three entries are visited as 2, 1, 0 and an
    // empty list ends at once without wrapping around. Going backwards, an erase moves only
    // entries that were already looked at.
    for (size_t i = entries.size(); i-- > 0;) {
        TRechnung* invoice = byPhase ? DecidingInvoice(entries[i], expense) : OwnInvoice(entries[i]);
        // The end of the period is what counts, not whether there is an invoice today: a service
        // of March invoiced in April is still work in progress in a report up to the end of March.
        if (BilledBy(invoice, period)) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// The not yet invoiced entries of a project without phases: the billed
// ones of the period without those billed up to its end, then the open ones.
std::vector<TKernObject*> ProjectEntries(TKernMultiLink* billed, TKernMultiLink* open, const TReportPeriod& period,
                                         TPeriodEntries& inPeriod) {
    // The billed link comes first here, while PhaseEntries takes the open one first. Both have the
    // same type, so the compiler won't notice a swap, which would keep the billed entries
    // unchecked.
    std::vector<TKernObject*> entries;
    inPeriod.Append(billed, entries);
    // Runs before the open entries are added, so those are taken without a look at their invoice.
    // The last argument has no effect here, as the kind is used only when the phase may decide.
    DropBilled(entries, period, false, false);
    inPeriod.Append(open, entries);
    return entries;
}

// The same on a phase: open ones first, and the deciding invoice decides.
std::vector<TKernObject*> PhaseEntries(TKernMultiLink* open, TKernMultiLink* billed, const TReportPeriod& period,
                                       TPeriodEntries& inPeriod, bool expense) {
    std::vector<TKernObject*> entries;
    inPeriod.Append(open, entries);
    inPeriod.Append(billed, entries);
    // Has to wait until both links are in the list: the invoice of a closed flat-rate phase can
    // also bill entries that stand among the open ones.
    DropBilled(entries, period, true, expense);
    return entries;
}

}  // namespace

// ------------------------------------------------------------ TrepAngefArb

TrepAngefArb::TrepAngefArb(bool withCosts)
    : grpKunde(theReport.NewGroup("grpKunde")),
      bndgrpKundeFooter(theReport.NewSimpleBand(TBandKind::GroupFooter, "bndgrpKundeFooter")),
      bndSummary(theReport.NewSimpleBand(TBandKind::Summary, "bndSummary")) {
    hdlProjekt.SetName("hdlProjekt");
    LayOutFrame(*this, "Angefangene Arbeiten", lblPeriode,
                [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); });
    // The members differ from those of the turnover reports: without a discount column, curr4
    // holds the advances and curr5 the total.
    std::vector<TAmountColumn> columns{
        {"Leistungen", "Leistungen:", "curr1", TAmountColumn::AllRows},
        {"Spesen", "Spesen:", "curr2", TAmountColumn::AllRows},
        {"Subtotal", "Subtotal:", "curr3", TAmountColumn::AllRows},
        {"Vorschuss", "Vorschüsse:", "curr4", TAmountColumn::TotalRows},
        {"Total", "Total:", "curr5", TAmountColumn::TotalRows},
    };
    // Only the layout depends on withCosts; FillReportDetails fills curr6 in either case.
    if (withCosts) columns.push_back({"Kosten", "Kosten:", "curr6", TAmountColumn::AllRows});
    BuildCustomerLayout(*this, grpKunde, bndgrpKundeFooter, bndSummary, columns, totals_);
}

TrepAngefArb::~TrepAngefArb() = default;

// Adds first and rounds once: three entries of 1.01 make 3.03 and so 3.05, while rounding each of
// them would give 3.00.
TCheckedAmount TrepAngefArb::CalcSum(const std::vector<TKernObject*>& entries, const std::string& member) {
    return Rounded05(ReadSum(entries, member));
}

// Uses the period and the entries of the current run, so it has a meaning only once StartRun has
// set them. It reads Betrag, whereas TrepAngefArbNachProjekt reads NettoBetrag, so the two reports
// can show different advances for one project.
TCheckedAmount TrepAngefArb::CalcVorschuesse(TProjekt* project) const {
    return Rounded05(AdvancesNotSetOff(project, period_, entries_, "Betrag"));
}

// Rebuilds the rows of a project in one of two ways. Without phases a single row carries
// everything; otherwise each direct phase gets a row if its subtotal isn't zero, and a total row
// follows with the advances. Amounts are read back from the rows, so the columns a sum is made of
// must be set before it.
void TrepAngefArb::FillReportDetails(TProjekt* project) {
    DeleteRows(project);
    TKernMultiLink* phases = project->PhasenMember();
    if (phases->Count() == 0) {
        const auto services =
            ProjectEntries(project->VerrechneteLeistungenMember(), project->OffeneLeistungenMember(), period_, entries_);
        const auto expenses = ProjectEntries(project->VerrechneteSpesenMember(), project->OffeneSpesenMember(), period_, entries_);
        // Made as a total row although it is the only one, since the columns for advances and
        // total are laid out for total rows.
        TReportDetail* row = NewRow(project, true);
        SetRowAmount(row, 1, CalcSum(services, "wertExt"));
        SetRowAmount(row, 2, CalcSum(expenses, "wertExt"));
        SetRowAmount(row, 3, RowAmount(row, 1) + RowAmount(row, 2));
        SetRowAmount(row, 6, CalcSum(services, "wertKosten"));
        SetRowAmount(row, 4, CalcVorschuesse(project));
        // Advances are taken off here, where the turnover reports add them: services of 800 and
        // expenses of 120 make 920, and advances of 500 leave 420.
        SetRowAmount(row, 5, RowAmount(row, 3) - RowAmount(row, 4));
        // Both amounts are tested, as either can be zero alone: advances of 920 against a subtotal
        // of 920 leave 0, and advances of 300 without any work leave -300. Both rows stay.
        KeepRow(row, project, !RowAmount(row, 3).IsZero() || !RowAmount(row, 5).IsZero());
        return;
    }
    TCheckedAmount services, expenses, costs;
    for (int i = 0; i < phases->Count(); ++i) {
        auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i));
        if (!phase) continue;
        const auto phaseServices =
            PhaseEntries(phase->offeneLeistungenMember(), phase->verrechneteLeistungenMember(), period_, entries_, false);
        const auto phaseExpenses =
            PhaseEntries(phase->offeneSpesenMember(), phase->verrechneteSpesenMember(), period_, entries_, true);
        TReportDetail* row = NewRow(project, false);
        row->string3Member()->SetAsString(phase->GetStringRepresentation(1));
        SetRowAmount(row, 1, CalcSum(phaseServices, "wertExt"));
        SetRowAmount(row, 2, CalcSum(phaseExpenses, "wertExt"));
        SetRowAmount(row, 3, RowAmount(row, 1) + RowAmount(row, 2));
        SetRowAmount(row, 6, CalcSum(phaseServices, "wertKosten"));
        // Takes the rounded amounts of the row, so the total row is the sum of the lines above it.
        // This comes before KeepRow, so that the costs of a phase with a zero subtotal still reach
        // the total.
        services.Add(RowAmount(row, 1));
        expenses.Add(RowAmount(row, 2));
        costs.Add(RowAmount(row, 6));
        KeepRow(row, project, !RowAmount(row, 3).IsZero());
    }
    TReportDetail* total = NewRow(project, true);
    SetRowAmount(total, 1, services);
    SetRowAmount(total, 2, expenses);
    SetRowAmount(total, 6, costs);
    SetRowAmount(total, 3, services + expenses);
    // The advances belong to the project and not to a phase, so they are worked out once, here.
    SetRowAmount(total, 4, CalcVorschuesse(project));
    SetRowAmount(total, 5, RowAmount(total, 3) - RowAmount(total, 4));
    KeepRow(total, project, !RowAmount(total, 3).IsZero() || !RowAmount(total, 5).IsZero());
}

void TrepAngefArb::theReportCreateReport(TObject*, bool& cancel) {
    cancel = true;
    // The totals must not hold on to rows of the last run, which FillReportDetails deletes during
    // StartRun.
    totals_.Reset({});
    if (!StartRun(*this, hdlProjekt, period_, *lblPeriode, entries_, [this](TProjekt* p) { FillReportDetails(p); },
                  kByCustomer))
        return;
    // Has to follow StartRun, which settles the period that the title names.
    lblTitle.Caption = TitleOfPeriod(Translate("Angefangene Arbeiten"), period_);
    totals_.Reset(LastRows(hdlRootList.GetList()));
    cancel = false;
}

// ------------------------------------------------------ per-project variant

TrepAngefArbNachProjekt::TrepAngefArbNachProjekt()
    : grpProjekt(theReport.NewGroup("grpProjekt")),
      bndgrpProjektFooter(theReport.NewSimpleBand(TBandKind::GroupFooter, "bndgrpProjektFooter")),
      bndSummary(theReport.NewSimpleBand(TBandKind::Summary, "bndSummary")) {
    hdlProjekt.SetName("hdlProjekt");
    LayOutFrame(*this, "Angefangene Arbeiten", lblPeriode,
                [this](TObject* sender, bool& cancel) { theReportCreateReport(sender, cancel); });
    const std::vector<std::string> amounts{"Leistungen:", "Spesen:", "Subtotal:", "Vorschüsse:", "Total:"};
    // The grid is sized by the number of captions, and c.At(0) to c.At(4) below rely on their
    // order.
    const TColumns c(static_cast<int>(amounts.size()));
    AmountCaptions(titleBand, "lblTitel", amounts, c, 16);

    detailBand.Expression = "reportdetail";
    // Rows of one project have to follow each other for this to make one group; the run asks for
    // the order kByCode to match it.
    grpProjekt.OCLExpression = "eintrag->oclAsType(Projekt).code";
    grpProjekt.SetMaster(&detailBand);
    grpProjekt.Height = 12;
    Fixed(grpProjekt, "lblProjekt", "Projekt:", 0, 16).Style.Y = 1;
    Field(grpProjekt, "lblProjektCode", "eintrag.oclAsType(Projekt).code", 16, 24, true).Style.Y = 1;
    Field(grpProjekt, "lblProjektBeschrieb", "eintrag.oclAsType(Projekt).beschrieb", 40, c.Amounts - 41, true).Style.Y =
        1;
    Fixed(grpProjekt, "lblLeiter", "Projektleiter:", c.Amounts, 24).Style.Y = 1;
    Field(grpProjekt, "lblLeiterWert", "string4", c.Amounts + 24, kPageWidth - c.Amounts - 24).Style.Y = 1;
    Fixed(grpProjekt, "lblKopfPhase", "Phase:", 0, c.Amounts - 1).Style.Y = 6;
    AmountCaptions(grpProjekt, "lblKopf", amounts, c, 6);
    Rule(grpProjekt, "shpKopf", 11);

    detailBand.Height = 5;
    Field(detailBand, "lblPhase", "string3", 0, c.Amounts - 1);
    // These three labels are kept because the footer and the summary sum them. The detail labels
    // for advances and total aren't: a plain sum of them would miss the advances, which phase rows
    // don't carry.
    TQRKernLabel& leistungen = Amount(detailBand, "lblLeistungen", "curr1", c.At(0));
    TQRKernLabel& spesen = Amount(detailBand, "lblSpesen", "curr2", c.At(1));
    TQRKernLabel& subtotal = Amount(detailBand, "lblSubtotal", "curr3", c.At(2));
    Amount(detailBand, "lblVorschuss", "curr4", c.At(3));
    Amount(detailBand, "lblTotal", "curr5", c.At(4));

    grpProjekt.FooterBand = &bndgrpProjektFooter;
    bndgrpProjektFooter.MasterBand = &detailBand;
    bndgrpProjektFooter.Height = 10;
    Rule(bndgrpProjektFooter, "shpFuss", 0.5, c.Amounts, kPageWidth - c.Amounts);
    Fixed(bndgrpProjektFooter, "lblTotalProjekt", "Total für Projekt", 0, 30).Style.Y = 1.5;
    Field(bndgrpProjektFooter, "lblTotalProjektCode", "eintrag.oclAsType(Projekt).code", 30, c.Amounts - 31, true)
        .Style.Y = 1.5;
    AmountSum(bndgrpProjektFooter, "lblSumLeistungen", leistungen, c.At(0), true).Style.Y = 1.5;
    AmountSum(bndgrpProjektFooter, "lblSumSpesen", spesen, c.At(1), true).Style.Y = 1.5;
    AmountSum(bndgrpProjektFooter, "lblSumSubtotal", subtotal, c.At(2), true).Style.Y = 1.5;
    // The project's advances once, and its subtotal less them.
    auto projectSum = [this](TKernElement* element, const std::string& expression, TKernSubscriber*,
                             TKernIndirectElement* result) {
        // The footer is evaluated on a row, which leads to the project whose rows are wanted. If
        // the element is no row or has no project, the result is zero.
        auto* row = dynamic_cast<TReportDetail*>(element);
        auto* project = row ? dynamic_cast<TProjekt*>(row->EintragObject()) : nullptr;
        TCheckedAmount sum;
        bool any = false;
        for (TReportDetail* other : rows_)
            if (project && other->EintragObject() == project) {
                any = true;
                // The expression doubles as the name of the member to add up, so for curr7 the
                // subtotals of the project's rows are summed.
                if (auto* value = dynamic_cast<TBACurrency*>(other->FindMemberByName(expression)))
                    sum.Add(RowAmountOf(value));
            }
        // Worked out anew from the project, because curr6 of a phase row holds costs and not
        // advances. With subtotals of 400 and 350 and advances of 300, curr6 gives 300 and curr7
        // gives 750 - 300 = 450.
        const TCheckedAmount advances = any ? CalcVorschuesse(project) : TCheckedAmount();
        SetCurrencyResult(result, expression == "curr6" ? advances : sum - advances);
    };
    TQRKernLabel& vorschuss = Amount(bndgrpProjektFooter, "lblSumVorschuss", "curr6", c.At(3), true);
    vorschuss.Style.Y = 1.5;
    vorschuss.OnEvaluate = projectSum;
    TQRKernLabel& total = Amount(bndgrpProjektFooter, "lblSumTotal", "curr7", c.At(4), true);
    total.Style.Y = 1.5;
    total.OnEvaluate = projectSum;

    bndSummary.Height = 10;
    Rule(bndSummary, "shpSumme", 1, c.Amounts, kPageWidth - c.Amounts);
    Fixed(bndSummary, "lblGesamttotal", "Gesamttotal:", 0, 40).Style.Y = 2;
    AmountSum(bndSummary, "lblGesamtLeistungen", leistungen, c.At(0), false).Style.Y = 2;
    AmountSum(bndSummary, "lblGesamtSpesen", spesen, c.At(1), false).Style.Y = 2;
    AmountSum(bndSummary, "lblGesamtSubtotal", subtotal, c.At(2), false).Style.Y = 2;
    // This and the next line sum the labels of the project footer, not those of the detail band,
    // so that a project's advances count once however many phases it has.
    AmountSum(bndSummary, "lblGesamtVorschuss", vorschuss, c.At(3), false).Style.Y = 2;
    AmountSum(bndSummary, "lblGesamtTotal", total, c.At(4), false).Style.Y = 2;
}

TrepAngefArbNachProjekt::~TrepAngefArbNachProjekt() = default;

TCheckedAmount TrepAngefArbNachProjekt::CalcVorschuesse(TProjekt* project) const {
    return Rounded05(AdvancesNotSetOff(project, period_, entries_, "NettoBetrag"));
}

// Fills a row per phase, sub-phases included, but no total row: the project footer works that out
// from rows_. A project without phases gets one ordinary row.
void TrepAngefArbNachProjekt::FillReportDetails(TProjekt* project) {
    DeleteRows(project);
    TKernObjectList* phases = project->AllePhasenMember();
    if (phases->Count() == 0) {
        const auto services =
            ProjectEntries(project->VerrechneteLeistungenMember(), project->OffeneLeistungenMember(), period_, entries_);
        const auto expenses = ProjectEntries(project->VerrechneteSpesenMember(), project->OffeneSpesenMember(), period_, entries_);
        TReportDetail* row = NewRow(project, false);
        SetRowAmount(row, 1, TrepAngefArb::CalcSum(services, "wertExt"));
        SetRowAmount(row, 2, TrepAngefArb::CalcSum(expenses, "wertExt"));
        SetRowAmount(row, 3, RowAmount(row, 1) + RowAmount(row, 2));
        SetRowAmount(row, 4, CalcVorschuesse(project));
        SetRowAmount(row, 5, RowAmount(row, 3) - RowAmount(row, 4));
        // The footer's expressions are curr6 and curr7, so they are filled as well. Column 7 must
        // stay the subtotal before advances, as the footer takes the advances off itself; the
        // total of column 5 would have them taken off twice.
        SetRowAmount(row, 6, RowAmount(row, 4));
        SetRowAmount(row, 7, RowAmount(row, 3));
        KeepRow(row, project, !RowAmount(row, 3).IsZero() || !RowAmount(row, 5).IsZero());
        return;
    }
    // The rows in the order of their phase texts, as the detail band lists them.
    std::vector<std::pair<std::string, TProjektPhase*>> ordered;
    for (int i = 0; i < phases->Count(); ++i)
        if (auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i)))
            ordered.emplace_back(phase->GetStringRepresentation(1), phase);
    // Plain text order, so "10" comes before "2". Phases with the same text keep the order they
    // have in the project.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [text, phase] : ordered) {
        const auto phaseServices =
            PhaseEntries(phase->offeneLeistungenMember(), phase->verrechneteLeistungenMember(), period_, entries_, false);
        const auto phaseExpenses =
            PhaseEntries(phase->offeneSpesenMember(), phase->verrechneteSpesenMember(), period_, entries_, true);
        TReportDetail* row = NewRow(project, false);
        row->string3Member()->SetAsString(text);
        SetRowAmount(row, 1, TrepAngefArb::CalcSum(phaseServices, "wertExt"));
        SetRowAmount(row, 2, TrepAngefArb::CalcSum(phaseExpenses, "wertExt"));
        SetRowAmount(row, 3, RowAmount(row, 1) + RowAmount(row, 2));
        // On a phase row this column holds the costs, unlike on the row of a project without
        // phases, where it holds the advances.
        SetRowAmount(row, 6, TrepAngefArb::CalcSum(phaseServices, "wertKosten"));
        // Column 4 isn't set on a phase row, so its total equals its subtotal; the advances come
        // in only at the project footer.
        SetRowAmount(row, 5, RowAmount(row, 3));
        SetRowAmount(row, 7, RowAmount(row, 3));
        KeepRow(row, project, !RowAmount(row, 3).IsZero() || !RowAmount(row, 5).IsZero());
    }
}

void TrepAngefArbNachProjekt::theReportCreateReport(TObject*, bool& cancel) {
    cancel = true;
    // The pointers don't own the rows. They go before StartRun, whose callback deletes the rows
    // they point to.
    rows_.clear();
    if (!StartRun(*this, hdlProjekt, period_, *lblPeriode, entries_, [this](TProjekt* p) { FillReportDetails(p); }, kByCode))
        return;
    lblTitle.Caption = TitleOfPeriod(Translate("Angefangene Arbeiten"), period_);
    // Gathers the rows of all listed projects for the footer, which searches them by project. It
    // can't be done earlier, since the rows are rebuilt during StartRun, and it has to be done
    // before the report prints.
    if (auto* list = dynamic_cast<TKernObjectList*>(hdlRootList.GetList()))
        for (int i = 0; i < list->Count(); ++i)
            if (auto* project = dynamic_cast<TUserEintrag*>(list->GetKernObject(i)))
                for (int j = 0; j < project->ReportDetailMember()->Count(); ++j)
                    if (auto* row = dynamic_cast<TReportDetail*>(project->ReportDetailMember()->GetKernObject(j)))
                        rows_.push_back(row);
    cancel = false;
}

// ------------------------------------------------------------ registration

void RegisterWorkInProgressReports() {
    TReportManager& manager = GetReportManager();
    // Each report is asked for by its own name, so a further call registers only what isn't there
    // yet.
    if (!manager.IsRegistered("REPANGEFARB")) manager.RegisterReport(ReportFormClassOf<TrepAngefArb>());
    if (!manager.IsRegistered("REPANGEFARBKOST")) manager.RegisterReport(ReportFormClassOf<TrepAngefArbKost>());
    if (!manager.IsRegistered("REPANGEFARBNACHPROJEKT"))
        manager.RegisterReport(ReportFormClassOf<TrepAngefArbNachProjekt>());
}

namespace {
// Exists for its initializer, which hands the registration function over during static
// initialization.
const bool registered = AddReportRegistration(&RegisterWorkInProgressReports);
}  // namespace

}  // namespace kalmor
