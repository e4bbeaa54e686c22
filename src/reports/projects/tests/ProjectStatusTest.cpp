// The project status on an embedded database: which projects it lists, the
// recapitulation per phase with its sums, the open advances, which phases
// get a detail section, and the layout in the PDF.
#include "reports/projects/ProjectStatus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "reports/service/ReportService.h"
#include "reports/tests/DatabaseReportSpace.h"

namespace kalmor::test {
namespace {

// Builds small sets of projects in a database space, runs the project status report over them and
// compares the lines of its bands and the text of its PDF. The helper methods create projects,
// phases, services, expenses and advances, and the tests gather the projects in a folder that
// becomes the report's root. Each test first fills the space, then saves it, and only then runs
// the report with prompts that carry the period. Services belong to one employee and expenses to
// the other, so the employee columns show which kind of entry a line came from.
struct Projektstand : DatabaseReportSpace {
    TProjektbearbeiter* meier = LogIn("Meier Hans");
    TProjektbearbeiter* ammann = Employee("Ammann Eva");

    TProjekt* Project(const std::string& code, TProjektbearbeiter* leader) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->BeschriebMember()->SetAsString("Umbau " + code);
        p->SetWaehrungObject(chf);
        p->AktivMember()->SetAsBoolean(true);
        Link(p, "projektleiter", leader);
        return p;
    }
    // A sub-phase is tied to its parent alone; only a top phase is set on the project directly.
    // When a parent is passed, the project argument has no effect, so the parent must already
    // belong to the intended project.
    TProjektPhase* Phase(TProjekt* project, const std::string& code, int order, TProjektPhase* parent = nullptr) {
        auto* f = space.New<TProjektPhase>("ProjektPhase");
        if (parent) Link(f, "Parent", parent);
        else f->SetProjektObject(project);
        f->CodeMember()->SetAsString(code);
        f->BeschreibungMember()->SetAsString("Phase " + code);
        f->orderIdxMember()->SetAsInteger(order);
        f->AktivMember()->SetAsBoolean(true);
        return f;
    }
    // A service at 120 an hour: its value is twice its minutes.
    TLeistung* Service(TProjekt* project, TProjektPhase* phase, int day, int minutes, bool charged) {
        // The casts give the conditional one common type whichever class is created, so the lines
        // below fill charged and open services in the same way.
        TLeistung* l = charged ? static_cast<TLeistung*>(space.New<TVerrechneteLeistung>("VerrechneteLeistung"))
                               : static_cast<TLeistung*>(space.New<TOffeneLeistung>("OffeneLeistung"));
        Link(l, "Bearbeiter", meier);
        Link(l, "Projekt", project);
        if (phase) Link(l, "Phase", phase);
        l->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
        l->MinutenIntMember()->SetAsInteger(minutes);
        // 12000 cents are 120.00 an hour, so 90 minutes make 180.00. Both rates get the same
        // amount, which keeps the expected values independent of the rate the report reads.
        l->AnsatzIntMember()->SetAsCurrency(Cents(12000));
        l->AnsatzExtMember()->SetAsCurrency(Cents(12000));
        return l;
    }
    TSpesen* Expense(TProjekt* project, TProjektPhase* phase, int day, int64_t cents) {
        auto* s = space.New<TOffeneSpesen>("OffeneSpesen");
        Link(s, "Bearbeiter", ammann);
        Link(s, "Projekt", project);
        if (phase) Link(s, "Phase", phase);
        s->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
        s->TextMember()->SetAsString("Bahn");
        // Both amounts are set alike, so the expected expense does not depend on which of the two
        // is printed.
        s->xWertIntFWMember()->SetAsCurrency(Cents(cents));
        s->xWertIntFWBruttoMember()->SetAsCurrency(Cents(cents));
        return s;
    }
    // Takes a whole date, where services and expenses take a day of March 2026, because an advance
    // may lie before the period. The open amount is stored as given and not worked out from the
    // amount, so the caller has to keep the two consistent.
    TVorschuss* Advance(TProjekt* project, TDateTime date, int64_t cents, int64_t openCents) {
        auto* v = space.New<TVorschuss>("Vorschuss");
        v->SetProjektObject(project);
        v->DatumMember()->SetAsDate(date);
        v->BezeichnungMember()->SetAsString("Akonto");
        v->BetragMember()->SetAsCurrency(Cents(cents));
        v->BetragOffenMember()->SetAsCurrency(Cents(openCents));
        return v;
    }
    // A folder whose entry class is the one named (or several, comma
    // separated), holding the entries in this order.
    TOrdner* Folder(const char* types, const std::vector<TKernObject*>& entries) {
        auto* folder = space.New<TOrdner>("Ordner");
        folder->TypesMember()->SetAsString(types);
        for (TKernObject* e : entries) folder->EintraegeMember()->AddKernObject(e);
        return folder;
    }
    TValuePrompts March() {
        return TValuePrompts({{"PeriodeFrom", Variant(EncodeDate(2026, 3, 1))},
                              {"PeriodeTo", Variant(EncodeDate(2026, 3, 31))}});
    }
};

// P-1 (leader Meier) has entries on phase A only; P-2 (leader Ammann)
// only an advance from before the period; P-3 nothing at all.
TEST_F(Projektstand, ListsProjectsWithEntriesOrOpenAdvancesAndDetailsOnlyForPhasesWithEntries) {
    TProjekt* p1 = Project("P-1", meier);
    TProjektPhase* a = Phase(p1, "A", 1);
    Phase(p1, "B", 2);
    Service(p1, a, 3, 90, false);
    Service(p1, a, 4, 60, false);
    Expense(p1, a, 5, 2350);
    // Service can only date an entry in March 2026, so the 31st passed here is overwritten at once
    // with 1 April. If this half hour counted, phase A would show 180 minutes and 360.00 instead
    // of 150 and 300.00.
    Service(p1, a, 28 + 3, 30, false)->DatumMember()->SetAsDate(EncodeDate(2026, 4, 1));  // after the period
    TProjekt* p2 = Project("P-2", ammann);
    Advance(p2, EncodeDate(2025, 12, 1), 50000, 50000);
    TProjekt* p3 = Project("P-3", ammann);
    // The folder holds P-1 before P-2, while the report must print Ammann's P-2 before Meier's
    // P-1. The expected order can therefore not come from the folder.
    TOrdner* folder = Folder("Projekt", {p1, p2, p3});
    folder->BezeichnungMember()->SetAsString("Projekte");
    space.Save();
    TValuePrompts prompts = March();
    std::unique_ptr<TReportRun> run = RunReport("REPPROJEKTSTAND", nullptr, folder, prompts);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(BandLines(*run, "Projektkopf", {"Projektleiter", "Projekt"}),
              (std::vector<std::string>{"Ammann Eva | P-2", "Meier Hans | P-1"}))
        << "by the leader's name; a project without anything in the period is left out";
    // Phase A adds up its two March services, 90 + 60 = 150 minutes and 180.00 + 120.00 = 300.00,
    // then the expense of 23.50, and ends with the sum of both amounts, 323.50. The line of P-2
    // stands first, in the order of the project headers.
    EXPECT_EQ(BandLines(*run, "bndRekap", {"Phase", "Beschreibung", "Flagaktiv", "curr5", "curr1", "curr2", "curr3"}),
              (std::vector<std::string>{"0 | 0.00 | 0.00 | 0.00", "A | Phase A | x | 150 | 300.00 | 23.50 | 323.50",
                                        "B | Phase B | x | 0 | 0.00 | 0.00 | 0.00"}))
        << "the old advance alone lists P-2 with zeros (its line without phase, its empty fields left out here); "
           "the phase without entries keeps its line";
    // One total line for each listed project. The open advance of 500.00 does not enter the sums
    // of P-2, which stay at zero.
    EXPECT_EQ(BandLines(*run, "bndRekapTotal", {"Summecurr5", "Summecurr1", "Summecurr2", "Summecurr3"}),
              (std::vector<std::string>{"0 | 0.00 | 0.00 | 0.00", "150 | 300.00 | 23.50 | 323.50"}));
    EXPECT_EQ(BandLines(*run, "bndVorsch", {"VDatum", "VBezeichnung", "VBetrag", "VOffen"}),
              std::vector<std::string>{"01.12.2025 | Akonto | 500.00 | 500.00"})
        << "advances up to the period's end, whatever their start";
    // P-2 has no phase and is headed by its bare project code, while a phase shows its code and
    // its description.
    EXPECT_EQ(BandLines(*run, "bndPhasen", {"Details"}), (std::vector<std::string>{"P-2", "A - Phase A"}))
        << "phase B has no entries in the period: no detail section";
    // The service moved to 1 April would show up here as a third line.
    EXPECT_EQ(BandLines(*run, "bndLeist", {"LeistDatum", "LeistBearbeiter", "LeistMinuten", "LeistWert"}),
              (std::vector<std::string>{"03.03.2026 | Meier Hans | 90 | 180.00", "04.03.2026 | Meier Hans | 60 | 120.00"}));
    EXPECT_EQ(BandLines(*run, "bndSpes", {"SpesDatum", "SpesBearbeiter", "SpesText", "SpesWert"}),
              std::vector<std::string>{"05.03.2026 | Ammann Eva | Bahn | 23.50"});
    // The bands above check the data; the PDF text checks that headings, period and page numbers
    // reach the printed page. Two pages are expected for the two listed projects.
    const std::string text = PdfText(*run, "projektstand");
    for (const char* expected : {"Muster Ingenieure AG", "Projektstand", "Rekapitulation:", "Honorar offen:",
                                 "Vorschüsse des Projekts: P-2", "übertragen auf Phase", "Details zu:",
                                 "Periode:", "01.03.2026 - 31.03.2026", "Seite 1 von 2", "Seite 2 von 2"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // Only the open end leaves the period's end out; the day before it is a date.
    for (const auto& [to, expected] : {std::pair{OpenEndDate(), "01.03.2026 - "},
                                       std::pair{OpenEndDate() - 1, "01.03.2026 - 29.12.2899"}}) {
        // The day before the open end prints as 29.12.2899, so the open end itself is 30.12.2899.
        // For the open end the text stops after the dash and its trailing blank.
        TValuePrompts open({{"PeriodeFrom", Variant(EncodeDate(2026, 3, 1))}, {"PeriodeTo", Variant(to)}});
        std::unique_ptr<TReportRun> openRun = RunReport("REPPROJEKTSTAND", nullptr, folder, open);
        ASSERT_NE(openRun, nullptr);
        const std::vector<std::string> periods = BandLines(*openRun, "Projektkopf", {"Periode"});
        // Must stand before the next line, because front() on an empty vector is undefined.
        ASSERT_FALSE(periods.empty());
        EXPECT_EQ(periods.front(), expected);
    }
}

// The type is chosen by its id, passed as text in the prompt PeriodeProjekttyp. A null value lists
// the projects of both types and also the one without a type.
TEST_F(Projektstand, AChosenProjectTypeListsOnlyProjectsOfThatType) {
    auto* building = space.New<TProjektTyp>("ProjektTyp");
    auto* study = space.New<TProjektTyp>("ProjektTyp");
    TProjekt* p1 = Project("P-1", meier);
    p1->SettypObject(building);
    TProjekt* p2 = Project("P-2", meier);
    p2->SettypObject(study);
    TProjekt* p3 = Project("P-3", meier);
    p3->SettypObject(nullptr);  // a new project takes a type by default
    // Every project gets an hour of work in the period and would be listed without the filter, so
    // a project that is absent from the result was left out for its type alone.
    for (TProjekt* p : {p1, p2, p3}) Service(p, nullptr, 10, 60, false);
    TOrdner* folder = Folder("Projekt", {p1, p2, p3});
    space.Save();
    struct Case {
        std::string type;
        std::vector<std::string> projects;
    };
    // The ids are read here, after the save above. P-3 has no type and may appear only in the
    // first case, where no type is chosen.
    for (const Case& c : std::vector<Case>{{"", {"P-1", "P-2", "P-3"}},
                                           {building->GetId()->AsString(), {"P-1"}},
                                           {study->GetId()->AsString(), {"P-2"}}}) {
        SCOPED_TRACE(c.type);
        TValuePrompts prompts({{"PeriodeFrom", Variant(EncodeDate(2026, 3, 1))},
                               {"PeriodeTo", Variant(EncodeDate(2026, 3, 31))},
                               {"PeriodeProjekttyp", c.type.empty() ? Variant() : Variant(c.type)}});
        std::unique_ptr<TReportRun> run = RunReport("REPPROJEKTSTAND", nullptr, folder, prompts);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(BandLines(*run, "Projektkopf", {"Projekt"}), c.projects);
    }
}

// The root decides which projects are listed: the projects of a container
// of projects, a single project, and none for any other container even
// when projects were put into it.
TEST_F(Projektstand, ListsTheProjectsOfAContainerOfProjectsOrTheProjectItself) {
    TProjekt* p1 = Project("P-1", meier);
    TProjekt* p2 = Project("P-2", ammann);
    // Both projects have an entry in March, so each is worth listing and only the root can keep
    // one out.
    for (TProjekt* p : {p1, p2}) Service(p, nullptr, 10, 60, false);
    auto* customer = space.New<TFirma>("Firma");
    customer->NameMember()->SetAsString("Beispiel AG");
    TOrdner* projects = Folder("Projekt", {p1, p2});
    // P-1 has a service in the period and lies in this folder, yet the folder's entry class is
    // Firma. A report that picked the projects out of the entries themselves would wrongly print
    // P-1 here.
    TOrdner* addresses = Folder("Firma", {customer, p1});
    TOrdner* untyped = Folder("", {p1, p2});
    space.Save();
    struct Case {
        const char* what;
        TKernObject* root;
        std::vector<std::string> projects;
    };
    for (const Case& c : std::vector<Case>{{"a folder of projects", projects, {"P-2", "P-1"}},
                                           {"a project", p2, {"P-2"}},
                                           {"a folder of addresses holding a project", addresses, {}},
                                           {"a folder that names no entry class", untyped, {}}}) {
        SCOPED_TRACE(c.what);
        TValuePrompts prompts = March();
        std::unique_ptr<TReportRun> run = RunReport("REPPROJEKTSTAND", nullptr, c.root, prompts);
        // A root that lists no project must still give a run. What is empty then is the list of
        // header bands, not the run itself.
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(BandLines(*run, "Projektkopf", {"Projekt"}), c.projects);
    }
}

}  // namespace
}  // namespace kalmor::test
