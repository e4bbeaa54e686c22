// The visibility conditions of layout components: the value of a field of
// a pipeline's current record shows or hides the component.
#include "reports/engine/ConditionalComponents.h"

#include <gtest/gtest.h>

#include "kern/KernAttributes.h"
#include "kern/KernValueSet.h"
#include "reports/engine/KernPipeline.h"
#include "reports/tests/ReportSpace.h"

namespace kalmor::test {
namespace {

// The order of the members matters: the services are created in the space, and the pipeline takes
// the address of the engine, so both must be constructed before them. The tests take "filled" as
// the first record and "empty" as the second.
struct ConditionalComponents : ::testing::Test {
    ReportSpace r;
    TKernOcl engine;
    TLeistung* filled = r.Service("a", "A", 10);
    TLeistung* empty = r.Service("", "B", 20);
    TKernPipeline services{"Leistungen", &engine};

    // Expression, root and fields are set before Open. Each field has a showing value in the first
    // record and a hiding one in the second, the null of minutenPause included.
    void SetUp() override {
        services.SetExpression("Leistung.allInstances");
        services.SetRoot(r.user);
        services.AddField("verdeckt", "verdeckt");
        services.AddField("pause", "minutenPause");
        services.AddField("text", "text");
        services.AddField("betrag", "xWertExt");
        filled->VerdecktMember()->SetAsBoolean(true);
        empty->VerdecktMember()->SetAsBoolean(false);
        filled->MinutenPauseMember()->SetAsInteger(5);
        empty->MinutenPauseMember()->SetToNull();
        services.Open({&services});
        services.First();
    }
};

TEST_F(ConditionalComponents, TheFieldOfTheCurrentRecordShowsOrHidesANullAsTheDefaultOfItsType) {
    struct Case {
        const char* field;
        bool first, second;
    };
    const Case cases[] = {
        {"verdeckt", true, false},
        {"pause", true, false},     // a null integer is 0
        {"text", true, false},      // the empty text hides
        {"gibtEsNicht", true, true},  // no field: null, which is not the empty text
    };
    // The pipeline is shared by all cases, so each goes back to the first record before it checks
    // the second.
    for (const Case& c : cases) {
        TComponentCondition condition;
        condition.SetCondPipeline(&services);
        condition.SetCondField(c.field);
        services.First();
        // Visibility starts as the opposite of what is expected, so a condition that leaves it
        // alone fails the case.
        bool visible = !c.first;
        condition.PrepareForPrint(visible);
        EXPECT_EQ(visible, c.first) << c.field;
        services.MoveBy(1);
        visible = !c.second;
        condition.PrepareForPrint(visible);
        EXPECT_EQ(visible, c.second) << c.field;
    }
    // A field name alone is not enough for a condition: it counts as unset and PrepareForPrint
    // does not write to its argument.
    TComponentCondition none;
    none.SetCondField("verdeckt");
    bool visible = false;
    none.PrepareForPrint(visible);
    EXPECT_FALSE(visible) << "without a pipeline the layout's visibility stays";
    EXPECT_FALSE(none.Checked());
}

TEST(ConditionValue, ANullOrEmptyValueBecomesTheDefaultOfItsTypeBeforeItDecides) {
    struct Case {
        Variant value;
        VarKind type;
        bool shows;
    };
    const Case cases[] = {
        {Variant::Null(), VarKind::Boolean, false},  // a null boolean hides
        {Variant(), VarKind::Boolean, false},
        {Variant(true), VarKind::Boolean, true},
        {Variant::Null(), VarKind::Int32, false},
        {Variant(int32_t{-1}), VarKind::Int32, true},
        {Variant::Null(), VarKind::DateTime, false},
        {Variant::Null(), VarKind::String, false},
        {Variant(std::string("x")), VarKind::String, true},
        {Variant::Null(), VarKind::Null, true},  // no type: stays null, which is not the empty text
    };
    // The decision takes two steps: a null or empty value is first replaced by the default of the
    // field's type, then the result decides. A null Int32 becomes 0 and hides, whereas -1 is a
    // value other than 0 and shows.
    for (const Case& c : cases)
        EXPECT_EQ(ConditionShows(ConditionDefault(c.value, c.type)), c.shows)
            << static_cast<int>(c.value.Kind()) << " as " << static_cast<int>(c.type);
}

TEST_F(ConditionalComponents, ThePipelineIsStoredByNameAndResolvedAfterLoading) {
    TComponentCondition condition;
    // Checked needs the pipeline as well as the field.
    condition.SetCondPipeline(&services);
    condition.SetCondField("text");
    EXPECT_TRUE(condition.Checked());
    const std::string stored = condition.WriteCondPipelineName();
    EXPECT_EQ(stored, "Leistungen");

    TComponentCondition loaded;
    // Reading only remembers the name; the pointer is set when the pipelines are handed over, so a
    // layout can be loaded before they are available.
    loaded.ReadCondPipelineName(stored);
    loaded.ResolvePipelineReferences({&services});
    EXPECT_EQ(loaded.CondPipeline(), &services);
    // The condition does not own the pipeline. It must drop the pointer when the pipeline goes,
    // and the name it would store goes with it.
    loaded.PipelineRemoved(&services);
    EXPECT_EQ(loaded.CondPipeline(), nullptr);
    EXPECT_EQ(loaded.WriteCondPipelineName(), "");

    TComponentCondition orphan;
    orphan.ReadCondPipelineName("Weg");
    orphan.ResolvePipelineReferences({&services});
    EXPECT_EQ(orphan.CondPipeline(), nullptr) << "a pipeline that is gone leaves the condition unset";
}

}  // namespace
}  // namespace kalmor::test
