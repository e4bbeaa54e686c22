// The invoice proposals by phase: which projects are selected, the
// recapitulation lines per phase (closed flat-rate phases counted with
// zeros by the effective variant), the phase blocks printed, and the lines
// freed with the report.
#include "reports/invoicing/PhaseInvoiceProposals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernSystem.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/tests/ProposalSpace.h"

namespace kalmor::test {
namespace {

// Sets up projects with phases, services and advances in a folder, which serves as the root of the
// reports. Two tests create the report themselves to look at its selection and detail lines; the
// third uses Run and reads only the text.
struct ProjFaktvorsch : ::testing::Test {
    ProposalSpace r;
    // Initialised from r, so it must stay declared after it.
    TOrdner* folder = r.folder;

    // The reports are created by name, so they have to be registered before a test asks for one.
    void SetUp() override { RegisterProjFaktvorschReports(); }
    static void Set(TKernObject* o, const char* member, const Variant& value) { ProposalSpace::Set(o, member, value); }
    static void Link(TKernObject* o, const char* member, TKernObject* target) { ProposalSpace::Link(o, member, target); }
    static Variant Chf(int64_t cents) { return ProposalSpace::Chf(cents); }
    static Variant Day(int month, int day) { return ProposalSpace::Day(month, day); }

    TProjekt* Project(const std::string& code) {
        auto* p = r.space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        // The reports start from the folder, so a project must be added to it to be considered.
        folder->Add(p);
        return p;
    }
    TKernObject* Phase(TProjekt* p, const std::string& code, int order, bool flatRate) {
        TKernObject* phase = r.space.New("ProjektPhase");
        Set(phase, "code", Variant(code));
        // Code and description appear together in the heading of the block, as in "A - Phase A".
        Set(phase, "beschreibung", Variant("Phase " + code));
        Set(phase, "orderIdx", Variant(int32_t(order)));
        Link(phase, "projekt", p);
        // Written only when true; otherwise the member keeps the state of a new phase.
        if (flatRate) Set(phase, "pauschal", Variant(true));
        return phase;
    }
    TKernObject* Service(TProjekt* p, TKernObject* phase, int month, int day, int minutes, int64_t cents) {
        TKernObject* s = r.space.New("OffeneLeistung");
        // The amount in cents is part of the text, so a test can find one service in the output by
        // "Arbeit 30000". Amounts within a test should therefore differ.
        Set(s, "text", Variant("Arbeit " + std::to_string(cents)));
        Set(s, "datum", Day(month, day));
        Set(s, "xMinutenExt", Variant(int32_t(minutes)));
        Set(s, "xWertExt", Chf(cents));
        Link(s, "projekt", p);
        // Without a phase the service hangs directly on the project.
        if (phase) Link(s, "phase", phase);
        return s;
    }
    TKernObject* Advance(TProjekt* p, int month, int day, int64_t cents) {
        TKernObject* a = r.space.New("Vorschuss");
        Set(a, "datum", Day(month, day));
        Set(a, "bezeichnung", Variant("Vorschuss " + std::to_string(cents)));
        Set(a, "betrag", Chf(cents));
        Link(a, "projekt", p);
        return a;
    }
    std::string Run(const std::string& name, TKernObject* root) {
        // The same period, 1 to 31 March, as the tests that create their report themselves.
        TValuePrompts prompts({{"DatumsintervallFrom", Day(3, 1)}, {"DatumsintervallTo", Day(3, 31)}});
        std::unique_ptr<TReportRun> run = RunReport(name, nullptr, root, prompts);
        // A cancelled run yields a text of its own, so that a later search fails with a readable
        // message and no null pointer is followed.
        return run ? run->Stream.Text() : "<cancelled>";
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// Runs three reports over the same data. They differ in how many entries they count for the closed
// phase A, while its value is zero in each and its entries are still listed.
TEST_F(ProjFaktvorsch, AClosedFlatRatePhaseCountsZeroInTheEffectiveVariantWhileItsEntriesAreListed) {
    TProjekt* p = Project("P-1");
    TKernObject* closed = Phase(p, "A", 1, false);
    TKernObject* open = Phase(p, "B", 2, false);
    Phase(p, "C", 3, false);  // nothing open: a line with zeros, no block
    Service(p, closed, 3, 2, 120, 30000);
    TKernObject* expense = r.space.New("OffeneSpesen");
    Set(expense, "datum", Day(3, 2));
    Set(expense, "text", Variant("Bahn"));
    Set(expense, "xWertExt", Chf(1525));
    Link(expense, "projekt", p);
    Link(expense, "phase", closed);
    Service(p, open, 3, 3, 60, 15000);
    Service(p, open, 4, 3, 60, 99900);  // outside the period
    // Made a closed flat rate, with flat-rate expenses, after its entries were made.
    Set(closed, "pauschal", Variant(true));
    // Services and expenses have separate flat-rate flags; both are needed for the 300.00 and the
    // 15.25 to count as nothing.
    Set(closed, "pauschalSpesen", Variant(true));
    Set(closed, "abgeschlossen", Variant(true));
    struct Case {
        const char* report;
        int64_t closedCount;  // the entries counted in phase A's line
    };
    // The 2 stands for one service and one expense in phase A. The first report is the effective
    // variant, which counts neither.
    const Case cases[] = {{"repProjFaktvorschAbgesch", 0}, {"repProjFaktvorsch2", 2}, {"repProjFaktvorsch3", 2}};
    for (const Case& c : cases) {
        TValuePrompts prompts({{"DatumsintervallFrom", Day(3, 1)}, {"DatumsintervallTo", Day(3, 31)}});
        std::unique_ptr<TIntReport> report = GetReportManager().CreateReportByName(c.report, folder);
        auto& form = static_cast<TrepProjFaktvorschBase&>(*report->ReportForm);
        // The form takes a shared pointer, but the prompts live on the stack, so the deleter does
        // nothing. They are declared before the report and thus destroyed after it.
        form.SetPrompts(std::shared_ptr<IReportPrompts>(&prompts, [](IReportPrompts*) {}));
        // Starts as true, so the run continues only if BeforeRun itself clears the flag.
        bool cancel = true;
        form.BeforeRun(report.get(), cancel);
        ASSERT_FALSE(cancel);
        std::shared_ptr<TReportRun> run = form.Generate();
        const std::string text = run->Stream.Text();
        SCOPED_TRACE(std::string(c.report) + "\n" + text);
        // PDFs are written only when the variable names a directory, which is created if needed.
        if (const char* keep = std::getenv("KALMOR_SCREENSHOTS")) {
            std::filesystem::create_directories(keep);
            WritePdf(run->Pages, std::string(keep) + "/" + c.report + ".pdf", run->Title);
        }
        // One line for each phase, including C without entries. The size is asserted because the
        // first element is used next.
        ASSERT_EQ(form.DetailsOf(p).size(), 3u);
        TReportDetail* lineA = form.DetailsOf(p)[0];
        EXPECT_EQ(lineA->string2Member()->GetAsString(), "A");
        // The count sits in a currency member whose scaled value has four decimals, so 2 entries
        // are stored as 20000.
        EXPECT_EQ(lineA->curr13Member()->GetAsCurrency().Scaled, c.closedCount * 10000);
        EXPECT_EQ(lineA->curr3Member()->GetAsCurrency().Scaled, 0) << "a flat rate's entries are worth nothing";
        // Only the service of 3 March in phase B counts. Phase A adds zero and the 999.00 of April
        // lie outside the period.
        EXPECT_TRUE(Has(text, "sumRekap_curr3=150.00"));
        EXPECT_TRUE(Has(text, "lblRekap_string2=C")) << "a phase without entries keeps its line";
        EXPECT_TRUE(Has(text, "lblPhase=A - Phase A")) << "the closed phase's entries are listed";
        if (std::string(c.report) != "repProjFaktvorsch3") {
            EXPECT_TRUE(Has(text, "lblFlag_pauschal=x | QRLabel")) << "the flags of the phase block";
        }
        EXPECT_TRUE(Has(text, "lblLeist_textVoll=Arbeit 30000"));
        EXPECT_TRUE(Has(text, "lblSpes_text=Bahn"));
        EXPECT_FALSE(Has(text, "lblPhase=C - Phase C")) << "a phase with nothing open prints no block";
        EXPECT_FALSE(Has(text, "Arbeit 99900"));
    }
}

// Covers the selection and the lifetime of the detail lines, with one project left out and two
// selected for different reasons.
TEST_F(ProjFaktvorsch, OnlyProjectsWithSomethingOpenAreSelectedAndTheirLinesGoWithTheReport) {
    TProjekt* zero = Project("P-NULL");
    // An advance exists, but its amount is zero, which is not enough for the project to be
    // selected.
    Advance(zero, 2, 1, 0);  // nothing open
    TProjekt* early = Project("P-FRUEH");
    Service(early, nullptr, 1, 5, 60, 1000);  // before the period
    Advance(early, 2, 1, 5000);               // but an open advance before the end
    TProjekt* plain = Project("P-OHNE");
    Service(plain, nullptr, 3, 5, 45, 2500);
    {
        TValuePrompts prompts({{"DatumsintervallFrom", Day(3, 1)}, {"DatumsintervallTo", Day(3, 31)}});
        std::unique_ptr<TIntReport> report = GetReportManager().CreateReportByName("repProjFaktvorsch2", folder);
        auto& form = static_cast<TrepProjFaktvorschBase&>(*report->ReportForm);
        form.SetPrompts(std::shared_ptr<IReportPrompts>(&prompts, [](IReportPrompts*) {}));
        bool cancel = true;
        form.BeforeRun(report.get(), cancel);
        ASSERT_FALSE(cancel);
        ASSERT_EQ(form.Selected().size(), 2u);
        EXPECT_EQ(form.Selected()[0], early);
        EXPECT_EQ(form.Selected()[1], plain);
        ASSERT_EQ(form.DetailsOf(early).size(), 1u);
        // The project is selected because of its advance, yet its line has no value: the service
        // of 5 January is not in the period.
        EXPECT_EQ(form.DetailsOf(early)[0]->curr1Member()->GetAsCurrency().Scaled, 0) << "entries outside the period";
        // The line also hangs on the project itself, which is why its removal is checked there
        // after the report is gone.
        EXPECT_EQ(early->ReportDetailMember()->Count(), 1);
        const std::string text = form.Generate()->Stream.Text();
        // The advance of 5000 cents is printed as a deduction.
        EXPECT_TRUE(Has(text, "lblVorschuss=- 50.00")) << text;
        // Only the 2500 cents of P-OHNE count here, since P-FRUEH adds zero.
        EXPECT_TRUE(Has(text, "sumRekap_curr1=25.00")) << text;
        EXPECT_FALSE(Has(text, "lblCode=P-NULL"));
    }
    // The block above has ended and destroyed the report, and the form with it. The projects live
    // on in the space and must have no lines left.
    EXPECT_EQ(early->ReportDetailMember()->Count(), 0) << "the lines are deleted with the report";
    EXPECT_EQ(plain->ReportDetailMember()->Count(), 0);
}

TEST_F(ProjFaktvorsch, TheProposalByActivityGroupsTheServicesByActivityAndEmployeeWithTheirSums) {
    TProjekt* p = Project("P-1");  // without phases: one block of the project
    auto employee = [&](const char* name) {
        auto* e = r.space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->NameMember()->SetAsString(name);
        return e;
    };
    TKernObject* berta = employee("Berta");
    TKernObject* anna = employee("Anna");
    auto activity = [&](const char* code) {
        TKernObject* t = r.space.New("Taetigkeit");
        Set(t, "code", Variant(code));
        return t;
    };
    TKernObject* planung = activity("PLAN");
    TKernObject* bau = activity("BAU");
    struct Entry {
        TKernObject* who;
        TKernObject* what;
        int day;
        int64_t cents;
    };
    // The entries are deliberately out of order by activity, employee and date, so each level of
    // sorting has something to do.
    for (const Entry& e : std::vector<Entry>{{berta, planung, 9, 1000},
                                             {anna, planung, 12, 2000},
                                             {anna, bau, 3, 4000},
                                             {anna, planung, 2, 8000}}) {
        TKernObject* s = Service(p, nullptr, 3, e.day, 30, e.cents);
        Link(s, "bearbeiter", e.who);
        Link(s, "typ", e.what);
    }
    const std::string text = Run("REPFAKTURAVORSCHLAGTAET", folder);
    // BAU before PLAN, Anna before Berta, by date within.
    const std::vector<std::string> order = {"lblGrpTaetigkeit=BAU", "Arbeit 4000",     "sumGrpBearbeiter2=40.00",
                                            "sumGrpTaetigkeit2=40.00", "lblGrpTaetigkeit=PLAN", "Arbeit 8000",
                                            "Arbeit 2000",             "sumGrpBearbeiter2=100.00",
                                            "Arbeit 1000",             "sumGrpBearbeiter2=10.00",
                                            "sumGrpTaetigkeit2=110.00", "lblBlockLeist=P-1"};
    // Each search starts at the previous match, so the parts must follow one another but may have
    // other text between them. For PLAN, Anna's 80.00 + 20.00 give 100.00, Berta adds 10.00, and
    // the activity sums to 110.00.
    size_t at = 0;
    for (const std::string& part : order) {
        const size_t found = text.find(part, at);
        // Stops at the first part that is missing, so npos never becomes the start of the next
        // search.
        ASSERT_NE(found, std::string::npos) << part << " after position " << at << "\n" << text;
        at = found;
    }
}

}  // namespace
}  // namespace kalmor::test
