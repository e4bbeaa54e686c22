// The server's object space on an embedded database that a first start of
// the program made: activated without a login, closed again with nothing
// left open.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ProgramRun.h"
#include "binding/KernHandles.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "platform/FormatSettings.h"
#include "server/ServerSystem.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class ServerSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        CopyFilledDatabase(home_);
        dir_.Write("Kalmor.ini", "[Database]\nServerName=" + home_.Database() + "\nUser Name=SYSDBA\nInstanceName=Zentrale\n"
                                 "[Missing]\nServerName=" + dir_.File("missing/Kalmor.fdb") + "\nUser Name=SYSDBA\n"
                                 "[WebserverXml]\nShortDate Format=dd.mm.yyyy\n");
    }

    TProgramHome home_;
    TestDir dir_;
};

}  // namespace

TEST_F(ServerSystemTest, ActivatesWithoutLoginAndDeactivatesCompletely) {
    TServerKernSystem system;
    system.Activate("Database");
    ASSERT_TRUE(system.IsActive());
    EXPECT_EQ(glbProjekt::ConfigSection(), "Database");
    EXPECT_EQ(glbProjekt::InstanceName(), "Zentrale");
    ASSERT_NE(glbProjekt::Session(), nullptr);
    EXPECT_EQ(glbProjekt::Session()->GetKernSystem(), system.Handle().GetSystem());
    EXPECT_EQ(FormatSettings().DateSeparator, ".");

    // A change that is pending when the server closes is saved.
    TKernObject::CreateOfClass<TLanguage>(system.Handle().GetSystem())->LanguageNameMember()->SetAsString("Server");

    system.Deactivate();
    EXPECT_FALSE(system.IsActive());
    EXPECT_EQ(glbProjekt::Session(), nullptr);
    // Nothing stays open: the same space opens again, and finds the change.
    system.Activate("Database");
    ASSERT_TRUE(system.IsActive());
    TKernSystem* space = system.Handle().GetSystem();
    TKernObjectList languages(space);
    space->FetchAllObjectsOfClass(&languages, space->GetSystemRTInfo()->FindClassByExpressionName("Language"));
    int found = 0;
    for (int i = 0; i < languages.Count(); ++i)
        found += static_cast<TLanguage*>(languages.GetKernObject(i))->LanguageNameMember()->GetAsString() == "Server";
    EXPECT_EQ(found, 1);
    system.Deactivate();
    EXPECT_FALSE(system.IsActive());
}

TEST_F(ServerSystemTest, FailedActivationLeavesNothingOpen) {
    TServerKernSystem system;
    EXPECT_ANY_THROW(system.Activate("Missing"));
    EXPECT_FALSE(system.IsActive());
    EXPECT_EQ(glbProjekt::Session(), nullptr);
    system.Activate("Database");
    EXPECT_TRUE(system.IsActive());
}

TEST(DateSeparatorOf, IsTheCharacterAfterTheDayAndMonthLetters) {
    const struct {
        const char* Format;
        const char* Separator;
    } cases[] = {{"dd.mm.yyyy", "."}, {"mm/dd/yyyy", "/"}, {"d-m-yy", "-"}, {"ddmm", ""}};
    for (const auto& c : cases) EXPECT_EQ(DateSeparatorOf(c.Format), c.Separator) << c.Format;
}
