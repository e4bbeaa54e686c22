// The employee time statement: the twelve-month grid up to the chosen
// month, the time corrections, the overtime and the two arrangements of
// the holiday account, against the working-time calculators; minutes the
// reader may not read print as figures he may not read.
#include <gtest/gtest.h>

#include "base/Text.h"
#include "business/common/AmountsAndTimes.h"
#include "business/users/RightKinds.h"
#include "business/worktime/Arbeitszeiten.h"
#include "platform/LocaleText.h"
#include "reports/employees/EmployeeTimeStatement.h"
#include "reports/tests/EmployeeTimeSpace.h"

namespace kalmor::test {
namespace {

// Sets the employee time statement against hand-made figures and against the calculators of the
// employee. The fixture supplies a productive and an internal project and an activity for time
// corrections; a test adds records, services and holidays, saves, and runs the report up to a
// month. The grid is read by label: lbl, the row name, then the month number or total, with the
// minutes formatted by M. Fields joins the labels of one employee with "|" and ends the line. One
// test repeats a run under narrower rights, and the last checks how a label's month is found.
class TimeStatement : public EmployeeTimeSpace {
protected:
    TimeStatement() {
        space.Setting<TIntegerProperty>("AnzeigeMinuten")->PropertyValueMember()->SetAsInteger(1);
        productive = Project("P-100", ProjectType("KUNDE", true));
        internal = Project("I-900", ProjectType("INTERN", false));
        // An ordinary activity at first: its minutes count as a correction once a test names it in
        // the Zeitkorrektur setting.
        correction = Activity("KORR");
    }
    TProjekt* productive = nullptr;
    TProjekt* internal = nullptr;
    TTaetigkeit* correction = nullptr;
};

// March is the chosen month, with one service after it and one on its last day, so both sides of
// the bound are tested. The second record starts on 1 March to move the start of the holiday
// account into the middle of the year.
TEST_F(TimeStatement, MonthsAfterTheChosenOneShowOnlyTheTargetAndCorrectionsCountOnlyForOvertime) {
    TProjektbearbeiter* e = Employee("Muster", "MU");
    e->HasUeberzeitSaldoMember()->SetAsBoolean(true);
    Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    TBearbeiterVorgabe* carry = Record(e, D(2024, 3, 1), "480,480,480,480,480,0,0");
    // 1200 minutes are the 20:00 that the holiday account starts with.
    carry->FerienvortragMember()->SetAsInteger(1200);
    Service(e, D(2024, 1, 15), 600, false, productive);
    // 31 March 2024 is a Sunday without target time; its 300 minutes still count as work.
    Service(e, D(2024, 3, 31), 300, true, productive);   // the last day of March
    Service(e, D(2024, 3, 4), 120, false, internal);
    // Booked on the productive project, so these 90 minutes appear in two rows: in P3 with 300 +
    // 90 = 390, or 6:30, and in Z3 as 1:30.
    Service(e, D(2024, 3, 5), 90, false, productive, nullptr, correction);
    Service(e, D(2024, 4, 1), 200, false, productive);   // after the chosen month
    Holiday(e, D(2024, 3, 12));
    space.Save();
    // This setting is what turns the 90 minutes into a correction. Without it they would be normal
    // work and the actual time of March would be higher by 1:30.
    space.Setting<TObjectProperty>("Zeitkorrektur")->SetObject(correction);
    space.Save();

    std::unique_ptr<TReportRun> run = Run("REPBEARBZEITABRECHNUNG", e, {{"MonatMonth", 3}, {"MonatYear", 2024}});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Title, "Mitarbeiter-Zeitabrechnung 2024");
    // January and the empty February; March with its last day, and its
    // correction subtracted from the actual time but kept for the overtime.
    EXPECT_EQ(Fields(*run, {"lblP1", "lblP2", "lblP3", "lblI3", "lblZ3", "lblIst3", "lblPI3", "lblIS3"}),
              "10:00|0:00|6:30|2:00|1:30|15:00|43.33|" +
                  CurrToStrNumber(Percentage(120, e->GetSollMonat(2024, 3, nullptr, false)), 2) + "\n");
    // The 480 minutes are the holiday of 12 March. The sum of 900 is also the base of the 43.33
    // above: 390 of 900 minutes, the correction included in the upper figure only.
    EXPECT_EQ(Field(*run, "lblIst3"), M(300 + 120 + 480)) << "the holiday counts, the correction does not";
    EXPECT_EQ(Field(*run, "lblZtotal"), "1:30");
    // January and March only. The 200 minutes of 1 April must not reach the total.
    EXPECT_EQ(Field(*run, "lblPtotal"), M(600 + 390));
    // April to December: only the target.
    for (const char* row : {"P", "PI", "PS", "I", "II", "IS", "F", "FI", "FS", "Ist", "IstS", "Ue", "Z", "UZ"})
        for (int m = 4; m <= 12; ++m)
            EXPECT_EQ(Field(*run, std::string("lbl") + row + std::to_string(m)), "<none>") << row << m;
    // The target is summed over twelve months, also past the chosen one, because the total column
    // shows the whole year while the other rows stop in March.
    int64_t yearTarget = 0;
    for (int m = 1; m <= 12; ++m) {
        const int32_t target = e->GetSollZeitVonBis(FirstOfMonth(2024, m), LastOfMonth(2024, m));
        EXPECT_EQ(Field(*run, "lblSoll" + std::to_string(m)), M(target)) << m;
        yearTarget += target;
    }
    EXPECT_EQ(Field(*run, "lblSolltotal"), M(yearTarget)) << "the whole year";
    // The actual time so far, 600 in January and 900 in March, against the target of the full
    // year, not of the three months.
    EXPECT_EQ(Field(*run, "lblIstStotal"), CurrToStrNumber(Percentage(600 + 900, yearTarget), 2));
    // The overtime is the balance of the calculators at each month's end.
    for (int m = 1; m <= 3; ++m) {
        // UZ is the balance on the last day of a month, Ue the one carried in on its first day, so
        // the two calculators are asked for different dates.
        EXPECT_EQ(Field(*run, "lblUZ" + std::to_string(m)), M(e->GetUeberzeitSaldo(LastOfMonth(2024, m)))) << m;
        EXPECT_EQ(Field(*run, "lblUe" + std::to_string(m)), M(e->GetUeberzeitVortrag(FirstOfMonth(2024, m)))) << m;
    }
    const int32_t marchWork = e->GetArbeitsZeit(DayOf(D(2024, 3, 1)), DayOf(D(2024, 3, 31)), nullptr, 0);
    // The working time of the calculator includes the holiday and the correction, 990 minutes; the
    // statement shows it less the 90, so 15:00.
    EXPECT_EQ(Field(*run, "lblIst3"), M(marchWork - 90));
    // The carry-over of 1 March: the account starts there.
    EXPECT_EQ(Fields(*run, {"lblFerienTextA", "lblFerienWertA", "lblFerienTextB", "lblFerienWertB", "lblFerienTextC",
                            "lblFerienWertC", "lblFerienTextD", "lblFerienWertD"}),
              "Ferienvortrag per 01.03.2024|20:00|Total bezogen|8:00|Feriensaldo per 31.03.2024|12:00||\n");
    // 20:00 carried over less 8:00 taken leaves 12:00. This arrangement needs three lines, which
    // is why the fourth text and value are empty.
    EXPECT_EQ(Field(*run, "lblFerienWertC"), M(e->GetFerienSaldo(D(2024, 3, 31))));
    EXPECT_EQ(Field(*run, "lblFtotal"), "8:00");
    EXPECT_EQ(Field(*run, "lblF3"), "8:00");
}

// A carry-over dated 1 January selects the longer arrangement with five lines, where last year's
// rest and this year's entitlement stand apart before they are added.
TEST_F(TimeStatement, ACarryOverOfTheFirstOfJanuaryShowsTheYearsEntitlementAndNoBalanceShowsNoOvertime) {
    TProjektbearbeiter* zeno = Employee("Zeno", "ZE");
    TBearbeiterVorgabe* zenos = Record(zeno, D(2024, 1, 1), "480,480,480,480,480,0,0");
    zenos->FerienAbsolutMember()->SetAsInteger(9600);
    // 300 minutes of last year and 9600 of this one give 5:00 + 160:00 = 165:00, the figure that
    // must return as the final balance since no holiday is taken.
    zenos->FerienvortragMember()->SetAsInteger(300);
    // Without an overtime balance both months must print 0:00, although the service of 6 February
    // would leave one to work out.
    zeno->HasUeberzeitSaldoMember()->SetAsBoolean(false);
    Service(zeno, D(2024, 2, 6), 100, false, productive);
    TProjektbearbeiter* berta = Employee("Berta", "BE");
    // Berta has neither entitlement nor carry-over, so her account prints 0:00 on each line
    // instead of leaving the lines out.
    Record(berta, D(2024, 1, 1), "240,240,240,240,240,0,0");
    berta->HasUeberzeitSaldoMember()->SetAsBoolean(true);
    space.Save();
    // Zeno is put into the folder first but printed second: the statement sorts by name.
    std::unique_ptr<TReportRun> run = Run("REPBEARBZEITABRECHNUNG", Folder("Projektbearbeiter", {zeno, berta}),
                                          {{"MonatMonth", 2}, {"MonatYear", 2024}});
    ASSERT_TRUE(run);
    EXPECT_EQ(Fields(*run, {"lblName", "lblUZ1", "lblUZ2", "lblFerienTextA", "lblFerienWertA", "lblFerienTextB",
                            "lblFerienWertB", "lblFerienTextC", "lblFerienWertC", "lblFerienTextD", "lblFerienWertD",
                            "lblFerienTextE", "lblFerienWertE"}),
              "Berta|" + M(berta->GetUeberzeitSaldo(D(2024, 1, 31))) + "|" + M(berta->GetUeberzeitSaldo(D(2024, 2, 29))) +
                  "|Übertrag Ferien Vorjahr|0:00|Ferien laufendes Jahr|0:00|Ferien-Guthaben|0:00|Total bezogen|0:00|"
                  "Feriensaldo per 29.02.2024|0:00\n"
                  "Zeno|0:00|0:00|Übertrag Ferien Vorjahr|5:00|Ferien laufendes Jahr|160:00|Ferien-Guthaben|165:00|"
                  "Total bezogen|0:00|Feriensaldo per 29.02.2024|165:00\n");
    EXPECT_EQ(run->Pages.Pages.size(), 2u) << "a page per employee";
    const std::string pdf = PdfText(*run, "Zeitabrechnung");
    for (const char* text : {"Mitarbeiter-Zeitabrechnung 2024", "Übertrag von Vormonat", "Ferienabrechnung", "Dez"})
        EXPECT_NE(pdf.find(text), std::string::npos) << text << "\n" << pdf;
}

// The same data is run twice, with a change of rights in between, so any difference comes from the
// rights alone. A withheld figure has to be blank, since a 0:00 would be read as a real value.
TEST_F(TimeStatement, MinutesOfServicesTheReaderMayNotReadPrintNoFigureNorAnyFigureMadeOfThem) {
    TProjektbearbeiter* e = Employee("Muster", "MU");
    e->HasUeberzeitSaldoMember()->SetAsBoolean(true);
    Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    Service(e, D(2024, 1, 15), 600, false, productive);
    Service(e, D(2024, 3, 4), 120, true, internal);
    Service(e, D(2024, 3, 5), 90, false, productive, nullptr, correction);
    Holiday(e, D(2024, 3, 12));
    space.Save();
    space.Setting<TObjectProperty>("Zeitkorrektur")->SetObject(correction);
    space.Save();
    // Made from the services' minutes, and not.
    const std::vector<std::string> fromMinutes = {"lblP1",  "lblP3",     "lblI3",     "lblZ3",   "lblIst1", "lblIst3",
                                                  "lblPI3", "lblIS3",    "lblIstS3",  "lblUZ3",  "lblPtotal",
                                                  "lblItotal", "lblZtotal", "lblIsttotal"};
    // Target, holidays, the overtime brought into March and the start of the holiday account must
    // stay the same for this reader; blanking the whole statement would be wrong too.
    const std::vector<std::string> other = {"lblSoll3", "lblF3", "lblFtotal", "lblUe3", "lblFerienWertA"};
    const auto run = [&] {
        return Run("REPBEARBZEITABRECHNUNG", e, {{"MonatMonth", 3}, {"MonatYear", 2024}});
    };
    // The full run has to come before the rights are narrowed, as it supplies the figures for
    // comparison.
    std::unique_ptr<TReportRun> all = run();
    ASSERT_TRUE(all);
    EXPECT_EQ(Field(*all, "lblP1"), "10:00");
    EXPECT_EQ(Field(*all, "lblI3"), "2:00");
    EXPECT_EQ(Field(*all, "lblZ3"), "1:30");
    // The login, no supervisor, may not read the minutes of services: not
    // those of the month sums either.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass cls, TKernObject* element, const std::string& member, bool d) {
        if (kind > 5) return false;
        if (kind == kRightRead && cls && cls->InheritsFrom(TLeistung::StaticClass()) && text::SameText(member, "MinutenInt"))
            return false;
        // A service sum's own verdict stands.
        if (element && cls && cls->InheritsFrom(TLeistSum::StaticClass())) return d;
        return true;
    });
    std::unique_ptr<TReportRun> refused = run();
    ASSERT_TRUE(refused);
    for (const std::string& label : fromMinutes) {
        // Makes sure the label has a figure for the full reader; otherwise a blank in the refused
        // run would prove nothing.
        EXPECT_NE(Field(*all, label), "") << label;
        EXPECT_EQ(Field(*refused, label), "") << label;
    }
    for (const std::string& label : other) EXPECT_EQ(Field(*refused, label), Field(*all, label)) << label;
    const std::string pdf = PdfText(*refused, "ZeitabrechnungOhneMinuten");
    // The statement still prints as a whole: missing rights empty figures but do not stop the
    // report.
    EXPECT_NE(pdf.find("Mitarbeiter-Zeitabrechnung 2024"), std::string::npos) << pdf;
}

TEST_F(TimeStatement, TheMonthOfAnExpressionIsItsTextWithoutLetters) {
    struct Case {
        const char* expression;
        int32_t month;
    };
    // Both one and two digits are covered, and IstS3 has a longer row name in front. Without any
    // digit, as in Ptotal and self, the result is 0, which no real month uses.
    for (const Case& c : {Case{"P12", 12}, Case{"IstS3", 3}, Case{"Ptotal", 0}, Case{"Ue1", 1}, Case{"self", 0}})
        EXPECT_EQ(TrepBearbZeitabrechnung::MonthOfExpression(c.expression), c.month) << c.expression;
}

}  // namespace
}  // namespace kalmor::test
