// The monthly services overview on an embedded database: the lines of an
// employee and of a project, the cells of days without minutes, the day
// totals, and the lines that only an employee gets.
#include "reports/employees/MonthServicesOverview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "platform/DateTime.h"
#include "reports/service/ReportService.h"
#include "reports/tests/DatabaseReportSpace.h"

namespace kalmor::test {
namespace {

// Prints the month's cross table for an employee and for a project from the same few services and
// compares its rows, day totals and extra lines. With an employee as root the rows are projects;
// with a project they are employees. The two employees are created by member initialisers, before
// a test body runs, and Project and Service add the rest, which the test then saves. The results
// are read from the records of the report's stream, matched by band and label name, and the PDF is
// searched for its fixed texts.
struct Kreuztabelle : DatabaseReportSpace {
    TProjektbearbeiter* meier = LogIn("Meier Hans");
    TProjektbearbeiter* ammann = Employee("Ammann Eva");

    TProjekt* Project(const std::string& code) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SetWaehrungObject(chf);
        return p;
    }
    // The minutes are what the table adds up. Both rates get the same fixed value, so services
    // differ only in employee, project, day and minutes.
    void Service(TProjektbearbeiter* employee, TProjekt* project, TDateTime day, int minutes) {
        auto* s = space.New<TOffeneLeistung>("OffeneLeistung");
        Link(s, "Bearbeiter", employee);
        Link(s, "Projekt", project);
        s->DatumMember()->SetAsDate(day);
        s->AnsatzIntMember()->SetAsCurrency(Currency{600000});
        s->AnsatzExtMember()->SetAsCurrency(Currency{600000});
        s->MinutenIntMember()->SetAsInteger(minutes);
    }
    static std::vector<std::string> Days() {
        std::vector<std::string> labels{"detailelement"};
        for (int n = 1; n <= 31; ++n) labels.push_back("d" + std::to_string(n));
        labels.push_back("dsum");
        return labels;
    }
};

// February 2026 (28 days): Meier works on P-2 and P-1, Ammann on P-1.
TEST_F(Kreuztabelle, LinesDayTotalsAndTheEmployeesOwnLines) {
    TProjekt* p1 = Project("P-1");
    TProjekt* p2 = Project("P-2");
    // P-2 is entered before P-1, while the rows are expected in the order of their text.
    Service(meier, p2, EncodeDate(2026, 2, 2), 90);
    Service(meier, p1, EncodeDate(2026, 2, 2), 30);
    Service(meier, p1, EncodeDate(2026, 2, 28), 60);
    Service(ammann, p1, EncodeDate(2026, 2, 2), 45);
    // One day past the period. If it were included, the sum of P-1 for Meier would be 570 instead
    // of 90.
    Service(meier, p1, EncodeDate(2026, 3, 1), 480);  // the next month
    space.Save();
    TValuePrompts prompts({{"MonatMonth", Variant(int32_t(2))}, {"MonatYear", Variant(int32_t(2026))}});

    struct Case {
        TKernObject* root;
        std::vector<std::string> lines;  // the row's text, then day 2, day 28 and the sum
        std::string totals;              // the totals of day 1, 2, 28, 29 and of the month
        bool employeeLines;
    };
    // Meier's day 2 is 30 + 90 = 120 and his month 90 + 90 = 180. On P-1 day 2 is 45 + 30 = 75 and
    // the month 45 + 90 = 135, without his 90 minutes on P-2.
    for (const Case& c : std::vector<Case>{
             {meier, {"P-1 | 30 | 60 | 90", "P-2 | 90 |  | 90"}, " | 120 | 60 |  | 180", true},
             {p1, {"Ammann Eva | 45 |  | 45", "Meier Hans | 30 | 60 | 90"}, " | 75 | 60 |  | 135", false}}) {
        SCOPED_TRACE(c.root->GetStringRepresentation(0));
        std::unique_ptr<TReportRun> run = RunReport("REPKREUZTABELLE", nullptr, c.root, prompts);
        ASSERT_NE(run, nullptr);
        std::vector<std::string> lines;
        for (const TReportRecord& record : run->Stream.Records) {
            // A record may have no band, so the pointer is tested before its name is read.
            if (!record.Band || record.Band->Name != "bndDetail") continue;
            std::string line;
            // The names form the outer loop, so the columns come in this order wherever the fields
            // stand in the record. An empty cell still adds its separator, which gives the two
            // bars in "P-2 | 90 |  | 90".
            for (const char* name : {"detailelement", "d2", "d28", "dsum"})
                for (const TReportField& field : record.Fields)
                    if (field.Label && field.Label->Name == name) line += (line.empty() ? "" : " | ") + field.Text;
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << "by the row's text; a day without minutes is empty";
        std::string totals;
        bool ferien = false, target = false;
        for (const TReportRecord& record : run->Stream.Records) {
            if (!record.Band || record.Band->Name != "bndSummary") continue;
            // The separator depends on the name here and not on an empty string as above: day 1
            // has no minutes, so totals is still empty when day 2 is added. Testing for empty
            // would drop the first bar of " | 120 | 60 |  | 180".
            for (const char* name : {"lblSumVal1", "lblSumVal2", "lblSumVal28", "lblSumVal29", "lblSumValsum"})
                for (const TReportField& field : record.Fields)
                    if (field.Label && field.Label->Name == name)
                        totals += (std::string(name) == "lblSumVal1" ? "" : " | ") + field.Text;
            for (const TReportField& field : record.Fields) {
                if (!field.Label) continue;
                if (field.Label->Name == "lblFerien") ferien = true;
                // Either label sets the flag, so for a project both have to be absent.
                if (field.Label->Name == "lblSollzeit" || field.Label->Name == "lblUeberzeit") target = true;
                if (field.Label->Name == "f29") {
                    EXPECT_EQ(field.Text, "0") << "a day after February's end";
                }
            }
        }
        EXPECT_EQ(totals, c.totals) << "the day totals are the sums of the lines, empty where 0";
        EXPECT_EQ(ferien, c.employeeLines);
        EXPECT_EQ(target, c.employeeLines) << "a project has no holiday, target or overtime lines";
        // The heading "31." is expected although February 2026 ends on the 28th: the table keeps
        // its 31 columns in a short month.
        const std::string text = PdfText(*run, c.employeeLines ? "kreuztabelle" : "kreuztabelle-projekt");
        for (const char* expected : {"Muster Ingenieure AG", "Monats-Leistungsübersicht", "Periode:", "Tagessummen:",
                                     "Februar 2026", "31.", "Summe:", "Seite 1 von 1"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

// The target and the overtime show only where the user may read the month
// sum of the rows.
TEST_F(Kreuztabelle, TargetAndOvertimeNeedTheReadRightOnTheMonthSum) {
    Service(meier, Project("P-1"), EncodeDate(2026, 2, 2), 90);
    space.Save();
    TValuePrompts prompts({{"MonatMonth", Variant(int32_t(2))}, {"MonatYear", Variant(int32_t(2026))}});
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        // Refuses one single combination, kind 1 on DSUM, and grants everything else. A difference
        // between the two rounds can thus come from this right alone.
        SetAnsweredRights([allowed](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& member,
                                    bool) { return allowed || kind != 1 || member != "DSUM"; });  // asked by its upper-case name
        std::unique_ptr<TReportRun> run = RunReport("REPKREUZTABELLE", nullptr, meier, prompts);
        ASSERT_NE(run, nullptr);
        // When allowed, the 90 minutes of the one service appear in full as overtime. When
        // refused, the summary band is still printed and the field is there, but its text is
        // empty.
        EXPECT_EQ(BandLines(*run, "bndSummary", {"lblValUeberzeit"}),
                  std::vector<std::string>{allowed ? "90" : ""});
    }
}

}  // namespace
}  // namespace kalmor::test
