// The monthly cross tables of services per project and per employee, on an
// embedded database: the lines per detail, the day totals, which employees
// get a page, their compensation days, and the printed month.
#include "reports/employees/DesignableMonthOverviews.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "platform/DateTime.h"
#include "reports/engine/LayoutText.h"
#include "reports/service/ReportRun.h"
#include "reports/tests/StoredReports.h"

namespace kalmor::test {
namespace {

// Runs the two month tables against a small stored data set and compares the figures as text. The
// tests add employees, services, target times and absences, then run a form on a root for one
// month: the project table on a project, the employee table on the team folder. The record stream
// comes first, split by band name with Lines, because it shows the figures before layout. Where
// the print matters, KeepPdf follows and the text is read from printed, so that call has to come
// before the searches. The last test also writes both layouts to text and back.
class MonthTables : public StoredReports {
protected:
    MonthTables() {
        team = space.New<TOrdner>("Ordner");
        space.New<TNormalGruppe>("NormalGruppe");
    }

    // inTeam decides whether the employee table can find the employee, since that table runs on
    // the team folder. The project table runs on a project and finds its employees through their
    // services, so its tests leave the flag false.
    TProjektbearbeiter* Employee(const std::string& name, const std::string& code, bool inTeam = false) {
        TProjektbearbeiter* e = NewEmployee(name, code);
        if (inTeam) team->EintraegeMember()->AddKernObject(e);
        return e;
    }
    // Eight hours from Monday to Friday from the start of 2026.
    void Target(TProjektbearbeiter* e) {
        auto* record = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
        record->SetbearbeiterObject(e);
        record->datumMember()->SetAsDate(EncodeDate(2026, 1, 1));
        // Minutes per weekday, Monday first: 480 is 8:00, and the two zeros leave Saturday and
        // Sunday without target time. The 176:00 of March 2026 and the blank compensation on a
        // Saturday both rest on this list.
        record->WTageMember()->SetAsString("480,480,480,480,480,0,0");
    }
    // A service in March 2026.
    void Service(TProjektbearbeiter* e, TProjekt* p, int day, int minutes, TTaetigkeit* type = nullptr) {
        ServiceOn(e, p, EncodeDate(2026, 3, day), minutes, type);
    }
    // Builds an absence together with a type of its own, so two calls with the same kind still
    // give two type objects. The kind goes onto the type and onto the absence, and the two must
    // agree. Kind 2 is compensation; any other value gets the FREI code and the text Militär, also
    // the 1 used for holidays.
    TAbwesenheit* Absence(TProjektbearbeiter* e, int kind, TDateTime from, TDateTime to, bool active = true) {
        auto* type = space.New<TAbwesenheitsTyp>("AbwesenheitsTyp");
        type->CodeMember()->SetAsString(kind == 2 ? "KOMP" : "FREI");
        type->BeschriebMember()->SetAsString(kind == 2 ? "Kompensation" : "Militär");
        type->ArtMember()->SetAsInteger(kind);
        auto* a = space.New<TAbwesenheit>("Abwesenheit");
        a->SetbearbeiterObject(e);
        a->SettyplinkObject(type);
        a->TypMember()->SetAsInteger(kind);
        a->DatumMember()->SetAsDate(from);
        // An end of 0 leaves the end date unset, which makes the absence open-ended. The cases
        // with none rely on this.
        if (to > 0) a->BisDatumMember()->SetAsDate(to);
        a->AktivMember()->SetAsBoolean(active);
        // The minutes hold per day, not for the whole span: 16 to 17 March gives 8:00 on each day
        // and 16:00 in total.
        a->MinutenAbwesendMember()->SetAsInteger(480);
        return a;
    }
    // March 2026 on the root.
    std::shared_ptr<TReportRun> Run(TrepXonKern& form, TKernObject* root) {
        // Month and year are fixed here, so a test of another month has to call RunOn itself, as
        // the February test does.
        return RunOn(form, root, {{"MonatMonth", Variant(int32_t{3})}, {"MonatYear", Variant(int32_t{2026})}});
    }

    TOrdner* team = nullptr;
};

TEST_F(MonthTables, TheProjectTableSumsTheEntryTypesOfAnEmployeeIntoOneLineAndTotalsTheDays) {
    TProjekt* p = Project("P-100");
    TProjektbearbeiter* anna = Employee("Anna Amrein", "AA");
    TProjektbearbeiter* beat = Employee("Beat Brunner", "BB");
    // Three entry types on one day have to end in a single figure: 60 + 30 + 15 = 105 minutes,
    // printed as 1:45.
    Service(anna, p, 3, 60, Activity("PLAN"));
    Service(anna, p, 3, 30, Activity("BAU"));
    Service(anna, p, 3, 15, Activity("ADM"));
    // The 31st fills the last day column, and the service has no entry type, so the line has to
    // take in untyped time as well.
    Service(anna, p, 31, 120);
    Service(beat, p, 3, 45);
    TrbProjMonatsuebersicht form;
    std::shared_ptr<TReportRun> run = Run(form, p);
    const std::string text = run->Stream.Text();
    const std::vector<std::string> lines = Lines(text, "Zeile");
    // An assertion that stops the test, because the next checks index lines[0] and lines[1].
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_TRUE(Has(lines[0], "detailValue=Anna Amrein | Zeile_d1= | Zeile_d2= | Zeile_d3=1:45")) << lines[0];
    // 1:45 on the 3rd and 2:00 on the 31st make 3:45. Days without a service stay blank in a
    // detail line and do not print 0:00.
    EXPECT_TRUE(Has(lines[0], "Zeile_d31=2:00 | Zeile_dsum=3:45")) << lines[0];
    EXPECT_TRUE(Has(lines[1], "detailValue=Beat Brunner") && Has(lines[1], "Zeile_d3=0:45")) << lines[1];
    const std::vector<std::string> totals = Lines(text, "Tagessummen");
    ASSERT_EQ(totals.size(), 1u) << text;
    // The totals run over both employees: 1:45 + 0:45 = 2:30 on the 3rd, and 3:45 + 0:45 = 4:30
    // for the month.
    EXPECT_TRUE(Has(totals[0], "Tag_d3=2:30") && Has(totals[0], "Tag_dsum=4:30")) << totals[0];

    KeepPdf(form, "KALMOR_MONTH_PROJECT_PDF");
    for (const char* expected : {"Muster Ingenieure AG", "Monats-Leistungsübersicht", "Projekt:", "P-100 Projekt P-100",
                                 "März 2026", "Mitarbeiter:", "31.", "Summe:", "Tagessummen", "Seite 1 von 1"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

// Four employees cover the ways to get a page or none: Anna has two projects, Beat one, Carla
// nothing but a target time, and Dora absences without any service. The stream is then read in its
// own order to prove that the project lines stand under the right head.
TEST_F(MonthTables, TheEmployeeTableHasAPagePerEmployeeWithTimeOrAbsenceAndHisProjectsOnly) {
    TProjekt* p1 = Project("P-1");
    TProjekt* p2 = Project("P-2");
    TProjektbearbeiter* anna = Employee("Anna Amrein", "AA", true);
    TProjektbearbeiter* beat = Employee("Beat Brunner", "BB", true);
    TProjektbearbeiter* carla = Employee("Carla Christen", "CC", true);
    TProjektbearbeiter* dora = Employee("Dora Dubach", "DD", true);
    // All four get the same target time, so Carla's missing page can only come from her having
    // neither service nor absence.
    for (TProjektbearbeiter* e : {anna, beat, carla, dora}) Target(e);
    Service(anna, p1, 3, 60, Activity("PLAN"));
    Service(anna, p1, 3, 30, Activity("BAU"));
    Service(anna, p1, 3, 15, Activity("ADM"));
    Service(anna, p2, 5, 90);
    Service(beat, p1, 4, 45);
    // Tuesday the 10th has a target time, Saturday the 14th none.
    Absence(dora, 2, EncodeDate(2026, 3, 10), EncodeDate(2026, 3, 10));
    Absence(dora, 2, EncodeDate(2026, 3, 14), EncodeDate(2026, 3, 14));
    Absence(dora, 0, EncodeDate(2026, 3, 16), EncodeDate(2026, 3, 17));
    TrbBearbMonatsuebersicht form;
    std::shared_ptr<TReportRun> run = Run(form, team);
    const std::string text = run->Stream.Text();
    std::vector<std::string> pages;
    // Cuts the name out of a head line: 11 is the length of "ownervalue=", and the name ends where
    // " | Periode" begins. Changing the label or the field that follows it breaks this cut.
    for (const std::string& head : Lines(text, "Kopf"))
        pages.push_back(head.substr(head.find("ownervalue=") + 11, head.find(" | Periode") - head.find("ownervalue=") - 11));
    EXPECT_EQ(pages, (std::vector<std::string>{"Anna Amrein", "Beat Brunner", "Dora Dubach"}))
        << "a target time alone gives no page";

    // The lines between a page's head and its month: the employee's projects,
    // the three entry types of P-1 as one.
    std::vector<std::string> projects;
    std::istringstream in(text);
    std::string owner;
    for (std::string line; std::getline(in, line);) {
        // Remembers the employee whose page is being read. This works because a head comes before
        // its project lines in the stream; four characters are enough for Anna, Beat and Dora.
        if (line.rfind("Kopf:", 0) == 0) owner = line.substr(line.find("ownervalue=") + 11, 4);
        // The prefix is 21 characters long, so substr(21, 3) below picks the project code, which
        // must stay three characters like P-1.
        if (line.rfind("Projekt: detailValue=", 0) == 0) {
            // Recognises the day by its column and its figure together: 105 minutes on the 3rd, 45
            // on the 4th, 90 on the 5th. A line with none of them gets day 0 and fails the
            // comparison, so a wrong sum shows up as well as a wrong column.
            const size_t day = line.find("_d3=1:45") != std::string::npos ? 3 : line.find("_d4=0:45") != std::string::npos ? 4
                             : line.find("_d5=1:30") != std::string::npos ? 5 : 0;
            projects.push_back(owner + " " + line.substr(21, 3) + " day " + std::to_string(day));
        }
    }
    EXPECT_EQ(projects, (std::vector<std::string>{"Anna P-1 day 3", "Anna P-2 day 5", "Beat P-1 day 4"})) << text;
    // Checked apart from the list above, which only collects lines that start with a detail value;
    // this count would also notice blank lines left for other employees' projects.
    EXPECT_EQ(Lines(text, "Projekt").size(), 3u) << "the other employees' lines take no room\n" << text;

    const std::vector<std::string> months = Lines(text, "Monat");
    ASSERT_EQ(months.size(), 3u);
    // March 2026 has 22 days from Monday to Friday, and 22 times 8:00 is 176:00. The working time
    // is 105 + 90 = 195 minutes, or 3:15, the same as the total of the day sums.
    EXPECT_TRUE(Has(months[0], "sollzeit=176:00") && Has(months[0], "arbeitszeit=3:15") && Has(months[0], "TS3=1:45") &&
                Has(months[0], "TStotal=3:15")) << months[0];
    // Compensation on Tuesday the 10th; Saturday the 14th has no target time.
    const std::vector<std::string> compensation = Lines(text, "Kompensation");
    ASSERT_EQ(compensation.size(), 1u) << "no compensation, no line";
    // The trailing " |" in "K14= |" proves that the field is empty; without it the search would
    // also match a mark on the 14th.
    EXPECT_TRUE(Has(compensation[0], "K10=X | K11=") && Has(compensation[0], "K14= |")) << compensation[0];
    const std::vector<std::string> heads = Lines(text, "AbwesenheitenKopf");
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_TRUE(Has(heads[0], "Spalte=Abwesenheiten")) << heads[0];
    const std::vector<std::string> types = Lines(text, "Abwesenheiten");
    // One line although Dora has three absences: the two compensations have their own band and
    // must not turn up again among the absence types.
    ASSERT_EQ(types.size(), 1u) << text;
    // A day without absence prints 0:00 here, unlike the blank days of a project line.
    EXPECT_TRUE(Has(types[0], "beschrieb=Militär") && Has(types[0], "a16=8:00 | a17=8:00 | a18=0:00") &&
                Has(types[0], "aTotal=16:00")) << types[0];

    KeepPdf(form, "KALMOR_MONTH_EMPLOYEE_PDF");
    for (const char* expected : {"Mitarbeiter:", "Dora Dubach", "Soll-Stunden:", "Ist-Stunden:", "Überzeit:", "Ferien",
                                 "Tagessummen", "Kompensation", "Abwesenheiten", "Militär", "Seite 3 von 3"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\n" << printed;
}

// The cases stand around the bounds of March: an end on the 1st still gives a page, an end on 28
// February does not. An absence without an end counts only when it begins in the month, so the one
// open since February gives none.
TEST_F(MonthTables, AnAbsenceGivesAPageWhenItBeginsInTheMonthOrBeginsBeforeAndEndsInIt) {
    const TDateTime none = 0;
    const struct {
        const char* name;
        int kind;
        TDateTime from, to;
        bool active, page;
    } cases[] = {
        {"Frei im Monat ohne Ende", 0, EncodeDate(2026, 3, 20), none, true, true},
        {"Kompensation im Monat", 2, EncodeDate(2026, 3, 5), EncodeDate(2026, 3, 6), true, true},
        {"Frei bis in den Monat", 0, EncodeDate(2026, 2, 20), EncodeDate(2026, 3, 2), true, true},
        {"Frei bis zum Ersten", 0, EncodeDate(2026, 2, 20), EncodeDate(2026, 3, 1), true, true},
        {"Frei vor dem Monat", 0, EncodeDate(2026, 2, 20), EncodeDate(2026, 2, 28), true, false},
        {"Frei seit Februar ohne Ende", 0, EncodeDate(2026, 2, 20), none, true, false},
        {"Frei im April", 0, EncodeDate(2026, 4, 1), none, true, false},
        {"Frei inaktiv", 0, EncodeDate(2026, 3, 10), EncodeDate(2026, 3, 10), false, false},
        // Holidays drawn count as working time.
        {"Ferien im Monat", 1, EncodeDate(2026, 3, 10), EncodeDate(2026, 3, 10), true, true},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        TProjektbearbeiter* e = Employee(c.name, "X", true);
        // Each employee gets a target time, which alone gives no page, so the result depends on
        // the absence alone.
        Target(e);
        Absence(e, c.kind, c.from, c.to, c.active);
        // The expected names keep the order of the cases, which is not alphabetical. The
        // comparison therefore also fixes that pages follow the order of the folder.
        if (c.page) expected.push_back(c.name);
    }
    TrbBearbMonatsuebersicht form;
    std::shared_ptr<TReportRun> run = Run(form, team);
    std::vector<std::string> pages;
    for (const std::string& head : Lines(run->Stream.Text(), "Kopf"))
        pages.push_back(head.substr(head.find("ownervalue=") + 11, head.find(" | Periode") - head.find("ownervalue=") - 11));
    EXPECT_EQ(pages, expected);
}

TEST_F(MonthTables, FiftyEmployeesOnEveryDayOfAMonthOfThirtyOneDaysPrintOnLandscapePagesWithoutCutFigures) {
    TProjekt* p = Project("P-500");
    p->BeschriebMember()->SetAsString("Umbau Werkhof");
    for (int i = 1; i <= 50; ++i) {
        TProjektbearbeiter* e = Employee("Mitarbeiterin Nummer " + std::to_string(i), "M" + std::to_string(i));
        // The remainder runs from 0 to 144, so each day has 600 to 744 minutes, or 10:00 to 12:24,
        // and no column holds a short figure. Employee 1 on day 1 gets 600 + 20 = 620, or 10:20.
        // The grand total reaches at least 15500 hours, the widest figure to fit.
        for (int day = 1; day <= 31; ++day) Service(e, p, day, 600 + (i * 7 + day * 13) % 145);
    }
    TrbProjMonatsuebersicht form;
    std::shared_ptr<TReportRun> run = Run(form, p);
    EXPECT_EQ(Lines(run->Stream.Text(), "Zeile").size(), 50u);
    KeepPdf(form, "KALMOR_MONTH_FIFTY_PDF");
    // An ellipsis in the print stands for text that did not fit its field, so a single one
    // anywhere fails the test.
    EXPECT_EQ(printed.find("…"), std::string::npos) << "a figure was cut\n" << printed;
    // The blank after the number matters: without it "Nummer 1" would also be found in "Nummer 10"
    // and a missing line could pass.
    for (int i = 1; i <= 50; ++i)
        EXPECT_NE(printed.find("Mitarbeiterin Nummer " + std::to_string(i) + " "), std::string::npos) << i;
    EXPECT_NE(printed.find("Seite 2 von 2"), std::string::npos) << printed;
    // Reads the page size from the file that KeepPdf has left in the test directory; 842 x 595
    // points is A4 in landscape.
    const std::string info = Command("pdfinfo " + dir.File("Bericht.pdf"));
    EXPECT_NE(info.find("842 x 595 pts"), std::string::npos) << info;
}

TEST_F(MonthTables, AShorterMonthLeavesTheMissingDaysEmptyAndTheLayoutsSurviveTheirText) {
    TProjektbearbeiter* anna = Employee("Anna Amrein", "AA", true);
    TProjekt* p = Project("P-2");
    // No target time is set here: a service is enough for a page.
    ServiceOn(anna, p, EncodeDate(2026, 2, 27), 60);
    TrbBearbMonatsuebersicht form;
    const std::string text =
        RunOn(form, team, {{"MonatMonth", Variant(int32_t{2})}, {"MonatYear", Variant(int32_t{2026})}})->Stream.Text();
    const std::vector<std::string> months = Lines(text, "Monat");
    ASSERT_EQ(months.size(), 1u) << text;
    // TStotal follows TS28 directly, so the days 29 to 31 have no field value at all, whereas the
    // 28th, a real day without work, prints 0:00.
    EXPECT_TRUE(Has(months[0], "TS27=1:00 | TS28=0:00 | TStotal=1:00")) << "no 29th to 31st February\n" << months[0];
    EXPECT_TRUE(Has(months[0], "F28=0:00 | monatssumme=")) << months[0];

    for (const auto& layout : {ProjMonatsuebersichtLayout(), BearbMonatsuebersichtLayout()}) {
        // Compares text with text: writing, reading and writing again must give the same
        // characters. A property that the reader drops or changes shows up in the second text.
        const std::string written = WriteLayoutText(*layout);
        EXPECT_EQ(WriteLayoutText(*ReadLayoutText(written)), written) << layout->Name;
    }
}

}  // namespace
}  // namespace kalmor::test
