// The expense reimbursement lists on an embedded database: which expenses
// each selection fetches, the condition's text, the conversion into the
// lead currency at the expense's date, the rounding to 0.05 of the lines and
// of the employee's total, and the three layouts in the PDF.
#include "reports/employees/ExpenseReimbursementLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "reports/service/ReportService.h"
#include "reports/tests/DatabaseReportSpace.h"
#include "reports/tests/EuroCurrency.h"

namespace kalmor::test {
namespace {

// Checks the reimbursement lists from the SQL condition up to the printed page. SetUp creates the
// login user, the euro with its dated rates and one project per currency, and Expense then builds
// on these, so it can be called only after SetUp. The first test compares the condition's text,
// the second hands that condition to the fetch and compares what comes back, and the third runs
// the finished reports over a folder of two employees. A test saves its expenses before it fetches
// or prints them.
struct RueckList : DatabaseReportSpace {
    TProjektbearbeiter* user = nullptr;
    TWaehrung* eur = nullptr;
    TProjekt* project = nullptr;
    TProjekt* euroProject = nullptr;
    TSpesentyp* km = nullptr;

    void SetUp() override {
        user = space.New<TProjektbearbeiter>("Projektbearbeiter");
        user->NameMember()->SetAsString("Admin");
        space.Session()->SetLoginObject(user);
        // 0.9 EUR a franc from the 1st of March, 0.8 from the 15th.
        eur = NewEuro(space, chf);
        project = space.New<TProjekt>("Projekt");
        project->CodeMember()->SetAsString("P-1");
        project->BeschriebMember()->SetAsString("Umbau");
        project->SetWaehrungObject(chf);
        euroProject = space.New<TProjekt>("Projekt");
        euroProject->CodeMember()->SetAsString("P-2");
        euroProject->BeschriebMember()->SetAsString("Messe Mailand");
        euroProject->SetWaehrungObject(eur);
        km = space.New<TSpesentyp>("Spesentyp");
        km->CodeMember()->SetAsString("KM");
    }

    // An expense of the employee: net and gross in hundredths of its
    // currency, which is its project's (the euro project for euros).
    TSpesen* Expense(TProjektbearbeiter* employee, const std::string& text, int day, int64_t net, int64_t gross,
                     TWaehrung* currency, bool reimburse, bool paidOut, bool released, bool charged = false) {
        // Both branches are cast to the common base because the conditional operator finds no
        // common type for pointers to two different derived classes.
        TSpesen* s = charged ? static_cast<TSpesen*>(space.New<TVerrechneteSpesen>("VerrechneteSpesen"))
                             : static_cast<TSpesen*>(space.New<TOffeneSpesen>("OffeneSpesen"));
        Link(s, "Bearbeiter", employee);
        // The project follows from the currency by comparing pointers: eur selects the euro
        // project, and any other currency the franc project.
        Link(s, "Projekt", currency == eur ? euroProject : project);
        s->SettypObject(km);
        s->TextMember()->SetAsString(text);
        // The month is fixed to March 2026. A date outside it has to be set on the returned object
        // afterwards.
        s->DatumMember()->SetAsDate(EncodeDate(2026, 3, day));
        s->xWertIntFWMember()->SetAsCurrency(Cents(net));
        s->xWertIntFWBruttoMember()->SetAsCurrency(Cents(gross));
        s->RuckerstattenMember()->SetAsBoolean(reimburse);
        s->AusbezahltMember()->SetAsBoolean(paidOut);
        s->FreigabeMember()->SetAsBoolean(released);
        return s;
    }
    // Sorted, so that a comparison does not depend on the order in which the database returns the
    // rows. The cast requires a list that holds nothing but expenses, which the typed list of the
    // caller provides.
    static std::vector<std::string> Texts(TKernObjectList& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.Count(); ++i)
            texts.push_back(static_cast<TSpesen*>(list.GetKernObject(i))->TextMember()->GetAsString());
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

TEST_F(RueckList, TheConditionHoldsOnlyDateLiteralsAndTheFixedFilters) {
    const TDateTime from = EncodeDate(2026, 3, 1), to = EncodeDate(2026, 3, 31);
    // The date part is built by the same helper the SQL dialect comes from, so the test fixes the
    // filters and their order but not how a date literal is written.
    const std::string period = SqlHelper().BetweenDates("datum", from, to);
    // Selection 0 ends in a space and the other two do not. The comparison is exact, so trimming
    // the condition would break this line.
    EXPECT_EQ(RueckListCondition(from, to, 0), "(" + period + ") AND (RUCKERSTATTEN = 1) ");
    EXPECT_EQ(RueckListCondition(from, to, 1), "(" + period + ") AND (RUCKERSTATTEN = 1) AND (AUSBEZAHLT <> 1)");
    EXPECT_EQ(RueckListCondition(from, to, 2),
              "(" + period + ") AND (RUCKERSTATTEN = 1) AND (AUSBEZAHLT <> 1) AND (FREIGABE = 1)");
    // A selection outside 0 to 2 filters nothing further and adds no text.
    EXPECT_EQ(RueckListCondition(from, to, 7), RueckListCondition(from, to, 0));
}

TEST_F(RueckList, EachSelectionFetchesTheExpensesMarkedForReimbursementOfThePeriod) {
    TProjektbearbeiter* meier = Employee("Meier Hans");
    Expense(meier, "offen", 3, 1000, 1000, chf, true, false, false);
    Expense(meier, "freigegeben", 4, 1000, 1000, chf, true, false, true);
    Expense(meier, "ausbezahlt", 5, 1000, 1000, chf, true, true, true);
    // This one is a charged expense and the others are open ones. It is expected in all three
    // selections, so the fetch has to cover both classes, and being charged does not count as
    // being paid out.
    Expense(meier, "verrechnet", 6, 1000, 1000, chf, true, false, true, true);
    // Released and not paid out, yet missing from all three results: the mark for reimbursement is
    // required whatever the selection.
    Expense(meier, "nicht rueckzuerstatten", 7, 1000, 1000, chf, false, false, true);
    Expense(meier, "april", 2 + 28, 1000, 1000, chf, true, false, true);  // the 30th of March: in the period
    auto* april = Expense(meier, "nach der periode", 1, 1000, 1000, chf, true, false, true);
    // Expense sets days of March only, so the date is moved past the end of the period here.
    april->DatumMember()->SetAsDate(EncodeDate(2026, 4, 2));
    space.Save();
    struct Case {
        int selection;
        std::vector<std::string> texts;
    };
    // From 0 to 1 the paid out expense drops out, and from 1 to 2 the one not released. Each
    // selection keeps the filters of the one before it.
    for (const Case& c : std::vector<Case>{
             {0, {"april", "ausbezahlt", "freigegeben", "offen", "verrechnet"}},
             {1, {"april", "freigegeben", "offen", "verrechnet"}},
             {2, {"april", "freigegeben", "verrechnet"}}}) {
        SCOPED_TRACE(c.selection);
        // A new list for each selection, so that no result of an earlier round can remain in it.
        std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(space.System(), TSpesen::StaticClass()));
        CollectRueckSpesen(meier, RueckListCondition(EncodeDate(2026, 3, 1), EncodeDate(2026, 3, 31), c.selection),
                           *list);
        EXPECT_EQ(Texts(*list), c.texts);
    }
}

TEST_F(RueckList, ForeignAmountsAreConvertedAtTheirDateAndRoundedTo5RappenLineByLineAndOnceForTheTotal) {
    TProjektbearbeiter* meier = Employee("Meier Hans");
    TProjektbearbeiter* ammann = Employee("Ammann Eva");
    auto* folder = space.New<TOrdner>("Ordner");
    folder->BezeichnungMember()->SetAsString("Mitarbeiter");
    // Meier is added before Ammann, while the report is expected to print Ammann first: the order
    // comes from the report, not from the folder.
    folder->EintraegeMember()->AddKernObject(meier);
    folder->EintraegeMember()->AddKernObject(ammann);
    // 10.01 EUR at 0.9 are 11.1222 CHF (printed 11.10); 10.01 EUR at 0.8
    // are 12.5125 (12.50); 10.02 CHF print 10.00. Exact sum 33.6547:
    // printed total 33.65, while the printed lines add up to 33.60.
    Expense(meier, "Bahn", 2, 900, 1001, eur, true, false, true);
    // The same gross amount as the line before, but dated after the 15th, so the rate of 0.8
    // applies: 10.01 / 0.8 = 12.5125. With the rate of the 2nd it would print 11.10 as well.
    Expense(meier, "Hotel", 20, 1001, 1001, eur, true, false, true);
    Expense(meier, "Parkhaus", 10, 1002, 1002, chf, true, false, true);
    // Net and gross differ, and 43.10 is expected, so the list prints the gross amount. The same
    // shows in the train fare: its net 9.00 EUR would give 10.00 CHF instead of 11.10.
    Expense(ammann, "Taxi", 12, 4000, 4310, chf, true, false, true);
    space.Save();
    // Selection 2 is the strictest one, and all four expenses are marked, released and not paid
    // out, so none of them is filtered away. The same prompts serve the other two layouts below.
    TValuePrompts prompts({{"PeriodeFrom", Variant(EncodeDate(2026, 3, 1))},
                           {"PeriodeTo", Variant(EncodeDate(2026, 3, 31))},
                           {"PeriodeAuswahl", Variant(int32_t(2))}});
    std::unique_ptr<TReportRun> run = RunReport("REPBEARBRUECKLIST", nullptr, folder, prompts);
    ASSERT_NE(run, nullptr);
    // Parkhaus was created after Hotel but is dated before it, which shows the sorting by date.
    // The last column stays empty because all four expenses are open ones.
    EXPECT_EQ(BandLines(*run, "Zeile", {"Datum", "Projekt", "Code", "Text", "Betrag", "Verrechnet"}),
              (std::vector<std::string>{"12.03.2026 | P-1 | KM | Taxi | 43.10 | ",
                                        "02.03.2026 | P-2 | KM | Bahn | 11.10 | ",
                                        "10.03.2026 | P-1 | KM | Parkhaus | 10.00 | ",
                                        "20.03.2026 | P-2 | KM | Hotel | 12.50 | "}))
        << "by employee, then by date";
    // Meier: 11.1222 + 12.5125 + 10.02 = 33.6547, rounded to 33.65. Adding up the rounded lines
    // would lose 0.05.
    EXPECT_EQ(BandLines(*run, "bndGroupFooter", {"TotalCaption", "BetragTotal", "Waehrung"}),
              (std::vector<std::string>{"Total des Bearbeiters Ammann Eva | 43.10 | CHF",
                                        "Total des Bearbeiters Meier Hans | 33.65 | CHF"}))
        << "the total rounds the exact sum once";
    EXPECT_EQ(BandLines(*run, "bndGroupHeader", {"Bearbeiter", "Zeitraum", "Filter"}),
              (std::vector<std::string>{
                  "Ammann Eva | 01.03.2026 - 31.03.2026 | nur freigebene und noch nicht ausbezahlte Spesen",
                  "Meier Hans | 01.03.2026 - 31.03.2026 | nur freigebene und noch nicht ausbezahlte Spesen"}));
    EXPECT_EQ(run->Pages.Pages.size(), 2u) << "a page per employee";
    // The total of pages in the footer has to agree with the two pages counted above.
    const std::string text = PdfText(*run, "rueckliste");
    for (const char* expected : {"Muster Ingenieure AG", "Rückzuerstattende Spesen nach Bearbeiter",
                                 "Total inkl. MWSt:", "Seite 1 von 2"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    struct Variant2 {
        const char* name;
        std::vector<const char*> shown;
    };
    // Both layouts take the same folder and prompts. Only the texts that set them apart are looked
    // for: the signature lines of the one, the expense type and the project's description of the
    // other.
    for (const Variant2& v : std::vector<Variant2>{
             {"REPBEARBRUECKLISTVISUM", {"Ort, Datum:", "Unterschrift des Mitarbeiters:"}},
             {"REPBEARBRUECKLISTNACHTYP",
              {"Rückzuerstattende Spesen nach Bearbeiter und Typ", "Spesentyp :", "Beschrieb:", "Umbau"}}}) {
        SCOPED_TRACE(v.name);
        std::unique_ptr<TReportRun> other = RunReport(v.name, nullptr, folder, prompts);
        ASSERT_NE(other, nullptr);
        const std::string otherText = PdfText(*other, v.name);
        for (const char* expected : v.shown)
            EXPECT_NE(otherText.find(expected), std::string::npos) << expected << "\n" << otherText;
    }

    // Only the open end leaves the time span's end out; the day before it is a date.
    for (const auto& [to, expected] : {std::pair{OpenEndDate(), "01.03.2026 - "},
                                       std::pair{OpenEndDate() - 1, "01.03.2026 - 29.12.2899"}}) {
        TValuePrompts open({{"PeriodeFrom", Variant(EncodeDate(2026, 3, 1))},
                            {"PeriodeTo", Variant(to)},
                            {"PeriodeAuswahl", Variant(int32_t(2))}});
        std::unique_ptr<TReportRun> openRun = RunReport("REPBEARBRUECKLIST", nullptr, folder, open);
        ASSERT_NE(openRun, nullptr);
        const std::vector<std::string> spans = BandLines(*openRun, "bndGroupHeader", {"Zeitraum"});
        // Stops the test when no group header was printed, since front() on an empty vector is
        // undefined. One header is enough, because the time span comes from the prompts and not
        // from the employee.
        ASSERT_FALSE(spans.empty());
        EXPECT_EQ(spans.front(), expected);
    }
}

}  // namespace
}  // namespace kalmor::test
