// The services of projects grouped by project, phase and employee on an
// embedded database: which services it lists and in what order, the
// "Total für …" lines of the groups, the preset period, and the page.
#include "reports/projects/ProjectServicesByPhase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"
#include "reports/tests/ProjectServiceSpace.h"
#include "reports/tests/RunText.h"

namespace kalmor::test {
namespace {

struct ProjLeistListPhasBearb : ProjectServiceSpace {
    TProjekt* p1 = nullptr;
    TProjekt* p2 = nullptr;
    TOrdner* folder = nullptr;

    // P-1: phase A (services of both employees, two of Meier's on the same
    // key in reverse date order), its sub-phase A1, phase B with a billed
    // service, and a service without phase; P-2: phase X.
    void SetUp() override {
        ProjectServiceSpace::SetUp();
        ammann->SetStufeObject(senior);  // a phase's rates need the level
        p1 = Project("P-1");
        p2 = Project("P-2");
        TProjektPhase* a = Phase(p1, "A");
        TProjektPhase* a1 = Phase(p1, "A1", a);
        TProjektPhase* b = Phase(p1, "B");
        TProjektPhase* x = Phase(p2, "X");
        Service(p1, a, meier, nullptr, 12, 90, 18000);
        Service(p1, a, meier, nullptr, 4, 60, 12000);
        Service(p1, a, ammann, nullptr, 5, 30, 6000);
        Service(p1, a1, meier, nullptr, 6, 15, 3000);
        Service(p1, b, meier, nullptr, 7, 45, 9000, true);
        Service(p1, nullptr, meier, nullptr, 8, 600, 99900);  // no phase
        Service(p1, a, meier, nullptr, -2, 300, 50000);       // April
        Service(p2, x, ammann, nullptr, 9, 120, 24000);
        folder = space.New<TOrdner>("Ordner");
        folder->BezeichnungMember()->SetAsString("Projekte");
        // The folder is told which class it holds, looked up by its name in the model, before the
        // projects are put in.
        folder->TypesMember()->Add(space.System()->GetSystemRTInfo()->FindClassByModelName("Projekt"));
        // P-2 goes in first, so P-1 leading the output shows that the report orders the projects
        // itself.
        for (TProjekt* p : {p2, p1}) folder->EintraegeMember()->AddKernObject(p);
        space.Save();
    }
};

TEST_F(ProjLeistListPhasBearb, GroupsByProjectPhaseAndEmployeeWithTheirTotals) {
    std::unique_ptr<TReportRun> run = Run("REPPROJLEISTLISTPHASBEARB", folder, 1, 31);
    ASSERT_NE(run, nullptr);
    const std::vector<std::string> sums = {"MinutenInt", "MinutenExt", "WertInt", "WertExt"};
    // Builds the label names of a band from a prefix and the four sums, so sumPhase becomes
    // sumPhaseMinutenInt and so on. The first label, which names the row, is passed whole.
    auto labels = [&sums](const std::string& prefix, const std::string& first) {
        std::vector<std::string> all = {first};
        for (const std::string& s : sums) all.push_back(prefix + s);
        return all;
    };
    // In phase A Ammann's service of the 5th stands before Meier's of the 4th, because the
    // employee counts before the date. Only within Meier's group does the 4th come before the
    // 12th, although it was created after it.
    EXPECT_EQ(BandLines(*run, "detailBand", labels("lbl", "lblDatum")),
              (std::vector<std::string>{"05.03.2026 | 30 | 30 | 60.00 | 60.00", "04.03.2026 | 60 | 60 | 120.00 | 120.00",
                                        "12.03.2026 | 90 | 90 | 180.00 | 180.00",
                                        "06.03.2026 | 15 | 15 | 30.00 | 30.00", "07.03.2026 | 45 | 45 | 90.00 | 90.00",
                                        "09.03.2026 | 120 | 120 | 240.00 | 240.00"}))
        << "by project, phase and employee, the same key by date; neither the service without phase nor April's\n"
        << run->Stream.Text();
    // One line per employee within a phase, so Meier appears three times. His line in phase A adds
    // 60 + 90 = 150 minutes and 120.00 + 180.00 = 300.00.
    EXPECT_EQ(BandLines(*run, "grpBearbeiterFooter", labels("sumBearbeiter", "lblTotalBearbeiter")),
              (std::vector<std::string>{"Ammann Eva | 30 | 30 | 60.00 | 60.00", "Meier Hans | 150 | 150 | 300.00 | 300.00",
                                        "Meier Hans | 15 | 15 | 30.00 | 30.00", "Meier Hans | 45 | 45 | 90.00 | 90.00",
                                        "Ammann Eva | 120 | 120 | 240.00 | 240.00"}));
    // A, A1, B and X: the sub-phase A1 closes with a total line of its own. Only the number of
    // lines is checked here.
    EXPECT_EQ(BandLines(*run, "grpPhaseFooter", labels("sumPhase", "lblTotalPhase")).size(), 4u);
    // P-1 adds its employee lines, 30 + 150 + 15 + 45 = 240 minutes. The 45 are the billed
    // service, which counts like an open one. The 600 minutes without a phase are missing here
    // too.
    EXPECT_EQ(BandLines(*run, "grpProjektFooter", labels("sumProjekt", "lblTotalProjekt")),
              (std::vector<std::string>{"P-1 | 240 | 240 | 480.00 | 480.00", "P-2 | 120 | 120 | 240.00 | 240.00"}));

    // A single project lists only its own.
    run = Run("REPPROJLEISTLISTPHASBEARB", p2, 1, 31);
    ASSERT_NE(run, nullptr);
    // The root is now the project itself instead of the folder, and P-2 has one service.
    EXPECT_EQ(BandLines(*run, "detailBand", {"lblDatum"}), std::vector<std::string>{"09.03.2026"});
}

TEST_F(ProjLeistListPhasBearb, ThePeriodRunsFromTheFirstOfTheMonthToToday) {
    // Noon on 6 March, so the preset period has to run from 1 to 6 March. The service of the 6th
    // is in, those of the 7th and the 12th are out.
    PinClock(EncodeDate(2026, 3, 6) + 0.5);
    TValuePrompts defaults;
    // The prompts carry no answers, so the dates the report presets are the ones that apply.
    std::unique_ptr<TReportRun> run = RunReport("REPPROJLEISTLISTPHASBEARB", nullptr, p1, defaults);
    ASSERT_NE(run, nullptr);
    // The order is again by phase and employee before date: Ammann's 5th and Meier's 4th in phase
    // A, then the 6th in A1.
    EXPECT_EQ(BandLines(*run, "detailBand", {"lblDatum"}),
              (std::vector<std::string>{"05.03.2026", "04.03.2026", "06.03.2026"}));
    // The pinned time is taken back before the next run, which no longer depends on the day.
    SetClock(nullptr);
    EXPECT_EQ(RunDeclined("REPPROJLEISTLISTPHASBEARB", p1), nullptr) << "declining the period cancels";
}

TEST_F(ProjLeistListPhasBearb, ThePagePrintsTheGroupsAndTheirTotals) {
    std::unique_ptr<TReportRun> run = Run("REPPROJLEISTLISTPHASBEARB", folder, 1, 31);
    ASSERT_NE(run, nullptr);
    const std::string text = PdfTextOf(*run, dir.Path(), "REPPROJLEISTLISTPHASBEARB");
    // The fixed texts of the page, the wording of the total lines at each level and one amount:
    // 480.00 is the fee total of P-1.
    for (const char* expected : {"Leistungen gruppiert nach Phasen und Mitarbeitern", "Projekt:", "Phase:",
                                 "Aufwand int.:", "Aufwand ext.:", "Honorar int.:", "Honorar ext.:", "Arbeit 90",
                                 "Total für", "Total für Phase", "Total für Projekt", "480.00", "Seite"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

}  // namespace
}  // namespace kalmor::test
