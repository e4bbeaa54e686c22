// The invoice journal over a folder of projects on an embedded database:
// discounts with the sign turned and rounded to 0.05, the sections, the
// order of the open invoices by project, and the period, which the date
// decides, not the value date.
#include "reports/invoicing/InvoiceJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/StoredReports.h"

namespace kalmor::test {
namespace {

// Takes hundredths of a franc and multiplies by 100, because FromScaled counts in ten-thousandths:
// Rappen(1234) passes 123400, which is 12.34.
Currency Rappen(int64_t hundredths) { return Currency::FromScaled(hundredths * 100); }

// Fixture on the stored object space. A test creates projects and invoices, CollectMarch saves
// them and runs the report's BeforeRun, and after that the collected lists can be read through
// Section(0) to Section(2) and Advances(), or the report printed with Generate. Section 0 holds
// billed and posted invoices, section 1 billed ones not yet posted, section 2 the open ones.
class Journal : public StoredReports {
protected:
    // Leaves the billed and posted flags alone, so an invoice made here counts as open and lands
    // in section 2 until a test sets VerrechnetMember. The year is fixed at 2026 to match the
    // period of CollectMarch.
    TRechnung* Invoice(TProjekt* p, const std::string& number, int month, int day) {
        auto* i = space.New<TRechnung>("Rechnung");
        i->SetProjektObject(p);
        i->NummerMember()->SetAsString(number);
        i->DatumMember()->SetAsDate(EncodeDate(2026, month, day));
        return i;
    }
    // Saves, and lets the journal collect what it lists of March 2026 on the
    // root (of the project type when one is given).
    void CollectMarch(TrepFakturajournal& form, TKernObject* root, const std::string& projectType = "") {
        space.Save();
        form.SetRootObject(root);
        // Both ends belong to the period: invoices dated 1 March and 31 March are listed, those of
        // 28 February and 1 April are not.
        std::map<std::string, Variant> answers{{"DatumsintervallFrom", Variant(EncodeDate(2026, 3, 1))},
                                               {"DatumsintervallTo", Variant(EncodeDate(2026, 3, 31))}};
        // The type is given as the id of the TProjektTyp object in text form. Without one the
        // answer is left out altogether instead of being sent empty.
        if (!projectType.empty()) answers["DatumsintervallProjekttyp"] = Variant(projectType);
        form.SetPrompts(std::make_shared<TValuePrompts>(std::move(answers)));
        // Starts as true so that BeforeRun has to clear it itself; a BeforeRun that left the flag
        // untouched would fail the check below.
        bool cancel = true;
        form.BeforeRun(nullptr, cancel);
        // A fatal assertion leaves only this helper, not the test that called it, which is why the
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_FALSE(cancel);
    }
    // Keeps the order of the list, so a test can check sorting with it. The cast is unchecked:
    // pass only lists of invoices, not Advances().
    std::vector<std::string> Numbers(TKernObjectList* list) {
        std::vector<std::string> numbers;
        for (int i = 0; i < list->GetCount(); ++i)
            numbers.push_back(static_cast<TRechnung*>(list->GetKernObject(i))->NummerMember()->GetAsString());
        return numbers;
    }
};

// Traced: 12.34 rounds up to 12.35 and 12.32 down to 12.30, both printed negative; zero gets no
// minus sign; -2.52 becomes a positive 2.50; 1234.56 rounds to 1234.55 and is grouped with an
// apostrophe.
TEST_F(Journal, DiscountsTurnTheirSignAndRoundToFiveCents) {
    for (const auto& [hundredths, text] : std::vector<std::pair<int64_t, std::string>>{
             {1234, "-12.35"}, {1232, "-12.30"}, {0, "0.00"}, {-252, "2.50"}, {123456, "-1'234.55"}})
        EXPECT_EQ(JournalDiscountText(Rappen(hundredths)), text) << hundredths;
}

TEST_F(Journal, ListsTheInvoicesOfThePeriodTheOpenOnesByProject) {
    // The project that sorts last is created first and also added to the folder first, so the
    // expected order cannot come from the order of creation or of the folder.
    TProjekt* zebra = Project("Z-9");
    TProjekt* alpha = Project("A-1");
    auto* folder = space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Projekt");
    folder->Add(zebra);
    folder->Add(alpha);
    // By date or by number R-3 would come before R-4. Only the project code, A-1 before Z-9, puts
    // R-4 in front.
    Invoice(zebra, "R-3", 3, 2);
    Invoice(alpha, "R-4", 3, 20);
    Invoice(zebra, "R-5", 3, 10);
    Invoice(alpha, "R-1", 1, 15);  // outside the period
    TrepFakturajournal form;
    ASSERT_NO_FATAL_FAILURE(CollectMarch(form, folder));
    // No invoice here is marked as billed, so both billed sections stay empty.
    EXPECT_TRUE(Numbers(form.Section(0)).empty());
    EXPECT_TRUE(Numbers(form.Section(1)).empty());
    const std::vector<std::string> open = Numbers(form.Section(2));
    // Fatal, because the next lines index the first element and step past it with begin() + 1.
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0], "R-4") << "the project A-1 first";
    // Behind A-1 come the two invoices of Z-9, where number and date give the same order.
    EXPECT_EQ(std::vector<std::string>(open.begin() + 1, open.end()), (std::vector<std::string>{"R-3", "R-5"}));
    // Works on what BeforeRun collected, so it has to follow CollectMarch on the same form. The
    // stream text writes each field as label=text, the form the searches below rely on.
    std::shared_ptr<TReportRun> run = form.Generate();
    const std::string text = run->Stream.Text();
    EXPECT_NE(text.find("lblSection=Offen:"), std::string::npos) << text;
    EXPECT_NE(text.find("lblPeriode=Periode: 01.03.2026 - 31.03.2026"), std::string::npos) << text;
    WritePdf(run->Pages, dir.File("Fakturajournal.pdf"), run->Title);
    // With the variable set, the PDF is kept for looking at after the run. The folder must exist
    // already, since copy_file throws when it cannot write the target; a copy of an earlier run is
    // replaced.
    if (const char* keep = std::getenv("KALMOR_REPORT_PDF_DIR"))
        std::filesystem::copy_file(dir.File("Fakturajournal.pdf"), std::string(keep) + "/Fakturajournal.pdf",
                                   std::filesystem::copy_options::overwrite_existing);
}

// Only a container of projects gives its projects; a project gives itself;
// any other root, even one that holds projects, runs with nothing listed.
TEST_F(Journal, TheRootDecidesWhichProjectsAreListed) {
    // Two types and three projects: P-1 is of the first type, P-2 of the second, P-3 of none. P-3
    // therefore shows up only when no type is chosen.
    auto* building = space.New<TProjektTyp>("ProjektTyp");
    auto* study = space.New<TProjektTyp>("ProjektTyp");
    TProjekt* p1 = Project("P-1");
    p1->SettypObject(building);
    TProjekt* p2 = Project("P-2");
    p2->SettypObject(study);
    TProjekt* p3 = Project("P-3");
    p3->SettypObject(nullptr);  // a new project takes a type by default
    auto* customer = space.New<TFirma>("Firma");
    customer->NameMember()->SetAsString("Beispiel AG");
    // Ties the address to P-1, which has an invoice in the period. The case with the address as
    // root then shows that such a link is not followed to the project.
    p1->SetKundeObject(customer);
    // Builds a folder whose declared types are set apart from what it holds, since the declared
    // types decide whether it counts as a container of projects. The entries must be TUserEintrag
    // objects, as the cast is unchecked.
    const auto folder = [&](const char* types, const std::vector<TKernObject*>& entries) {
        auto* f = space.New<TOrdner>("Ordner");
        f->TypesMember()->SetAsString(types);
        for (TKernObject* e : entries) f->Add(static_cast<TUserEintrag*>(e));
        return f;
    };
    std::vector<TKernObject*> invoices;
    // Each project gets exactly one invoice and one advance within March, so the number of
    // advances expected in a case equals the number of its invoices.
    for (auto [p, number] : std::vector<std::pair<TProjekt*, const char*>>{{p1, "R-1"}, {p2, "R-2"}, {p3, "R-3"}}) {
        invoices.push_back(Invoice(p, number, 3, 5));
        auto* v = space.New<TVorschuss>("Vorschuss");
        v->SetProjektObject(p);
        v->DatumMember()->SetAsDate(EncodeDate(2026, 3, 6));
        v->BezeichnungMember()->SetAsString("Akonto");
        v->BetragMember()->SetAsCurrency(Rappen(10000));
    }
    TOrdner* projects = folder("Projekt", {p1, p2, p3});
    TOrdner* invoiceFolder = folder("Rechnung", invoices);
    // Holds real projects, yet lists nothing: a second type next to Projekt is enough for the
    // folder not to count as a container of projects.
    TOrdner* mixed = folder("Notiz,Projekt", {p1, p2});
    space.Save();
    struct Case {
        const char* what;
        TKernObject* root;
        std::string type;
        std::vector<std::string> numbers;
    };
    // An empty type means no choice, so all three projects are listed. With a type chosen the same
    // folder gives one project: R-1 for the first type, R-2 for the second, and R-3 for neither.
    for (const Case& c : std::vector<Case>{
             {"a folder of projects", projects, "", {"R-1", "R-2", "R-3"}},
             {"a project", p2, "", {"R-2"}},
             {"a folder of projects, one type chosen", projects, building->GetId()->AsString(), {"R-1"}},
             {"a folder of projects, the other type", projects, study->GetId()->AsString(), {"R-2"}},
             {"a folder of invoices", invoiceFolder, "", {}},
             {"an address", customer, "", {}},
             {"a folder of notes and projects", mixed, "", {}},
         }) {
        SCOPED_TRACE(c.what);
        // A new form for each case, so that nothing collected for one root can show up under the
        // next.
        TrepFakturajournal form;
        ASSERT_NO_FATAL_FAILURE(CollectMarch(form, c.root, c.type));
        std::vector<std::string> numbers;
        // Which section an invoice falls into does not matter here, only whether it is listed at
        // all. The three sections are therefore joined and sorted before the comparison.
        for (int s = 0; s < 3; ++s)
            for (const std::string& n : Numbers(form.Section(s))) numbers.push_back(n);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, c.numbers);
        // Checks that the advances follow the same choice of projects as the invoices: with P-2 as
        // root there must be one, not the three that March holds.
        EXPECT_EQ(form.Advances()->GetCount(), static_cast<int>(c.numbers.size())) << "an advance per project listed";
    }
}

// Billed invoices dated just outside the period with a value date inside,
// and the other way round, with the period's first and last day.
TEST_F(Journal, TheDateDecidesThePeriodNotTheValueDate) {
    TProjekt* p = Project("P-1");
    // Makes a billed invoice with a date and a value date that can lie on different sides of the
    // period. The 1 January given to Invoice is only a filler and is replaced on the next line.
    const auto billed = [&](const std::string& number, TDateTime date, TDateTime value, bool posted) {
        TRechnung* r = Invoice(p, number, 1, 1);
        r->DatumMember()->SetAsDate(date);
        r->xValutaDatumMember()->SetAsDate(value);
        r->VerrechnetMember()->SetAsBoolean(true);
        // Posting separates the two billed sections: R-12 is posted and goes to section 0, R-11 is
        // not and goes to section 1.
        r->GebuchtMember()->SetAsBoolean(posted);
    };
    // R-10 and R-13 have value dates in March but dates one day outside it, and must be missing.
    // R-11 has its value date in April but is dated 1 March, and must be listed.
    billed("R-10", EncodeDate(2026, 2, 28), EncodeDate(2026, 3, 10), false);
    billed("R-11", EncodeDate(2026, 3, 1), EncodeDate(2026, 4, 5), false);
    billed("R-12", EncodeDate(2026, 3, 31), EncodeDate(2026, 3, 31), true);
    billed("R-13", EncodeDate(2026, 4, 1), EncodeDate(2026, 3, 20), true);
    Invoice(p, "R-14", 4, 1);  // open, after the period
    // The same limits for advances. Amounts are whole francs, turned into hundredths below; only
    // the one of 1 March lies within the period.
    for (const auto& [day, amount] : std::vector<std::pair<TDateTime, int64_t>>{
             {EncodeDate(2026, 2, 28), 100}, {EncodeDate(2026, 3, 1), 200}, {EncodeDate(2026, 4, 1), 300}}) {
        auto* v = space.New<TVorschuss>("Vorschuss");
        v->SetProjektObject(p);
        v->DatumMember()->SetAsDate(day);
        v->BezeichnungMember()->SetAsString("Akonto");
        v->BetragMember()->SetAsCurrency(Rappen(amount * 100));
    }
    TrepFakturajournal form;
    ASSERT_NO_FATAL_FAILURE(CollectMarch(form, p));
    EXPECT_EQ(Numbers(form.Section(0)), std::vector<std::string>{"R-12"});
    EXPECT_EQ(Numbers(form.Section(1)), std::vector<std::string>{"R-11"});
    EXPECT_TRUE(Numbers(form.Section(2)).empty());
    // Fatal, as the next check reads element 0. The date then proves that the one left is the
    // advance of the first day, not one of its neighbours.
    ASSERT_EQ(form.Advances()->GetCount(), 1);
    EXPECT_EQ(static_cast<TVorschuss*>(form.Advances()->GetKernObject(0))->DatumMember()->GetAsDateTime(),
              EncodeDate(2026, 3, 1));
}

// Every column caption prints whole, none cut short with an ellipsis.
TEST_F(Journal, TheColumnCaptionsPrintWhole) {
    TProjekt* p = Project("P-1");
    // One invoice and one advance within March give the journal rows to print in its columns.
    Invoice(p, "R-1", 3, 5);
    auto* v = space.New<TVorschuss>("Vorschuss");
    v->SetProjektObject(p);
    v->DatumMember()->SetAsDate(EncodeDate(2026, 3, 6));
    v->BezeichnungMember()->SetAsString("Akonto");
    v->BetragMember()->SetAsCurrency(Rappen(10000));
    TrepFakturajournal form;
    ASSERT_NO_FATAL_FAILURE(CollectMarch(form, p));
    std::shared_ptr<TReportRun> run = form.Generate();
    // Reads the text back from the finished PDF, so the check covers the captions as they come out
    // on the page.
    const std::string text = PdfText(*run, "FakturajournalKoepfe");
    for (const char* caption : {"Fakt.nr.", "Kunde/Projekt", "Datum:", "Leistungen:", "Spesen:", "Zu-/Abschlag:",
                                "Vorschüsse:", "Fakturatotal:", "Betrag o. MWSt:", "MWST:", "Betrag:"})
        EXPECT_NE(text.find(caption), std::string::npos) << caption << "\n" << text;
    // Covers the whole document: an ellipsis in a row or a footer fails the test as well.
    EXPECT_EQ(text.find("…"), std::string::npos) << text;
}

// A total whose label has a display of its own prints through it as the
// rows above it do: the journal's discounts and advances with the sign
// turned and rounded to 0.05, the service list's minutes as hours.
TEST_F(Journal, ATotalPrintsThroughTheDisplayOfItsLabel) {
    TProjekt* p = Project("P-1");
    // The only invoice of the journal, so that the totals equal its row. A total printed without
    // the label's own display would then differ visibly from -12.35 and -200.00.
    TRechnung* billed = Invoice(p, "R-1", 3, 5);
    billed->RabattMember()->SetAsBoolean(true);
    billed->RabattBetragMember()->SetAsCurrency(Rappen(1234));
    billed->xValutaDatumMember()->SetAsDate(EncodeDate(2026, 3, 5));
    billed->VerrechnetMember()->SetAsBoolean(true);
    billed->verrVorschussEffektivMember()->SetAsCurrency(Rappen(20000));
    auto* folder = space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Projekt");
    folder->Add(p);
    // Two services of 90 and 45 minutes. The rows must read 1:30 and 0:45 and the total 2:15,
    // which is 135 minutes shown as hours.
    auto* services = space.New<TOrdner>("Ordner");
    services->Add(ServiceOn(user, p, EncodeDate(2026, 3, 3), 90));
    services->Add(ServiceOn(user, p, EncodeDate(2026, 3, 4), 45));
    space.Save();
    struct Case {
        const char* report;
        TKernObject* root;
        std::vector<std::string> labels;
        std::vector<std::string> printed;  // a line per record holding the labels
    };
    // In each pair the first case reads the labels of the rows and the second those of the totals,
    // from the same root.
    for (const Case& c : std::vector<Case>{
             {"REPFAKTURAJOURNAL", folder, {"lblBetrag3", "lblBetrag4"}, {"-12.35 | -200.00"}},
             {"REPFAKTURAJOURNAL", folder, {"lblSumme3", "lblSumme4"}, {"-12.35 | -200.00"}},
             {"REPLEISTUNGLIST", services, {"lbl5"}, {"1:30", "0:45"}},
             {"REPLEISTUNGLIST", services, {"sumlbl5summaryBand"}, {"2:15"}},
         }) {
        // The inner parentheses are needed: they join the blank with the std::string first, since
        // two C strings cannot be added.
        SCOPED_TRACE(c.report + (" " + c.labels.front()));
        TValuePrompts prompts(std::map<std::string, Variant>{{"DatumsintervallFrom", Variant(EncodeDate(2026, 3, 1))},
                                                             {"DatumsintervallTo", Variant(EncodeDate(2026, 3, 31))}});
        std::unique_ptr<TReportRun> run = RunReport(c.report, nullptr, c.root, prompts);
        ASSERT_TRUE(run);
        std::vector<std::string> printed;
        for (const TReportRecord& record : run->Stream.Records) {
            std::string line;
            // The outer loop runs over the wanted labels, so the parts of a line stand in the
            // order of the case and not in that of the record's fields.
            for (const std::string& name : c.labels)
                for (const TReportField& field : record.Fields)
                    if (field.Label && field.Label->Name == name) line += (line.empty() ? "" : " | ") + field.Text;
            // Records without any of the labels are dropped, so each remaining line stands for one
            // printed row or total.
            if (!line.empty()) printed.push_back(line);
        }
        EXPECT_EQ(printed, c.printed) << run->Stream.Text();
    }
}

}  // namespace
}  // namespace kalmor::test
