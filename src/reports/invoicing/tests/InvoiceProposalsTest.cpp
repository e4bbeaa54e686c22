// The invoice proposals per project: which projects and entries they
// print, a page per project, the level overview and its totals, the period
// label, and the report's own object space (on the embedded database: what
// it costs the database).
#include "reports/invoicing/InvoiceProposals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "business/BusinessClasses.h"
#include "business/tests/EntryTestSupport.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "persistence/firebird/FbClient.h"
#include "persistence/sql/SqlUtils.h"
#include "ocl/KernOcl.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/ProposalSpace.h"
#include "reports/tests/StoredReports.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Fixture on a ProposalSpace. The helpers create projects, employees, levels and entries, Run and
// PdfText start a report by its name with a period, and the tests search the returned text. Run
// returns the record stream with its label=text fields, PdfText what stands on the pages.
struct Fakturavorschlag : ::testing::Test {
    ProposalSpace r;
    TestDir dir;
    // Must stay below r, since members are initialised in the order of their declaration and this
    // one reads r.
    TOrdner* folder = r.folder;

    // The tests start reports by name, so these have to be registered before the first RunReport.
    void SetUp() override { RegisterFakturavorschlagReports(); }
    static void Set(TKernObject* o, const char* member, const Variant& value) { ProposalSpace::Set(o, member, value); }
    static void Link(TKernObject* o, const char* member, TKernObject* target) { ProposalSpace::Link(o, member, target); }
    static Variant Chf(int64_t cents) { return ProposalSpace::Chf(cents); }
    static Variant Day(int month, int day) { return ProposalSpace::Day(month, day); }

    // Puts the project into the shared folder as well, so each project made here is offered to the
    // list reports. Reports on a single project get the returned pointer as root.
    TProjekt* Project(const std::string& code, TKernObject* leader = nullptr) {
        auto* p = r.space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->BeschriebMember()->SetAsString("Beschrieb " + code);
        if (leader) Link(p, "projektleiter", leader);
        folder->Add(p);
        return p;
    }
    // Without a level the employee's services are still listed but stay out of the level overview
    // and its totals.
    TKernObject* Employee(const std::string& name, TKernObject* level) {
        auto* e = r.space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->NameMember()->SetAsString(name);
        if (level) Link(e, "Stufe", level);
        return e;
    }
    // The index decides the order of the levels in the overview, not the name or the order of
    // creation.
    TKernObject* Level(const std::string& name, int idx) {
        auto* l = r.space.New<TBearbeiterStufe>("BearbeiterStufe");
        l->BezeichnungMember()->SetAsString(name);
        l->IdxMember()->SetAsInteger(idx);
        return l;
    }
    // The minutes go into the text too: a service of 60 minutes reads "Arbeit 60", which is what
    // the tests search for. The amount is set directly and is not worked out from the minutes.
    TKernObject* Service(TProjekt* p, TKernObject* employee, int month, int day, int minutes, int64_t cents) {
        TKernObject* s = r.space.New("OffeneLeistung");
        Set(s, "text", Variant("Arbeit " + std::to_string(minutes)));
        Set(s, "datum", Day(month, day));
        Set(s, "xMinutenExt", Variant(int32_t(minutes)));
        Set(s, "xWertExt", Chf(cents));
        if (employee) Link(s, "bearbeiter", employee);
        Link(s, "projekt", p);
        return s;
    }
    // For classes that keep their amount in xWertExt, such as expenses and outlays. Advances keep
    // theirs in betrag and have a helper of their own.
    TKernObject* Entry(const char* cls, TProjekt* p, int month, int day, int64_t cents) {
        TKernObject* e = r.space.New(cls);
        Set(e, "datum", Day(month, day));
        Set(e, "xWertExt", Chf(cents));
        Link(e, "projekt", p);
        return e;
    }
    // The label carries the amount in hundredths, so an advance of 50.00 reads "Vorschuss 5000"
    // and cannot be mistaken for the printed amount.
    TKernObject* Advance(TProjekt* p, int month, int day, int64_t cents, bool billed = false) {
        TKernObject* a = r.space.New("Vorschuss");
        Set(a, "datum", Day(month, day));
        Set(a, "bezeichnung", Variant("Vorschuss " + std::to_string(cents)));
        Set(a, "betrag", Chf(cents));
        if (billed) Set(a, "verrechnet", Variant(true));
        Link(a, "projekt", p);
        return a;
    }
    // The report's record stream for March 2026 (or the given period).
    std::string Run(const std::string& name, TKernObject* root, Variant from = Day(3, 1), Variant to = Day(3, 31)) {
        TValuePrompts prompts({{"DatumsintervallFrom", from}, {"DatumsintervallTo", to}});
        std::unique_ptr<TReportRun> run = RunReport(name, nullptr, root, prompts);
        // A cancelled report gives a text that no search matches. A check that something is absent
        // therefore says something only next to one that finds what should be there.
        return run ? run->Stream.Text() : "<cancelled>";
    }
    // The report as a PDF file's text (KALMOR_SCREENSHOTS keeps a copy).
    std::string PdfText(const std::string& name, TKernObject* root, const std::string& file) {
        TValuePrompts prompts({{"DatumsintervallFrom", Day(3, 1)}, {"DatumsintervallTo", Day(3, 31)}});
        std::unique_ptr<TReportRun> run = RunReport(name, nullptr, root, prompts);
        if (!run) return "<cancelled>";
        const std::string pdf = dir.File(file);
        // The pages as the run hands them over, page header and footer included.
        WritePdf(run->Pages, pdf, run->Title);
        // Unlike the temporary directory, the folder named by the variable outlives the test. It
        // is created when missing, and older copies are replaced.
        if (const char* keep = std::getenv("KALMOR_SCREENSHOTS")) {
            std::filesystem::create_directories(keep);
            std::filesystem::copy_file(pdf, std::string(keep) + "/" + file,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // The dash sends the text to standard output. A form feed marks the end of each page, and
        // Pages cuts there.
        return Command("pdftotext -layout " + pdf + " -");
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    // The pages of a PDF file's text.
    static std::vector<std::string> Pages(const std::string& text) {
        std::vector<std::string> pages;
        size_t start = 0;
        for (size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
            pages.push_back(text.substr(start, end - start));
        // Only text behind the last form feed makes another page. With a form feed at the very end
        // nothing remains, so two pages stay two and no empty third is added.
        if (start < text.size()) pages.push_back(text.substr(start));
        return pages;
    }
};

TEST_F(Fakturavorschlag, ListReportsSkipProjectsWithEntriesOnlyOutsideThePeriodAndSingleReportsPrintThem) {
    // Three projects for the selection: P-IN has a service within March, P-OUT has entries only on
    // 2 April and 27 February, and P-VOR has nothing but an advance.
    TProjekt* inside = Project("P-IN");
    Service(inside, nullptr, 3, 10, 60, 12000);
    TProjekt* outside = Project("P-OUT");
    Service(outside, nullptr, 4, 2, 30, 5000);
    Entry("OffeneSpesen", outside, 2, 27, 700);
    TProjekt* advanceOnly = Project("P-VOR");
    Advance(advanceOnly, 3, 5, 10000, true);  // billed: still selects the project
    for (const char* report : {"REPFAKTURAVORSCHLAGP", "REPFAKTURAVORSCHLAGPINT", "REPFAKTURAVORSCHLAGPHBSTV",
                               "REPFAKTURAVORSCHLAGPHBSTVOK"}) {
        const std::string text = Run(report, folder);
        EXPECT_TRUE(Has(text, "lblCode=P-IN")) << report << "\n" << text;
        EXPECT_TRUE(Has(text, "lblCode=P-VOR")) << report;
        EXPECT_FALSE(Has(text, "lblCode=P-OUT")) << report;
        // The billed advance brings its project into the report but is itself left out of the
        // list, two rules that are easily confused.
        EXPECT_FALSE(Has(text, "Vorschuss 10000")) << report << ": a billed advance is not listed";
    }
    // A report on one project prints the project it was given without asking for entries; only the
    // bands of services and expenses are missing.
    for (const char* report : {"REPFAKTURAVORSCHLAGPDET", "REPFAKTURAVORSCHLAGPDETOK", "REPFAKTURAVORSCHLAGPDETMWST"}) {
        const std::string text = Run(report, outside);
        EXPECT_TRUE(Has(text, "lblCode=P-OUT")) << report << "\n" << text;
        EXPECT_FALSE(Has(text, "bndLeistungen:")) << report << ": no service of the period";
        EXPECT_FALSE(Has(text, "bndSpesen:")) << report;
    }
}

TEST_F(Fakturavorschlag, TheLevelOverviewCountsOnlyServicesWithALevelAndTheTotalSubtractsTheAdvances) {
    // Created before the junior level but with the higher index, so an overview in order of
    // creation would fail.
    TKernObject* senior = Level("Senior", 2);
    TKernObject* junior = Level("Junior", 1);
    TKernObject* leader = Employee("Leiterin", senior);
    TProjekt* p = Project("P-1", leader);
    // Amounts are hundredths: 270.00 for Senior and 100.50 for Junior make 370.50. The 40.00 of
    // the employee without level would turn that into 410.50, and the 999.00 of April must not
    // appear in it either.
    Service(p, leader, 3, 3, 90, 27000);
    Service(p, Employee("Jung", junior), 3, 4, 60, 10050);
    Service(p, Employee("Ohne Stufe", nullptr), 3, 5, 30, 4000);
    Service(p, leader, 4, 1, 600, 99900);  // outside
    Entry("OffeneSpesen", p, 3, 6, 1525);
    Entry("OffeneAuslage", p, 3, 7, 2000);
    Entry("OffeneAuslage", p, 1, 7, 3300);  // outside: listed by the single report, not counted
    Advance(p, 3, 8, 5000, true);           // billed: not listed, still subtracted
    for (const char* report : {"REPFAKTURAVORSCHLAGP", "REPFAKTURAVORSCHLAGPDET"}) {
        // The cast gives both branches a common type, since a folder and a project pointer do not
        // convert to each other. The list report takes the folder, the single report the project.
        const std::string text = Run(report, std::string(report) == "REPFAKTURAVORSCHLAGP" ? static_cast<TKernObject*>(folder) : p);
        SCOPED_TRACE(std::string(report) + "\n" + text);
        const size_t juniorAt = text.find("lblStufe=Junior");
        const size_t seniorAt = text.find("lblStufe=Senior");
        // Both positions are checked first because npos is the largest value there is: with Senior
        // missing, the comparison of the order would still hold.
        ASSERT_NE(juniorAt, std::string::npos);
        ASSERT_NE(seniorAt, std::string::npos);
        EXPECT_LT(juniorAt, seniorAt) << "levels by their order index";
        EXPECT_TRUE(Has(text, "lblStufe_honorar=270.00"));
        EXPECT_TRUE(Has(text, "lblStufe_honorar=100.50"));
        EXPECT_TRUE(Has(text, "lblLeistungenText=Arbeit 30")) << "listed though it has no level";
        EXPECT_TRUE(Has(text, "lblTotHonorare1=370.50")) << "the service without level counts in no line";
        EXPECT_TRUE(Has(text, "lblTotSpesen=15.25"));
        EXPECT_TRUE(Has(text, "lblTotAuslagen=20.00"));
        EXPECT_TRUE(Has(text, "lblTotVorschuss=- 50.00"));
        // 370.50 + 15.25 + 20.00 - 50.00
        EXPECT_TRUE(Has(text, "lblTotGesamt=355.75"));
        EXPECT_FALSE(Has(text, "Vorschuss 5000")) << "a billed advance is not listed";
    }
    // The outlay of January tells the two kinds of report apart. The single report shows it,
    // though its total of outlays stays at 20.00.
    EXPECT_TRUE(Has(Run("REPFAKTURAVORSCHLAGPDET", p), "33.00")) << "the single report lists every open outlay";
    EXPECT_FALSE(Has(Run("REPFAKTURAVORSCHLAGP", folder), "33.00")) << "the list report only the period's";
}

TEST_F(Fakturavorschlag, TheSingleReportWithVatPrintsItsSectionsAndTotalsOnThePage) {
    TKernObject* senior = Level("Senior", 2);
    TKernObject* leader = Employee("Leiterin", senior);
    TProjekt* p = Project("P-1", leader);
    // Printed as the subject of the project, and looked for on the page below.
    p->BetreffendMember()->SetAsString("Umbau Schulhaus");
    Service(p, leader, 3, 3, 90, 27000);
    Service(p, Employee("Jung", Level("Junior", 1)), 3, 4, 60, 10050);
    Entry("OffeneSpesen", p, 3, 6, 1525);
    Entry("OffeneAuslage", p, 3, 7, 2000);
    // Not billed, in contrast to the test before, so that the section of advances has a line to
    // print. The total is the same: 370.50 + 15.25 + 20.00 - 50.00 = 355.75.
    Advance(p, 3, 8, 5000);
    // The company name comes from a setting, not from the project, and is expected on the page.
    SetStringSetting(r.space.System(), "Firma", "Muster Treuhand AG");
    for (const char* report : {"REPFAKTURAVORSCHLAGPDETMWST", "REPFAKTURAVORSCHLAGP"}) {
        const std::string text =
            PdfText(report, std::string(report) == "REPFAKTURAVORSCHLAGP" ? static_cast<TKernObject*>(folder) : p,
                    std::string(report) + ".pdf");
        SCOPED_TRACE(text);
        // The title is given without its ending so that it matches whatever follows. The other
        // texts cover the header, the overview, the sections, the totals and the page number.
        for (const char* expected : {"Muster Treuhand AG", "Fakturavorschl", "Übersicht der Rechnungsbeträge:", "Senior", "Junior", "370.50",
                                     "Leistungen:", "Spesen:", "Auslagen:", "Vorschüsse:", "Total:", "355.75",
                                     "Umbau Schulhaus", "Rechnung stellen", "Seite 1"})
            EXPECT_TRUE(Has(text, expected)) << report << ": " << expected;
    }
}

TEST_F(Fakturavorschlag, TheListReportsBeginEachProjectOnAPageOfItsOwn) {
    TKernObject* level = Level("Senior", 1);
    TKernObject* zeller = Employee("Zeller", level);
    TKernObject* amrein = Employee("Amrein", level);
    // P-B is added first but expected second. Code, leader and hBStv all put P-A in front, so one
    // expectation serves all four reports, whichever of these they sort by.
    TProjekt* b = Project("P-B", zeller);
    Link(b, "hBStv", zeller);
    TProjekt* a = Project("P-A", amrein);
    Link(a, "hBStv", amrein);
    Service(a, amrein, 3, 3, 60, 12000);
    Entry("OffeneSpesen", a, 3, 4, 700);
    Service(b, zeller, 3, 5, 30, 4500);
    Advance(b, 3, 6, 2000);
    for (const char* report : {"REPFAKTURAVORSCHLAGP", "REPFAKTURAVORSCHLAGPINT", "REPFAKTURAVORSCHLAGPHBSTV",
                               "REPFAKTURAVORSCHLAGPHBSTVOK"}) {
        const std::vector<std::string> pages = Pages(PdfText(report, folder, std::string(report) + ".pdf"));
        // Fatal, since both pages are indexed right after it. Exactly two also rules out a
        // trailing empty page.
        ASSERT_EQ(pages.size(), 2u) << report;
        SCOPED_TRACE(std::string(report) + "\n" + pages[0] + "\f" + pages[1]);
        // Each project with its sections and totals on its own page, the
        // title on the first, the page footer with its number on both.
        for (const char* first : {"Fakturavorschl", "P-A", "Beschrieb P-A", "Arbeit 60", "Spesen:", "Seite 1"})
            EXPECT_TRUE(Has(pages[0], first)) << first;
        for (const char* second : {"P-B", "Beschrieb P-B", "Arbeit 30", "Vorschuss 2000", "Seite 2"})
            EXPECT_TRUE(Has(pages[1], second)) << second;
        // Neither code may turn up on the other's page; this catches a break that comes too late
        // or too early.
        EXPECT_FALSE(Has(pages[0], "P-B"));
        EXPECT_FALSE(Has(pages[1], "P-A"));
    }
}

// One period and the label expected for it. A start always falls on the first of its month, and
// the end is 31 March unless it is open.
struct PeriodCase {
    const char* report;
    int fromMonth;  // 0: no start
    bool openEnd;
    const char* label;
};

TEST_F(Fakturavorschlag, ThePeriodLabelLeavesOutAMissingStartAndTheOpenEnd) {
    TProjekt* p = Project("P-1");
    // Dated 8 March, which lies within each of the periods below, so the list reports have a
    // project to print in every case.
    Advance(p, 3, 8, 5000);
    // The wording depends on the report: for a missing start the first one writes "bis
    // 31.03.2026", while the one sorted by hBStv writes " - 31.03.2026". With both ends missing
    // the label is empty or only the dash.
    const PeriodCase cases[] = {
        {"REPFAKTURAVORSCHLAGP", 3, false, "01.03.2026 - 31.03.2026"},
        {"REPFAKTURAVORSCHLAGP", 3, true, "ab 01.03.2026"},
        {"REPFAKTURAVORSCHLAGP", 0, false, "bis 31.03.2026"},
        {"REPFAKTURAVORSCHLAGPINT", 0, true, ""},
        {"REPFAKTURAVORSCHLAGPHBSTV", 0, true, ""},
        {"REPFAKTURAVORSCHLAGPHBSTV", 0, false, " - 31.03.2026"},
        {"REPFAKTURAVORSCHLAGPDET", 0, true, " - "},
        {"REPFAKTURAVORSCHLAGPDETOK", 3, true, "01.03.2026 - "},
    };
    for (const PeriodCase& c : cases) {
        // The names of the single reports contain DET; they take the project as root, the others
        // the folder.
        const bool single = std::string(c.report).find("DET") != std::string::npos;
        // Day zero means that no start was given. A real date there would be printed in the label.
        const Variant from = c.fromMonth ? Day(c.fromMonth, 1) : Variant::FromDateTime(0);
        // 30 December 2899 serves as the open end. The label must leave it out instead of printing
        // it.
        const Variant to = c.openEnd ? Variant::FromDateTime(EncodeDate(2899, 12, 30)) : Day(3, 31);
        const std::string text = Run(c.report, single ? static_cast<TKernObject*>(p) : folder, from, to);
        // The bar that follows the field closes the match. Without it an empty label would match
        // any period, and "01.03.2026 - " would also match one with an end behind it.
        const std::string expected = std::string("lblPeriode=") + c.label + " |";
        EXPECT_TRUE(Has(text, expected)) << c.report << " " << c.fromMonth << " " << c.openEnd << "\n"
            << text;
    }
}

TEST_F(Fakturavorschlag, TheOverviewLivesInTheReportsOwnSpaceFreedWithTheReport) {
    TKernObject* level = Level("Senior", 1);
    TProjekt* p = Project("P-1");
    Service(p, Employee("A", level), 3, 3, 60, 10000);
    TKernSystem* session = r.space.System();
    // Counts the objects of a class in the session's space, through an expression evaluated there.
    // Objects that live in another space do not show up in it.
    auto count = [&](const char* cls) {
        return session->EvaluateExpressionAsString(std::string(cls) + ".allInstances->size", 1);
    };
    const std::string before = count("BusinessClassesRoot");
    {
        // The surrounding block ends the form's life before the last count, which thereby covers
        // its destruction too.
        TrepFakturavorschlagPDet form;
        TKernSystem* local = form.Kern().LocalSystem();
        ASSERT_NE(local, nullptr);
        EXPECT_NE(local, session);
        // The class of the overview's lines is unknown to the session, so such a line could not
        // even be created there.
        EXPECT_EQ(session->FindClassByExpressionName("Stufenzeile"), nullptr);
        // Declared after the form and so destroyed before it: the holder of the result goes first,
        // then the space in which its objects live.
        TKernIndirectElement rows;
        // Set by hand, because BeforeRun, which would take the period from the prompts, is not
        // called here.
        form.Kern().Start = EncodeDate(2026, 3, 1);
        form.Kern().End = EncodeDate(2026, 3, 31);
        form.Kern().BearbeiterstufenMakeCurrent(p, &rows);
        auto* list = dynamic_cast<TKernObjectList*>(rows.GetValue());
        ASSERT_NE(list, nullptr);
        // One level has a service in March, which gives one line.
        ASSERT_EQ(list->Count(), 1);
        EXPECT_EQ(list->GetKernObject(0)->GetKernSystem(), local);
        EXPECT_EQ(form.Kern().Total()->GetKernSystem(), local);
        EXPECT_EQ(count("BusinessClassesRoot"), before);
        // The overview is computed for a project only; handing it a level raises an exception
        // instead of giving an empty result.
        EXPECT_THROW(form.Kern().BearbeiterstufenMakeCurrent(level, &rows), std::exception);
    }
    EXPECT_EQ(count("BusinessClassesRoot"), before);
}

// On the embedded database: the overview's own object space costs the
// database nothing and leaves nothing in the session's.
struct FakturavorschlagStored : StoredReports {
    void SetUp() override { RegisterFakturavorschlagReports(); }
    // An entry of the class on the project: its date and amount member.
    void Entry(const char* cls, TProjekt* p, TDateTime day, const char* amount, int64_t units) {
        // The member for the amount is a parameter because it differs by class: xWertExt for
        // expenses and outlays, betrag for advances.
        TKernObject* e = space.New<TKernObject>(cls);
        ProposalSpace::Set(e, "datum", Variant::FromDateTime(day));
        ProposalSpace::Set(e, amount, Variant(Money(units)));
        Link(e, "projekt", p);
    }
};

// The two kinds of form share no base that offers Kern(), so each is tried in turn. Any other form
// gives null, and the caller has to check for it.
TKernSystem* LocalSpaceOf(TrepXonKern& form) {
    if (auto* list = dynamic_cast<TrepFakturavorschlagP*>(&form)) return list->Kern().LocalSystem();
    if (auto* single = dynamic_cast<TrepFakturavorschlagPDet*>(&form)) return single->Kern().LocalSystem();
    return nullptr;
}

TEST_F(FakturavorschlagStored, TheOverviewCostsOnlyTheSessionsFetchesAndLeavesTheSessionAsItWas) {
    auto* folder = space.New<TOrdner>("Ordner");
    folder->TypesMember()->SetAsString("Projekt");
    TProjekt* a = Project("P-A");
    TProjekt* b = Project("P-B");
    const TDateTime from = EncodeDate(2026, 3, 1), to = EncodeDate(2026, 3, 31);
    // Both projects get the same entries, so one expected total of 75.00 fits every printed
    // project. The service of 3 April would raise it if the period were not applied.
    for (TProjekt* p : {a, b}) {
        folder->Add(p);
        ServiceOn(user, p, EncodeDate(2026, 3, 3), 90);
        ServiceOn(user, p, EncodeDate(2026, 4, 3), 30);  // outside the period
        Entry("OffeneSpesen", p, EncodeDate(2026, 3, 4), "xWertExt", 15);
        Entry("OffeneAuslage", p, EncodeDate(2026, 3, 5), "xWertExt", 20);
        Entry("Vorschuss", p, EncodeDate(2026, 3, 6), "betrag", 50);
    }
    // Of the objects created above, only the three handed over are used from here on, and the
    // session's system is fetched only afterwards.
    space.ReopenWith(folder, a, b);
    TKernSystem* session = space.System();
    const std::map<std::string, Variant> period = {{"DatumsintervallFrom", Variant::FromDateTime(from)},
                                                   {"DatumsintervallTo", Variant::FromDateTime(to)}};
    // Names for each report the projects it prints. The statements, level lines and totals
    // expected below are all worked out from this list.
    const struct {
        const char* report;
        TKernObject* root;
        std::vector<TProjekt*> printed;
    } cases[] = {{"REPFAKTURAVORSCHLAGP", folder, {a, b}}, {"REPFAKTURAVORSCHLAGPDET", a, {a}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // A first run reads what the sections show into the session.
        TValuePrompts prompts(period);
        // Needed so that the measured run is not charged for loading what the sections show; its
        // count could not match the bare fetches otherwise.
        ASSERT_NE(RunReport(c.report, nullptr, c.root, prompts), nullptr);
        // What the overview asks of the session: the period's entries of
        // each printed project's lists, through their mappers.
        int64_t executed = fb::TFbDataSet::ExecutedCount();
        const std::string condition = SqlHelper().BetweenDates("datum", from, to);
        for (TProjekt* p : c.printed)
            for (const char* link : {"OffeneLeistungen", "OffeneSpesen", "offeneAuslagen", "Vorschuesse"}) {
                TKernObjectList fetched(nullptr);
                static_cast<TKernMultiLink*>(p->MemberByName(link))->FetchBySQLCondition(&fetched, condition, "");
                // Makes sure that the comparison rests on lists that bring entries, and not on
                // queries that find nothing.
                EXPECT_GT(fetched.Count(), 0) << link;
            }
        const int64_t fetches = fb::TFbDataSet::ExecutedCount() - executed;
        // Without statements here the later equality could hold as zero against zero and prove
        // nothing.
        EXPECT_GT(fetches, 0);
        // Taken after the fetches and right before the measured run, so that any difference later
        // on is caused by the report alone.
        const size_t loaded = session->GetLoadedObjects().size();
        const std::vector<TKernObject*> dirty = session->GetDirtyObjects();

        // The run with its level lines and Total in the report's own space:
        // the statements of those fetches, not one more.
        std::unique_ptr<TIntReport> report = GetReportManager().CreateReportByName(c.report, c.root);
        ASSERT_NE(report, nullptr);
        report->ReportForm->SetPrompts(std::make_shared<TValuePrompts>(period));
        executed = fb::TFbDataSet::ExecutedCount();
        bool cancel = false;
        // Collecting and printing both lie between the two readings of the counter, so a statement
        // issued in either of them would be noticed.
        report->ReportForm->BeforeRun(report.get(), cancel);
        ASSERT_FALSE(cancel);
        const std::shared_ptr<TReportRun> run = report->ReportForm->Generate();
        EXPECT_EQ(fb::TFbDataSet::ExecutedCount() - executed, fetches);
        const std::string text = run->Stream.Text();
        // One level line per printed project: all its services of the period are the same user's.
        EXPECT_EQ(Lines(text, "bndBearbeiterstufen").size(), c.printed.size()) << text;
        // 90 fee + 15 expenses + 20 outlays - 50 advance of the period.
        EXPECT_EQ(Lines(text, "bndBearbeiterstufenFuss").size(), c.printed.size());
        for (const std::string& line : Lines(text, "bndBearbeiterstufenFuss"))
            EXPECT_TRUE(Has(line, "lblTotGesamt=75.00")) << line;
        EXPECT_EQ(session->GetLoadedObjects().size(), loaded) << "no object of the report in the session";
        // Compares the objects themselves and not just their number, so one object exchanged for
        // another would be noticed.
        EXPECT_EQ(session->GetDirtyObjects(), dirty) << "nothing of the report to save";
        // Nor in its own space: nothing of it waits for a database.
        TKernSystem* local = LocalSpaceOf(*report->ReportForm);
        ASSERT_NE(local, nullptr);
        ASSERT_NE(local, session);
        EXPECT_TRUE(local->GetDirtyObjects().empty());
        // Freed with the report, which costs the database nothing either.
        executed = fb::TFbDataSet::ExecutedCount();
        // Destroys the report together with its own space. The session must keep the same number
        // of loaded objects, and no statement may be issued on the way.
        report.reset();
        EXPECT_EQ(session->GetLoadedObjects().size(), loaded);
        EXPECT_EQ(fb::TFbDataSet::ExecutedCount() - executed, 0);
    }
}

}  // namespace
}  // namespace kalmor::test
