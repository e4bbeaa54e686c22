// Every report the program registers, on one stored database: each runs
// once with the prompts answering their defaults into a PDF file, and an
// internal definition naming it is offered by the print menu's list for the
// objects of its class only. The table names the root each report takes;
// a registered report without a row fails, so that a new report is added.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/EntryTestSupport.h"
#include "business/tests/SystemSpace.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/tests/CommandOutput.h"
#include "reports/tests/InvoiceSpace.h"
#include "reports/tests/RunText.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// The kind of object a report is made for.
enum class Root {
    Project,     // one project
    Projects,    // a folder of projects
    Invoice,     // one invoice
    Invoices,    // a folder of invoices
    Advance,     // one advance
    Employee,    // one employee
    Employees,   // a folder of employees
    Address,     // one company
    Addresses,   // a folder of addresses
    Mixed,       // a folder of entries of several classes
};

// The classes an administrator names in a definition of a report for that
// root, and whether it is offered for a container of them (else for one).
struct Kind {
    Root Of;
    const char* Klassen;
    bool List;
};
const Kind kKinds[] = {
    {Root::Project, "Projekt", false},          {Root::Projects, "Projekt", true},
    {Root::Invoice, "Rechnung", false},         {Root::Invoices, "Rechnung", true},
    {Root::Advance, "Vorschuss", false},        {Root::Employee, "Projektbearbeiter", false},
    {Root::Employees, "Projektbearbeiter", true}, {Root::Address, "Adresseintrag", false},
    {Root::Addresses, "Adresseintrag", true},   {Root::Mixed, "UserEintrag", true},
};
const Kind& KindOf(Root root) {
    return *std::find_if(std::begin(kKinds), std::end(kKinds), [root](const Kind& k) { return k.Of == root; });
}

struct Row {
    const char* Name;
    Root Takes;
    // Why the report is not available, as the base of others (empty: it
    // prints): never offered, and a run of it by name is refused.
    const char* Unavailable = "";
};

// One row a report; reports of the same family stay together.
const Row kRows[] = {
    // designable reports and their parameter bases
    {"RBQORDEFAULT", Root::Mixed},
    {"RBVONBISBASE", Root::Mixed},
    {"RBVONBISJAHR", Root::Mixed},
    {"RBVONBISLASTMONTH", Root::Mixed},
    {"RBVONBISNOMONTH", Root::Mixed},
    {"RBFAKTVORSCHBASE", Root::Mixed},
    {"RBSTICHDATUMBASE", Root::Mixed},
    {"RBKREUZTABELLEBASE", Root::Projects},
    {"RBPROJEKTSUM", Root::Projects},
    {"RBANGEFARB", Root::Projects},
    {"RBRECHNUNGRECHTS", Root::Invoice},
    {"RBRECHNUNGLINKS", Root::Invoice},
    {"RBVESRBASE", Root::Invoice},
    {"RBRECHLEISTLIST", Root::Invoice},
    {"RBRECHLEISTLISTBEARB", Root::Invoice},
    {"RBRECHAUSLAGENLIST", Root::Invoice},
    {"RBRECHSPESENLIST", Root::Invoice},
    {"RBFAKTVORSCHLAG", Root::Projects},
    {"RBPROJREKAPBUCHUNGEN", Root::Projects},
    {"RBPROJVORSCHUESSE", Root::Projects},
    {"RBBEARBMONAT", Root::Employees},
    {"RBBEARBAUSWERTUNG", Root::Employees},
    {"RBBEARBSPESTYP", Root::Employees},
    {"RBBEARBZEITABRECHNUNG", Root::Employees},
    {"RBBEARBUEBERSTUNDEN", Root::Employees},
    {"RBBEARBUEBERZEIT", Root::Employees},
    {"RBBEARBFERIEN", Root::Employees},
    {"RBPROJEKTAUSWERTUNG", Root::Projects},
    {"RBVERKAUFSUEBERSICHT", Root::Projects},
    {"RBPROJEKTBUDGETEASY", Root::Project},
    {"RBPROJEKTANZEIGE", Root::Project},
    {"RBPROJMONATSUEBERSICHT", Root::Projects},
    {"RBBEARBMONATSUEBERSICHT", Root::Employees},
    // work in progress, turnover
    {"REPANGEFARB", Root::Projects},
    {"REPANGEFARBKOST", Root::Projects},
    {"REPANGEFARBNACHPROJEKT", Root::Projects},
    {"REPPROJKUNDENUMSATZ", Root::Projects},
    {"REPPROJEKTUMSATZ", Root::Projects},
    // employees: master data, turnover, expenses, time
    {"REPBEARBLIST", Root::Employees},
    {"REPBEARBDET", Root::Employee},
    {"REPBEARBUMSATZ", Root::Employees},
    {"REPBEARBRUECKLIST", Root::Employees},
    {"REPBEARBRUECKLISTVISUM", Root::Employees},
    {"REPBEARBRUECKLISTNACHTYP", Root::Employees},
    {"REPBEARBJAHR", Root::Employees, "the year base has no title of its own"},
    {"REPBEARBFERIEN", Root::Employees},
    {"REPBEARBZEITABRECHNUNG", Root::Employees},
    {"REPBEARBISTZEIT", Root::Employees},
    {"REPBEARBISTZEITNACHPROJEKT", Root::Employees},
    {"REPBEARBARBZEITPHASE", Root::Employees},
    {"REPBEARBARBZEITPHASEMIN", Root::Employees},
    {"REPBEARBMONAT", Root::Employees},
    {"REPBEARBARBZEITKAVRIN", Root::Employees},
    {"REPBEARBARBZEITKAVRINDEF", Root::Employees},
    {"REPBEARBSPESPHASE", Root::Employees},
    {"REPKREUZTABELLE", Root::Employee},
    // plain lists and fact sheets
    {"REPADRESSENLIST", Root::Addresses},
    {"REPADRESSENDETAIL", Root::Address},
    {"REPLEISTUNGLIST", Root::Mixed},
    {"REPSPESENLIST", Root::Mixed},
    {"REPSPESTYPLIST", Root::Mixed},
    {"REPTAETIGKEITENLIST", Root::Mixed},
    {"REPPROJEKTLIST", Root::Projects},
    {"REPPROJEKTUEBERSICHT", Root::Projects},
    {"REPPROJEKTDETAIL", Root::Project},
    {"REPPROJEKTANZEIGE", Root::Project},
    {"REPPROJEKTPHASEN", Root::Project},
    {"REPPOMPROJEKTPHASEN", Root::Project},
    // invoice proposals, project status
    {"REPFAKTURAVORSCHLAGP", Root::Projects},
    {"REPFAKTURAVORSCHLAGPINT", Root::Projects},
    {"REPFAKTURAVORSCHLAGPHBSTV", Root::Projects},
    {"REPFAKTURAVORSCHLAGPHBSTVOK", Root::Projects},
    {"REPFAKTURAVORSCHLAGPDET", Root::Project},
    {"REPFAKTURAVORSCHLAGPDETOK", Root::Project},
    {"REPFAKTURAVORSCHLAGPDETMWST", Root::Project},
    {"REPPROJFAKTVORSCH2", Root::Projects},
    {"REPPROJFAKTVORSCHABGESCH", Root::Projects},
    {"REPPROJFAKTVORSCH3", Root::Projects},
    {"REPFAKTURAVORSCHLAGTAET", Root::Projects},
    {"REPPROJEKTSTAND", Root::Projects},
    // project effort, cost and booking reports
    {"REPPROJAUFWKOSTBEARB", Root::Project},
    {"REPPROJAUFWKOSTTAET", Root::Project},
    {"REPPROJLEISTLISTPHASBEARB", Root::Projects},
    {"REPPROJOFFLSVLIST", Root::Projects},
    {"REPPROJSPESENNACHTYP", Root::Projects},
    {"REPPROJREKAPBUCHUNG", Root::Projects},
    // invoices and advances
    {"REPFAKTURAJOURNAL", Root::Projects},
    {"REPMAHNLISTE", Root::Invoices},
    {"REPRECHLEISTLIST", Root::Invoice},
    {"REPRECHLEISTLISTBS", Root::Invoice},
    {"REPRECHLEISTLISTAS", Root::Invoice},
    {"REPRECHLEISTLISTBA", Root::Invoice},
    {"REPRECHLEISTLISTBAK", Root::Invoice},
    {"REPRECHLEISTLISTG", Root::Invoice},
    {"REPRECHLEISTLISTINT", Root::Invoice},
    {"REPRECHLEISTLISTINTDIFF", Root::Invoice},
    {"REPRECHLEISTLISTGRPPHASE", Root::Invoice},
    {"REPRECHLEISTLISTVORG", Root::Invoice},
    {"REPRECHLEISTLISTVORGERF", Root::Invoice},
    {"REPRECHLEISTLISTBEARB", Root::Invoice},
    {"REPPOMRECHLEISTLISTPHASEDIFF", Root::Invoice},
    {"REPRECHLEISTLISTTAET", Root::Invoice},
    {"REPRECHPROJEKTPHASEN", Root::Invoice},
    {"REPRECHPOMPROJEKTPHASEN", Root::Invoice},
    {"REPRECHSPESLIST", Root::Invoice},
    {"REPRECHSPESLISTCODE", Root::Invoice},
    {"REPRECHSPESLISTG", Root::Invoice},
    {"REPRECHSPESLISTSATZ", Root::Invoice},
    {"REPRECHSPESLISTART", Root::Invoice},
    {"REPVESR", Root::Invoice},
    {"REPVESRORANGE", Root::Invoice},
    {"REPVORSCHUESSELIST", Root::Projects},
    {"REPVORSCHUESSEDETAIL", Root::Advance},
};

// Other tests of this program register forms of their own with the one
// manager, so the run over the registry happens in a process of its own:
// the first process of that test builds nothing and launches it.
constexpr const char* kRegistryRun = "ReportRegistry.EveryRegisteredReportRunsOnceOnItsRootIntoAPdfFile";
bool Launches() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return !std::getenv("KALMOR_REPORT_REGISTRY_RUN") &&
           std::string(test->test_suite_name()) + "." + test->name() == kRegistryRun;
}

// A project with a phase, its leader with a level, services, expenses and
// outlays of the clock's month, open or billed by the invoice (charged as
// the billing does it), an advance, a company and a person, and the
// folders that hold them.
struct ReportRegistry : ::testing::Test {
    bool evaluator = (TKernOcl::RegisterAsSystemEvaluator(), true);
    std::optional<SystemSpace> space;
    TestDir dir;
    std::map<Root, TKernObject*> roots;

    void SetUp() override {
        if (Launches()) return;
        space.emplace(AnsweredUserInstaller());
        PinClock(EncodeDate(2026, 3, 20) + EncodeTime(10, 0, 0, 0));
        SetFormatSettings(SwissGermanFormatSettings());
        SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
        InstallReportService();
        SetStringSetting(space->System(), "Firma", "Muster Ingenieure AG");
        auto* chf = space->New<TWaehrung>("Waehrung");
        chf->BezeichnungMember()->SetAsString("CHF");
        chf->SetLeitwaehrungObject(chf);
        space->New<TTarifstufe>("Tarifstufe");
        auto* level = space->New<TBearbeiterStufe>("BearbeiterStufe");
        level->BezeichnungMember()->SetAsString("Senior");
        auto* meier = space->New<TProjektbearbeiter>("Projektbearbeiter");
        meier->NameMember()->SetAsString("Meier Hans");
        meier->AktivMember()->SetAsBoolean(true);
        meier->SetStufeObject(level);
        meier->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        space->Session()->SetLoginObject(meier);

        auto* firma = space->New<TFirma>("Firma");
        firma->NameMember()->SetAsString("Beispiel GmbH");
        auto* person = space->New<TPerson>("Person");
        person->NameMember()->SetAsString("Ammann");
        person->VornameMember()->SetAsString("Eva");

        auto* project = space->New<TProjekt>("Projekt");
        project->CodeMember()->SetAsString("P-100");
        project->BetreffendMember()->SetAsString("Umbau Lager Ost");
        project->BeschriebMember()->SetAsString("Umbau");
        project->SetWaehrungObject(chf);
        project->AktivMember()->SetAsBoolean(true);
        Set(project, "projektleiter", meier);
        Set(project, "kunde", firma);
        auto* phase = space->New<TProjektPhase>("ProjektPhase");
        phase->SetProjektObject(project);
        phase->CodeMember()->SetAsString("A");
        phase->BeschreibungMember()->SetAsString("Entwurf");
        phase->AktivMember()->SetAsBoolean(true);

        auto* invoice = space->New<TRechnung>("Rechnung");
        invoice->SetProjektObject(project);
        invoice->NummerMember()->SetAsString("2026-017");
        invoice->DatumMember()->SetAsDate(EncodeDate(2026, 3, 10));
        invoice->VonMember()->SetAsDate(EncodeDate(2026, 3, 1));
        invoice->BisMember()->SetAsDate(EncodeDate(2026, 3, 2));
        invoice->SetxRechnungsadresseObject(firma);

        const auto entry = [&](const char* cls, TDateTime date, const char* text, int64_t cents) {
            auto* e = static_cast<TProjektEintrag*>(space->New<TKernObject>(cls));
            Set(e, "Projekt", project);
            Set(e, "Phase", phase);
            Set(e, "Bearbeiter", meier);
            e->DatumMember()->SetAsDate(date);
            static_cast<TBAString*>(e->MemberByName("Text"))->SetAsString(text);
            if (auto* service = dynamic_cast<TLeistung*>(e)) {
                service->MinutenIntMember()->SetAsInteger(90);
                service->MinutenExtMember()->SetAsInteger(90);
                service->AnsatzIntMember()->SetAsCurrency(Chf(12000));
                service->AnsatzExtMember()->SetAsCurrency(Chf(12000));
            } else {
                static_cast<TBACurrency*>(e->MemberByName("Anzahl"))->SetAsCurrency(Chf(cents));
            }
            return e;
        };
        const auto billed = [&](const char* cls, TDateTime date, const char* text, int64_t cents) {
            Set(entry(cls, date, text, cents), "Rechnung", invoice);
        };
        TKernObject* service = entry("OffeneLeistung", EncodeDate(2026, 3, 3), "Beratung", 0);
        billed("OffeneLeistung", EncodeDate(2026, 3, 2), "Entwurf Grundriss", 0);
        TKernObject* expense = entry("OffeneSpesen", EncodeDate(2026, 3, 4), "Bahn", 2350);
        billed("OffeneSpesen", EncodeDate(2026, 3, 2), "Parkgebühr", 1250);
        entry("OffeneAuslage", EncodeDate(2026, 3, 5), "Planplot", 4500);
        billed("OffeneAuslage", EncodeDate(2026, 3, 2), "Kopien", 800);

        SetStringSetting(space->System(), "VESRKndnNr", "01-162-8");  // the account of the payment slips
        invoice->MakeVerrechnet();

        auto* advance = space->New<TVorschuss>("Vorschuss");
        advance->SetProjektObject(project);
        advance->DatumMember()->SetAsDate(EncodeDate(2026, 1, 15));
        advance->BezeichnungMember()->SetAsString("Akonto");
        advance->BetragMember()->SetAsCurrency(Chf(50000));
        advance->BetragOffenMember()->SetAsCurrency(Chf(50000));

        auto* expenseType = space->New<TSpesentyp>("Spesentyp");
        expenseType->CodeMember()->SetAsString("BA");
        auto* activity = space->New<TKernObject>("Taetigkeit");
        static_cast<TBAString*>(activity->MemberByName("code"))->SetAsString("BE");

        roots = {{Root::Project, project},
                 {Root::Projects, Folder("Projekt", {project})},
                 {Root::Invoice, invoice},
                 {Root::Invoices, Folder("Rechnung", {invoice})},
                 {Root::Advance, advance},
                 {Root::Employee, meier},
                 {Root::Employees, Folder("Projektbearbeiter", {meier})},
                 {Root::Address, firma},
                 {Root::Addresses, Folder("Adresseintrag", {firma, person})},
                 {Root::Mixed, Folder("Leistung,Spesen,Spesentyp,Taetigkeit,Projekt,Firma",
                                      {service, expense, expenseType, activity, project, firma})}};
        space->Save();
    }
    void TearDown() override {
        if (!space) return;
        SetAnsweredRights(nullptr);
        SetClock({});
    }

    TOrdner* Folder(const std::string& types, std::initializer_list<TKernObject*> entries) {
        auto* folder = space->New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString(types);
        folder->TypesMember()->SetAsString(types);
        for (TKernObject* e : entries) folder->EintraegeMember()->AddKernObject(e);
        return folder;
    }
};

const Row* RowOf(const std::string& name) {
    for (const Row& row : kRows)
        if (name == row.Name) return &row;
    return nullptr;
}

TEST_F(ReportRegistry, EveryRegisteredReportRunsOnceOnItsRootIntoAPdfFile) {
    if (Launches()) {
        const std::string out = Command("KALMOR_REPORT_REGISTRY_RUN=1 /proc/" + std::to_string(getpid()) +
                                        "/exe --gtest_filter=" + kRegistryRun + " 2>&1");
        EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
        return;
    }
    const std::vector<std::string> names = GetReportManager().RegisteredNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Row* row = RowOf(name);
        if (!row) {
            ADD_FAILURE() << "no root for " << name << ": add it to the table";
            continue;
        }
        TValuePrompts defaults;
        std::unique_ptr<TReportRun> run;
        std::string raised;
        try {
            run = RunReport(name, nullptr, roots.at(row->Takes), defaults);
        } catch (const std::exception& e) {
            raised = e.what();
        }
        if (*row->Unavailable) {
            EXPECT_EQ(raised, "Der Bericht " + name + " ist nicht verfügbar: er druckt nur als Grundlage anderer Berichte.")
                << row->Unavailable;
            continue;
        }
        if (!raised.empty() || !run) {
            ADD_FAILURE() << name
                          << (raised.empty() ? std::string(" declined with the default answers") : " raised: " + raised);
            continue;
        }
        EXPECT_FALSE(run->Pages.Pages.empty()) << name;
        const std::string text = PdfTextOf(*run, dir.Path(), name);
        EXPECT_FALSE(text.empty()) << name;
        // A built-in report numbers its pages, one of a single object too;
        // a payment slip has its page foot for the slip.
        if (name.starts_with("REP") && name != "REPVESR" && name != "REPVESRORANGE") {
            EXPECT_NE(text.find("Seite 1"), std::string::npos) << name << "\n" << text;
        }
    }
}

// For every report of the table an internal definition naming it, with the
// classes of its root: the print menu's list of an object offers it for
// that root only (a definition for a container of user entries for every
// folder of the space), and never one whose name is not registered or
// whose report is not available.
TEST_F(ReportRegistry, ADefinitionOfEachReportIsOfferedForTheObjectsOfItsClassOnly) {
    for (const Row& row : kRows) {
        const Kind& kind = KindOf(row.Takes);
        const bool designable = std::string(row.Name).starts_with("RB");
        auto* definition = space->New<TBericht>(designable ? "BerichtRb" : "BerichtIntern");
        static_cast<TBerichtIntern*>(definition)->InternalNameMember()->SetAsString(row.Name);
        definition->BerichtNameMember()->SetAsString(row.Name);
        definition->KlassenMember()->SetAsString(kind.Klassen);
        definition->ListReportMember()->SetAsBoolean(kind.List);
        definition->SingleReportMember()->SetAsBoolean(!kind.List);
    }
    auto* unknown = space->New<TBerichtIntern>("BerichtIntern");
    unknown->InternalNameMember()->SetAsString("REPNICHTREGISTRIERT");
    unknown->KlassenMember()->SetAsString("UserEintrag");
    unknown->ListReportMember()->SetAsBoolean(true);

    for (const auto& [root, object] : roots) {
        SCOPED_TRACE(KindOf(root).Klassen + std::string(KindOf(root).List ? " (list)" : ""));
        std::vector<std::string> expected;
        for (const Row& row : kRows)
            if (!*row.Unavailable && (row.Takes == root || (row.Takes == Root::Mixed && KindOf(root).List)))
                expected.push_back(row.Name);
        std::vector<TBericht*> offered;
        GetReportManager().GetReports(object, nullptr, offered);
        std::vector<std::string> names;
        for (TBericht* definition : offered) names.push_back(definition->BerichtNameMember()->GetAsString());
        std::sort(expected.begin(), expected.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected);
    }
}

}  // namespace
}  // namespace kalmor::test

