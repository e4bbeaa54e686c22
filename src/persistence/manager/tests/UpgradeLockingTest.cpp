// The upgrade lock in DBVERSION.UPGRADELOCK, on both engines.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "ManagerTestSupport.h"
#include "foundation/xonUtils.h"
#include "persistence/manager/UpgradeLocking.h"
#include "testing/base/Messages.h"

extern char** environ;

namespace kalmor {
namespace {

using managertest::ManagerOnEngine;
namespace ul = UpgradeLocking;

const char* const kLockedMessage =
    "Die Kalmor Datenbank ist wegen Datenkonvertierung für den Zugriff gesperrt.\n"
    "Bitte warten Sie einen Moment bevor Sie Kalmor wieder starten.";

class UpgradeLockTest : public ManagerOnEngine {
protected:
    void SetUp() override {
        ManagerOnEngine::SetUp();
        if (IsSkipped()) return;
        enginetest::Exec(Db(), {"CREATE TABLE DBVERSION (DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(100))",
                                   "INSERT INTO DBVERSION (DBVERSION) VALUES ('6.1.2')"});
    }
    void SetLock(const std::string& value) {
        enginetest::OwnQuery q(Db());
        q->GetSQL() = {"UPDATE DBVERSION SET UPGRADELOCK = :V"};
        q->ParamByName("V")->SetAsString(value);
        q->ExecSQL();
    }
    Variant LockValue() { return enginetest::Column(Db(), "SELECT UPGRADELOCK FROM DBVERSION").at(0); }
    // Another instance: the statements in a transaction of the other
    // connection, which the thread answered commits 300 ms later.
    static std::thread CommitLater(IKernDataBase& other, const std::vector<std::string>& statements,
                                   std::chrono::milliseconds after = std::chrono::milliseconds(300)) {
        other.StartTransaction();
        enginetest::Exec(other, statements);
        return std::thread([&other, after] {
            std::this_thread::sleep_for(after);
            other.Commit();
        });
    }
    // Two processes on computers of their own take the lock at one moment.
    void RaceForTheLock();
};

TEST_P(UpgradeLockTest, TheSameHolderLocksTwiceAndBlanksCountAsUnlocked) {
    SetLock("    ");
    ul::CheckLock(Params());
    ul::Lock(Params());
    EXPECT_EQ(LockValue().AsString(), ul::LockHolderId());
    EXPECT_NO_THROW(ul::Lock(Params()));
    EXPECT_NO_THROW(ul::CheckLock(Params()));
    EXPECT_EQ(LockValue().AsString(), ul::LockHolderId());
    ul::Unlock(Params());
    EXPECT_TRUE(LockValue() == Variant("")) << "unlock leaves an empty text";
    EXPECT_EQ(ul::LockHolderId(), GetWindowsUserName() + "@" + GetLocalComputerName());
}

TEST_P(UpgradeLockTest, AForeignLockKeepsOthersOutUntilItIsForcedAway) {
    enginetest::LogCapture log("upgradelocking");
    SetLock("anna@pc-7");
    struct Case {
        int32_t Mode;
        bool Raises;
    };
    for (const Case& c : {Case{ul::lmCheck, true}, Case{ul::lmLock, true}, Case{ul::lmUnlock, false}}) {
        SCOPED_TRACE(c.Mode);
        if (c.Raises) {
            try {
                ul::DoCheckLock(Params(), c.Mode);
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), kLockedMessage);
            }
        } else {
            EXPECT_NO_THROW(ul::DoCheckLock(Params(), c.Mode));
        }
        EXPECT_TRUE(log.Contains(Format("ERROR DoCheckLock(%d) failed. Locked by anna@pc-7.", {c.Mode})));
        EXPECT_EQ(LockValue().AsString(), "anna@pc-7");
    }
    ul::ForceUnlock(Params());
    EXPECT_TRUE(LockValue() == Variant(""));
    ul::Lock(Params());
    EXPECT_EQ(LockValue().AsString(), ul::LockHolderId());
}

// A database without DBVERSION, or without its column UPGRADELOCK, has no
// lock; without a row only taking the lock writes: it creates the row.
TEST_P(UpgradeLockTest, WithoutTheTableOrTheColumnEveryModePassesAndLockCreatesAMissingRow) {
    const std::vector<std::vector<std::string>> shapes = {
        {"DROP TABLE DBVERSION"},
        {"CREATE TABLE DBVERSION (DBVERSION VARCHAR(20))", "INSERT INTO DBVERSION (DBVERSION) VALUES ('6.1.2')"},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.back());
        enginetest::Exec(Db(), shape);
        for (int32_t mode : {ul::lmCheck, ul::lmLock, ul::lmUnlock, ul::lmForceUnlock})
            EXPECT_NO_THROW(ul::DoCheckLock(Params(), mode)) << mode;
    }
    enginetest::Exec(Db(), {"DROP TABLE DBVERSION",
                            "CREATE TABLE DBVERSION (DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(100))"});
    for (int32_t mode : {ul::lmCheck, ul::lmUnlock, ul::lmForceUnlock})
        EXPECT_NO_THROW(ul::DoCheckLock(Params(), mode)) << mode;
    EXPECT_TRUE(enginetest::Column(Db(), "SELECT UPGRADELOCK FROM DBVERSION").empty()) << "nothing was written";
    ul::Lock(Params());
    const auto locks = enginetest::Column(Db(), "SELECT UPGRADELOCK FROM DBVERSION");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].AsString(), ul::LockHolderId());
    EXPECT_NO_THROW(ul::Lock(Params()));
    ul::Unlock(Params());
    EXPECT_TRUE(LockValue() == Variant(""));
}

// The version table of the object space, without its row: its object id
// and class code are not null and the id is unique.
const std::vector<std::string> kObjectVersionTable = {
    "DROP TABLE DBVERSION",
    "CREATE TABLE DBVERSION (KERN_ID INTEGER NOT NULL, KERN_TYPE SMALLINT NOT NULL, VERSION VARCHAR(255), "
    "DBVERSION VARCHAR(255), UPGRADELOCK VARCHAR(255), PRIMARY KEY (KERN_ID))"};

// Taking the lock on the object space's version table without a row makes
// a row that no object owns; giving the lock back leaves the table as it
// was, or with only the version row saved while the lock was held.
TEST_P(UpgradeLockTest, TheLockOfAnObjectVersionTableWithoutARowComesAndGoesWithTheLock) {
    enginetest::Exec(Db(), kObjectVersionTable);
    auto rows = [&] { return enginetest::Column(Db(), "SELECT KERN_ID FROM DBVERSION ORDER BY KERN_ID"); };
    for (const int32_t release : {ul::lmUnlock, ul::lmForceUnlock}) {
        SCOPED_TRACE(release);
        ul::Lock(Params());
        const auto locks = enginetest::Column(Db(), "SELECT UPGRADELOCK FROM DBVERSION");
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_EQ(locks[0].AsString(), ul::LockHolderId());
        EXPECT_NO_THROW(ul::Lock(Params()));
        SetLock("anna@pc-7");
        EXPECT_EQ(test::MessageOf<Exception>([&] { ul::CheckLock(Params()); }), kLockedMessage);
        SetLock(ul::LockHolderId());
        ul::DoCheckLock(Params(), release);
        EXPECT_TRUE(rows().empty()) << "the lock's row stays after it";
    }
    ul::Lock(Params());
    enginetest::Exec(Db(), {"INSERT INTO DBVERSION (KERN_ID, KERN_TYPE, VERSION, UPGRADELOCK) VALUES (17, 105, '6.1.2', '')"});
    ul::Unlock(Params());
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].AsInteger(), 17);
    EXPECT_TRUE(LockValue() == Variant(""));
    // A version object of id 0 (its class code is not 0) is no row of the lock.
    enginetest::Exec(Db(), {"UPDATE DBVERSION SET KERN_ID = 0"});
    ul::Lock(Params());
    ul::Unlock(Params());
    EXPECT_EQ(rows().size(), 1u);
}

// Another instance takes the lock between our reading it and our writing
// it: our write does not overwrite it, and we are kept out.
TEST_P(UpgradeLockTest, ALockTakenWhileWeTakeItStaysTheOthers) {
    enginetest::DbPtr other = Engine().Connect();
    std::thread committer = CommitLater(*other, {"UPDATE DBVERSION SET UPGRADELOCK = 'anna@pc-7'"});
    try {
        ul::Lock(Params());
        ADD_FAILURE() << "both hold the lock";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), kLockedMessage);
    }
    committer.join();
    EXPECT_EQ(LockValue().AsString(), "anna@pc-7");
}

// Another instance makes the row of the lock while we make ours: its row,
// committed after ours was tried, holds the lock, and we are kept out; also
// when it commits later than all our attempts with their pauses took.
TEST_P(UpgradeLockTest, ALockRowMadeWhileWeMakeOursIsTheOthers) {
    enginetest::Exec(Db(), kObjectVersionTable);
    enginetest::DbPtr other = Engine().Connect();
    std::thread committer =
        CommitLater(*other, {"INSERT INTO DBVERSION (KERN_ID, KERN_TYPE, UPGRADELOCK) VALUES (0, 0, 'anna@pc-7')"},
                    std::chrono::milliseconds(1300));
    EXPECT_EQ(test::MessageOf<Exception>([&] { ul::Lock(Params()); }), kLockedMessage);
    committer.join();
    const auto locks = enginetest::Column(Db(), "SELECT UPGRADELOCK FROM DBVERSION");
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].AsString(), "anna@pc-7");
}

// Two instances on two computers take the lock at the same moment, on a
// database with its row and on one without (also where the object space's
// version table lets only one row of the lock be made): one of them holds
// it, the other is kept out, and one row holds the winner.
TEST_P(UpgradeLockTest, OfTwoProcessesRacingForTheLockExactlyOneWins) {
    if (std::system("unshare --uts true 2>/dev/null") != 0)
        GTEST_SKIP() << "no UTS namespaces here: the two processes cannot have computers of their own";
    for (const bool withRow : {true, false}) {
        SCOPED_TRACE(withRow ? "with its row" : "without a row");
        if (!withRow) enginetest::Exec(Db(), {"DELETE FROM DBVERSION"});
        RaceForTheLock();
    }
}

TEST_P(UpgradeLockTest, OfTwoProcessesRacingForTheLockOfAnObjectVersionTableWithoutARowOneWins) {
    if (std::system("unshare --uts true 2>/dev/null") != 0)
        GTEST_SKIP() << "no UTS namespaces here: the two processes cannot have computers of their own";
    enginetest::Exec(Db(), kObjectVersionTable);
    RaceForTheLock();
}

void UpgradeLockTest::RaceForTheLock() {
    const auto start = std::chrono::duration_cast<std::chrono::milliseconds>(
                           (std::chrono::system_clock::now() + std::chrono::milliseconds(700)).time_since_epoch())
                           .count();
    auto spawn = [&](const std::string& computer) {
        std::vector<std::string> args = {"unshare", "--uts", "--", "sh", "-c", "hostname \"$0\" && exec \"$@\"",
                                         computer, KALMOR_MANAGER_TESTCLIENT, "lock", std::to_string(start)};
        for (const std::string& p : Params()) args.push_back(p);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, "unshare", nullptr, nullptr, argv.data(), environ) != 0) return pid_t(-1);
        return pid;
    };
    auto wait = [](pid_t pid) {
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    };
    const pid_t a = spawn("pc-a"), b = spawn("pc-b");
    const int codeA = wait(a), codeB = wait(b);
    EXPECT_TRUE((codeA == 0 && codeB == 3) || (codeA == 3 && codeB == 0)) << codeA << " " << codeB;
    const auto locks = enginetest::Column(Db(), "SELECT UPGRADELOCK FROM DBVERSION");
    ASSERT_EQ(locks.size(), 1u);
    const std::string holder = locks[0].AsString();
    const std::string winner = codeA == 0 ? "@pc-a" : "@pc-b";
    EXPECT_EQ(holder.substr(holder.find('@')), winner);
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeLockTest, ::testing::Values(managertest::Firebird(), managertest::Odbc()),
                         managertest::EngineName);

}  // namespace
}  // namespace kalmor
