// The invoiced turnover reports: which invoices count in the period, the
// discounts printed negated, the advances not yet set off, phases and
// sub-phases, the customer and report totals and the printed page.
#include "reports/projects/ProjectTurnover.h"

#include <gtest/gtest.h>

#include <sstream>

#include "business/tests/EntryTestSupport.h"
#include "reports/tests/ProjectRowSpace.h"

namespace kalmor::test {
namespace {

using ProjektUmsatz = ProjectRowReports;

// The period of the 5th to the 15th.
TEST_F(ProjektUmsatz, AnInvoiceCountsWhenBilledWithAValueDateInThePeriod) {
    struct Case {
        const char* what;
        int valuta;  // 0: not billed
        bool counts;
    };
    const Case cases[] = {
        {"valued on the first day", 5, true},  {"valued on the last day", 15, true},
        {"valued the day before", 4, false},   {"valued the day after", 16, false},
        {"not billed", 0, false},
    };
    for (const char* name : {"REPPROJKUNDENUMSATZ", "REPPROJEKTUMSATZ"}) {
        for (const Case& c : cases) {
            // A new project for each case keeps the invoices and rows of earlier cases out of the
            // result, since the report runs on this project alone.
            TProjekt* p = Project("P", kunde);
            TRechnung* invoice = Invoice(p, c.valuta);
            Service(p, nullptr, 30010, 1, invoice);  // the entry's own date does not matter
            Expense(p, nullptr, 1234, 20, invoice);  // 12.34: 12.35
            ASSERT_TRUE(Report(name, p, 5, 15));
            // Only REPPROJEKTUMSATZ is expected to put the project's code into string2 of the row;
            // the row text compared next is the same for both reports.
            const std::string code = std::string(name) == "REPPROJEKTUMSATZ" ? "P" : "";
            // The amounts are services, expenses, subtotal, discount, advances and total: 300.10 +
            // 12.35 = 312.45. An invoice that does not count leaves no row at all, not a row of
            // zeros.
            EXPECT_EQ(Rows(p, 6), c.counts ? "Total für Projekt " + p->GetStringRepresentation(1) +
                                                 "||300.10|12.35|312.45|0.00|0.00|312.45\n"
                                           : "")
                << name << ", " << c.what;
            // Without a counting invoice the list of rows is empty, so element 0 may be read only
            // in the other cases.
            if (c.counts) {
                auto* row = static_cast<TReportDetail*>(p->ReportDetailMember()->GetKernObject(0));
                EXPECT_EQ(row->string2Member()->GetAsString(), code) << name;
            }
        }
    }
}

// A discount stored positive prints negative under "Zu-/Abschlag:" and
// lowers the total, on the line, in the customer footer and the summary.
TEST_F(ProjektUmsatz, ADiscountPrintsNegatedAndLowersTheTotal) {
    TProjekt* p = Project("P", kunde);
    TProjektPhase* phase = Phase(p, "10");
    // The last argument is the discount, 100.00, passed as a positive amount.
    TRechnung* invoice = Invoice(p, 10, 10000);
    Service(p, phase, 150000, 3, invoice);
    TProjekt* q = Project("Q", kunde);
    Service(q, nullptr, 20000, 3, Invoice(q, 12, 1234));  // the invoice rounds it to 12.35
    std::unique_ptr<TReportRun> run = Report("REPPROJKUNDENUMSATZ", Folder({q, p}), 1, 15);
    ASSERT_TRUE(run);
    // The stored rows keep the discount positive; the sign turns only in printing. Discount,
    // advances and total belong to the project, so the phase row holds zeros there and the total
    // row holds 100.00 and 1'400.00.
    EXPECT_EQ(Rows(p, 6), p->GetStringRepresentation(1) + "|" + phase->GetStringRepresentation(1) +
                              "|1'500.00|0.00|1'500.00|0.00|0.00|0.00\nTotal für Projekt " +
                              p->GetStringRepresentation(1) + "||1'500.00|0.00|1'500.00|100.00|0.00|1'400.00\n");
    const std::string detail = Lines(*run, "detailBand");
    EXPECT_NE(detail.find("lblSubtotal=1'500.00 | lblbldRabatt=-100.00 | lblbldVorschuss=0.00 | lblbldTotal=1'400.00"),
              std::string::npos) << detail;
    // The line break at the end of the searched text proves that the total is empty too, and not
    // just the start of a longer value.
    EXPECT_NE(detail.find("lblSubtotal=1'500.00 | lblbldRabatt= | lblbldVorschuss= | lblbldTotal=\n"),
              std::string::npos) << "the phase row prints no discount, advance or total\n" << detail;
    // 12.34 is rounded to the nearest 0.05, and 200.00 - 12.35 = 187.65.
    EXPECT_NE(detail.find("lblSubtotal=200.00 | lblbldRabatt=-12.35 | lblbldVorschuss=0.00 | lblbldTotal=187.65"),
              std::string::npos) << detail;
    // Only the total rows feed the footer: 1'500.00 + 200.00 = 1'700.00 and 100.00 + 12.35 =
    // 112.35. Adding the phase row as well would give services of 3'200.00.
    EXPECT_EQ(Lines(*run, "bndgrpKundeFooter"),
              "bndgrpKundeFooter: lblTotalKunde=Total für Kunde | lblTotalKundeWert=Muster AG | "
              "lblSumKundeLeistungen=1'700.00 | lblSumKundeSpesen=0.00 | lblSumKundeSubtotal=1'700.00 | "
              "lblSumKundeRabatt=-112.35 | lblSumKundeVorschuss=0.00 | lblSumKundeTotal=1'587.65\n");
    // Both projects belong to the same customer, so the report's totals equal those of the single
    // customer footer.
    EXPECT_EQ(Lines(*run, "bndSummary"),
              "bndSummary: lblGesamttotal=Gesamttotal: | lblGesamtLeistungen=1'700.00 | lblGesamtSpesen=0.00 | "
              "lblGesamtSubtotal=1'700.00 | lblGesamtRabatt=-112.35 | lblGesamtVorschuss=0.00 | "
              "lblGesamtTotal=1'587.65\n");
}

TEST_F(ProjektUmsatz, AdvancesCountUntilSetOffOnAnInvoiceValuedUpToThePeriodEnd) {
    TProjekt* p = Project("P", kunde);
    TVorschuss* advance = Advance(p, 25000, 6);
    SetOff(advance, Invoice(p, 20), 10000);  // valued after the end: counts in full
    TVorschuss* other = Advance(p, 4000, 7);
    // Valued within the period, so 15.00 of the 40.00 are used up and 25.00 stay open.
    SetOff(other, Invoice(p, 9), 1500);
    Advance(p, 99900, 2);  // before the period
    Advance(p, 3, 8);      // the advances are summed exactly, not rounded
    // Expected are 250.00 + 25.00 + 0.03 = 275.03; rounding to 0.05 would turn this into 275.05.
    std::unique_ptr<TReportRun> run = Report("REPPROJKUNDENUMSATZ", p, 5, 15);
    ASSERT_TRUE(run);
    // The invoice valued on the 9th bills nothing and gives no discount.
    EXPECT_EQ(Rows(p, 6), "Total für Projekt " + p->GetStringRepresentation(1) + "||0.00|0.00|0.00|0.00|275.03|275.03\n");
    // Unlike a discount, an open advance prints positive and raises the total.
    EXPECT_NE(Lines(*run, "detailBand").find("lblbldVorschuss=275.03 | lblbldTotal=275.03"), std::string::npos);
}

// Services on a sub-phase match no direct phase.
TEST_F(ProjektUmsatz, PerCustomerSubPhasesAreLeftOutAndTheReportTotalsCoverThemAndRestartPerRun) {
    TProjekt* p = Project("P", kunde);
    TProjektPhase* main = Phase(p, "10");
    TProjektPhase* sub = Phase(p, "11", main);
    TRechnung* invoice = Invoice(p, 10);
    Service(p, sub, 7000, 3, invoice);
    Expense(p, sub, 1000, 3, invoice);
    // With its entries on the sub-phase alone, the project gets not even a total row in the report
    // per customer.
    ASSERT_TRUE(Report("REPPROJKUNDENUMSATZ", p, 1, 15));
    EXPECT_EQ(Rows(p, 6), "");

    // The report is created by hand here so that one and the same form can run twice and its
    // totals can be read between the steps.
    std::unique_ptr<TIntReport> report = GetReportManager().CreateReportByName("REPPROJEKTUMSATZ", p);
    ASSERT_TRUE(report);
    // The cast to a reference throws when the form is of another type, so the lines below need no
    // check for null.
    auto& form = dynamic_cast<TrepProjektUmsatz&>(*report->ReportForm);
    form.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{
        {"PeriodeFrom", Variant::FromDateTime(March(1))}, {"PeriodeTo", Variant::FromDateTime(March(15))}}));
    // Totals kept from the first pass would show up in the second as 140.00 instead of 70.00.
    for (int run = 0; run < 2; ++run) {
        bool cancel = false;
        // BeforeRun writes the rows and adds up the totals, so it has to come before the rows and
        // ServicesTotal are read and before Generate prints them.
        form.BeforeRun(report.get(), cancel);
        ASSERT_FALSE(cancel);
        EXPECT_EQ(Rows(p, 6), "P|" + sub->GetStringRepresentation(1) + "|70.00|10.00|80.00|0.00|0.00|0.00\n" +
                                  "Total für Projekt P||70.00|10.00|80.00|0.00|0.00|80.00\n")
            << "run " << run;
        EXPECT_EQ(form.ServicesTotal().Value, Cents(7000)) << "run " << run;
        const std::string summary = Lines(*form.Generate(), "bndSummary");
        EXPECT_EQ(summary, "bndSummary: lblGesamttotal=Gesamttotal: | lblGesamtLeistungen=70.00 | "
                           "lblGesamtSpesen=10.00 | lblGesamtSubtotal=80.00 | lblGesamtRabatt=0.00 | "
                           "lblGesamtVorschuss=0.00 | lblGesamtTotal=80.00\n")
            << "run " << run;
    }
}

TEST_F(ProjektUmsatz, ThePrintedReportsShowCompanyTitleNegatedDiscountsAndTotals) {
    SetStringSetting(space.System(), "Firma", "Muster Treuhand AG");
    TProjekt* p = Project("P-2026-01", kunde);
    TProjektPhase* phase = Phase(p, "Konzept");
    TRechnung* invoice = Invoice(p, 10, 10000);
    // 1'234.56 is rounded to 1'234.55 on the printed page.
    Service(p, phase, 123456, 3, invoice);
    Expense(p, phase, 4520, 4, invoice);
    Advance(p, 50000, 2);
    TProjekt* q = Project("P-2026-02", Customer("200", "Beispiel GmbH"));
    Service(q, nullptr, 98765, 3, Invoice(q, 12));
    TOrdner* folder = Folder({q, p});
    for (const char* name : {"REPPROJKUNDENUMSATZ", "REPPROJEKTUMSATZ"}) {
        // For the first customer 1'234.55 + 45.20 = 1'279.75, less the discount of 100.00 and plus
        // the advance of 500.00 makes 1'679.75. With the 987.65 of the second customer the report
        // ends at 2'667.40.
        const std::string printed = PrintedInMarch(name, folder);
        for (const char* expected : {"Muster Treuhand AG", "Kundenumsatz fakturiert", "Periode:",
                                     "01.03.2026 - 31.03.2026", "Zu-/Abschlag:", "1'234.55", "45.20", "1'279.75",
                                     "-100.00", "500.00", "1'679.75", "987.65", "Gesamttotal:", "2'667.40", "Seite 1"})
            EXPECT_NE(printed.find(expected), std::string::npos) << name << ": " << expected << "\n" << printed;
    }
}

}  // namespace
}  // namespace kalmor::test
