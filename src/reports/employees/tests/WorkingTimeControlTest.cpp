// The working time control lists: titles of a whole month, the order of the
// lines, the day and employee totals, the fee column, the time records'
// footer and page numbers, and the expense control list.
#include <gtest/gtest.h>

#include "business/common/AmountsAndTimes.h"
#include "business/worktime/Arbeitszeiten.h"
#include "platform/LocaleText.h"
#include "reports/tests/EmployeeTimeSpace.h"

namespace kalmor::test {
namespace {

// Runs the lists of working time and expenses over chosen periods and compares titles, row order,
// totals and footers. The constructor prepares what the tests share: display in hours and minutes,
// two projects and one employee with an eight-hour day from Monday to Friday. A test adds services
// through Line, saves, and passes the answers to the report's prompts as a map built by Period.
// Fields returns one text line per matching record, so an expected string shows the rows, day
// totals and employee totals in the order they are printed.
class WorkingTimeLists : public EmployeeTimeSpace {
protected:
    WorkingTimeLists() {
        // The expected texts below, such as 1:00, rely on this setting; with 0 or 2 the hours
        // would be printed as decimals.
        space.Setting<TIntegerProperty>("AnzeigeMinuten")->PropertyValueMember()->SetAsInteger(1);
        alpha = Project("ALPHA");
        beta = Project("BETA");
        e = Employee("Muster", "MU");
        Record(e, D(2024, 1, 1), "480,480,480,480,480,0,0");
    }
    // Returned by value, so a test can add further answers to its own copy, as the one for the fee
    // column does.
    std::map<std::string, Variant> Period(TDateTime from, TDateTime to) {
        return {{"PeriodeFrom", from}, {"PeriodeTo", to}};
    }
    TLeistung* Line(TProjektbearbeiter* who, TDateTime day, int minutes, bool billed, TProjekt* project,
                    const std::string& text) {
        TLeistung* s = Service(who, day, minutes, billed, project);
        s->TextMember()->SetAsString(text);
        return s;
    }
    TProjekt* alpha = nullptr;
    TProjekt* beta = nullptr;
    TProjektbearbeiter* e = nullptr;
};

TEST_F(WorkingTimeLists, AWholeCalendarMonthNamesItsMonthInTheTitle) {
    Line(e, D(2024, 3, 4), 60, false, alpha, "a");
    // Charged, because the definitive record lists charged services only and its default month is
    // May. The open one in June serves the list that defaults to the current month.
    Line(e, D(2024, 5, 6), 30, true, alpha, "mai");
    Line(e, D(2024, 6, 3), 30, false, alpha, "juni");
    space.Save();
    struct Case {
        const char* report;
        TDateTime from, to;
        const char* label;
        const char* title;
    };
    // The month is named only if the period runs from its first to its last day. The 1st to the
    // 30th of March and the 2nd to the 31st each miss one day and get the plain title; the 1st to
    // the 29th of February counts as whole because 2024 is a leap year.
    const Case cases[] = {
        {"REPBEARBARBZEITPHASE", D(2024, 3, 1), D(2024, 3, 31), "lblTitle", "Arbeitszeitkontrolle März/2024"},
        {"REPBEARBARBZEITPHASE", D(2024, 3, 1), D(2024, 3, 30), "lblTitle", "Arbeitszeitkontrolle"},
        {"REPBEARBARBZEITPHASE", D(2024, 3, 2), D(2024, 3, 31), "lblTitle", "Arbeitszeitkontrolle"},
        {"REPBEARBARBZEITPHASE", D(2024, 2, 1), D(2024, 2, 29), "lblTitle", "Arbeitszeitkontrolle Februar/2024"},
        {"REPBEARBSPESPHASE", D(2024, 3, 1), D(2024, 3, 31), "lblTitle", "Spesenkontrolle März/2024"},
        {"REPBEARBARBZEITKAVRIN", D(2024, 3, 1), D(2024, 3, 31), "lblUntertitel", "Provisorischer Zeitbeleg März/2024"},
        {"REPBEARBARBZEITKAVRIN", D(2024, 3, 1), D(2024, 3, 30), "lblUntertitel", "Provisorischer Zeitbeleg"},
        // Without an answer: the current month, the time records the previous one.
        {"REPBEARBARBZEITPHASE", 0, 0, "lblTitle", "Arbeitszeitkontrolle Juni/2024"},
        {"REPBEARBARBZEITKAVRINDEF", 0, 0, "lblUntertitel", "Definitiver Zeitbeleg Mai/2024"},
    };
    for (const Case& c : cases) {
        // A start of 0 in the table means that no answer is passed at all, so the report picks its
        // own month. This differs from the open period further down, where both answers are given.
        std::unique_ptr<TReportRun> run = Run(c.report, e, c.from == 0 ? std::map<std::string, Variant>{} : Period(c.from, c.to));
        ASSERT_TRUE(run) << c.report;
        const std::string where = std::string(c.report) + " " + DateToStr(c.from) + "-" + DateToStr(c.to);
        EXPECT_EQ(Field(*run, c.label), c.title) << where;
        // Where the month stands in the subtitle, the title of the run is not compared.
        if (std::string(c.label) == "lblTitle") {
            EXPECT_EQ(run->Title, c.title) << where;
        }
    }
    // Open ends print no date.
    std::unique_ptr<TReportRun> open = Run("REPBEARBARBZEITPHASE", e, Period(0, EncodeDate(2899, 12, 30)));
    // Two empty texts around the separator: the labels are printed, but without a date.
    EXPECT_EQ(Fields(*open, {"lblVonDatum", "lblBisDatum"}), "|\n");
    std::unique_ptr<TReportRun> closed = Run("REPBEARBARBZEITPHASE", e, Period(D(2024, 3, 1), D(2024, 3, 15)));
    EXPECT_EQ(Fields(*closed, {"lblVonDatum", "lblBisDatum"}), "01.03.2024|15.03.2024\n");
}

TEST_F(WorkingTimeLists, ChargedServicesComeBeforeOpenOnesOfTheSameDayAndTheFeeShowsOnlyWhenAsked) {
    TProjektbearbeiter* anna = Employee("Anna", "AN");
    // Created before the charged service of the same day and expected after it, so the order
    // cannot come from the sequence of entry.
    Line(e, D(2024, 3, 5), 30, false, alpha, "offen");
    Line(e, D(2024, 3, 5), 45, true, beta, "verrechnet");
    Line(e, D(2024, 3, 4), 15, false, beta, "montags");
    Line(anna, D(2024, 3, 6), 60, true, alpha, "anna");
    Line(e, D(2024, 4, 1), 99, false, alpha, "april");  // after the period
    space.Save();
    TOrdner* both = Folder("Projektbearbeiter", {e, anna});
    std::map<std::string, Variant> values = Period(D(2024, 3, 1), D(2024, 3, 31));
    std::unique_ptr<TReportRun> run = Run("REPBEARBMONAT", both, values);
    ASSERT_TRUE(run);
    // The 5th of March adds 0:45 + 0:30 = 1:15, and with the 0:15 of the 4th the employee has
    // 1:30. The 99 minutes of April appear in no total. Anna comes first although the folder lists
    // her second.
    EXPECT_EQ(Fields(*run, {"lblBearbeiter", "lblTextVoll", "lblVerrechnet", "lblMinuten", "lblTagMinuten",
                            "lblBearbMinuten"}),
              "Anna\nanna|x|1:00\n1:00\n1:00\n"
              "Muster\nmontags||0:15\n0:15\nverrechnet|x|0:45\noffen||0:30\n1:15\n1:30\n");
    EXPECT_EQ(Field(*run, "lblHonorar"), "<none>") << "no fee column without \"Honorar anzeigen\"";
    EXPECT_EQ(Field(*run, "lblTagHonorar"), "<none>");
    EXPECT_EQ(run->Pages.Pages.size(), 2u) << "a page per employee";
    // Added to the same map, so the second run differs from the first in this answer only.
    values["PeriodeHonorar"] = true;
    std::unique_ptr<TReportRun> fees = Run("REPBEARBMONAT", both, values);
    EXPECT_NE(Field(*fees, "lblHonorar"), "<none>");
    EXPECT_NE(Field(*fees, "lblBearbHonorar"), "<none>");
    const std::string pdf = PdfText(*fees, "Arbeitszeitkontrolle");
    for (const char* text : {"Arbeitszeitkontrolle März/2024", "Honorar:", "Total dieses Tages", "Total für"})
        EXPECT_NE(pdf.find(text), std::string::npos) << text << "\n" << pdf;

    // The per-phase list orders by the project's code on the same day, the
    // list with times by the start time.
    std::unique_ptr<TReportRun> phases = Run("REPBEARBARBZEITPHASE", e, values);
    // On the 5th the open service on ALPHA now precedes the charged one on BETA, the reverse of
    // the monthly list above.
    EXPECT_EQ(Fields(*phases, {"lblTextVoll"}), "montags\noffen\nverrechnet\n");
}

TEST_F(WorkingTimeLists, TheListWithTimesOrdersByTheStartOfEachService) {
    // Entered as ten, eight and nine o'clock, so neither the order of entry nor that of the texts
    // by accident equals the expected one by entry. The values are minutes since midnight: 600 is
    // 10:00, and the end 30 minutes later is 10:30.
    for (const auto& [von, text] : std::vector<std::pair<int, const char*>>{{600, "zehn"}, {480, "acht"}, {540, "neun"}}) {
        TLeistung* s = Line(e, D(2024, 3, 5), 30, false, alpha, text);
        s->MinutenIntVonMember()->SetAsInteger(von);
        s->MinutenIntBisMember()->SetAsInteger(von + 30);
    }
    space.Save();
    std::unique_ptr<TReportRun> run = Run("REPBEARBARBZEITPHASEMIN", e, Period(D(2024, 3, 1), D(2024, 3, 31)));
    ASSERT_TRUE(run);
    EXPECT_EQ(Fields(*run, {"lblVon", "lblBis", "lblTextVoll"}), "8:00|8:30|acht\n9:00|9:30|neun\n10:00|10:30|zehn\n");
    EXPECT_EQ(run->Layout->Page.Orientation, TPageOrientation::Landscape);
}

TEST_F(WorkingTimeLists, EveryTimeRecordStartsAtPageOneAndClosesWithTheBalances) {
    e->HasUeberzeitSaldoMember()->SetAsBoolean(true);
    TProjektbearbeiter* anna = Employee("Anna", "AN");
    Record(anna, D(2024, 1, 1), "480,480,480,480,480,0,0");
    // One hour on each of the 29 days, weekends included. The even days are charged, which makes
    // 14 charged and 15 open services and later separates the definitive record from the
    // provisional one.
    for (int day = 1; day <= 29; ++day) {
        TLeistung* s = Line(e, D(2024, 2, day), 60, day % 2 == 0, alpha, "Tag " + std::to_string(day));
        Ref(s, "Modifier")->SetKernObject(login);
    }
    // Anna's service is marked as changed by Muster and his own by the login user, so the name
    // printed cannot be mistaken for the employee who did the work.
    Ref(Line(anna, D(2024, 2, 7), 120, false, beta, "anna"), "Modifier")->SetKernObject(e);
    // A Monday, so the holiday is worth 480 minutes. It enters the extra time below but not the
    // 29:00 of services.
    Holiday(e, D(2024, 2, 12));
    space.Save();
    // The previous month by default: the clock stands in June 2024.
    std::unique_ptr<TReportRun> run = Run("REPBEARBARBZEITKAVRIN", Folder("Projektbearbeiter", {e, anna}),
                                          Period(D(2024, 2, 1), D(2024, 2, 29)));
    ASSERT_TRUE(run);
    std::vector<std::string> numbers;
    // The page number is read from the placed band's Texts, which share their index with the
    // Fields of its record; the field serves only to find the label.
    for (const TReportPage& page : run->Pages.Pages)
        for (const TPlacedBand& band : page.Bands)
            for (size_t i = 0; i < band.Record->Fields.size(); ++i)
                if (band.Record->Fields[i].Label->Name == "sysPage") numbers.push_back(band.Texts[i]);
    // Anna's page, then the three pages of Muster's record.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "1", "2", "3"}));
    // The footer: target, extra time, overtime and holiday balance of the calculators.
    const TDateTime from = D(2024, 2, 1), to = D(2024, 2, 29);
    const int32_t target = e->GetSollZeitVonBis(from, to);
    // Muster's extra time is computed by hand: 29 * 60 + 480 = 2220 minutes less the target.
    // Anna's comes from the calculators as worked time less target. Both balances are taken at the
    // last day of the period.
    EXPECT_EQ(Fields(*run, {"lblTotalBearbeiter", "lblBearbMinuten", "lblSollzeit", "lblMehrzeit", "lblUeberzeitSaldo",
                            "lblFerienSaldo"}),
              "AN|2:00|" + M(anna->GetSollZeitVonBis(from, to)) + "|" +
                  M(anna->GetArbeitsZeit(DayOf(from), DayOf(to), nullptr, 0) - anna->GetSollZeitVonBis(from, to)) +
                  "|" + M(anna->GetUeberzeitSaldo(to)) + "|" + M(anna->GetFerienSaldo(to)) + "\n" +
                  "MU|29:00|" + M(target) + "|" + M(29 * 60 + 480 - target) + "|" + M(e->GetUeberzeitSaldo(to)) + "|" +
                  M(e->GetFerienSaldo(to)) + "\n");
    // The first line is Anna's, since her record is printed first; index 1 is the first service of
    // Muster.
    EXPECT_EQ(Field(*run, "lblErf"), "Muster") << "who last changed the service";
    EXPECT_EQ(Field(*run, "lblErf", 1), "Admin");

    // The definitive record: charged services only, and its extra time from them.
    std::unique_ptr<TReportRun> definitive = Run("REPBEARBARBZEITKAVRINDEF", Folder("Projektbearbeiter", {e, anna}),
                                                 Period(from, to));
    ASSERT_TRUE(definitive);
    // The 14 charged hours replace the 29, while the 480 minutes of holiday still count in the
    // extra time. Anna gets no footer line at all.
    EXPECT_EQ(Fields(*definitive, {"lblTotalBearbeiter", "lblBearbMinuten", "lblMehrzeit"}),
              "MU|14:00|" + M(14 * 60 + 480 - target) + "\n")
        << "Anna has open services only";
    EXPECT_EQ(Field(*definitive, "lblErf"), "<none>");
    const std::string pdf = PdfText(*definitive, "DefinitiverZeitbeleg");
    for (const char* text : {"Definitiver Zeitbeleg Februar/2024", "Visum MA:", "Visum Vorgesetzter:", "Tagestotal:",
                             "Mehrzeit in dieser Periode"})
        EXPECT_NE(pdf.find(text), std::string::npos) << text << "\n" << pdf;
    PdfText(*run, "ProvisorischerZeitbeleg");
}

TEST_F(WorkingTimeLists, TheExpenseListSumsCountAndAmount) {
    const auto expense = [&](TDateTime day, int64_t count, int64_t amount, bool billed, TProjekt* project) {
        TSpesen* s = billed ? static_cast<TSpesen*>(space.New<TVerrechneteSpesen>())
                            : static_cast<TSpesen*>(space.New<TOffeneSpesen>());
        Ref(s, "Bearbeiter")->SetKernObject(e);
        Ref(s, "Projekt")->SetKernObject(project);
        s->DatumMember()->SetAsDate(day);
        s->TextMember()->SetAsString("Fahrt");
        // The two amounts are scaled differently by the callers: the count is a whole number and
        // is multiplied by 10000 here, while the amount is already scaled, so 125000 stands for
        // 12.50.
        static_cast<TKernAttribute*>(s->MemberByName("Anzahl"))->SetAsVariant(Variant(Currency::FromScaled(count * 10000)));
        static_cast<TKernAttribute*>(s->MemberByName("xWertIntFW"))->SetAsVariant(Variant(Currency::FromScaled(amount)));
        return s;
    };
    expense(D(2024, 3, 5), 2, 125000, false, beta);
    expense(D(2024, 3, 5), 1, 40500, true, alpha);
    expense(D(2024, 3, 6), 3, 90000, false, alpha);
    space.Save();
    std::unique_ptr<TReportRun> run = Run("REPBEARBSPESPHASE", e, Period(D(2024, 3, 1), D(2024, 3, 31)));
    ASSERT_TRUE(run);
    // The 5th adds 1 + 2 = 3.00 pieces and 4.05 + 12.50 = 16.55; with 3.00 and 9.00 of the 6th the
    // employee has 6.00 and 25.55. The charged expense comes first on its day although it was
    // created second.
    EXPECT_EQ(Fields(*run, {"lblProjektCode", "lblVerrechnet", "lblAnzahl", "lblWertInt", "lblTagAnzahl", "lblTagWertInt",
                            "lblBearbAnzahl", "lblBearbWertInt"}),
              "ALPHA|x|1.00|4.05\nBETA||2.00|12.50\n3.00|16.55\nALPHA||3.00|9.00\n3.00|9.00\n6.00|25.55\n");
    PdfText(*run, "Spesenkontrolle");
}

}  // namespace
}  // namespace kalmor::test
