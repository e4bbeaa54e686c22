// The parameter bases of the designable report forms: their presets on a
// given day, the prompts' answers, and the flags of the project type.
#include "reports/rbParameterBases.h"

#include <gtest/gtest.h>

#include "kern/KernElement.h"
#include "kern/KernValueSet.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "reports/ReportService.h"
#include "reports/tests/ReportSpace.h"

namespace kalmor::test {
namespace {

// Declines every prompt.
class TDecliningPrompts : public IReportPrompts {
public:
    bool AskPeriod(const std::string&, const std::string&, TDateTime&, TDateTime&) override { return false; }
    bool AskDate(const std::string&, const std::string&, TDateTime&) override { return false; }
    // The year is written even though the answer is no, so a form that used the value without
    // looking at the result would move to 1999 and the test would notice.
    bool AskYear(const std::string&, const std::string&, int32_t& year) override {
        year = 1999;
        return false;
    }
};

struct rbParameterBases : ::testing::Test {
    ReportSpace r;
    void SetUp() override {
        // The clock stands at noon, half a day past midnight. The presets are compared with whole
        // days, so a form that kept the time of day would fail.
        SetClock([] { return EncodeDate(2027, 1, 31) + 0.5; });
    }
    // The clock is set through a free function and outlives the fixture, so it is handed an empty
    // function after each test.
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
    // With the clock on 31 January 2027 the last month is December 2026, so the step back also has
    // to cross the year. The form without a preset keeps both dates at 0.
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
    // The same end date is read a second time through the form's OCL engine, which has to know it
    // under the name varBisDatum.
    TKernIndirectElement to;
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
    // The prompt had put 1999 into its out parameter before declining. The range must still be the
    // one preset from the clock, 1 January to 31 December 2027.
    EXPECT_EQ(year.VonDatum(), EncodeDate(2027, 1, 1)) << "not the year the prompt held";
    EXPECT_EQ(year.BisDatum(), EncodeDate(2027, 12, 31));

    // One form runs twice, first with an answer and then with a refusal, so the second run has to
    // set the cancelled state anew.
    TrbStichdatumBase reference;
    reference.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{
        {"Stichdatum", Variant::FromDateTime(EncodeDate(2026, 6, 30))}}));
    reference.ReportBeforePrint(TReportDevice::Screen);
    EXPECT_FALSE(reference.Cancelled());
    EXPECT_EQ(reference.StichDatum(), EncodeDate(2026, 6, 30));
    reference.SetPrompts(declining);
    reference.ReportBeforePrint(TReportDevice::Screen);
    EXPECT_TRUE(reference.Cancelled());
}

TEST_F(rbParameterBases, AllProjectTypesSetTheOrderInternalAndProductFlags) {
    TrbFaktVorschBase form;
    // A null project type stands for all types here, and it has to switch on the three flags
    // together.
    form.SetProjectType(nullptr);
    EXPECT_TRUE(form.Auftrag());
    EXPECT_TRUE(form.Intern());
    EXPECT_TRUE(form.Produkt());
    // The flags are also read by their OCL names. The cast gives null when a variable is missing
    // or is not a boolean, and the assertion stops before it is used.
    for (const char* name : {"varAuftrag", "varIntern", "varProdukt"}) {
        TKernIndirectElement flag;
        form.GetOclEngine().Evaluate(name, nullptr, nullptr, false, &flag);
        auto* value = dynamic_cast<TBABoolean*>(flag.GetHeldValue());
        ASSERT_NE(value, nullptr) << name;
        EXPECT_TRUE(value->GetAsBoolean()) << name;
    }
    form.SetDefaultParameters();
    // The defaults of this form leave the start date at 0, although the clock would offer a month.
    EXPECT_EQ(form.VonDatum(), 0);
}

TEST_F(rbParameterBases, TheBasesAreRegisteredUnderTheirClassNames) {
    RegisterParameterBases();
    // The second call checks that registering twice does no harm: each name must still lead to its
    // class afterwards.
    RegisterParameterBases();
    const std::pair<const char*, TClass> cases[] = {
        {"RBVONBISBASE", TrbVonBisBase::StaticClass()},           {"RBVONBISJAHR", TrbVonBisJahr::StaticClass()},
        {"RBVONBISLASTMONTH", TrbVonBisLastMonth::StaticClass()}, {"RBVONBISNOMONTH", TrbVonBisNoMonth::StaticClass()},
        {"RBFAKTVORSCHBASE", TrbFaktVorschBase::StaticClass()},   {"RBSTICHDATUMBASE", TrbStichdatumBase::StaticClass()},
        {"RBKREUZTABELLEBASE", TrbKreuztabelleBase::StaticClass()},
    };
    for (const auto& [name, cls] : cases) {
        std::unique_ptr<TIntReport> report = GetReportManager().CreateReportByName(name, r.user);
        ASSERT_NE(report, nullptr) << name;
        // The class must match exactly. A form registered by mistake under the name of its base or
        // of a sibling would fail here.
        EXPECT_EQ(report->ReportForm->ClassType(), cls) << name;
        EXPECT_TRUE(report->ReportForm->IsDesignable()) << name;
    }
}

TEST_F(rbParameterBases, ACrossTableHasOneContainerPerRowExcludingHolidaysForEmployees) {
    auto* team = r.space.New<TOrdner>("Ordner");
    // Three entries in the folder should give three containers, in the order in which they are
    // added.
    for (int i = 0; i < 3; ++i) team->EintraegeMember()->AddKernObject(r.space.New<TProjektbearbeiter>("Projektbearbeiter"));
    TLeistung* single = r.Service("a", "A", 1);
    struct Case {
        TKernObject* root;
        size_t count;
        bool excludeFerien;
    };
    for (const Case& c : {Case{team, 3, true}, Case{single, 1, false}}) {
        // Each root gets a fresh form, so the containers of the folder cannot be counted again for
        // the single service.
        TrbKreuztabelleBase form;
        form.SetRootObject(c.root);
        // The answer lies in the middle of the month on purpose: from 17 November the form has to
        // go back to 1 November, both for its first day and for the start of each container.
        form.SetPrompts(std::make_shared<TValuePrompts>(
            std::map<std::string, Variant>{{"Monat", Variant::FromDateTime(EncodeDate(2026, 11, 17))}}));
        form.ReportBeforePrint(TReportDevice::Screen);
        EXPECT_EQ(form.FirstDay(), EncodeDate(2026, 11, 1));
        // The count is asserted, not just expected, because the loop below indexes the containers
        // up to it.
        ASSERT_EQ(form.Containers().size(), c.count);
        for (size_t i = 0; i < c.count; ++i) {
            TKreuztabellenContainer* container = form.Containers()[i];
            EXPECT_EQ(container->excludeFerienMember()->GetAsBoolean(), c.excludeFerien);
            EXPECT_EQ(container->intervalMember()->GetAsInteger(), 1);
            EXPECT_EQ(container->groupingMember()->GetAsInteger(), -3);
            EXPECT_EQ(container->startDateMember()->GetAsDate(), EncodeDate(2026, 11, 1));
            // Container i belongs to entry i of the folder. A root that is no folder is itself the
            // parent of its one container.
            EXPECT_EQ(container->ParentEintragMember()->GetKernObject(),
                      c.root == team ? team->EintraegeMember()->GetKernObject(static_cast<int>(i)) : c.root);
        }
    }
}

}  // namespace
}  // namespace kalmor::test
