// The process-wide facts of the program: the super-user test, elevated
// script runs and the list that finds objects by the text of their id.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/tests/ProjektSpace.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

TEST(glbProjekt, SuperUserModeNeedsTheSlashSwitchAndAUserWithAllRights) {
    ProjektSpace space;
    auto* session = static_cast<TQorSession*>(space.New("QorSession"));
    auto* user = static_cast<TProjektbearbeiter*>(space.New("Projektbearbeiter"));
    glbProjekt::SetSession(session);
    // All rights (kind 6) come from a right record of the user while it has its type.
    auto* allRights = static_cast<TRechtTyp*>(space.New("RechtTyp"));
    allRights->IdxMember()->SetAsInteger(6);
    auto* record = static_cast<TClassRecht*>(space.New("ClassRecht"));
    record->SetBenutzerObject(user);
    struct Case {
        const char* argument;
        bool loggedIn;
        bool admin;
        bool super;
    } cases[] = {
        {"/super", true, true, true},  {"/SUPER", true, true, true},  {"-SUPER", true, true, false},
        {"/super", true, false, false}, {"/super", false, true, false}, {"/superx", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + (c.loggedIn ? " logged in" : " no login") + (c.admin ? " admin" : ""));
        glbProjekt::SetCommandLine({"BATCH", c.argument});
        session->SetLoginObject(c.loggedIn ? user : nullptr);
        record->SetRechtTypObject(c.admin ? allRights : nullptr);
        EXPECT_EQ(glbProjekt::IsSuperUserMode(), c.super);
        EXPECT_EQ(glbProjekt::IsElevationAllowed(), c.super);
    }
}

TEST(glbProjekt, TheOutermostElevatedRunRestoresTheCountersItFound) {
    EXPECT_FALSE(glbProjekt::IsElevationAllowed());
    glbProjekt::BeginSystemContext();  // opened by other code
    glbProjekt::BeginElevatedScriptRun();
    EXPECT_TRUE(glbProjekt::IsElevationAllowed());
    glbProjekt::BeginElevatedScriptRun();
    glbProjekt::BeginSystemContext();  // the scripts leave contexts open
    glbProjekt::DisableEvents();
    glbProjekt::EndElevatedScriptRun();
    EXPECT_EQ(glbProjekt::SystemContextCount(), 2);  // an inner run changes nothing
    glbProjekt::EndElevatedScriptRun();
    EXPECT_EQ(glbProjekt::SystemContextCount(), 1);
    EXPECT_EQ(glbProjekt::EventsDisabledCount(), 0);
    EXPECT_FALSE(glbProjekt::IsElevationAllowed());
    glbProjekt::EndElevatedScriptRun();  // one end too many is ignored
    EXPECT_EQ(glbProjekt::SystemContextCount(), 1);
}

TEST(glbProjekt, FindByIdReadsTheDatabaseOnceAndKeepsOnlyFoundIds) {
    ProjektSpace space;
    TKernObject* kurs = space.New("Projektbearbeiter");
    space.System()->UpdateDatabase();
    const std::string idText = kurs->GetId()->AsString();

    TxonObjectIdList& list = GetObjectIdList();
    TKernObjectId* found = list.FindById(idText);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, kurs->GetId());
    EXPECT_EQ(list.FindObjectById(idText), kurs);
    // Leading zeros read the same object again and keep one entry of it.
    EXPECT_EQ(list.FindById("000" + idText), found);
    EXPECT_EQ(list.Count(), 1);
    // The rows leave the database behind the object space: a look-up that
    // reads again finds nothing, the second one of the same text does not.
    fbtest::Exec(space.Db(), {"DELETE FROM Projektbearbeiter", "DELETE FROM BusinessClassesRoot"});
    EXPECT_EQ(list.FindById("0" + idText), nullptr);
    EXPECT_EQ(list.FindById(idText), found);

    const int before = list.Count();
    EXPECT_EQ(list.FindById("999999"), nullptr);
    EXPECT_EQ(list.FindById("12a"), nullptr);
    EXPECT_EQ(list.FindById(""), nullptr);
    EXPECT_EQ(list.Count(), before);
}

TEST(glbProjekt, TheIdsAndTheSessionOfAnObjectSpaceAreForgottenWithIt) {
    ProjektDatabase database;
    std::string idText;
    {
        ProjektSpace first(database);
        TKernObject* user = first.New("Projektbearbeiter");
        first.System()->UpdateDatabase();
        idText = user->GetId()->AsString();
        ASSERT_EQ(GetObjectIdList().FindById(idText), user->GetId());
        glbProjekt::SetSession(static_cast<TQorSession*>(first.New("QorSession")));
    }
    EXPECT_EQ(GetObjectIdList().Count(), 0);
    EXPECT_EQ(glbProjekt::Session(), nullptr);
    // The object space opened again on the database finds the object anew,
    // never the id of the freed space.
    ProjektSpace second(database);
    TKernObjectId* id = GetObjectIdList().FindById(idText);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetSystem(), second.System());
    TKernObject* user = id->EnsureKernObject();
    EXPECT_EQ(user->GetKernClassRTInfo()->GetModelName(), "Projektbearbeiter");
    EXPECT_EQ(GetObjectIdList().FindObjectById(idText), user);
}

}  // namespace
}  // namespace kalmor::test
