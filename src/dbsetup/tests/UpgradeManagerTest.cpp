#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "dbsetup/UpgradeManager.h"
#include "dbsetup/tests/UpgradeDatabase.h"
#include "foundation/xonUtils.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sysdb/qorSystemDb.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

// What the steps of a test did, in order.
std::vector<std::string>* journal = nullptr;

struct Step : TUpgradeHandler {
    explicit Step(std::string name) : name(std::move(name)) {}
    ~Step() override { journal->push_back("~" + name); }
    void ConvertEarly(int64_t dbVersion) override { journal->push_back("early " + name + "(" + std::to_string(dbVersion) + ")"); }
    void ConvertLate(int64_t dbVersion) override { journal->push_back("late " + name + "(" + std::to_string(dbVersion) + ")"); }
    std::string name;
};

TUpgradeHandlerFactory Make(const char* name) {
    return [name] { return std::make_unique<Step>(name); };
}

// A step that stores a language, then a row by SQL, then fails.
struct HalfStep : TUpgradeHandler {
    void ConvertLate(int64_t) override {
        auto* language = TKernObject::CreateOfClass<TLanguage>(TKernSystem::DefaultSystem());
        language->LanguageNameMember()->SetAsString("Halb");
        GetUpdateDbTracker().UpdateDatabase();
        ExecuteSql("update property set propertycaption = 'halb'");
        auto* other = TKernObject::CreateOfClass<TLanguage>(TKernSystem::DefaultSystem());
        other->LanguageNameMember()->SetAsString("Ungespeichert");
        throw Exception("step failed halfway");
    }
};

// A step that stores a language of its name.
struct LanguageStep : TUpgradeHandler {
    explicit LanguageStep(std::string name) : name(std::move(name)) {}
    void ConvertLate(int64_t) override {
        journal->push_back(name);
        TKernObject::CreateOfClass<TLanguage>(TKernSystem::DefaultSystem())->LanguageNameMember()->SetAsString(name);
    }
    std::string name;
};

template <int Phase_, bool Fails = false>
struct IdStep : TIdUpgradeHandler {
    using TIdUpgradeHandler::TIdUpgradeHandler;
    static int Phase() { return Phase_; }
    void Execute() override {
        journal->push_back("execute(" + std::to_string(DbVersion) + ")");
        TKernObject::CreateOfClass<TLanguage>(TKernSystem::DefaultSystem())->LanguageNameMember()->SetAsString("Id");
        if (Fails) throw Exception("id step failed");
    }
};

template <class S>
TIdUpgradeHandlerFactory MakeId() {
    return [](int64_t v) { return std::make_unique<S>(v); };
}

class UpgradeRunnerTest : public UpgradeDatabaseTest {
protected:
    void SetUp() override {
        UpgradeDatabaseTest::SetUp();
        journal = &log_;
    }
    void TearDown() override {
        journal = nullptr;
        UpgradeDatabaseTest::TearDown();
    }
    std::vector<std::string> log_;
};

}  // namespace

TEST(UpgradeManager, RefusesDuplicateRegistrations) {
    TUpgradeManager manager;
    manager.RegisterVersionHandler(Make("a"), 5401010);
    manager.RegisterIdHandler("5602000", 0, MakeId<IdStep<0>>());
    EXPECT_EQ(MessageOf<Exception>([&] { manager.RegisterVersionHandler(Make("b"), 5401010); }),
              "UpgradeManager, registering duplicate handler for version 5401010");
    EXPECT_EQ(MessageOf<Exception>([&] { manager.RegisterIdHandler("5602000", 1, MakeId<IdStep<1>>()); }),
              "UpgradeManager, registering duplicate handler for ID 5602000");
}

TEST(UpgradeManager, FreesAStepWhoseCallbackRaisesAndStartsNoFurtherStep) {
    std::vector<std::string> log;
    journal = &log;
    TUpgradeManager manager;
    manager.RegisterVersionHandler(Make("5401010"), 5401010);
    manager.RegisterVersionHandler(Make("5402000"), 5402000);
    EXPECT_EQ(MessageOf<Exception>([&] {
                  manager.RunVersionHandlers(0, [](TUpgradeHandler&, int64_t) { throw Exception("step failed"); });
              }),
              "step failed");
    journal = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"~5401010"}));
}

// A database this program made or updated carries the program's version: a
// data update of it must run none of the steps of the older releases again
// (they delete settings, renumber phases and move values).
TEST(UpgradeManager, TheProgramsOwnVersionLiesAboveEveryStepOfTheProcess) {
    const int64_t program = VersionStringToInt(GetFileVersionString());
    int all = 0, above = 0;
    UpgradeManager().RunVersionHandlers(0, [&](TUpgradeHandler&, int64_t) { ++all; });
    UpgradeManager().RunVersionHandlers(program, [&](TUpgradeHandler&, int64_t) { ++above; });
    EXPECT_GT(all, 0);
    EXPECT_EQ(above, 0) << "program version " << GetFileVersionString();
}

TEST(UpgradeManager, VersionNumberText) {
    EXPECT_EQ(VersionNumberText(5401010), "5.4.1.10");
    EXPECT_EQ(VersionNumberText(6100000), "6.1.0.0");
    EXPECT_EQ(VersionNumberText(4100004), "4.1.0.4");
}

// Steps at and below the database's version do not run; the others run in
// ascending order in each phase, each freed before the next is made and
// recorded with its phase; the version stays for the data update to move.
TEST_F(UpgradeRunnerTest, RunsTheStepsAboveTheDatabaseVersionInEachPhase) {
    SetStoredVersion(5400000);
    TUpgradeManager manager;
    manager.RegisterVersionHandler(Make("5402000"), 5402000);
    manager.RegisterVersionHandler(Make("5304003"), 5304003);
    manager.RegisterVersionHandler(Make("5401010"), 5401010);
    manager.RegisterVersionHandler(Make("5400000"), 5400000);
    manager.RunEarlyConversions(5400000);
    manager.RunLateConversions(5400000);
    EXPECT_EQ(log_, (std::vector<std::string>{"early 5401010(5400000)", "~5401010", "early 5402000(5400000)",
                                              "~5402000", "late 5401010(5400000)", "~5401010",
                                              "late 5402000(5400000)", "~5402000"}));
    EXPECT_EQ(CommittedTexts("select version from dbversion"), (std::vector<std::string>{"5.4.0.0"}));
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"ConvertEarly 5401010@5400000", "ConvertEarly 5402000@5400000",
                                                    "ConvertLate 5401010@5400000", "ConvertLate 5402000@5400000"}));
}

// A new database: no version step is made, every id step is recorded with
// version 0 in its own phase, none executes.
TEST_F(UpgradeRunnerTest, ANewDatabaseRecordsEveryIdStepWithoutRunningOne) {
    TUpgradeManager manager;
    manager.RegisterVersionHandler(Make("5401010"), 5401010);
    manager.RegisterIdHandler("5602000", 0, MakeId<IdStep<0>>());
    manager.RegisterIdHandler("5600000", 1, MakeId<IdStep<1>>());
    manager.RunEarlyConversions(0);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"5600000@0"}));
    manager.RunLateConversions(0);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"5600000@0", "5602000@0"}));
    EXPECT_TRUE(log_.empty()) << log_.front();
    EXPECT_TRUE(IsIdApplied("5602000"));
    EXPECT_FALSE(IsIdApplied("5603013"));
}

// An id step already applied is neither run nor recorded again; one of
// phase 1 runs in the early phase only.
TEST_F(UpgradeRunnerTest, AnAppliedIdStepRunsNoMore) {
    TUpgradeManager manager;
    manager.RegisterIdHandler("5605000", 1, MakeId<IdStep<1>>());
    manager.RegisterIdHandler("5602000", 0, MakeId<IdStep<0>>());
    RecordIdApplied("5602000", 5500000);
    Save();
    manager.RunEarlyConversions(5600000);
    manager.RunLateConversions(5600000);
    manager.RunEarlyConversions(5600000);
    EXPECT_EQ(log_, (std::vector<std::string>{"execute(5600000)"}));
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"5602000@5500000", "5605000@5600000"}));
}

// A step that fails after saving and after a statement leaves nothing of
// itself in the database, nor anything that a later save could store; the
// version stays where it was, the steps before the failed one are
// recorded, and the next start runs only the steps not yet done.
TEST_F(UpgradeRunnerTest, AStepThatFailsHalfwayLeavesNothingOfItself) {
    SetStoredVersion(5400000);
    TUpgradeManager manager;
    manager.RegisterVersionHandler([] { return std::make_unique<LanguageStep>("Erster"); }, 5401010);
    manager.RegisterVersionHandler([] { return std::make_unique<HalfStep>(); }, 5402000);
    manager.RegisterVersionHandler([] { return std::make_unique<LanguageStep>("Dritter"); }, 5403000);
    auto* caption = New<TBooleanProperty>("BooleanProperty");
    caption->PropertyNameMember()->SetAsString("Probe");
    caption->PropertyCaptionMember()->SetAsString("ganz");
    Save();

    EXPECT_EQ(MessageOf<Exception>([&] { manager.RunLateConversions(5400000); }), "step failed halfway");
    Save();
    EXPECT_EQ(CommittedTexts("select languagename from lang order by languagename"),
              (std::vector<std::string>{"Deutsch", "Erster"}));
    EXPECT_EQ(CommittedTexts("select propertycaption from property where propertyname = 'Probe'"),
              (std::vector<std::string>{"ganz"}));
    EXPECT_EQ(CommittedTexts("select version from dbversion"), (std::vector<std::string>{"5.4.0.0"}));
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"ConvertLate 5401010@5400000"}));
    // The ids the failed step reserved went back with it: the next new
    // object's id is reserved anew, so no other client is handed it too.
    auto* after = New<TLanguage>("Language");
    after->LanguageNameMember()->SetAsString("Nachher");
    Save();
    EXPECT_LT(KernDbValueOf(after->GetId()), Committed("select kern_id from kern_id").at(0).AsInteger());

    // The next start runs the steps not yet done, from the same version.
    Reopen();
    ASSERT_EQ(GetDbVersionNumber(), 5400000);
    TUpgradeManager mended;
    mended.RegisterVersionHandler([] { return std::make_unique<LanguageStep>("Erster"); }, 5401010);
    mended.RegisterVersionHandler([] { return std::make_unique<LanguageStep>("Zweiter"); }, 5402000);
    mended.RegisterVersionHandler([] { return std::make_unique<LanguageStep>("Dritter"); }, 5403000);
    mended.RunLateConversions(GetDbVersionNumber());
    EXPECT_EQ(log_, (std::vector<std::string>{"Erster", "Zweiter", "Dritter"}));
    EXPECT_EQ(CommittedTexts("select languagename from lang order by languagename"),
              (std::vector<std::string>{"Deutsch", "Dritter", "Erster", "Nachher", "Zweiter"}));
    EXPECT_EQ(CommittedTexts("select version from dbversion"), (std::vector<std::string>{"5.4.0.0"}));
}

// An id step that fails has no record and stores nothing; those before it
// keep theirs, and it runs again at the next upgrade.
TEST_F(UpgradeRunnerTest, AFailingIdStepHasNoRecord) {
    TUpgradeManager manager;
    manager.RegisterIdHandler("5602000", 0, MakeId<IdStep<0>>());
    manager.RegisterIdHandler("5603013", 0, MakeId<IdStep<0, true>>());
    EXPECT_EQ(MessageOf<Exception>([&] { manager.RunLateConversions(5500000); }), "id step failed");
    Save();
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"5602000@5500000"}));
    EXPECT_EQ(Committed("select kern_id from lang where languagename = 'Id'").size(), 1u);
    EXPECT_FALSE(IsIdApplied("5603013"));
}
