// The work-in-progress reports: which services, expenses and advances count
// at the period's end, the rows per project and phase, the customer and
// project sums, repeated runs and the printed page.
#include "reports/projects/WorkInProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/ReportLabelHooks.h"
#include "business/tests/BusinessStoredSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernSystem.h"
#include "reports/tests/ProjectRowSpace.h"
#include "reports/tests/RunText.h"

namespace kalmor::test {
namespace {

using AngefArb = ProjectRowReports;

// Services of March 2026 in the period of the 1st to the 15th, on a
// project without phases and on a phase.
TEST_F(AngefArb, AServiceCountsUntilItsInvoiceIsBilledWithAValueDateUpToThePeriodEnd) {
    struct Case {
        const char* what;
        int day;         // of the service
        bool invoiced;   // billed on an invoice
        int valuta;      // 0: the invoice is not billed
        bool counts;
    };
    // The last day belongs to the period for both dates. A service of the 15th still counts, while
    // an invoice valued on the 15th already takes its service out. An invoice valued on the 2nd
    // does so too, although the service is dated later.
    const Case cases[] = {
        {"open", 3, false, 0, true},
        {"on an invoice not billed", 3, true, 0, true},
        {"billed, valued the day after the end", 3, true, 16, true},
        {"billed, valued on the end", 3, true, 15, false},
        {"billed, valued before the end", 3, true, 2, false},
        {"open, after the end", 16, false, 0, false},
        {"open, on the last day", 15, false, 0, true},
    };
    // The same cases run once with the service directly on the project and once on a phase. The
    // rule must not differ; only a phase row is added in front of the total row.
    for (bool withPhase : {false, true}) {
        for (const Case& c : cases) {
            TProjekt* p = Project("P", kunde);
            TProjektPhase* phase = withPhase ? Phase(p, "10") : nullptr;
            // No invoice at all leaves the service open, while a value date of 0 gives it an
            // invoice that is not billed. Both must count.
            Service(p, phase, 12345, c.day, c.invoiced ? Invoice(p, c.valuta) : nullptr);
            ASSERT_TRUE(Report("REPANGEFARB", p, 1, 15));
            const std::string total = std::string("Total für Projekt ") + p->GetStringRepresentation(1) + "||";
            // The amounts are services, expenses, subtotal, advances, total and cost. A phase row
            // leaves its total at 0.00, and only the project's total row carries 123.45 there. The
            // text is built for a project without phases too, but is then not used.
            const std::string phaseRow = p->GetStringRepresentation(1) + "|" +
                                         (phase ? phase->GetStringRepresentation(1) : "") +
                                         "|123.45|0.00|123.45|0.00|0.00|0.00\n";
            // A service that does not count leaves the project without rows, so the expected text
            // is empty and not a line of zeros.
            const std::string expected =
                !c.counts ? "" : (withPhase ? phaseRow : "") + total + "123.45|0.00|123.45|0.00|123.45|0.00\n";
            EXPECT_EQ(Rows(p, 6), expected) << c.what << (withPhase ? " on a phase" : "");
        }
    }
}

// The phase's invoice takes the place of the entry's own only if the phase is closed and has a
// flat rate for that kind of entry. With the period ending on the 15th, a phase invoice valued on
// the 20th then keeps a service in the list even though its own invoice was valued on the 5th.
TEST_F(AngefArb, OnAClosedFlatRatePhaseThePhasesInvoiceDecidesForTheEntriesOfItsKind) {
    struct Case {
        const char* what;
        bool expense;      // the entry is an expense
        bool flatServices, flatExpenses, closed;
        int phaseValuta;   // the phase's invoice, 0: not billed
        int ownValuta;     // the entry's invoice, 0: not billed
        bool counts;
    };
    // In each case the two invoices point in opposite directions: one would keep the entry, the
    // other would take it out. The result therefore shows which of them decided. A new case should
    // keep this contrast, or it proves nothing about the choice.
    const Case cases[] = {
        {"service, phase billed up to the end", false, true, false, true, 10, 0, false},
        {"service, phase billed after the end, own billed before", false, true, false, true, 20, 5, true},
        {"service, phase not billed, own billed before", false, true, false, true, 0, 5, true},
        {"service, phase open (not closed): own decides", false, true, false, false, 20, 5, false},
        {"service, only expenses flat: own decides", false, false, true, true, 20, 5, false},
        {"expense, expenses flat, phase billed up to the end", true, false, true, true, 10, 0, false},
        {"expense, expenses flat, phase billed after the end", true, false, true, true, 20, 5, true},
        {"expense, only services flat: own decides", true, true, false, true, 20, 5, false},
    };
    for (const Case& c : cases) {
        TProjekt* p = Project("P", kunde);
        TProjektPhase* phase = Phase(p, "10");
        TRechnung* phaseInvoice = Invoice(p, c.phaseValuta);
        // The last argument of FlatRate picks the kind, false for services and true for expenses.
        // One invoice serves both, so phaseValuta applies to whichever flat rates are set.
        if (c.flatServices) FlatRate(phase, phaseInvoice, false);
        if (c.flatExpenses) FlatRate(phase, phaseInvoice, true);
        phase->AbgeschlossenMember()->SetAsBoolean(c.closed);
        // The entry is dated the 3rd, inside the period, and has an invoice of its own in every
        // case, so its date cannot influence the outcome.
        if (c.expense) Expense(p, phase, 4000, 3, Invoice(p, c.ownValuta));
        else Service(p, phase, 4000, 3, Invoice(p, c.ownValuta));
        ASSERT_TRUE(Report("REPANGEFARB", p, 1, 15));
        // Services stand before expenses in a row, so the 40.00 change sides with the kind of
        // entry.
        const std::string counted = c.expense ? "0.00|40.00" : "40.00|0.00";
        EXPECT_EQ(Rows(p, 3), c.counts ? p->GetStringRepresentation(1) + "|" + phase->GetStringRepresentation(1) +
                                             "|" + counted + "|40.00\nTotal für Projekt " +
                                             p->GetStringRepresentation(1) + "||" + counted + "|40.00\n"
                                       : "")
            << c.what;
    }
}

// Advances of the period less what invoices billed up to its end set off;
// the project total row stays for its total alone.
TEST_F(AngefArb, AProjectWithOnlyOpenAdvancesPrintsATotalRowOfMinusTheAdvances) {
    TProjekt* p = Project("P", kunde);
    TProjektPhase* phase = Phase(p, "10");
    Service(p, phase, 9000, 3, Invoice(p, 10));  // billed: no phase row
    TVorschuss* advance = Advance(p, 50000, 2);
    // An invoice valued on the last day still counts as within the period, so these 200.00 come
    // off the advance.
    SetOff(advance, Invoice(p, 15), 20000);
    SetOff(advance, Invoice(p, 16), 5000);   // valued after the end: still open
    SetOff(advance, Invoice(p, 0), 7000);    // not billed: still open
    Advance(p, 10000, 20);                   // after the period
    Advance(p, 2, 3);                        // 300.02: the open advances are rounded to 0.05
    // Open at the end are 500.00 - 200.00 + 0.02 = 300.02, which is rounded to 300.00.
    std::unique_ptr<TReportRun> run = Report("REPANGEFARB", p, 1, 15);
    ASSERT_TRUE(run);
    // The advances are taken off a subtotal of 0.00, which gives -300.00. The project is listed
    // for its advances alone, even though its one service is billed and no phase row is left.
    EXPECT_EQ(Rows(p, 5), "Total für Projekt " + p->GetStringRepresentation(1) + "||0.00|0.00|0.00|300.00|-300.00\n");
    // On a total row the project's name stands in lblProjektTotal and lblProjekt stays empty, so
    // the line cannot be mistaken for a phase row.
    EXPECT_EQ(Lines(*run, "detailBand"),
              "detailBand: lblProjekt= | lblProjektTotal=Total für Projekt " + p->GetStringRepresentation(1) +
                  " | lblPhase= | lblLeiter= | lblLeistungen=0.00 | lblSpesen=0.00 | lblSubtotal=0.00 | "
                  "lblbldVorschuss=300.00 | lblbldTotal=-300.00\n");
    EXPECT_EQ(Lines(*run, "bndSummary"), "bndSummary: lblGesamttotal=Gesamttotal: | lblGesamtLeistungen=0.00 | "
                                         "lblGesamtSpesen=0.00 | lblGesamtSubtotal=0.00 | lblGesamtVorschuss=300.00 | "
                                         "lblGesamtTotal=-300.00\n");
}

// Phase rows are rounded to 0.05 from their exact sums, the total row adds
// the rounded phase rows; the footer of a customer sums the total rows of
// its projects only, and projects without customer share one footer.
TEST_F(AngefArb, CustomerFootersSumTheTotalRowsOfTheCustomersProjectsAndTheSummaryAllOfThem) {
    TAdresseintrag* other = Customer("200", "Beispiel GmbH");
    TProjekt* a = Project("A", kunde);
    TProjektPhase* a10 = Phase(a, "10");
    TProjektPhase* a20 = Phase(a, "20");
    Service(a, a10, 1001, 3);
    Service(a, a10, 1001, 4);  // 20.02: 20.00
    Service(a, a20, 1003, 4);  // 10.03: 10.05
    Expense(a, a20, 2500, 5);
    // Dated on the first day of the period, which is included.
    Advance(a, 1000, 1);
    TProjekt* b = Project("B", kunde);
    Service(b, nullptr, 5000, 3);
    TProjekt* c = Project("C", other);
    Expense(c, nullptr, 777, 3);  // 7.77: 7.75
    // A project may have no customer. D and E are there to show that such projects still form a
    // group of their own.
    TProjekt* loose1 = Project("D", nullptr);
    Service(loose1, nullptr, 100, 3);
    TProjekt* loose2 = Project("E", nullptr);
    Service(loose2, nullptr, 200, 3);
    // The projects of one customer, and the two without customer, are kept apart in the folder on
    // purpose. If the report did not sort before grouping, a customer would get several headers
    // and footers.
    TOrdner* folder = Folder({c, loose2, b, a, loose1});

    std::unique_ptr<TReportRun> run = Report("REPANGEFARB", folder, 1, 15);
    ASSERT_TRUE(run);
    const std::string aText = a->GetStringRepresentation(1);
    // The total row adds the phase rows as rounded: 20.00 + 10.05 = 30.05 for services, 55.05 with
    // the expenses of 25.00, and 45.05 less the advance of 10.00.
    EXPECT_EQ(Rows(a, 5), aText + "|" + a10->GetStringRepresentation(1) + "|20.00|0.00|20.00|0.00|0.00\n" + aText + "|" +
                              a20->GetStringRepresentation(1) + "|10.05|25.00|35.05|0.00|0.00\nTotal für Projekt " +
                              aText + "||30.05|25.00|55.05|10.00|45.05\n");
    // Without customer first (the empty number sorts first), then 100, 200.
    EXPECT_EQ(Lines(*run, "grpKunde"),
              "grpKunde: lblKunde=Kunde: | lblKundeWert= | lblKopfProjekt=Projekt: | lblKopfPhase=Phase: | "
              "lblKopfLeiter=Projektleiter: | lblKopf1=Leistungen: | lblKopf2=Spesen: | lblKopf3=Subtotal: | "
              "lblKopf4=Vorschüsse: | lblKopf5=Total:\n"
              "grpKunde: lblKunde=Kunde: | lblKundeWert=Muster AG | lblKopfProjekt=Projekt: | lblKopfPhase=Phase: | "
              "lblKopfLeiter=Projektleiter: | lblKopf1=Leistungen: | lblKopf2=Spesen: | lblKopf3=Subtotal: | "
              "lblKopf4=Vorschüsse: | lblKopf5=Total:\n"
              "grpKunde: lblKunde=Kunde: | lblKundeWert=Beispiel GmbH | lblKopfProjekt=Projekt: | lblKopfPhase=Phase: | "
              "lblKopfLeiter=Projektleiter: | lblKopf1=Leistungen: | lblKopf2=Spesen: | lblKopf3=Subtotal: | "
              "lblKopf4=Vorschüsse: | lblKopf5=Total:\n");
    // For the first named customer, A and B give 30.05 + 50.00 = 80.05 in services and 45.05 +
    // 50.00 = 95.05 in total. Counting the phase rows of A as well would raise the services to
    // 110.10. D and E together make the 3.00 of the footer without a name.
    EXPECT_EQ(Lines(*run, "bndgrpKundeFooter"),
              "bndgrpKundeFooter: lblTotalKunde=Total für Kunde | lblTotalKundeWert= | lblSumKundeLeistungen=3.00 | "
              "lblSumKundeSpesen=0.00 | lblSumKundeSubtotal=3.00 | lblSumKundeVorschuss=0.00 | lblSumKundeTotal=3.00\n"
              "bndgrpKundeFooter: lblTotalKunde=Total für Kunde | lblTotalKundeWert=Muster AG | "
              "lblSumKundeLeistungen=80.05 | lblSumKundeSpesen=25.00 | lblSumKundeSubtotal=105.05 | "
              "lblSumKundeVorschuss=10.00 | lblSumKundeTotal=95.05\n"
              "bndgrpKundeFooter: lblTotalKunde=Total für Kunde | lblTotalKundeWert=Beispiel GmbH | "
              "lblSumKundeLeistungen=0.00 | lblSumKundeSpesen=7.75 | lblSumKundeSubtotal=7.75 | lblSumKundeVorschuss=0.00 | "
              "lblSumKundeTotal=7.75\n");
    // The summary covers the three footers: 3.00 + 95.05 + 7.75 = 105.80.
    EXPECT_EQ(Lines(*run, "bndSummary"), "bndSummary: lblGesamttotal=Gesamttotal: | lblGesamtLeistungen=83.05 | "
                                         "lblGesamtSpesen=32.75 | lblGesamtSubtotal=115.80 | lblGesamtVorschuss=10.00 | "
                                         "lblGesamtTotal=105.80\n");
}

TEST_F(AngefArb, ASecondRunReplacesTheRowsAndOpenEndsOfThePeriodPrintNoDate) {
    TProjekt* p = Project("P", kunde);
    Service(p, nullptr, 1000, 3);
    // Lies after the 15th, so it stays out of the first run and comes in only when the end of the
    // period is open.
    Service(p, nullptr, 2000, 20);
    std::unique_ptr<TReportRun> run = Report("REPANGEFARB", p, 1, 15);
    ASSERT_TRUE(run);
    EXPECT_NE(Lines(*run, "titleBand").find("lblTitle=Angefangene Arbeiten / 01.03.2026 - 15.03.2026"), std::string::npos);
    // A project without phases gets its total row and nothing else.
    EXPECT_EQ(p->ReportDetailMember()->Count(), 1);
    // A 0 stands for an open end of the period. Both services now count, 10.00 + 20.00 = 30.00,
    // and the text compared next has a single line, so the row of the first run must be gone.
    run = Report("REPANGEFARB", p, 0, 0);
    ASSERT_TRUE(run);
    EXPECT_EQ(Rows(p, 3), "Total für Projekt " + p->GetStringRepresentation(1) + "||30.00|0.00|30.00\n");
    const std::string title = Lines(*run, "titleBand");
    // The period field, unlike the title, keeps its dash when both dates are open.
    EXPECT_NE(title.find("lblPeriode= - "), std::string::npos) << title;
    // The title names the period's dates it has, without an empty side.
    for (const auto& [from, to, expected] : std::vector<std::tuple<int, int, std::string>>{
             {1, 15, "Angefangene Arbeiten / 01.03.2026 - 15.03.2026"},
             {0, 15, "Angefangene Arbeiten bis 15.03.2026"},
             {1, 0, "Angefangene Arbeiten ab 01.03.2026"},
             {0, 0, "Angefangene Arbeiten"}}) {
        // The wording follows the dates that exist: both joined by a dash, "bis" with the end
        // alone, "ab" with the start alone, and the bare title with neither.
        run = Report("REPANGEFARB", p, from, to);
        ASSERT_TRUE(run);
        EXPECT_EQ(BandLines(*run, "titleBand", {"lblTitle"}), std::vector<std::string>{expected}) << from << "-" << to;
    }

    // A declined prompt runs nothing and leaves the rows.
    struct Declining : TValuePrompts {
        // Returning false stands for a user who cancels the question for the period.
        bool AskPeriod(const std::string&, const std::string&, TDateTime&, TDateTime&) override { return false; }
    } declining;
    // The refusal must come before the old rows are cleared. The one row counted next is still
    // that of the last run in the loop above.
    EXPECT_EQ(RunReport("REPANGEFARB", nullptr, p, declining), nullptr);
    EXPECT_EQ(p->ReportDetailMember()->Count(), 1);

    // A project that is not productive prints the title and nothing else.
    TProjekt* internal = Project("I", kunde, false);
    // This service lies in the period and is open, so it would count on a productive project. Only
    // the project's flag keeps it out.
    Service(internal, nullptr, 1000, 3);
    run = Report("REPANGEFARB", internal, 1, 15);
    ASSERT_TRUE(run);
    EXPECT_EQ(internal->ReportDetailMember()->Count(), 0);
    // Both texts are joined, so a single comparison proves that neither a detail line nor a
    // customer header was printed.
    EXPECT_EQ(Lines(*run, "detailBand") + Lines(*run, "grpKunde"), "");
}

TEST_F(AngefArb, TheCostVariantAddsTheCostOfTheServicesPerRowCustomerAndReport) {
    TProjekt* p = Project("P", kunde);
    TProjektPhase* phase = Phase(p, "10");
    auto* s = static_cast<TLeistung*>(Service(p, phase, 0, 3));
    // With no stored value, the service is valued from its minutes and its rate: 90 / 60 x 100.00
    // = 150.00. The cost comes from the same minutes at the cost rate: 90 / 60 x 80.00 = 120.00.
    s->xWertExtMember()->SetToNull();
    s->MinutenIntMember()->SetAsInteger(90);
    s->AnsatzExtMember()->SetAsCurrency(Cents(10000));    // 100.00 an hour: 150.00
    s->AnsatzKostenMember()->SetAsCurrency(Cents(8000));  // 80.00 an hour: 120.00
    std::unique_ptr<TReportRun> run = Report("REPANGEFARBKOST", p, 1, 15);
    ASSERT_TRUE(run);
    // Everything up to the first line break is cut off, which drops the phase row. The comparison
    // covers the project's total row alone, with the cost as its sixth amount.
    EXPECT_EQ(Rows(p, 6).substr(Rows(p, 6).find('\n') + 1),
              "Total für Projekt " + p->GetStringRepresentation(1) + "||150.00|0.00|150.00|0.00|150.00|120.00\n");
    // Customer footer and summary are joined for the two searches below; the label names differ,
    // so each search can match in its own band only.
    const std::string footer = Lines(*run, "bndgrpKundeFooter") + Lines(*run, "bndSummary");
    EXPECT_NE(footer.find("lblSumKundeKosten=120.00"), std::string::npos) << footer;
    EXPECT_NE(footer.find("lblGesamtKosten=120.00"), std::string::npos) << footer;
    EXPECT_NE(Lines(*run, "titleBand").find("lblTitel6=Kosten:"), std::string::npos);
}

// All phases with their sub-phases, no total row; the project footer shows
// the project's advances (net) once and the subtotal less them.
TEST_F(AngefArb, PerProjectTheRowsCoverSubPhasesAndTheFooterShowsTheAdvancesOnce) {
    TProjekt* p = Project("P", kunde);
    TProjektPhase* main = Phase(p, "10");
    TProjektPhase* sub = Phase(p, "11", main);
    Service(p, main, 10000, 3);
    Service(p, sub, 5000, 3);
    Expense(p, sub, 1000, 4);
    Advance(p, 4000, 2);
    TProjekt* q = Project("Q", kunde);
    Service(q, nullptr, 2000, 3);
    Advance(q, 500, 2);
    // Q is put in first, yet the footers are expected with P before Q, so the order does not come
    // from the folder.
    TOrdner* folder = Folder({q, p});

    std::unique_ptr<TReportRun> run = Report("REPANGEFARBNACHPROJEKT", folder, 1, 15);
    ASSERT_TRUE(run);
    // Here each phase row carries its own total, unlike in the report per customer, and the
    // sub-phase has a row beside its parent. Neither row mentions the advance of 40.00, which
    // belongs to the project as a whole.
    EXPECT_EQ(Rows(p, 7), p->GetStringRepresentation(1) + "|" + main->GetStringRepresentation(1) +
                              "|100.00|0.00|100.00|0.00|100.00|0.00|100.00\n" + p->GetStringRepresentation(1) + "|" +
                              sub->GetStringRepresentation(1) + "|50.00|10.00|60.00|0.00|60.00|0.00|60.00\n");
    // Without phases the project has just one row, and this row does carry the advance: 20.00 -
    // 5.00 = 15.00. The last amount keeps the subtotal before the advance.
    EXPECT_EQ(Rows(q, 7), q->GetStringRepresentation(1) + "||20.00|0.00|20.00|5.00|15.00|5.00|20.00\n");
    // For P the footer takes off the advance that no row shows: 160.00 - 40.00 = 120.00. For Q the
    // advance is already on the row and must not be taken off again, so the footer stays at 15.00.
    EXPECT_EQ(Lines(*run, "bndgrpProjektFooter"),
              "bndgrpProjektFooter: lblTotalProjekt=Total für Projekt | lblTotalProjektCode=P | "
              "lblSumLeistungen=150.00 | lblSumSpesen=10.00 | lblSumSubtotal=160.00 | lblSumVorschuss=40.00 | "
              "lblSumTotal=120.00\n"
              "bndgrpProjektFooter: lblTotalProjekt=Total für Projekt | lblTotalProjektCode=Q | "
              "lblSumLeistungen=20.00 | lblSumSpesen=0.00 | lblSumSubtotal=20.00 | lblSumVorschuss=5.00 | "
              "lblSumTotal=15.00\n");
    // The subtotals 160.00 + 20.00 less the advances 40.00 + 5.00 make 135.00.
    EXPECT_EQ(Lines(*run, "bndSummary"), "bndSummary: lblGesamttotal=Gesamttotal: | lblGesamtLeistungen=170.00 | "
                                         "lblGesamtSpesen=10.00 | lblGesamtSubtotal=180.00 | "
                                         "lblGesamtVorschuss=45.00 | lblGesamtTotal=135.00\n");
}

TEST_F(AngefArb, ThePrintedReportShowsCompanyTitleAlignedAmountsAndPageNumbers) {
    SetStringSetting(space.System(), "Firma", "Muster Treuhand AG");
    TProjekt* p = Project("P-2026-01", kunde);
    TProjektPhase* phase = Phase(p, "Konzept");
    // 1'234.56 is expected in print as 1'234.55, rounded to 0.05.
    Service(p, phase, 123456, 3);
    Expense(p, phase, 4520, 4);
    Advance(p, 50000, 2);
    TProjekt* q = Project("P-2026-02", Customer("200", "Beispiel GmbH"));
    Service(q, nullptr, 98765, 3);
    TOrdner* folder = Folder({q, p});
    struct Case {
        const char* name;
        std::vector<const char*> own;  // what only this report prints
    };
    const Case cases[] = {
        {"REPANGEFARB", {"Total für Kunde", "Kunde:", "Muster AG"}},
        {"REPANGEFARBKOST", {"Total für Kunde", "Kosten:"}},
        {"REPANGEFARBNACHPROJEKT", {"Total für Projekt", "Projekt P-2026-01"}},
    };
    for (const Case& c : cases) {
        // The first project has 1'234.55 + 45.20 = 1'279.75, less the advance of 500.00 makes
        // 779.75. With the 987.65 of the second project the report ends at 1'767.40. These amounts
        // must appear in all three variants.
        const std::string printed = PrintedInMarch(c.name, folder);
        std::vector<const char*> expected{"Muster Treuhand AG", "Angefangene Arbeiten / 01.03.2026 - 31.03.2026",
                                          "1'234.55", "45.20", "1'279.75", "500.00", "779.75", "987.65",
                                          "1'767.40", "Gesamttotal:", "Seite 1"};
        // Texts that depend on the variant, such as the customer or project footer and the cost
        // heading, are added to the common list, so one loop checks both.
        expected.insert(expected.end(), c.own.begin(), c.own.end());
        for (const char* text : expected)
            EXPECT_NE(printed.find(text), std::string::npos) << c.name << ": " << text << "\n" << printed;
    }
}

// Stored projects: a run over many loads the period's entries class by
// class, a run over one project link by link; both count the same.
constexpr int kBulkProjectsForTest = projectrows::kBulkProjects + 4;

// Keeps its projects in a database file and sets up by hand the formats, evaluator, rights, labels
// and report service that the report runs rely on. SetUp opens the space with a logged-in
// employee, and TearDown closes it before the rights are withdrawn.
struct AngefArbStored : ::testing::Test {
    // Declared before the space that opens its file. Members are destroyed in reverse order, so
    // the database outlives the space even if TearDown did not run.
    BusinessDatabase database;
    std::unique_ptr<BusinessSpace> stored;

    void SetUp() override {
        SetFormatSettings(SwissGermanFormatSettings());
        InstallFIBInterfaces();
        TKernOcl::RegisterAsSystemEvaluator();
        stored = std::make_unique<BusinessSpace>(database.File(), false, AnsweredUserInstaller());
        stored->Session()->SetLoginObject(stored->New<TProjektbearbeiter>("Projektbearbeiter"));
        // Grants every right that is asked for, so no project or entry is held back for lack of
        // rights and the two kinds of run can differ only in how they load.
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
        InstallReportLabelHooks();
        InstallReportService();
    }
    void TearDown() override {
        stored.reset();
        // Takes the rule that grants everything out again, so that it does not stay in force for
        // tests that run later.
        SetAnsweredRights(nullptr);
    }
};

TEST_F(AngefArbStored, ARunOverManyProjectsCountsAsRunsProjectByProject) {
    // Puts the row helpers on top of the stored space, so the projects are built with the same
    // calls as in the tests above.
    ProjectRowSpace s(*stored);
    // The null entry gives every third project no customer, which brings this group into the large
    // run too.
    std::vector<TAdresseintrag*> customers{s.Customer("1", "Alpha AG"), s.Customer("2", "Beta AG"), nullptr};
    std::vector<TProjekt*> projects;
    std::vector<TProjektPhase*> phases;
    for (int i = 0; i < kBulkProjectsForTest; ++i) {
        TProjekt* p = s.Project("P" + std::to_string(100 + i), customers[static_cast<size_t>(i % 3)]);
        // Odd projects get a phase with a sub-phase. Even ones have no phases, and both pointers
        // stay null, so their entries sit on the project itself.
        TProjektPhase* main = i % 2 ? s.Phase(p, "10") : nullptr;
        TProjektPhase* sub = main ? s.Phase(p, "11", main) : nullptr;
        // The index is added in cents to most amounts, so neighbouring projects differ in their
        // figures. An entry credited to the wrong project in the large run would have a chance to
        // show in the comparison.
        s.Service(p, main, 1000 + i, 3);
        s.Service(p, sub, 2000 + i, 4);
        s.Service(p, main, 9900, 20);                    // after the period
        s.Service(p, main, 4400, 5, s.Invoice(p, 10));   // billed up to the end
        s.Service(p, sub, 300 + i, 5, s.Invoice(p, 16));  // valued after the end
        s.Expense(p, main, 700 + i, 6);
        // The invoice is valued on the 12th, within the period, so 10.00 of each advance are used
        // up and 40.00 plus the index in cents stay open.
        s.SetOff(s.Advance(p, 5000 + i, 2), s.Invoice(p, 12), 1000);
        projects.push_back(p);
    }
    auto* folder = stored->New<TOrdner>("Ordner");
    for (TProjekt* p : projects) folder->EintraegeMember()->AddKernObject(p);
    // The entry class makes this a folder of projects, set here through the class found by its
    // model name.
    folder->TypesMember()->Add(stored->System()->GetSystemRTInfo()->FindClassByModelName("Projekt"));
    // Writes the projects and their entries to the database before the first report runs on them.
    stored->System()->UpdateDatabase();

    for (const char* name : {"REPANGEFARB", "REPANGEFARBNACHPROJEKT"}) {
        ASSERT_TRUE(s.Report(name, folder, 1, 15)) << name;
        std::vector<std::string> together;
        // The rows live on the projects and each run replaces them. The texts of the large run
        // must therefore be collected for all projects before the first single run starts.
        for (TProjekt* p : projects) together.push_back(Rows(p, 7));
        for (size_t i = 0; i < projects.size(); ++i) {
            // With one project as root the run stays below the bulk limit and loads its entries
            // the other way; the text must still be identical.
            ASSERT_TRUE(s.Report(name, projects[i], 1, 15));
            EXPECT_EQ(Rows(projects[i], 7), together[i]) << name << " " << i;
        }
    }
    // The first project: 10.00 + 20.00 + 3.00 open or valued after the end, 7.00 expenses,
    // the advance less what the invoice valued on the 12th set off.
    ASSERT_TRUE(s.Report("REPANGEFARB", folder, 1, 15));
    // Comparing two runs would not notice an error they share, so one project is also checked
    // against fixed figures. It has no phases: 33.00 + 7.00 = 40.00, and the open advance of 50.00
    // - 10.00 = 40.00 brings the total to 0.00. The 99.00 after the period and the 44.00 already
    // billed stay out.
    EXPECT_EQ(Rows(projects[0], 5),
              "Total für Projekt P100||33.00|7.00|40.00|40.00|0.00\n");
}

}  // namespace
}  // namespace kalmor::test
