// The actual time control: the minutes of each month per customer, project
// and phase, in the sections of productive and unproductive projects, by
// customer and by project; minutes the reader may not read print in no cell
// and no total.
#include <gtest/gtest.h>

#include "base/Text.h"
#include "business/users/RightKinds.h"
#include "reports/tests/EmployeeTimeSpace.h"

namespace kalmor::test {
namespace {

// Builds one customer's projects, phases and services around March 2024, runs the two actual time
// reports over them and compares the printed labels with figures worked out by hand. The
// constructor stores the services, and the tests then pick labels out of the run's recorded
// stream, its pages and its PDF text. The services lie on both sides of the year's start and the
// period's end, so a wrong boundary shifts a sum. The last test adds one service and compares a
// run before and after its minutes are refused.
class ActualTimeControl : public EmployeeTimeSpace {
protected:
    ActualTimeControl() {
        // With 1 the durations print as hours and minutes, so 45 minutes read 0:45; the expected
        // texts below depend on it.
        space.Setting<TIntegerProperty>("AnzeigeMinuten")->PropertyValueMember()->SetAsInteger(1);
        customer = space.New<TFirma>("Firma");
        customer->KundenNRMember()->SetAsString("K-7");
        customer->NameMember()->SetAsString("Acme AG");
        TProjektTyp* billable = ProjectType("KUNDE", true);
        withPhases = Project("12", billable, customer);
        phaseA = Phase(withPhases, "A");
        phaseB = Phase(withPhases, "B");
        // The code 112 ends in 12, so that grouping or totalling by a part of the code would mix
        // the two projects.
        similar = Project("112", billable, customer);
        internal = Project("I-1", ProjectType("INTERN", false));
        untyped = Project("X-0");
        // The type reference is emptied explicitly: the project then counts as neither productive
        // nor unproductive.
        Ref(untyped, "typ")->SetKernObject(nullptr);
        e = Employee("Muster", "MU");
        idle = Employee("Leer", "LE");
        Service(e, D(2024, 3, 31), 60, false, withPhases, phaseA);  // the last day of March
        // The flag differs from the other services, yet the 30 minutes count alike and print as
        // 0:30 under February.
        Service(e, D(2024, 2, 10), 30, true, withPhases, phaseB);
        Service(e, D(2024, 4, 1), 500, false, withPhases, phaseA);  // after the period
        Service(e, D(2024, 1, 8), 45, false, similar);
        Service(e, D(2024, 3, 6), 20, false, internal);
        Service(e, D(2024, 3, 7), 15, false, untyped);              // in neither section
        Service(e, D(2024, 3, 8), 10, false);                       // no project: skipped
        // This employee does own a service, so his absence from the reports comes from its date
        // and not from an empty list.
        Service(idle, D(2023, 12, 29), 100, false, similar);        // before the year
        space.Save();
    }
    TFirma* customer = nullptr;
    TProjekt* withPhases = nullptr;
    TProjektPhase* phaseA = nullptr;
    TProjektPhase* phaseB = nullptr;
    TProjekt* similar = nullptr;
    TProjekt* internal = nullptr;
    TProjekt* untyped = nullptr;
    TProjektbearbeiter* e = nullptr;
    TProjektbearbeiter* idle = nullptr;
};

TEST_F(ActualTimeControl, ByCustomerEachProjectKeepsItsOwnTotalRowAfterItsPhases) {
    // The employee with nothing to show stands first in the folder, so leaving him out must not
    // disturb the one after him.
    std::unique_ptr<TReportRun> run =
        Run("REPBEARBISTZEIT", Folder("Projektbearbeiter", {idle, e}), {{"MonatMonth", 3}, {"MonatYear", 2024}});
    ASSERT_TRUE(run);
    // The title names the last month; the columns still start in January, as the 0:45 of 8 January
    // shows.
    EXPECT_EQ(Field(*run, "lblTitel"), "IST-Zeitkontrolle bis März 2024");
    // 31 March counts in March, 1 April nowhere; 12 and 112 keep their own
    // total rows, the phases of 12 before its total.
    EXPECT_EQ(Fields(*run, {"lblGruppeP", "lblbldProjektP", "lblProjektTotalP", "lblPhaseP", "lblMonatP1", "lblMonatP2",
                            "lblMonatP3", "lblMonatP4", "lblMonatP13", "lblGruppeTotalP", "lblGruppeP1", "lblGruppeP2",
                            "lblGruppeP3", "lblGruppeP13"}),
              "Acme AG\n"
              "|Total für Projekt 112||0:45||||0:45\n"
              "12||A|||1:00||1:00\n"
              "12||B||0:30|||0:30\n"
              "|Total für Projekt 12|||0:30|1:00||1:30\n"
              "Acme AG|0:45|0:30|1:00|2:15\n");
    // The 20 minutes of I-1 make up the whole section; the 15 minutes of the project without a
    // type would turn the employee's total into 0:35.
    EXPECT_EQ(Fields(*run, {"lblProjektTotalU", "lblMonatU3", "lblBearbTotalU", "lblBearbU3", "lblBearbU13"}),
              "Total für Projekt I-1|0:20\nMuster|0:20|0:20\n");
    // 45 + 30 + 60 minutes are 135, printed as 2:15; the unproductive 0:20 stays out of this
    // total.
    EXPECT_EQ(Fields(*run, {"lblBearbTotalP", "lblBearbP13"}), "Muster|2:15\n");
    const std::string text = run->Stream.Text();
    // 8:20 would be the 500 minutes of 1 April and 0:10 the service without a project, so a leak
    // of either shows up as text.
    for (const char* absent : {"X-0", "Leer", "8:20", "0:10"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << " is not listed";
    EXPECT_EQ(run->Pages.Pages.size(), 1u) << "the employee without services is left out";

    const std::string pdf = PdfText(*run, "IstZeitkontrolle");
    for (const char* shown : {"IST-Zeitkontrolle bis März 2024", "produktive Projekte", "unproduktive Projekte",
                              "Total für Kunde", "Kunde/Phase:"})
        EXPECT_NE(pdf.find(shown), std::string::npos) << shown << "\n" << pdf;
    EXPECT_EQ(pdf.find("IST-Zeitkontrollen"), std::string::npos) << "the title band prints nothing";

    // Here the employee himself is the root, without a folder. The result is dereferenced at once,
    // so a report with nothing to list must still come back as a run.
    EXPECT_FALSE(Run("REPBEARBISTZEIT", idle, {{"MonatMonth", 3}, {"MonatYear", 2024}})->Pages.Text().find("Leer") !=
                 std::string::npos)
        << "no employee listed: an empty report";
}

TEST_F(ActualTimeControl, ByProjectAProjectWithoutPhasesHasOneRow) {
    std::unique_ptr<TReportRun> run = Run("REPBEARBISTZEITNACHPROJEKT", Folder("Projektbearbeiter", {e, idle}),
                                          {{"MonatMonth", 3}, {"MonatYear", 2024}});
    ASSERT_TRUE(run);
    // Grouped by project, 112 gets a single row with an empty phase and its 0:45 under January,
    // while 12 has a row for A and one for B, which add up to 1:30.
    EXPECT_EQ(Fields(*run, {"lblGruppeP", "lblPhaseP", "lblMonatP1", "lblMonatP2", "lblMonatP3", "lblMonatP13",
                            "lblGruppeTotalP", "lblGruppeP13"}),
              "112\n"
              "|0:45|||0:45\n"
              "112|0:45\n"
              "12\n"
              "A|||1:00|1:00\n"
              "B||0:30||0:30\n"
              "12|1:30\n");
    EXPECT_EQ(Fields(*run, {"lblGruppeU", "lblMonatU3", "lblBearbU13"}), "I-1\n0:20\n0:20\n");
    EXPECT_EQ(run->Stream.Text().find("X-0"), std::string::npos) << "no type: in neither section";
    EXPECT_EQ(run->Pages.Pages.size(), 1u);
    PdfText(*run, "IstZeitNachProjekt");
}

TEST_F(ActualTimeControl, MinutesTheReaderMayNotReadPrintInNoCellNorInATotalOverIt) {
    // The 25 minutes join the 30 already on phase B in February, so one cell mixes a readable and
    // a refused service: 0:55 when both may be read.
    TLeistung* hidden = Service(e, D(2024, 2, 12), 25, false, withPhases, phaseB);
    space.Save();
    // Both runs are read through the same labels, so their texts differ just where the refusal has
    // an effect. February's group total is included because the hidden minutes fall into it.
    const std::initializer_list<const char*> labels = {"lblGruppeP", "lblPhaseP", "lblMonatP1", "lblMonatP2", "lblMonatP3",
                                             "lblMonatP13", "lblGruppeTotalP", "lblGruppeP2", "lblGruppeP13"};
    // The report is generated anew on each call, under the rights answered at that moment.
    const auto run = [&] {
        return Run("REPBEARBISTZEITNACHPROJEKT", Folder("Projektbearbeiter", {e}), {{"MonatMonth", 3}, {"MonatYear", 2024}});
    };
    std::unique_ptr<TReportRun> all = run();
    ASSERT_TRUE(all);
    // Project 12 adds up to 60 + 55 minutes, 1:55. Project 112 has a February total of 0:00, a
    // readable sum of nothing, which must stay distinct from the blank of a refused one.
    EXPECT_EQ(Fields(*all, labels),
              "112\n|0:45|||0:45\n112|0:00|0:45\n12\nA|||1:00|1:00\nB||0:55||0:55\n12|0:55|1:55\n");
    // The refusal covers reading this one member of this one service; any other question is
    // answered with yes, so nothing else can cause a blank.
    SetAnsweredRights([hidden](TProjektbearbeiter*, int kind, TClass, TKernObject* element, const std::string& member, bool) {
        return !(kind == kRightRead && element == hidden && text::SameText(member, "MinutenInt"));
    });
    std::unique_ptr<TReportRun> refused = run();
    ASSERT_TRUE(refused);
    // The cell of B goes blank as a whole instead of falling back to the readable 0:30, which
    // would pass for the full figure. The totals of 12 follow, while phase A and project 112 keep
    // their values.
    EXPECT_EQ(Fields(*refused, labels), "112\n|0:45|||0:45\n112|0:00|0:45\n12\nA|||1:00|1:00\nB||||\n12||\n");
    EXPECT_EQ(Field(*refused, "lblBearbP2"), "") << "the employee's total holds it too";
    // The unproductive minutes contain no refused value, so they must equal those of the first
    // run.
    EXPECT_EQ(Field(*refused, "lblBearbU3"), Field(*all, "lblBearbU3")) << "the other section stays";
    const std::string pdf = PdfText(*refused, "IstZeitOhneMinuten");
    EXPECT_EQ(pdf.find("0:55"), std::string::npos) << pdf;
}

}  // namespace
}  // namespace kalmor::test
