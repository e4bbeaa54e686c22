// The engine slot and the pools of queries, tables and connections, with the
// Firebird engine installed on a real embedded database.
#include <gtest/gtest.h>

#include "testing/persistence/FbTestSupport.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {
namespace {

// Checks how queries, tables and connections are acquired, linked and released, first with no
// engine in the slot and then through a fixture that installs Firebird and creates an embedded
// database. The slot is state of the whole process: this test passes only while nothing has called
// InstallFIBInterfaces, so it has to run ahead of the fixture's tests. Objects are handed out as
// raw pointers, and each test gives its own back through the matching Release function.
TEST(FbPool, EveryAcquireBeforeAnEngineIsInstalledRaisesTheInstallationMessage) {
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"AcquireQuery", [] { AcquireQuery(); }},
        {"AcquireTable", [] { AcquireTable(); }},
        {"AcquireDatabase", [] { AcquireDatabase("x.fdb"); }},
        {"FindOpenDatabase", [] { FindOpenDatabase("x.fdb"); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            const std::string text = e.what();
            // rfind with start position 0 can match only at the beginning, so this demands a
            // prefix; the two finds below accept their text at any position.
            EXPECT_EQ(text.rfind("You must install one of the database engines supported by Kern", 0), 0u) << text;
            EXPECT_NE(text.find("InstallFIBInterfaces"), std::string::npos);
            EXPECT_NE(text.find(".\r\nPlease see docs/ARCHITECTURE.md"), std::string::npos);
        }
    }
    // Releasing null has to be harmless even while no engine is installed.
    ReleaseQuery(nullptr);
    ReleaseDatabase(nullptr);
}

class FbPoolDb : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFIBInterfaces();
        db_ = fbtest::CreateAndOpen(fbtest::Access::Embedded, dir_.File("pool.fdb"));
    }
    // Members are destroyed in reverse order, so the connection goes before the directory that
    // holds its file.
    fbtest::TempDir dir_;
    std::unique_ptr<TKernFIBDatabase> db_;
};

// A connection is found by its full database name only: another file of the
// same base name, on this computer or a server, is another database.
TEST_F(FbPoolDb, FindDatabaseMatchesTheFullNameOnly) {
    // Neither connection is opened here: being acquired and not yet released is enough for
    // FindOpenDatabase to find it.
    IKernDataBase* local = AcquireDatabase("/data/x.fdb");
    IKernDataBase* remote = AcquireDatabase("server1:/data/x.gdb");
    struct Case {
        const char* Name;
        IKernDataBase* Expected;
    };
    // "/data/x.gdb" is the close miss: it differs from the local name only in its extension and
    // from the remote one only by the missing server prefix.
    for (const Case& c : {Case{"/data/x.fdb", local}, Case{"server1:/data/x.gdb", remote},
                          Case{"server2:/other/x.gdb", nullptr}, Case{"/data/x.gdb", nullptr}, Case{"x", nullptr}}) {
        EXPECT_EQ(FindOpenDatabase(c.Name), c.Expected) << c.Name;
    }
    ReleaseDatabase(local);
    ReleaseDatabase(remote);
    EXPECT_EQ(FindOpenDatabase("/data/x.fdb"), nullptr) << "free connections are not in use";
}

TEST_F(FbPoolDb, QueriesLinkOnlyToFirebirdConnections) {
    fbtest::OwnQuery q(*db_);
    try {
        q->LinkToDatabase(nullptr);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TKernFIBQuery.LinkToDataBase: The database is not an FIB database: ");
    }
    IKernTable* t = db_->CreateTable();
    // The refused link leaves the table intact enough to be released normally.
    EXPECT_THROW(t->LinkToDatabase(nullptr), Exception);
    ReleaseTable(t);
}

TEST_F(FbPoolDb, UnsupportedTableOperationsRaiseTheirMessages) {
    IKernTable* t = db_->CreateTable();
    // The lambdas hold t by reference, so they must all run before ReleaseTable.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"not implemented: TKernFIBTable.AddIndex", [&] { t->AddIndex("I", "A", 0, ""); }},
        {"not implemented: TKernFIBTable.GetIndexDefs", [&] { t->GetIndexDefs(); }},
        {"not implemented: TKernFIBTable.SetExclusive", [&] { t->SetExclusive(true); }},
        {"not implemented: TKernFIBTable.CreateTable", [&] { t->CreateTable(); }},
        {"not implemented: TKernFIBTable.DeleteTable", [&] { t->DeleteTable(); }},
        {"not implemented: TKernFIBTable.GetExists", [&] { t->GetExists(); }},
    };
    for (const auto& [message, call] : calls) {
        try {
            call();
            ADD_FAILURE() << "no error for " << message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    // The refused SetExclusive(true) above must not have changed the state.
    EXPECT_FALSE(t->GetExclusive());
    ReleaseTable(t);
}

// Datasets made while the busy-cursor manager exists show the wait cursor
// while they open; the timer puts the default cursor back.
TEST_F(FbPoolDb, HookedDatasetsShowTheBusyCursorWhileTheyOpen) {
    std::vector<std::string> calls;
    TScreenCursorManager::SetHooks({[&] { calls.push_back("wait"); }, [&] { calls.push_back("default"); },
                                    [&](int32_t ms) { calls.push_back("start " + std::to_string(ms)); },
                                    [&] { calls.push_back("stop"); }});
    // Created while no manager exists, so it stays unhooked even though it is opened after the
    // manager appears.
    IKernQuery* before = db_->CreateQuery();
    EXPECT_FALSE(db_->GetScreenCursor());
    db_->SetScreenCursor(true);
    EXPECT_TRUE(db_->GetScreenCursor());
    IKernQuery* hooked = db_->CreateQuery();
    // Drops whatever switching the manager on recorded, leaving only the calls of the three opens.
    calls.clear();
    for (IKernQuery* q : {before, hooked, hooked}) {
        q->GetSQL() = {"SELECT 1 FROM RDB$DATABASE"};
        q->Open();
        q->Close();
    }
    // The unhooked query adds nothing. The first hooked open gives "wait", "stop", "start 5"; the
    // second finds the cursor still shown, so it only restarts the timer with "stop", "start 5".
    EXPECT_EQ(calls, (std::vector<std::string>{"wait", "stop", "start 5", "stop", "start 5"}));
    // The hooks merely record, so no real timer runs and its expiry is triggered by hand.
    TScreenCursorManager::Instance()->TimerFired();
    EXPECT_FALSE(TScreenCursorManager::Instance()->GetCursorShown());
    EXPECT_EQ(calls.back(), "default");
    db_->SetScreenCursor(false);
    EXPECT_FALSE(db_->GetScreenCursor());
    ReleaseQuery(before);
    ReleaseQuery(hooked);
}

// A query linked to one connection and then to another is forgotten by the
// first: freeing the query and then the first connection touches nothing
// freed.
TEST_F(FbPoolDb, AQueryLinkedToAnotherConnectionIsForgottenByTheFirst) {
    std::unique_ptr<TKernFIBDatabase> other = fbtest::CreateAndOpen(fbtest::Access::Embedded, dir_.File("other.fdb"));
    IKernQuery* query = db_->CreateQuery();
    query->LinkToDatabase(other.get());
    // The order matters: the query is freed while both connections live, then the first connection
    // goes, which would touch the freed query if it still listed it.
    ReleaseQuery(query);
    db_.reset();
    // The second connection must still create and run queries after the first is gone.
    query = other->CreateQuery();
    query->GetSQL() = {"SELECT 1 FROM RDB$DATABASE"};
    query->Open();
    EXPECT_FALSE(query->Eof());
    ReleaseQuery(query);
}

}  // namespace
}  // namespace kalmor
