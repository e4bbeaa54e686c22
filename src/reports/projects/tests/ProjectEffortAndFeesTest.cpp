// The effort and fees of a project per employee and per activity on an
// embedded database: open and billed apart, services without employee
// (activity) left out, the manager's right, the period label, the report's
// own object space, and the page as a PDF.
#include "reports/projects/ProjectEffortAndFees.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kern/KernBusinessElement.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "reports/forms/ReportLocalSpace.h"
#include "reports/tests/ProjectServiceSpace.h"
#include "reports/tests/RunText.h"

namespace kalmor::test {
namespace {

// Three columns of effort in minutes, then three of fees, each as open, billed and total. Both
// reports use the same label names for them, so one list serves both.
const std::vector<std::string> kValueLabels = {"lblAufwandOffen", "lblAufwandVerrechnet", "lblAufwandTotal",
                                               "lblKostenOffen",  "lblKostenVerrechnet",  "lblKostenTotal"};
// The same order as the value labels, so that the total line can be read column by column against
// the rows above it.
const std::vector<std::string> kSumLabels = {"sumAufwandOffen", "sumAufwandVerrechnet", "sumAufwandTotal",
                                             "sumKostenOffen",  "sumKostenVerrechnet",  "sumKostenTotal"};

// The first list is taken by value and extended as a copy, so the keys of the test case stay as
// they are.
std::vector<std::string> With(std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

struct ProjAufwKost : ProjectServiceSpace {
    TProjekt* project = nullptr;
    TKernObject* beratung = nullptr;
    TKernObject* planung = nullptr;

    void SetUp() override {
        // The base class has to set up first: the object space and the employees used below belong
        // to it.
        ProjectServiceSpace::SetUp();
        project = Project("P-7");
        beratung = Activity("BER", "Beratung");
        planung = Activity("PLA", "Planung");
        // The last numbers are the day in March, the minutes and the fee in hundredths, so 18000
        // prints as 180.00. A final true makes the service a billed one. The services without a
        // key carry odd amounts such as 600 minutes, so that one counted in the wrong place shows
        // at once in the sums.
        Service(project, nullptr, meier, beratung, 3, 90, 18000);
        Service(project, nullptr, meier, planung, 4, 30, 6000);
        Service(project, nullptr, meier, beratung, 5, 60, 12000, true);
        Service(project, nullptr, ammann, planung, 6, 45, 9000, true);  // billed only
        Service(project, nullptr, nullptr, beratung, 7, 600, 9900);     // no employee
        Service(project, nullptr, meier, nullptr, 8, 120, 24000);       // no activity
        Service(project, nullptr, meier, beratung, -1, 300, 50000);     // April: outside
        space.Save();
    }
};

// Bearbeiter: Ammann has billed services only; the service without employee
// counts nowhere, the one without activity counts for Meier.
// Tätigkeit: the service without activity counts nowhere, the one without
// employee counts for BER.
TEST_F(ProjAufwKost, RowsSplitOpenFromBilledAndLeaveOutServicesWithoutTheirKey) {
    struct Case {
        const char* report;
        std::vector<std::string> keys;
        std::vector<std::string> rows;
        std::string total;
    };
    // Meier's open effort is 90 + 30 + 120 = 240 minutes and his fees are 180 + 60 + 240 = 480.00.
    // BER has 90 + 600 = 690 open minutes and 180 + 99 = 279.00. The two reports end in different
    // totals, 345 and 825 minutes, because each leaves out a different service. Ammann has no
    // level in this fixture, hence the empty second column.
    const Case cases[] = {
        {"REPPROJAUFWKOSTBEARB",
         {"lblBearbeiter", "lblStufe"},
         {"Ammann Eva |  | 0 | 45 | 45 | 0.00 | 90.00 | 90.00",
          "Meier Hans | Senior | 240 | 60 | 300 | 480.00 | 120.00 | 600.00"},
         "240 | 105 | 345 | 480.00 | 210.00 | 690.00"},
        {"REPPROJAUFWKOSTTAET",
         {"lblCode", "lblText"},
         {"BER | Beratung | 690 | 60 | 750 | 279.00 | 120.00 | 399.00",
          "PLA | Planung | 30 | 45 | 75 | 60.00 | 90.00 | 150.00"},
         "720 | 105 | 825 | 339.00 | 210.00 | 549.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        std::unique_ptr<TReportRun> run = Run(c.report, project, 1, 31);
        ASSERT_NE(run, nullptr);
        // Both reports print their rows in a band of this name, also the one per activity. Only
        // the key labels in front differ.
        EXPECT_EQ(BandLines(*run, "bndBearbeiter", With(c.keys, kValueLabels)), c.rows) << run->Stream.Text();
        EXPECT_EQ(BandLines(*run, "bndTotal", kSumLabels), std::vector<std::string>{c.total});
        EXPECT_EQ(BandLines(*run, "bndDetail", {"lblCode", "lblbis"}),
                  std::vector<std::string>{"P-7 | 01.03.2026 - 31.03.2026"});
        // With the manager's right and a period given, no message may come up.
        EXPECT_TRUE(gui->shown.empty());
    }
}

TEST_F(ProjAufwKost, WithoutManagerAccessOrPeriodNothingPrints) {
    ManagerAccess(false);
    for (const char* report : {"REPPROJAUFWKOSTBEARB", "REPPROJAUFWKOSTTAET"}) {
        SCOPED_TRACE(report);
        // Cleared for each report, so that the count of one below belongs to this run alone.
        gui->shown.clear();
        EXPECT_EQ(Run(report, project, 1, 31), nullptr);
        ASSERT_EQ(gui->shown.size(), 1u);
        const std::string& shown = gui->shown.front();
        EXPECT_NE(shown.find("|Ungenügende Berechtigung zum Ansehen dieses Berichts.|"), std::string::npos) << shown;
        // The recorded message is a line of fields parted by bars, and the style code stands after
        // the last one. Comparing it checks the OK button and the information icon along with the
        // text.
        EXPECT_EQ(shown.substr(shown.rfind('|') + 1),
                  std::to_string(MsgStyleCode(TMsgStyle{TMsgButtons::Ok, TMsgIcon::Information, 0})));
    }
    ManagerAccess(true);
    gui->shown.clear();
    // The same call as above with only the right changed, which shows that the missing right was
    // what stopped the report.
    EXPECT_NE(Run("REPPROJAUFWKOSTBEARB", project, 1, 31), nullptr);
    for (const char* report : {"REPPROJAUFWKOSTBEARB", "REPPROJAUFWKOSTTAET"})
        EXPECT_EQ(RunDeclined(report, project), nullptr) << report << ": declining the period cancels";
    // Declining the period is the user's own choice, so it ends the run without any message.
    EXPECT_TRUE(gui->shown.empty());
}

TEST_F(ProjAufwKost, ThePeriodLabelLeavesOutAnOpenStartOrEnd) {
    struct Case {
        int from, to;
        const char* label;
    };
    // A day of 0 stands for a date left open. With one date open the separator stays, as in " -
    // 31.03.2026"; with both open the whole label is empty.
    for (const Case& c : {Case{1, 31, "01.03.2026 - 31.03.2026"}, Case{0, 31, " - 31.03.2026"},
                          Case{1, 0, "01.03.2026 - "}, Case{0, 0, ""}}) {
        std::unique_ptr<TReportRun> run = Run("REPPROJAUFWKOSTBEARB", project, c.from, c.to);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(BandLines(*run, "bndDetail", {"lblbis"}), std::vector<std::string>{c.label}) << c.from << " " << c.to;
    }
}

TEST_F(ProjAufwKost, TheRowsLiveInTheReportsOwnSpaceAndEachRunMakesThemAnew) {
    TKernSystem* session = space.System();
    // Counts the business objects in the session's space. The count is compared while the form is
    // alive and again after it is gone, so neither making nor clearing up the report's rows may
    // leave a trace there.
    const std::string before = session->EvaluateExpressionAsString("BusinessClassesRoot.allInstances->size", 1);
    {
        // The form is built directly rather than run by name, because the test needs its rows and
        // its local system. The inner block ends its life before the last comparison.
        TrepProjAufwKostTaet form;
        form.SetRootObject(project);
        form.SetPrompts(std::make_shared<TValuePrompts>(
            std::map<std::string, Variant>{{"DatumsintervallFrom", Variant::FromDateTime(EncodeDate(2026, 3, 1))},
                                           {"DatumsintervallTo", Variant::FromDateTime(EncodeDate(2026, 3, 31))}}));
        ASSERT_NE(form.LocalSystem(), session);
        // The second pass runs on the same form and is the real test: it meets the rows that the
        // first pass left behind.
        for (int pass = 0; pass < 2; ++pass) {
            bool cancel = true;
            form.BeforeRun(nullptr, cancel);
            ASSERT_FALSE(cancel);
            const std::vector<TKernObject*> rows = form.Rows();
            ASSERT_EQ(rows.size(), 2u) << "pass " << pass;
            for (TKernObject* row : rows) EXPECT_EQ(row->GetKernSystem(), form.LocalSystem());
            // 690 is BER's open effort, 90 + 600 minutes. Rows carried over from the first pass
            // and added to again would give 1380.
            EXPECT_EQ(LocalValue(rows[0], "aufwandOffen").AsInt64(), 690) << "not added to the last run's rows";
            int live = 0;
            // Deleted rows that were never saved can still be among the loaded objects, so the
            // count skips those in the state bpsDeletedNew. What remains must be the two rows for
            // BER and PLA.
            for (TKernObject* o : form.LocalSystem()->GetLoadedObjects()) live += o->GetPersistenceState() != bpsDeletedNew;
            EXPECT_EQ(live, 2) << "the last run's rows are deleted";
        }
        EXPECT_EQ(session->EvaluateExpressionAsString("BusinessClassesRoot.allInstances->size", 1), before);
    }
    EXPECT_EQ(session->EvaluateExpressionAsString("BusinessClassesRoot.allInstances->size", 1), before);
}

TEST_F(ProjAufwKost, BothReportsPrintTheirRowsAndTotalsOnThePage) {
    struct Case {
        const char* report;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"REPPROJAUFWKOSTBEARB",
         {"Aufwand und Kosten nach Bearbeiter", "Projekt:", "P-7", "Periode:", "01.03.2026 - 31.03.2026",
          "Bearbeiter:", "Bearbeiterstufe:", "Aufwand:", "Honorar:", "verrechnet:", "Meier Hans", "Senior",
          "480.00", "690.00"}},
        {"REPPROJAUFWKOSTTAET",
         {"Aufwand und Kosten nach Tätigkeit", "Code:", "Text:", "Beratung", "Planung", "549.00"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TReportRun> run = Run(c.report, project, 1, 31);
        ASSERT_NE(run, nullptr);
        const std::string text = PdfTextOf(*run, dir.Path(), c.report);
        for (const char* expected : c.expected)
            EXPECT_NE(text.find(expected), std::string::npos) << c.report << ": " << expected << "\n" << text;
    }
    // Rows over more than a page: the column titles once on the first page,
    // as the page header on the next.
    TProjekt* big = Project("P-8");
    // Seventy activities, T10 to T79, with one service of 10 minutes each. Every service needs its
    // own activity, as services of the same one would fall into a single row and the list would
    // not fill a page.
    for (int i = 10; i < 80; ++i) Service(big, nullptr, meier, Activity("T" + std::to_string(i), "Arbeit"), 2, 10, 100);
    space.Save();
    std::unique_ptr<TReportRun> run = Run("REPPROJAUFWKOSTTAET", big, 1, 31);
    ASSERT_NE(run, nullptr);
    const std::string text = PdfTextOf(*run, dir.Path(), "REPPROJAUFWKOSTTAET-2");
    const size_t secondPage = text.find('\f');
    // A form feed parts the pages in the extracted text. Without one there is no second page, and
    // the substr calls below would throw, so the test stops here.
    ASSERT_NE(secondPage, std::string::npos) << text;
    const std::string first = text.substr(0, secondPage), second = text.substr(secondPage);
    // The first and the last find agree only if the title occurs once or not at all. The next
    // check rules out the second case.
    EXPECT_EQ(first.find("Code:"), first.rfind("Code:")) << first;
    EXPECT_NE(first.find("Code:"), std::string::npos);
    EXPECT_NE(second.find("Code:"), std::string::npos) << second;
    // T79 is the last row, so the list was carried on to its end over the page break.
    EXPECT_NE(second.find("T79"), std::string::npos);
    EXPECT_NE(second.find("700"), std::string::npos) << "the total of 70 rows of 10 minutes";
}

}  // namespace
}  // namespace kalmor::test
