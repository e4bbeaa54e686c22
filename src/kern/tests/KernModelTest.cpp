/*
 * Tests how TKernModel turns a model text into a Mold model and that into type information for the
 * running program. Setting a text does not read it; the reading happens when one of the two
 * results is asked for. GetRTModel keeps a transient result and returns it again, while
 * CreateRTModel hands a new one to the caller, with one flag for persistence and one for generated
 * code. Setting another text makes the cached results invalid.
 */
#include <gtest/gtest.h>

#include "testing/kern/ObjectSpaceFixture.h"
#include "testing/kern/AttributeSpace.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernModel.h"
#include "kern/KernRTInfo.h"
#include "kern/MoldBLDRW.h"
#include "kern/MoldModel.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// Notiz differs from the other classes in its first flag, FALSE, which makes it transient; the
// test of the persistent system relies on that.
const char* const kClassModel = R"(VERSION 16
( Model "Modellkomponente" "" "" "Wurzel" "<default>" "" 1
( Classes
( Class "Wurzel" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Projekt" "<Name>" 0 40 "Wurzel" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Notiz" "<Name>" 0 41 "Wurzel" FALSE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) ) )
( Associations ) )
)";

}  // namespace

TEST(KernModel, AnEmptyTextGivesARunTimeModelWithOneClass) {
    TKernModel model;
    ASSERT_NE(model.GetMoldModel(), nullptr);
    EXPECT_EQ(model.GetMoldModel()->GetClasses().Count(), 1);
    TKernSystemRTInfo* rt = model.GetRTModel();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt, model.GetRTModel());  // cached
    EXPECT_EQ(rt->GetClasses().Count(), 1);
    EXPECT_FALSE(model.IsModelStored());
}

TEST(KernModel, ATransientRunTimeModelLeavesTheModelPersistentForALaterObjectSpace) {
    TKernModel model;
    model.SetModelAsStrings(ModelLines(kClassModel));
    EXPECT_TRUE(model.IsModelStored());
    // Type information first, as before an object space is opened ...
    ASSERT_NE(model.GetRTModel(), nullptr);
    EXPECT_FALSE(model.GetRTModel()->GetPersistent());
    // ... then the persistent object space.
    EXPECT_TRUE(model.GetMoldModel()->GetPersistent());
    // The result belongs to the caller and is separate from the cached one, which is transient. A
    // persistent system can still hold transient classes: Notiz is one of the three counted below
    // but is not persistent itself.
    std::unique_ptr<TKernSystemRTInfo> persistent = model.CreateRTModel(true, false);
    ASSERT_NE(persistent, nullptr);
    EXPECT_TRUE(persistent->GetPersistent());
    EXPECT_TRUE(persistent->FindClassByExpressionName("Projekt")->GetPersistent());
    EXPECT_FALSE(persistent->FindClassByExpressionName("Notiz")->GetPersistent());
    EXPECT_EQ(persistent->GetClasses().Count(), 3);
}

TEST(KernModel, ANonPersistentModelCannotOpenAsPersistentSystem) {
    TKernModel model;
    model.SetModelAsStrings(ModelLines(kClassModel));
    model.GetMoldModel()->SetPersistent(false);
    EXPECT_EQ(MessageOf([&] { model.CreateRTModel(true, false); }),
              "TKernModel.CreateRTModel: Can't open non-persistent model as persistent system");
    // The refusal concerns the persistent flag alone; the same model still gives a transient
    // system.
    EXPECT_NE(model.CreateRTModel(false, false), nullptr);
}

TEST(KernModel, GeneratedCodeMustBeRegisteredUnderTheModelsExpressionName) {
    TKernModel model;
    model.SetModelAsStrings(ModelLines(kClassModel));
    const std::string name = model.GetMoldModel()->GetExpandedExpressionName();
    // With the second flag set, generated code is looked up under the expanded expression name. No
    // installer has that name yet, so the call fails; once one is added, the same call runs it
    // once.
    EXPECT_EQ(MessageOf([&] { model.CreateRTModel(false, true); }),
              "TKernModel.CreateRTModel: Generated code for model \"" + name +
                  "\" not registered with framework, wnsure that it is included in project");
    int installed = 0;
    GeneratedCodes().AddInstaller(name, [&](TKernGeneratedClassList&) { ++installed; });
    EXPECT_NE(model.CreateRTModel(false, true), nullptr);
    EXPECT_EQ(installed, 1);
    EXPECT_NE(model.CreateRTModel(false, false), nullptr);  // without generated code: not asked
    EXPECT_EQ(installed, 1);
}

TEST(KernModel, ANewTextOrAReadingErrorEmptiesTheCaches) {
    TKernModel model;
    model.SetModelAsStrings(ModelLines(kClassModel));
    EXPECT_EQ(model.GetRTModel()->GetClasses().Count(), 3);
    // The broken text is accepted here and the error comes when GetMoldModel reads it. The type
    // information with three classes, built from the earlier text, must not be returned after
    // that.
    model.SetModelAsStrings({"VERSION 16", "( Model \"x\" -1"});
    EXPECT_THROW(model.GetMoldModel(), EKernBLDParseError);
    EXPECT_THROW(model.GetRTModel(), EKernBLDParseError);  // read again, fails again
    model.SetModelAsStrings({});
    EXPECT_EQ(model.GetRTModel()->GetClasses().Count(), 1);
}

TEST(KernModel, AnInheritedComponentStoresItsTextOnlyWhenItDiffers) {
    TKernModel ancestor, inherited;
    ancestor.SetModelAsStrings({"VERSION 16"});
    inherited.SetModelAsStrings({"VERSION 16"});
    // Equal to the ancestor's text, so there is nothing to store; "VERSION 13" below differs and
    // is stored.
    EXPECT_FALSE(inherited.IsModelStored(&ancestor));
    inherited.SetModelAsStrings({"VERSION 13"});
    EXPECT_TRUE(inherited.IsModelStored(&ancestor));
    inherited.ReadIsDefault(true);  // the obsolete property is accepted and discarded
    EXPECT_EQ(inherited.GetModel(), (std::vector<std::string>{"VERSION 13"}));
}
