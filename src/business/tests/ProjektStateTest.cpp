// The process-wide facts of the program: the super-user test, elevated
// script runs and the list that finds objects by the text of their id.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/BusinessClasses.h"
#include "business/UserRights.h"
#include "business/glbProjekt.h"
#include "kern/KernModel.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

// The business model on a new embedded database, as the default system.
class ProjektSpace {
public:
    // Builds the space from the bottom up: the database file, the model, the mapper with its
    // tables, and last the object system, which takes over mapper and run-time info.
    ProjektSpace() {
        InstallFIBInterfaces();
        file_ = dir_.File("projekt.fdb");
        IKernDataBase* db = AcquireDatabase(file_);
        // Creating and opening the database both come after this, so the user name is in place for
        // them.
        db->SetUserName("SYSDBA");
        QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
        db->Open();
        model_.SetModelAsStrings(BusinessModelText());
        std::unique_ptr<TKernSystemRTInfo> info = model_.CreateRTModel(true, true);
        std::unique_ptr<TKernSystemPersistenceMapper> mapper = model_.CreateSystemPersistenceMapper();
        mapper->OpenDatabase(file_, "");
        // The cast is unchecked and relies on the model giving an SQL mapper. The callback keeps
        // no state, hence the null context, and it is set before the storage is created so that
        // its parameters can apply there.
        static_cast<TKernSystemSQLMapper*>(mapper.get())
            ->SetOnPreparePSParams(
                [](void*, TKernPSParams& params) {
                    params.ShowLogWindow = false;
                    static_cast<TKernPSBDEParams&>(params).GenerateSQL = true;
                },
                nullptr);
        mapper->CreatePersistentStorage();
        // Both pointers are moved away here, so whatever needs the mapper has to happen above this
        // line.
        system_ = TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), std::move(info));
        TKernSystem::SetDefaultSystem(system_);
    }
    // The default is cleared first so that nobody can reach the system while it is torn down. The
    // members go after this body, and dir_, declared first, goes last, so the system is freed
    // before the directory object that holds its database file.
    ~ProjektSpace() {
        TKernSystem::SetDefaultSystem(nullptr);
        system_->Discard();
        system_->Free();
    }
    TKernSystem* System() const { return system_; }
    TKernObject* New(const std::string& name) const { return system_->CreateNewObjectByExpressionName(name); }
    IKernDataBase* Db() const { return AcquireDatabase(file_); }

private:
    fbtest::TempDir dir_;
    std::string file_;
    TKernModel model_;
    TKernSystem* system_ = nullptr;
};

// The cases vary one condition at a time: the switch is matched in either letter case, needs the
// slash and must match as a whole ("/superx" fails), and both a login and the right of kind 6 are
// required. Elevation follows the same answer here.
TEST(glbProjekt, SuperUserModeNeedsTheSlashSwitchAndAUserWithAllRights) {
    ProjektSpace space;
    auto* session = static_cast<TQorSession*>(space.New("QorSession"));
    auto* user = static_cast<TProjektbearbeiter*>(space.New("Projektbearbeiter"));
    glbProjekt::SetSession(session);
    bool userIsAdmin = true;
    // The flag is captured by reference, so the loop changes the answer for each case without
    // installing the hook again.
    SetUserRightsHook([&](TProjektbearbeiter* u, int kind, TClass, TKernObject*, const std::string&, bool) {
        return u == user && kind == 6 && userIsAdmin;
    });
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
        userIsAdmin = c.admin;
        EXPECT_EQ(glbProjekt::IsSuperUserMode(), c.super);
        EXPECT_EQ(glbProjekt::IsElevationAllowed(), c.super);
    }
}

// Follows the context counter through two nested runs: 1 before, 2 after the scripts' increment,
// still 2 after the inner end, 1 again after the outer end. Beginning a run does not itself raise
// it. Elevation ends with the outer run although the counter is still 1, so an open system context
// alone does not allow it.
TEST(glbProjekt, TheOutermostElevatedRunRestoresTheCountersItFound) {
    EXPECT_FALSE(glbProjekt::IsElevationAllowed());
    glbProjekt::SystemContextCount() = 1;  // opened by other code
    glbProjekt::BeginElevatedScriptRun();
    EXPECT_TRUE(glbProjekt::IsElevationAllowed());
    glbProjekt::BeginElevatedScriptRun();
    ++glbProjekt::SystemContextCount();  // the scripts leave contexts open
    ++glbProjekt::EventsDisabledCount();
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
    // Writes the new object's row, which the first look-up needs to find and the DELETE below
    // needs to remove.
    space.System()->UpdateDatabase();
    const std::string idText = kurs->GetId()->AsString();

    TxonObjectIdList& list = GetObjectIdList();
    TKernObjectId* found = list.FindById(idText);
    ASSERT_NE(found, nullptr);
    // Compares pointers: the list answers the id object that the loaded object itself uses, not an
    // equal copy.
    EXPECT_EQ(found, kurs->GetId());
    EXPECT_EQ(list.FindObjectById(idText), kurs);
    // The row leaves the database behind the object space: a second look-up
    // that read again would find nothing.
    fbtest::Exec(*space.Db(), {"DELETE FROM Projektbearbeiter"});
    EXPECT_EQ(list.FindById(idText), found);

    // Taken after the successful look-up, so the final comparison shows that the failed ones add
    // no entry. Text that is no number, such as "12a", gives null like an unknown id and raises
    // nothing.
    const int before = list.Count();
    EXPECT_EQ(list.FindById("999999"), nullptr);
    EXPECT_EQ(list.FindById("12a"), nullptr);
    EXPECT_EQ(list.FindById(""), nullptr);
    EXPECT_EQ(list.Count(), before);
}

}  // namespace
}  // namespace kalmor::test
