// The holiday control: the holidays of each month, the account of the
// year, the display of hours by the settings and the roots it accepts.
#include <gtest/gtest.h>

#include "reports/tests/EmployeeTimeSpace.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Runs the holiday report of a year against employees created in the space and compares the text
// of its labels. Employees, their records and their holidays are stored in minutes and saved
// before a run, and the expected hours are worked out by hand from those minutes. The form of the
// hours depends on two settings, so a test that compares hours calls Display before its first run.
// The last test passes roots the report refuses and compares the error text.
class HolidayControl : public EmployeeTimeSpace {
protected:
    void Display(int anzeige, int runden) {
        // Both settings are fetched on the first call and kept, so later calls change the same two
        // properties. Display does not save; the callers save before they run the report.
        if (!anzeigeMinuten) anzeigeMinuten = space.Setting<TIntegerProperty>("AnzeigeMinuten");
        if (!rundenMinuten) rundenMinuten = space.Setting<TIntegerProperty>("RundenMinuten");
        anzeigeMinuten->PropertyValueMember()->SetAsInteger(anzeige);
        rundenMinuten->PropertyValueMember()->SetAsInteger(runden);
    }
    TIntegerProperty* anzeigeMinuten = nullptr;
    TIntegerProperty* rundenMinuten = nullptr;
};

TEST_F(HolidayControl, HoursAreRoundedToTheStepOnlyWhenShownAsHoursAndMinutes) {
    TProjektbearbeiter* e = Employee("Muster", "MU");
    Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    TAbwesenheit* holiday = Holiday(e, D(2024, 3, 5), 0, 37);  // a Tuesday
    space.Save();
    struct Case {
        int anzeige, runden, minutes;
        const char* march;
        const char* rest;  // nothing brought forward, no entitlement
    };
    // With a step of 15, 37 minutes become 30 and 52 become 45: both lie 7 minutes above one step
    // and 8 below the next. As decimal hours 37 / 60 gives 0.62 and 52 / 60 gives 0.87, although
    // the same step is set.
    const Case cases[] = {
        {1, 15, 37, "0:30", "-0:30"}, {1, 15, 52, "0:45", "-0:45"},  // a negative value keeps its sign
        {1, 0, 37, "0:37", "-0:37"},                                    // no step: whole minutes
        {0, 15, 37, "0.62", "-0.62"}, {2, 15, 52, "0.87", "-0.87"},  // decimal hours, never rounded
    };
    for (const Case& c : cases) {
        Display(c.anzeige, c.runden);
        holiday->MinutenAbwesendMember()->SetAsInteger(c.minutes);
        space.Save();
        std::unique_ptr<TReportRun> run = Run("REPBEARBFERIEN", e, {{"Jahr", 2024}});
        ASSERT_TRUE(run);
        const std::string where = std::to_string(c.anzeige) + "/" + std::to_string(c.runden) + "/" +
                                  std::to_string(c.minutes);
        EXPECT_EQ(Field(*run, "lblMonat3"), c.march) << where;
        // The year's total equals March because this is the employee's one holiday. The rest is 0
        // + 0 minus these minutes and so falls below zero.
        EXPECT_EQ(Field(*run, "lblMonat13"), c.march) << where;
        EXPECT_EQ(Field(*run, "lblDatRest"), c.rest) << where;
        // A month without holidays prints a zero in the chosen format, not an empty text.
        EXPECT_EQ(Field(*run, "lblMonat2"), c.anzeige == 1 ? "0:00" : "0.00") << where;
    }
}

TEST_F(HolidayControl, TheAccountAddsCarryOverAndEntitlementAndTakesTheYearsHolidays) {
    Display(1, 0);
    TProjektbearbeiter* zora = Employee("Zora", "ZO");
    TBearbeiterVorgabe* record = Record(zora, D(2024, 1, 1), "480,480,480,480,480,0,0");
    // In minutes: 12000 are 200:00 and 600 are 10:00. With 56 hours taken, the rest is 200 + 10 -
    // 56 = 154 hours.
    record->FerienAbsolutMember()->SetAsInteger(12000);
    record->FerienvortragMember()->SetAsInteger(600);
    Holiday(zora, D(2024, 3, 4), D(2024, 3, 8));   // a week of March
    // Monday and Tuesday belong to 2024 and give 2 * 8 = 16 hours. Wednesday to Friday give the
    // 24:00 expected for January 2025.
    Holiday(zora, D(2024, 12, 30), D(2025, 1, 3));  // two days in December, three in the next year
    TProjektbearbeiter* anna = Employee("Anna", "AN");
    TBearbeiterVorgabe* annas = Record(anna, D(2024, 1, 1), "240,240,240,240,240,0,0");
    annas->FerienAbsolutMember()->SetAsInteger(6000);
    space.Save();
    std::unique_ptr<TReportRun> run = Run("REPBEARBFERIEN", Folder("Projektbearbeiter", {zora, anna}), {{"Jahr", 2024}});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Title, "Ferienkontrolle 2024");
    // Ordered by their text; an employee without holidays keeps his whole credit.
    EXPECT_EQ(Fields(*run, {"lblBearbeiter", "lblMonat3", "lblMonat12", "lblMonat13", "lblDatGuthaben", "lblVortrag",
                            "lblTotalBezogen", "lblDatRest"}),
              "Anna|0:00|0:00|0:00|100:00|0:00|0:00|100:00\n"
              "Zora|40:00|16:00|56:00|200:00|10:00|56:00|154:00\n");
    EXPECT_EQ(zora->GetFerienSaldo(D(2024, 12, 31)), 154 * 60) << "the balance of the calculators";
    EXPECT_EQ(run->Pages.Pages.size(), 2u) << "a page per employee";
    const std::string pdf = PdfText(*run, "Ferienkontrolle");
    for (const char* text : {"Ferienkontrolle 2024", "Rest Ferienguthaben (Std.):", "+ Vortrag vom Vorjahr:", "Seite"})
        EXPECT_NE(pdf.find(text), std::string::npos) << text << "\n" << pdf;

    // Zora has no record starting in 2025, and the one of 2024 holds a carry-over of 10:00. The
    // 154:00 must therefore be the rest at the end of 2024.
    std::unique_ptr<TReportRun> next = Run("REPBEARBFERIEN", zora, {{"Jahr", 2025}});
    EXPECT_EQ(Field(*next, "lblMonat1"), "24:00");
    EXPECT_EQ(Field(*next, "lblVortrag"), "154:00") << "the balance brought into the year";
}

TEST_F(HolidayControl, OnlyAnEmployeeOrAContainerOfEmployeesIsAccepted) {
    TProjektbearbeiter* e = Employee("Muster", "MU");
    auto* firma = space.New<TFirma>("Firma");
    space.Save();
    EXPECT_EQ(MessageOf([&] { Run("REPBEARBFERIEN", Folder("Firma", {firma}), {{"Jahr", 2024}}); }),
              "repBearbFerien: Liste enthält nicht nur Bearbeiter.");
    EXPECT_EQ(MessageOf([&] { Run("REPBEARBFERIEN", firma, {{"Jahr", 2024}}); }),
              "repBearbFerien: ungültiges RootObject.");
    // The root is a valid employee here, so the refusal concerns the report and not what it is run
    // on.
    EXPECT_EQ(MessageOf([&] { Run("REPBEARBJAHR", e, {{"Jahr", 2024}}); }),
              "Der Bericht REPBEARBJAHR ist nicht verfügbar: er druckt nur als Grundlage anderer Berichte.")
        << "the year base has no title of its own";
    // The counterpart to the first refusal: a folder as such is accepted, and what counts is that
    // its entries are employees.
    EXPECT_TRUE(Run("REPBEARBFERIEN", Folder("Projektbearbeiter", {e}), {{"Jahr", 2024}}));
}

}  // namespace
}  // namespace kalmor::test
