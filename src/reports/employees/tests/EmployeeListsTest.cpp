// The employee list and the employee overview: which employees they print,
// in what order, the amounts with two decimals, the translated flags and
// the company, read from the record stream and the PDF.
#include "reports/employees/EmployeeLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/tests/EntryTestSupport.h"
#include "kern/KernList.h"
#include "reports/engine/BandEngine.h"
#include "reports/engine/Pagination.h"
#include "reports/service/ReportService.h"
#include "reports/tests/ReportSpace.h"
#include "reports/tests/RunText.h"
#include "testing/foundation/TestDir.h"

namespace kalmor::test {
namespace {

// Checks the employee list, the employee overview and the turnover statement, first as field
// values of the record stream and then as words in the PDF. SetUp installs the report service and
// the company setting, which the tests need before they call RunReport with a report code, a root
// object and the prompts. BandLines then joins the named fields of a band with " | ", one string
// per record. The main turnover test goes round the service: it builds the rows itself and takes
// layout, engine and pagination through their steps by hand. The last test covers the prompt that
// this path leaves out.
struct BearbeiterReports : ::testing::Test {
    ReportSpace r;
    TestDir dir;
    TValuePrompts prompts;
    TBearbeiterStufe* stufe = nullptr;

    void SetUp() override {
        InstallReportService();
        SetStringSetting(r.space.System(), "Firma", "Muster Ingenieure AG");
        // One level serves all employees of a test; Employee links it, so it must exist before the
        // first call.
        stufe = r.space.New<TBearbeiterStufe>("BearbeiterStufe");
        stufe->BezeichnungMember()->SetAsString("Projektleiter");
    }
    // rates in hundredths.
    TProjektbearbeiter* Employee(const std::string& name, const std::string& number, bool active, int64_t daily,
                                 int64_t internal, int64_t external, int64_t cost) {
        auto* e = r.space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->NameMember()->SetAsString(name);
        e->LohnNRMember()->SetAsString(number);
        // The login is the first four characters of the name, which is why the rows show Meie and
        // Amma. The names in use begin with plain letters, so the cut never splits a multi-byte
        // character.
        e->loginNameMember()->SetAsString(name.substr(0, 4));
        e->AktivMember()->SetAsBoolean(active);
        e->SetStufeObject(stufe);
        // FromScaled counts in ten-thousandths, the arguments in hundredths, hence the factor 100:
        // 80000 becomes 8000000 and prints as 800.00.
        e->TagespauschaleExtMember()->SetAsCurrency(Currency::FromScaled(daily * 100));
        e->AnsatzBearbeiterMember()->SetAsCurrency(Currency::FromScaled(internal * 100));
        e->AnsatzExtMember()->SetAsCurrency(Currency::FromScaled(external * 100));
        e->AnsatzKostenMember()->SetAsCurrency(Currency::FromScaled(cost * 100));
        return e;
    }
    std::string PdfText(const TReportRun& run, const std::string& name) { return PdfTextOf(run, dir.Path(), name); }
};

TEST_F(BearbeiterReports, TheListPrintsTheEmployeesOfTheRootByNameWithTheirRates) {
    // Meier is created and added to the folder before Ammann but is expected after her, so the
    // test fails if the list keeps the folder order instead of sorting by name.
    TProjektbearbeiter* meier = Employee("Meier Hans", "17", true, 80000, 12000, 15050, 9500);
    TProjektbearbeiter* ammann = Employee("Ammann Eva", "3", false, 123450, 11000, 14000, 9000);
    auto* folder = r.space.New<TOrdner>("Ordner");
    folder->BezeichnungMember()->SetAsString("Mitarbeiter");
    folder->EintraegeMember()->AddKernObject(meier);
    folder->EintraegeMember()->AddKernObject(ammann);
    // An object of another class in the same folder: the list has to pass over it rather than
    // print a row with empty rates.
    auto* project = r.space.New<TProjekt>("Projekt");
    project->CodeMember()->SetAsString("P-1");
    folder->EintraegeMember()->AddKernObject(project);

    struct Case {
        TKernObject* root;
        std::vector<std::string> rows;
    };
    // The fields follow the column list given to BandLines below, with the rates as internal,
    // external, cost. 123450 hundredths show the thousands separator, and the inactive employee
    // shows that the flag is translated to Nein without taking him off the list.
    const std::string ammannRow = "3 | Ammann Eva | Projektleiter | Amma | 1'234.50 | Nein | 110.00 | 140.00 | 90.00";
    const std::string meierRow = "17 | Meier Hans | Projektleiter | Meie | 800.00 | Ja | 120.00 | 150.50 | 95.00";
    // The root may be a folder or a single employee; the same report must then print just that
    // employee.
    for (const Case& c : std::vector<Case>{{folder, {ammannRow, meierRow}}, {meier, {meierRow}}}) {
        // Names the failing case by its number of rows, 2 for the folder and 1 for the single
        // employee.
        SCOPED_TRACE(c.rows.size());
        std::unique_ptr<TReportRun> run = RunReport("REPBEARBLIST", nullptr, c.root, prompts);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(BandLines(*run, "Zeile",
                        {"Nr", "Name", "Stufe", "Login", "Tagespauschale", "Aktiv", "AnsatzInt", "AnsatzExt",
                         "Kostensatz"}),
                  c.rows)
            << "employees only, by name; the project of the folder is left out";
    }
    // The runs of the loop end with each pass, so the folder is run again for the PDF.
    std::unique_ptr<TReportRun> run = RunReport("REPBEARBLIST", nullptr, folder, prompts);
    const std::string text = PdfText(*run, "bearbeiterliste");
    for (const char* expected : {"Muster Ingenieure AG", "Bearbeiters", "Bearbeiterstufe:", "Tagespauschale:",
                                 "int. Ansatz:", "ext. Ansatz:", "Kostensatz:", "1'234.50", "Seite 1 von 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(BearbeiterReports, TheOverviewShowsTheMasterDataOfTheEmployeeInSections) {
    TProjektbearbeiter* meier = Employee("Meier Hans", "17", true, 80000, 12000, 15050, 9500);
    meier->KostenstelleLeistungenMember()->SetAsString("4000");
    meier->ErtragskontoSpesenMember()->SetAsString("3400");
    std::unique_ptr<TReportRun> run = RunReport("REPBEARBDET", nullptr, meier, prompts);
    ASSERT_NE(run, nullptr);
    // Here the rates come as external, cost, internal, not in the order of the list. The four
    // different amounts make a swapped field visible.
    EXPECT_EQ(BandLines(*run, "Bearbeiter",
                    {"Name", "Login", "Aktiv", "AnsatzExt", "AnsatzKosten", "AnsatzBearbeiter", "Tagespauschale",
                     "LohnNR", "KostenstelleLeistungen", "ErtragskontoSpesen"}),
              std::vector<std::string>{"Meier Hans | Meie | Ja | 150.50 | 95.00 | 120.00 | 800.00 | 17 | 4000 | 3400"});
    const std::string text = PdfText(*run, "bearbeiteruebersicht");
    for (const char* expected : {"Muster Ingenieure AG", "Übersicht Bearbeiter",
                                 "Stundensätze bei Verwendung das Ansatztyps 'Bearbeiter':", "Externe Lohnbuchhaltung:",
                                 "Buchhaltungsdaten für Leistungen:", "Buchhhaltungsdaten für Spesen:", "Projektleiter"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// The turnover statement over rows as the turnover evaluation derives them:
// an employee row (carry-over, month, total) with its phase rows.
TEST_F(BearbeiterReports, TheTurnoverStatementPrintsAPagePerEmployeeWithPhaseLinesAndProjectSubtotals) {
    auto* lead = r.space.New<TWaehrung>("Waehrung");
    lead->ZeichenMember()->SetAsString("CHF");
    lead->BezeichnungMember()->SetAsString("Schweizer Franken");
    // The currency is its own lead currency, so the statement has one to show without any
    // conversion.
    lead->SetLeitwaehrungObject(lead);
    auto* project = r.space.New<TProjekt>("Projekt");
    project->CodeMember()->SetAsString("P-7");
    project->BeschriebMember()->SetAsString("Umbau Schulhaus");
    project->BetreffendMember()->SetAsString("Etappe 2");
    auto* phase = r.space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(project);
    phase->CodeMember()->SetAsString("A");
    phase->BeschreibungMember()->SetAsString("Vorprojekt");
    // Turns hundredths into the ten-thousandths that FromScaled expects, as Employee does.
    auto money = [](int64_t cents) { return Currency::FromScaled(cents * 100); };
    auto* holder = r.space.New<TReportDetail>("ReportDetail");
    // One phase row of the statement, with both amounts in hundredths. A null phase stands for
    // work on the project outside any phase, and success may be negative.
    struct Line {
        TProjektPhase* phase;
        int64_t amount, success;
        const char* mark;
    };
    // Meier comes before Ammann on purpose: the bands below are expected in this order, so the
    // statement keeps the order of its rows and does not sort by name.
    for (const auto& [name, lines] : std::vector<std::pair<std::string, std::vector<Line>>>{
             {"Meier Hans", {{phase, 120000, 0, "*"}, {nullptr, 30050, -5000, ""}}},
             {"Ammann Eva", {{phase, 10000, 0, "#"}}}}) {
        // All rates are 0, since the amounts come from the rows and must not be worked out from
        // the employee.
        auto* employee = Employee(name, "1", true, 0, 0, 0, 0);
        auto* row = r.space.New<TReportDetail>("ReportDetail");
        row->obj1Member()->SetKernObject(employee);
        int64_t month = 0;
        for (const Line& line : lines) {
            auto* phaseRow = r.space.New<TReportDetail>("ReportDetail");
            phaseRow->obj2Member()->SetKernObject(project);
            // obj3 stays unset for a row without phase, which is what makes the report print
            // <keine> there.
            if (line.phase) phaseRow->obj3Member()->SetKernObject(line.phase);
            phaseRow->curr2Member()->SetAsCurrency(money(line.amount));
            phaseRow->curr4Member()->SetAsCurrency(money(line.success));
            phaseRow->string1Member()->SetAsString(line.mark);
            row->subdetailsMember()->AddKernObject(phaseRow);
            // The expense success belongs to the month. For Meier that is 120000 + 30050 - 5000 =
            // 145050, printed as 1'450.50.
            month += line.amount + line.success;
        }
        row->curr1Member()->SetAsCurrency(money(50000));
        row->curr2Member()->SetAsCurrency(money(month));
        // Carry-over plus month, stored ready-made: 500.00 + 1'450.50 = 1'950.50. The three
        // amounts have to agree here, because the footer check compares them as given.
        row->curr3Member()->SetAsCurrency(money(50000 + month));
        holder->subdetailsMember()->AddKernObject(row);
    }
    // The layout is told which member of the holder carries the rows, and gets the month as a
    // number; the header turns 5 into Mai, the title prints 5/2026.
    std::unique_ptr<TReportLayout> layout = BearbeiterUmsatzLayout(holder, "subdetails", 5, 2026);
    TReportRun run;
    run.Title = "Umsatz";
    TBandEngine engine(*layout);
    // The order is fixed: the engine makes the stream from the holder, and the pagination needs
    // both the layout and the finished stream.
    run.Stream = engine.Generate(holder);
    run.Pages = Paginate(*layout, run.Stream, "31.05.2026");
    // Moved last, because the lines above still go through the layout pointer, which is null
    // afterwards. The run keeps the layout from here on for the PDF.
    run.Layout = std::move(layout);

    // The expected text takes the currency from the object itself, so it does not depend on how a
    // currency is represented. The check for empty keeps the comparisons below from passing with
    // no currency printed.
    const std::string chf = lead->GetStringRepresentation(0);
    ASSERT_FALSE(chf.empty());
    EXPECT_EQ(BandLines(run, "BearbHeader", {"Name", "Monat", "Jahr", "Uebertrag", "UebertragWaehrung"}),
              (std::vector<std::string>{"Meier Hans | Mai | 2026 | 500.00 | " + chf,
                                        "Ammann Eva | Mai | 2026 | 500.00 | " + chf}));
    EXPECT_EQ(BandLines(run, "Detail", {"Phase", "Bezeichnung", "Betrag", "Marke"}),
              (std::vector<std::string>{"A | Vorprojekt | 1'200.00 | *", "<keine> |  | 300.50 | ", "A | Vorprojekt | 100.00 | #"}))
        << "a row without phase prints <keine>";
    EXPECT_EQ(BandLines(run, "Spesenerfolg", {"SpesenerfolgCaption", "Spesenerfolg"}),
              std::vector<std::string>{"abzüglich Spesenerfolg | -50.00"})
        << "only the row whose expense success is not 0 has the second line";
    // Meier's subtotal is 1'200.00 + 300.50 - 50.00 = 1'450.50. Ammann works on the same project
    // and still starts again from zero with 100.00.
    EXPECT_EQ(BandLines(run, "grpProjektFooter", {"Subtotal"}), (std::vector<std::string>{"1'450.50", "100.00"}))
        << "the subtotal adds the expense success, per employee";
    EXPECT_EQ(BandLines(run, "BearbFooter", {"Monatstotal", "Total", "TotalWaehrung"}),
              (std::vector<std::string>{"1'450.50 | 1'950.50 | " + chf, "100.00 | 600.00 | " + chf}));
    ASSERT_EQ(run.Pages.Pages.size(), 2u) << "a page per employee";
    EXPECT_NE(run.Pages.Text().find("Pauschale Phasen: * : abgeschlossen,  # : ohne Bearbeiterbudget"),
              std::string::npos);
    const std::string text = PdfText(run, "umsatz");
    // The project heading joins the description and the subject with a slash.
    for (const char* expected : {"Pers. Umsatzabrechnung für:", "Umbau Schulhaus / Etappe 2", "Subtotal",
                                 "Monatstotal", "Seite", "5/2026"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// A refusal at the prompt has to reach the caller as a null run, not as an empty report.
TEST_F(BearbeiterReports, TheTurnoverStatementAsksForTheMonthAndACancelRunsNothing) {
    struct Declining : TValuePrompts {
        // Returns false, the answer of a user who cancels, and leaves month and year untouched.
        bool AskMonth(const std::string&, const std::string&, int32_t&, int32_t&) override { return false; }
    } declining;
    TProjektbearbeiter* meier = Employee("Meier Hans", "17", true, 0, 0, 0, 0);
    EXPECT_EQ(RunReport("REPBEARBUMSATZ", nullptr, meier, declining), nullptr);
}

}  // namespace
}  // namespace kalmor::test
