// The costs per expense type on an embedded database: the title of a
// calendar month, the sections per type and without type with their
// totals, the expenses without a project left out with the information,
// and the page as a PDF.
#include "reports/projects/ProjectCostsByType.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernList.h"
#include "platform/LocaleText.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/tests/ProjectReportSpace.h"
#include "reports/tests/RunText.h"

namespace kalmor::test {
namespace {

TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }

// Checks MonthTitle on its own, without a database or a report: the month and year are added only
// when the range runs from the first to the last day of the same month.
TEST(ExpensesByTypeTitle, NamesTheMonthOnlyForExactlyOneCalendarMonth) {
    // The expected titles carry German month names such as März, so the format settings have to be
    // in place before the first title is made.
    SetFormatSettings(SwissGermanFormatSettings());
    struct Case {
        TDateTime from, to;
        std::string title;
    };
    // The ranges sit at the edges of the rule. 30 March is one day short, 29 February 2028 is the
    // last day of a leap year's month, and 1 February to 1 March reaches into the next month. 2
    // March to 1 April is a month long but does not start on the first. The 0.75 puts the end at
    // 18:00 on 31 December, so a time on the last day must not cost the month. A start of zero
    // with a far end keeps the plain title.
    for (const Case& c : {Case{Day(2026, 3, 1), Day(2026, 3, 31), "Kostenübersicht März/2026"},
                          Case{Day(2026, 3, 1), Day(2026, 3, 30), "Kostenübersicht"},
                          Case{Day(2028, 2, 1), Day(2028, 2, 29), "Kostenübersicht Februar/2028"},
                          Case{Day(2026, 2, 1), Day(2026, 3, 1), "Kostenübersicht"},
                          Case{Day(2026, 3, 2), Day(2026, 4, 1), "Kostenübersicht"},
                          Case{Day(2026, 12, 1), Day(2026, 12, 31) + 0.75, "Kostenübersicht Dezember/2026"},
                          Case{0, Day(2899, 12, 30), "Kostenübersicht"}})
        EXPECT_EQ(MonthTitle("Kostenübersicht", c.from, c.to), c.title) << DateToStr(c.from) << " " << DateToStr(c.to);
}

class ExpensesByType : public ProjectReportSpace {
protected:
    ExpensesByType() {
        bahn = Type("BA", "Bahn");
        hotel = Type("HO", "Hotel");
        a = Project("A-1");
        b = Project("B-2");
    }
    TSpesentyp* Type(const std::string& code, const std::string& text) {
        auto* t = space.New<TSpesentyp>("Spesentyp");
        t->CodeMember()->SetAsString(code);
        t->TextMember()->SetAsString(text);
        return t;
    }
    // Billed or open is a matter of the object's class here, not of a flag, and the casts give
    // both branches the common type TSpesen*. A null type makes an expense without type, which
    // belongs in the report's separate section.
    TSpesen* Expense(TProjekt* p, TSpesentyp* type, TDateTime day, const std::string& amount, bool billed,
                     const std::string& text) {
        TSpesen* e = billed ? static_cast<TSpesen*>(NewEntry<TVerrechneteSpesen>("VerrechneteSpesen", p))
                            : static_cast<TSpesen*>(NewEntry<TOffeneSpesen>("OffeneSpesen", p));
        e->SettypObject(type);
        e->DatumMember()->SetAsDate(day);
        e->TextMember()->SetAsString(text);
        e->AnzahlMember()->SetAsCurrency(Amount(amount));
        return e;
    }
    // Takes the form from the caller so that a test can look at its dialog and its expenses
    // afterwards, or run it again with another period. The prompts and the root object are set
    // before BeforeRun, which works with them.
    std::shared_ptr<TReportRun> Run(TrepProjSpesennachTyp& form, TDateTime from, TDateTime to) {
        form.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{
            {"DatumsintervallFrom", Variant(from)}, {"DatumsintervallTo", Variant(to)}}));
        form.SetRootObject(folder);
        // Starts as true so that BeforeRun has to clear it. A form that leaves it alone counts as
        // cancelled and gives null, which the callers' ASSERT_TRUE catches.
        bool cancel = true;
        form.BeforeRun(nullptr, cancel);
        if (cancel) return nullptr;
        return form.Generate();
    }

    TSpesentyp* bahn = nullptr;
    TSpesentyp* hotel = nullptr;
    TProjekt* a = nullptr;
    TProjekt* b = nullptr;
};

// The order of the labels is the order of the columns in the expected lines. lblVerrechnet comes
// last and is empty for an open expense, which is why those lines end in a bare separator, while a
// billed one ends in x.
const std::vector<std::string> kExpenseRow{"lblProjekt", "lblDatum", "lblBearbeiter", "lblText", "lblAnzahl", "lblWert",
                                    "lblVerrechnet"};
// The section without type has labels of its own and no column for the employee, so its lines are
// one value shorter than the typed ones and need a separate list.
const std::vector<std::string> kUntypedRow{"lblOhneProjekt", "lblOhneDatum", "lblOhneText", "lblOhneWert",
                                           "lblOhneVerrechnet"};

TEST_F(ExpensesByType, ListsTheExpensesOfThePeriodPerTypeThenThoseWithoutTypeWithTheirTotals) {
    // Entered out of order on purpose: the hotel stands between the two rail expenses, and the
    // rail expense of the 5th comes before that of the 3rd. The expected lines can therefore not
    // come from the order of creation.
    Expense(b, bahn, Day(2026, 3, 5), "10.00", true, "Bern retour");
    Expense(a, hotel, Day(2026, 3, 10), "120.00", false, "Hotel Olten");
    Expense(a, bahn, Day(2026, 3, 3), "42.10", false, "Zürich retour");
    Expense(a, nullptr, Day(2026, 3, 12), "7.50", false, "Parkhaus");
    Expense(a, bahn, Day(2026, 4, 2), "99.00", false, "April");  // after the period
    // The report finds its expenses through the database, so they have to be saved before it runs.
    space.Save();

    TrepProjSpesennachTyp form;
    std::shared_ptr<TReportRun> run = Run(form, Day(2026, 3, 1), Day(2026, 3, 31));
    ASSERT_TRUE(run);
    // Each expense has a project here, so the information about those left out must not come up.
    EXPECT_TRUE(form.dlgOhneProjekt.Message.empty());
    EXPECT_EQ(BandLines(*run, "grpTyp", {"lblTypCode", "lblTypText"}),
              (std::vector<std::string>{"BA | Bahn", "HO | Hotel"}));
    EXPECT_EQ(BandLines(*run, "detailBand", kExpenseRow),
              (std::vector<std::string>{"A-1 | 03.03.2026 | Meier | Zürich retour | 42.10 | 42.10 | ",
                                        "B-2 | 05.03.2026 | Meier | Bern retour | 10.00 | 10.00 | x",
                                        "A-1 | 10.03.2026 | Meier | Hotel Olten | 120.00 | 120.00 | "}))
        << run->Stream.Text();
    // BA adds the open 42.10 and the billed 10.00 to 52.10. The 99.00 of April would make it
    // 151.10.
    EXPECT_EQ(BandLines(*run, "bndTypFooter", {"lblTypTotal"}), (std::vector<std::string>{"52.10", "120.00"}));
    EXPECT_EQ(BandLines(*run, "bndOhneTyp", kUntypedRow),
              std::vector<std::string>{"A-1 | 12.03.2026 | Parkhaus | 7.50 | "});
    // The grand total takes in the section without type as well: 52.10 + 120.00 + 7.50 = 179.60.
    EXPECT_EQ(BandLines(*run, "bndSummary", {"lblTotal"}), std::vector<std::string>{"179.60"});

    const std::string text = Pdf(form, "Kostenuebersicht");
    for (const char* expected : {"Kostenübersicht März/2026", "Kosten", "vom:", "01.03.2026", "bis:", "31.03.2026",
                                 "Anzahl/Kosten:", "Verrechnet:", "Spesen ohne Angabe eines Spesentyps", "179.60"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // April is the text of the expense dated 2 April, so finding it would mean that the period was
    // not applied.
    EXPECT_EQ(text.find("April"), std::string::npos) << text;

    InstallReportService();
    TValuePrompts march({{"DatumsintervallFrom", Variant(Day(2026, 3, 1))}, {"DatumsintervallTo", Variant(Day(2026, 3, 31))}});
    // Up to here the form was built directly. This run goes through the service by the report's
    // name, with the same folder and period, and must reach the same total.
    std::unique_ptr<TReportRun> byName = RunReport("REPPROJSPESENNACHTYP", nullptr, folder, march);
    ASSERT_TRUE(byName);
    EXPECT_EQ(BandLines(*byName, "bndSummary", {"lblTotal"}), std::vector<std::string>{"179.60"})
        << "registered under its name";

    // Not a calendar month: the title stays, the period is printed.
    run = Run(form, Day(2026, 3, 1), Day(2026, 3, 30));
    ASSERT_TRUE(run);
    // The same form printed March/2026 in its title before, so this also shows that the month of
    // an earlier run does not stick.
    EXPECT_EQ(run->Title, "Kostenübersicht");
    EXPECT_EQ(BandLines(*run, "titleBand", {"lblTitle", "lblVom", "lblBis"}),
              std::vector<std::string>{"Kostenübersicht | 01.03.2026 | 30.03.2026"});
}

TEST_F(ExpensesByType, ExpensesWithoutProjectAreLeftOutWithTheInformation) {
    Expense(a, bahn, Day(2026, 3, 3), "42.10", false, "Zürich retour");
    // Created with project B-2 because the saved record must have one. It has no type either, so
    // if it were kept it would show up in the section without type.
    TSpesen* loose = Expense(b, nullptr, Day(2026, 3, 4), "15.00", false, "Ohne Projekt");
    space.Save();
    // Taken off its project and not saved yet: the database still finds it
    // with the project.
    static_cast<TKernObjectReference*>(loose->MemberByName("Projekt"))->SetKernObject(nullptr);

    TrepProjSpesennachTyp form;
    std::shared_ptr<TReportRun> run = Run(form, Day(2026, 3, 1), Day(2026, 3, 31));
    ASSERT_TRUE(run) << "the report still runs";
    EXPECT_EQ(form.dlgOhneProjekt.Message, TrepProjSpesennachTyp::kOhneProjekt);
    EXPECT_EQ(form.dlgOhneProjekt.Icon, TMsgIcon::Information);
    // Of the two saved expenses only the 42.10 of A-1 remains in the form's list.
    EXPECT_EQ(form.Spesen()->Count(), 1);
    EXPECT_TRUE(BandLines(*run, "bndOhneTyp", kUntypedRow).empty()) << run->Stream.Text();
    // The dropped expense was the only one without type, so the heading of that section has to go
    // along with its rows.
    EXPECT_EQ(run->Stream.Text().find("Spesen ohne Angabe eines Spesentyps"), std::string::npos)
        << "no section without expenses\n" << run->Stream.Text();
    // With the 15.00 that was left out the total would be 57.10.
    EXPECT_EQ(BandLines(*run, "bndSummary", {"lblTotal"}), std::vector<std::string>{"42.10"});
}

}  // namespace
}  // namespace kalmor::test
