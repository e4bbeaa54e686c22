// The parameter bases of the designable report forms: their presets on a
// given day, the prompts' answers, and the flags of the project type.
#include "reports/forms/DesignableParameterBases.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernValueSet.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "reports/service/ReportService.h"
#include "reports/tests/ReportSpace.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Declines every prompt.
class TDecliningPrompts : public IReportPrompts {
public:
    // Declining leaves both dates as they came in, so a caller that still uses them gets its own
    // presets.
    bool AskPeriod(const std::string&, const std::string&, TDateTime&, TDateTime&) override { return false; }
    bool AskDate(const std::string&, const std::string&, TDateTime&) override { return false; }
    bool AskYear(const std::string&, const std::string&, int32_t& year) override {
        // Writes a year although it declines, so a form that takes over the value without looking
        // at the result is caught: 1999 must not show up in its dates.
        year = 1999;
        return false;
    }
    bool AskMonth(const std::string&, const std::string&, int32_t&, int32_t&) override { return false; }
    bool AskPeriodProjectType(const std::string&, const std::string&, TDateTime&, TDateTime&, std::string&) override {
        return false;
    }
};

struct rbParameterBases : ::testing::Test {
    ReportSpace r;
    void SetUp() override {
        // Fixes the time to noon of 31 January 2027. The half day shows that the presets are whole
        // days, and January makes the previous month fall into the year before.
        SetClock([] { return EncodeDate(2027, 1, 31) + 0.5; });
    }
    // Drops the fixed clock, which is set outside the fixture's own members and would otherwise
    // still apply to later tests.
    void TearDown() override { SetClock({}); }
};

TEST_F(rbParameterBases, ThePeriodFormsPresetTheirMonthOrYearOnTheThirtyFirstOfJanuary) {
    TrbVonBisBase month;
    TrbVonBisLastMonth lastMonth;
    TrbVonBisJahr year;
    TrbVonBisNoMonth none;
    struct Case {
        TrbVonBisBase* form;
        TDateTime from, to;
    };
    // From 31 January 2027 the previous month runs from 1 to 31 December 2026, so the year has to
    // step back too. The form without a month keeps 0 at both ends, which means that no date is
    // set.
    const Case cases[] = {
        {&month, EncodeDate(2027, 1, 1), EncodeDate(2027, 1, 31)},
        {&lastMonth, EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 31)},
        {&year, EncodeDate(2027, 1, 1), EncodeDate(2027, 12, 31)},
        {&none, 0, 0},
    };
    for (const Case& c : cases) {
        c.form->SetDefaultParameters();
        EXPECT_EQ(c.form->VonDatum(), c.from) << c.form->ClassName();
        EXPECT_EQ(c.form->BisDatum(), c.to) << c.form->ClassName();
    }
    TKernIndirectElement to;
    // Expressions see the period as variables. Reading varBisDatum must give the same date as
    // BisDatum(), here the last day of December.
    lastMonth.GetOclEngine().Evaluate("varBisDatum", nullptr, nullptr, false, &to);
    auto* date = dynamic_cast<TBADateTime*>(to.GetHeldValue());
    ASSERT_NE(date, nullptr) << "the variable is the form's attribute";
    EXPECT_EQ(date->GetAsDate(), EncodeDate(2026, 12, 31));
}

TEST_F(rbParameterBases, ADeclinedPromptCancelsTheRunAndTheYearFormKeepsTheCurrentYear) {
    auto declining = std::make_shared<TDecliningPrompts>();
    TrbVonBisJahr year;
    year.SetPrompts(declining);
    year.ReportBeforePrint(TReportDevice::Screen);
    EXPECT_TRUE(year.Cancelled());
    EXPECT_EQ(year.VonDatum(), EncodeDate(2027, 1, 1)) << "not the year the prompt held";
    EXPECT_EQ(year.BisDatum(), EncodeDate(2027, 12, 31));

    TrbStichdatumBase reference;
    // TValuePrompts answers from a map. A prompt with one value uses its name as the key, as here;
    // one with several adds a suffix, such as PeriodeFrom and PeriodeTo.
    reference.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{
        {"Stichdatum", Variant::FromDateTime(EncodeDate(2026, 6, 30))}}));
    reference.ReportBeforePrint(TReportDevice::Screen);
    EXPECT_FALSE(reference.Cancelled());
    EXPECT_EQ(reference.StichDatum(), EncodeDate(2026, 6, 30));
    // The same form runs again after a successful run: the cancelled state follows the latest run
    // and turns from false to true.
    reference.SetPrompts(declining);
    reference.ReportBeforePrint(TReportDevice::Screen);
    EXPECT_TRUE(reference.Cancelled());
}

TEST_F(rbParameterBases, AllProjectTypesSetTheOrderInternalAndProductFlags) {
    TrbFaktVorschBase form;
    // Null stands for all project types and therefore sets the three flags together, where the
    // product type in the next test sets just its own.
    form.SetProjectType(nullptr);
    EXPECT_TRUE(form.Auftrag());
    EXPECT_TRUE(form.Intern());
    EXPECT_TRUE(form.Produkt());
    for (const char* name : {"varAuftrag", "varIntern", "varProdukt"}) {
        TKernIndirectElement flag;
        form.GetOclEngine().Evaluate(name, nullptr, nullptr, false, &flag);
        auto* value = dynamic_cast<TBABoolean*>(flag.GetHeldValue());
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(value->GetAsBoolean()) << name;
    }
    // The presets leave the start at 0, so unlike TrbVonBisBase this form does not begin with the
    // current month.
    form.SetDefaultParameters();
    EXPECT_EQ(form.VonDatum(), 0);
}

TEST_F(rbParameterBases, TheProjectTypeSetsItsFlagAndOnlyAnObjectIdOfThePromptIsLookedUp) {
    auto* product = r.space.New<TProjektTyp>("ProjektTyp");
    product->EintragIDMember()->SetAsString("ProjekttypProdukt");
    TrbFaktVorschBase form;
    form.SetProjectType(product);
    EXPECT_FALSE(form.Auftrag());
    EXPECT_FALSE(form.Intern());
    EXPECT_TRUE(form.Produkt());
    TKernIndirectElement chosen;
    form.GetOclEngine().Evaluate("varProjekttyp", nullptr, nullptr, false, &chosen);
    EXPECT_EQ(chosen.GetHeldValue(), product);

    // The prompt's answer: an id of no project type means all of them.
    form.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{
        {"PeriodeFrom", Variant::FromDateTime(EncodeDate(2026, 1, 1))},
        {"PeriodeTo", Variant::FromDateTime(EncodeDate(2026, 6, 30))},
        {"PeriodeProjekttyp", Variant(std::string("987654"))}}));
    form.ReportBeforePrint(TReportDevice::Screen);
    ASSERT_FALSE(form.Cancelled());
    EXPECT_EQ(form.VonDatum(), EncodeDate(2026, 1, 1));
    EXPECT_EQ(form.BisDatum(), EncodeDate(2026, 6, 30));
    EXPECT_TRUE(form.Auftrag() && form.Intern() && form.Produkt());
    // The element still holds the product from above. After the run it must be null, since the
    // unknown number replaced the earlier type by all types.
    form.GetOclEngine().Evaluate("varProjekttyp", nullptr, nullptr, false, &chosen);
    EXPECT_EQ(chosen.GetHeldValue(), nullptr);

    EXPECT_EQ(form.ProjectTypeOfId("1)->union(projekttyp"), nullptr) << "no expression is built from other text";
    EXPECT_EQ(form.ProjectTypeOfId(""), nullptr);
    form.SetPrompts(std::make_shared<TValuePrompts>(
        std::map<std::string, Variant>{{"PeriodeProjekttyp", Variant(std::string("1 or true"))}}));
    // ProjectTypeOfId itself returns null for text that is not a number, but a run does not turn
    // such an answer into all types: it stops with a message. 987654 was accepted because it is a
    // number, though no project type has it.
    EXPECT_EQ(test::MessageOf([&] { form.ReportBeforePrint(TReportDevice::Screen); }),
              "Der Berichtparameter PeriodeProjekttyp verlangt die Nummer eines Projekttyps.");
    form.SetPrompts(std::make_shared<TValuePrompts>(
        std::map<std::string, Variant>{{"MonatMonth", Variant(int32_t{13})}}));
    TrbKreuztabelleBase month;
    // 13 lies just above the allowed range of 1 to 12. No year is given, so the month alone causes
    // the refusal.
    month.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{{"MonatMonth", Variant(int32_t{13})}}));
    EXPECT_EQ(test::MessageOf([&] { month.ReportBeforePrint(TReportDevice::Screen); }),
              "Der Berichtparameter MonatMonth verlangt einen Monat von 1 bis 12.");
}

TEST(ReportPrompts, AChoiceIsTakenByItsIndexAndOneOutsideTheChoicesIsRefused) {
    const std::vector<std::string> choices{"alle", "offene", "freigegebene"};
    struct Case {
        std::map<std::string, Variant> values;
        int32_t selection;    // after the prompt, from 1 before it
        std::string message;
    };
    // With three choices the valid indices are 0 to 2, so 3 and -1 are the nearest wrong values.
    // Without an entry in the map the selection stays at its preset of 1, and a refused value
    // leaves it there as well.
    for (const Case& c : std::vector<Case>{
             {{{"PeriodeAuswahl", Variant(int32_t{0})}}, 0, "(no error)"},
             {{{"PeriodeAuswahl", Variant(int32_t{2})}}, 2, "(no error)"},
             {{}, 1, "(no error)"},
             {{{"PeriodeAuswahl", Variant(int32_t{3})}}, 1,
              "Der Berichtparameter PeriodeAuswahl verlangt eine Auswahl von 0 bis 2."},
             {{{"PeriodeAuswahl", Variant(int32_t{-1})}}, 1,
              "Der Berichtparameter PeriodeAuswahl verlangt eine Auswahl von 0 bis 2."}}) {
        SCOPED_TRACE(c.selection);
        TValuePrompts prompts(c.values);
        TDateTime from = 0, to = 0;
        int32_t selection = 1;
        EXPECT_EQ(test::MessageOf([&] { prompts.AskPeriodSelection("Periode", "", from, to, selection, choices); }),
                  c.message);
        EXPECT_EQ(selection, c.selection);
    }
    // Prompts without a choice of their own ask the period and keep the
    // selection.
    TDecliningPrompts declining;
    TDateTime from = 0, to = 0;
    int32_t selection = 2;
    EXPECT_FALSE(declining.AskPeriodSelection("Periode", "", from, to, selection, choices));
    EXPECT_EQ(selection, 2);
}

TEST(ReportPrompts, APeriodWithoutEndIsOpenToTheEndAsTheDialogAnswersIt) {
    const TDateTime march = EncodeDate(2026, 3, 1), april = EncodeDate(2026, 4, 30), open = EncodeDate(2899, 12, 30);
    struct Case {
        std::map<std::string, Variant> values;
        TDateTime presetTo, from, to;
    };
    // An entry in the map replaces the preset and a missing one keeps it; after that an end of 0
    // becomes the open date, 30 December 2899. So a given end of 0 opens the period even over the
    // preset of April, while a start of 0 stays 0.
    for (const Case& c : std::vector<Case>{{{}, 0, 0, open},
                                           {{}, april, 0, april},
                                           {{{"PeriodeFrom", Variant(march)}}, 0, march, open},
                                           {{{"PeriodeTo", Variant(TDateTime{0})}}, april, 0, open},
                                           {{{"PeriodeTo", Variant(april)}}, 0, 0, april}}) {
        SCOPED_TRACE(c.values.size());
        TValuePrompts prompts(c.values);
        TDateTime from = 0, to = c.presetTo;
        std::string projectType;
        // True even with an empty map, since there is no user who could decline.
        ASSERT_TRUE(prompts.AskPeriodProjectType("Periode", "", from, to, projectType));
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
    }
}

TEST_F(rbParameterBases, ACrossTableHasOneContainerPerRowExcludingHolidaysForEmployees) {
    auto* team = r.space.New<TOrdner>("Ordner");
    for (int i = 0; i < 3; ++i) team->EintraegeMember()->AddKernObject(r.space.New<TProjektbearbeiter>("Projektbearbeiter"));
    TLeistung* single = r.Service("a", "A", 1);
    struct Case {
        TKernObject* root;
        size_t count;
        bool excludeFerien;
    };
    // A folder gives a row per entry, three here, and a single entry gives one row for itself.
    // Holidays are excluded for the employees but not for the service.
    for (const Case& c : {Case{team, 3, true}, Case{single, 1, false}}) {
        TrbKreuztabelleBase form;
        form.SetRootObject(c.root);
        form.SetPrompts(std::make_shared<TValuePrompts>(
            std::map<std::string, Variant>{{"MonatMonth", Variant(int32_t{11})}, {"MonatYear", Variant(int32_t{2026})}}));
        form.ReportBeforePrint(TReportDevice::Screen);
        EXPECT_EQ(form.FirstDay(), EncodeDate(2026, 11, 1));
        ASSERT_EQ(form.Containers().size(), c.count);
        auto* handle = dynamic_cast<TKernObjectList*>(form.HandleValue("hdlKreuztabellenContainer"));
        ASSERT_NE(handle, nullptr) << "the containers are the handle's list";
        EXPECT_EQ(handle->Count(), static_cast<int>(c.count));
        for (size_t i = 0; i < c.count; ++i) {
            TKreuztabellenContainer* container = form.Containers()[i];
            EXPECT_EQ(container->excludeFerienMember()->GetAsBoolean(), c.excludeFerien);
            EXPECT_EQ(container->intervalMember()->GetAsInteger(), 1);
            EXPECT_EQ(container->groupingMember()->GetAsInteger(), -3);
            EXPECT_EQ(container->startDateMember()->GetAsDate(), EncodeDate(2026, 11, 1));
            EXPECT_EQ(container->ParentEintragMember()->GetKernObject(),
                      c.root == team ? team->EintraegeMember()->GetKernObject(static_cast<int>(i)) : c.root);
        }
        // The day given need not be the first: 5 December is moved back to the 1st for the start
        // date. Containers() keeps the sets of both months, so the team has six, while the handle
        // is replaced and lists just the three of December.
        form.CreateContainers(EncodeDate(2026, 12, 5));
        EXPECT_EQ(form.Containers().size(), 2 * c.count) << "a second month appends its set";
        handle = dynamic_cast<TKernObjectList*>(form.HandleValue("hdlKreuztabellenContainer"));
        ASSERT_EQ(handle->Count(), static_cast<int>(c.count)) << "the handle shows the month chosen last";
        EXPECT_EQ(static_cast<TKreuztabellenContainer*>(handle->GetKernObject(0))->startDateMember()->GetAsDate(),
                  EncodeDate(2026, 12, 1));
    }
}

}  // namespace
}  // namespace kalmor::test
