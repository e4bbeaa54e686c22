// The dunning list on an embedded database: which roots it runs on and
// what they list, the groups per deputy main employee with a page each and
// their sums, the order inside a group, and the printed pages.
#include "reports/invoicing/DunningList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "reports/service/ReportService.h"
#include "reports/tests/RunText.h"
#include "reports/tests/StoredReports.h"

namespace kalmor::test {
namespace {

// Creates invoices with their projects, customers and deputies, starts the dunning list on a
// chosen root and reads back the recorded bands, the page layout and the PDF text. The report is
// started through a stored definition that carries its internal name, which is why the report
// service is installed first. A null run means the root was refused, whereas a run without rows
// means that nothing on it needs dunning. Totals and paid amounts are written straight into the
// invoices, so the expected sums follow from the arguments alone.
class Mahnliste : public StoredReports {
protected:
    // Runs before the test body, so the service is in place when Run starts a report.
    Mahnliste() { InstallReportService(); }

    // A null deputy or an empty customer leaves that link unset. The tests need both gaps: without
    // a deputy the group is headed "kein HBStv", and without a customer the row has a blank name.
    TProjekt* ProjectOf(const std::string& code, TProjektbearbeiter* deputy, const std::string& customer) {
        TProjekt* p = Project(code);
        if (deputy) Link(p, "HBStv", deputy);
        if (!customer.empty()) {
            auto* firma = space.New<TFirma>("Firma");
            firma->NameMember()->SetAsString(customer);
            Link(p, "Kunde", firma);
        }
        return p;
    }
    // A billed invoice of the total with what was paid of it so far.
    TRechnung* Invoice(TProjekt* p, const std::string& number, int day, int64_t totalCents, int64_t paidCents,
                       int level = 0, bool paid = false) {
        auto* r = space.New<TRechnung>("Rechnung");
        r->SetProjektObject(p);
        r->NummerMember()->SetAsString(number);
        r->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
        r->VerrechnetMember()->SetAsBoolean(true);
        r->verrTotalMember()->SetAsCurrency(Cents(totalCents));
        r->xBetragBezahltMember()->SetAsCurrency(Cents(paidCents));
        r->MahnstufeMember()->SetAsInteger(level);
        r->BezahltMember()->SetAsBoolean(paid);
        return r;
    }
    TOrdner* Folder(const std::vector<TRechnung*>& invoices) {
        auto* folder = space.New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString("Offene Rechnungen");
        // Declares what the folder holds. The folder with "Projekt" here is among the roots the
        // report refuses.
        folder->TypesMember()->SetAsString("Rechnung");
        for (TRechnung* r : invoices) folder->Add(r);
        return folder;
    }
    // A run as the desktop starts it: from the report's definition.
    std::unique_ptr<TReportRun> Run(TKernObject* root) {
        auto* definition = space.New<TBerichtIntern>("BerichtIntern");
        definition->InternalNameMember()->SetAsString("repMahnliste");
        definition->BerichtNameMember()->SetAsString("Mahnliste");
        // Writes the definition, and the records the test has set up so far, before the report is
        // started.
        space.Save();
        TValuePrompts none;
        return RunReport("", definition, root, none);
    }
};

// The folder holds one invoice of each kind, and the single invoices serve as roots again, so the
// same rules are tried on both paths. R-3 remains listed because 300.00 of its 800.00 are paid and
// its paid flag is not set.
TEST_F(Mahnliste, TheRootDecidesWhatIsListedOrRefusesTheRun) {
    TProjekt* p = ProjectOf("P-1", nullptr, "Beispiel GmbH");
    TRechnung* open = Invoice(p, "R-1", 2, 100000, 0);
    TRechnung* paid = Invoice(p, "R-2", 3, 50000, 50000, 0, true);
    TRechnung* partly = Invoice(p, "R-3", 4, 80000, 30000, 1);
    TRechnung* cancelled = Invoice(p, "R-4", 5, 70000, 0);
    cancelled->StorniertMember()->SetAsBoolean(true);
    TRechnung* proforma = Invoice(p, "R-5", 6, 60000, 0);
    proforma->proformaMember()->SetAsBoolean(true);
    TOrdner* invoices = Folder({open, paid, partly, cancelled, proforma});
    auto* projects = space.New<TOrdner>("Ordner");
    projects->TypesMember()->SetAsString("Projekt");
    projects->Add(p);
    // Keeps refusal and empty result apart: with runs false no run may come back, with runs true
    // and no rows the run must exist and list nothing.
    struct Case {
        const char* what;
        TKernObject* root;
        bool runs;
        std::vector<std::string> rows;
    };
    for (const Case& c : std::vector<Case>{
             {"a folder of invoices: its unpaid ones, neither cancelled nor pro-forma", invoices, true, {"R-1", "R-3"}},
             {"an unpaid invoice: itself", partly, true, {"R-3"}},
             {"a paid invoice: runs without rows", paid, true, {}},
             {"a cancelled invoice: nothing to dun", cancelled, true, {}},
             {"a pro-forma invoice: nothing to dun", proforma, true, {}},
             {"a project", p, false, {}},
             {"a folder of projects", projects, false, {}},
         }) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TReportRun> run = Run(c.root);
        // Ends the test when a run is missing against expectation, so the lines below never follow
        // a null pointer. A refusal that was expected just moves on to the next case.
        ASSERT_EQ(run != nullptr, c.runs);
        if (!run) continue;
        EXPECT_EQ(BandLines(*run, "detailBand", {"lblNummer"}), c.rows);
        // Holds for the runs without rows too: they still produce at least one page.
        EXPECT_FALSE(run->Pages.Pages.empty());
    }
}

// Projects without a deputy: a single group, ordered by customer, then by
// number.
TEST_F(Mahnliste, InvoicesWithoutDeputyFormOneGroupHeadedKeinHBStv) {
    TProjekt* zebra = ProjectOf("P-1", nullptr, "Zebra AG");
    TProjekt* alpha = ProjectOf("P-2", nullptr, "Alpha AG");
    TProjekt* bare = ProjectOf("P-3", nullptr, "");
    // The invoices are handed over in neither customer nor number order, R-7, R-9, R-8, R-5, so
    // the expected sequence can come only from sorting. R-8 before R-9 shows the number deciding
    // within one customer.
    std::unique_ptr<TReportRun> run = Run(Folder({Invoice(zebra, "R-7", 5, 20000, 0), Invoice(alpha, "R-9", 6, 30000, 0),
                                                  Invoice(alpha, "R-8", 7, 40000, 10000), Invoice(bare, "R-5", 8, 500, 0)}));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(BandLines(*run, "grpHBStv", {"lblHBStv"}), std::vector<std::string>{"kein HBStv"});
    EXPECT_EQ(BandLines(*run, "detailBand", {"lblNummer", "lblKunde"}),
              (std::vector<std::string>{"R-5 | ", "R-8 | Alpha AG", "R-9 | Alpha AG", "R-7 | Zebra AG"}))
        << "no customer first, then by customer, then by number";
    // The total is 200.00 + 300.00 + 400.00 + 5.00 = 905.00. Of R-8 100.00 are paid, which leaves
    // 805.00 outstanding.
    EXPECT_EQ(BandLines(*run, "bndHBStvFooter", {"lblTotalFuer", "lblTotalHBStv", "lblSummeTotal", "lblSummeAusstehend"}),
              std::vector<std::string>{"Total für | kein HBStv | 905.00 | 805.00"});
    EXPECT_EQ(run->Pages.Pages.size(), 1u);
}

// Two deputies: a group for each on a page of its own, with the sums of the
// group only; what is outstanding is the total less what was paid.
TEST_F(Mahnliste, EachDeputyHasAPageWithTheSumsOfHisInvoices) {
    // Meier is created first and has the first invoice, yet Ammann's group is expected first, so
    // the order does not follow creation.
    TProjektbearbeiter* meier = NewEmployee("Meier Hans", "HM");
    TProjektbearbeiter* ammann = NewEmployee("Ammann Eva", "EA");
    TProjekt* p1 = ProjectOf("P-1", meier, "Beispiel GmbH");
    TProjekt* p2 = ProjectOf("P-2", ammann, "Muster AG");
    TProjekt* p3 = ProjectOf("P-3", meier, "Alpha AG");
    // Meier's invoices come to 1'500.00 + 123.45 = 1'623.45 and, with 300.00 paid, to 1'323.45
    // outstanding. The paid 2026-014 must not enter Ammann's sums, which stay at 800.00.
    std::unique_ptr<TReportRun> run = Run(Folder({
        Invoice(p1, "2026-011", 2, 150000, 30000, 1),
        Invoice(p2, "2026-012", 3, 80000, 0, 2),
        Invoice(p3, "2026-013", 4, 12345, 0),
        Invoice(p2, "2026-014", 5, 99900, 99900, 0, true),  // paid
    }));
    ASSERT_NE(run, nullptr);
    // Within Meier's group, 2026-013 precedes 2026-011 because Alpha AG sorts before Beispiel
    // GmbH; the customer outranks the number.
    EXPECT_EQ(BandLines(*run, "detailBand",
                        {"lblNummer", "lblDatum", "lblKunde", "lblTotal", "lblAusstehend", "lblMahnstufe"}),
              (std::vector<std::string>{"2026-012 | 03.03.2026 | Muster AG | 800.00 | 800.00 | 2",
                                        "2026-013 | 04.03.2026 | Alpha AG | 123.45 | 123.45 | 0",
                                        "2026-011 | 02.03.2026 | Beispiel GmbH | 1'500.00 | 1'200.00 | 1"}));
    EXPECT_EQ(BandLines(*run, "bndHBStvFooter", {"lblTotalHBStv", "lblSummeTotal", "lblSummeAusstehend"}),
              (std::vector<std::string>{"Ammann Eva | 800.00 | 800.00", "Meier Hans | 1'623.45 | 1'323.45"}));

    // The pages: the title on the first only, each group at the top of its
    // own page (below the title on the first), the page number on each.
    const std::vector<TReportPage>& pages = run->Pages.Pages;
    // Must hold before the two pages are indexed below.
    ASSERT_EQ(pages.size(), 2u);
    // The band names page by page in the order they were placed. The page header is skipped, so
    // the comparison says nothing about it.
    std::vector<std::vector<std::string>> bands;
    for (const TReportPage& page : pages) {
        bands.emplace_back();
        for (const TPlacedBand& placed : page.Bands)
            if (placed.Record->Band->Name != "pageHeaderBand") bands.back().push_back(placed.Record->Band->Name);
    }
    EXPECT_EQ(bands[0], (std::vector<std::string>{"titleBand", "grpHBStv", "detailBand", "bndHBStvFooter",
                                                  "pageFooterBand"}));
    EXPECT_EQ(bands[1], (std::vector<std::string>{"grpHBStv", "detailBand", "detailBand", "bndHBStvFooter",
                                                  "pageFooterBand"}));

    const std::string text = PdfTextOf(*run, dir.Path(), "Mahnliste");
    // A form feed separates the pages in the extracted text. The first one splits it, and the
    // second part begins with the form feed itself.
    const size_t pageBreak = text.find('\f');
    ASSERT_NE(pageBreak, std::string::npos) << text;
    const std::string first = text.substr(0, pageBreak), second = text.substr(pageBreak);
    for (const char* expected : {"Mahnliste", "Ammann Eva", "Rech.-Nr.:", "Datum:", "Kunde:", "Total:", "Ausstehend:",
                                 "Mahnstufe:", "aktuell:", "neu:", "Mahnen?", "2026-012", "Muster AG", "Seite 1"})
        EXPECT_NE(first.find(expected), std::string::npos) << expected << "\n" << first;
    for (const char* expected : {"Meier Hans", "Mahnstufe:", "2026-011", "2026-013", "1'500.00", "1'200.00", "Seite 2"})
        EXPECT_NE(second.find(expected), std::string::npos) << expected << "\n" << second;
    for (const auto& [page, deputy] : {std::pair{first, "Ammann Eva"}, std::pair{second, "Meier Hans"}}) {
        // The deputy's name also stands in the group head, so the search for it starts at the
        // footer's "Total für".
        const size_t total = page.find("Total für");
        ASSERT_NE(total, std::string::npos) << page;
        // The name must come before the end of that line. If it is missing, find returns npos, the
        // largest value, and the comparison fails.
        EXPECT_LT(page.find(deputy, total), page.find('\n', total)) << "the footer names the deputy\n" << page;
    }
    EXPECT_EQ(second.find("Mahnliste"), std::string::npos) << "the title prints on the first page only";
    EXPECT_EQ(first.find("Meier Hans"), std::string::npos) << first;
}

}  // namespace
}  // namespace kalmor::test
