// The Firebird engine against the tests' server: lost connections and their
// repair, a server that is gone, and two processes writing at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "testing/persistence/FbTestSupport.h"
#include "testing/persistence/engines/TcpProxy.h"

namespace kalmor {
namespace {

// Takes the digits behind the first "/" of the server name: "host/3051" gives 3051. Without a
// slash find gives npos, and npos + 1 wraps to 0, so the whole text is parsed.
int ServerPort() {
    const std::string s = fbtest::TestServer();
    return std::atoi(s.substr(s.find('/') + 1).c_str());
}

// Each test has a database file of its own, reached by two routes: db_ goes through the proxy,
// where a test can cut the line, and Rows() goes straight to the server, so its count does not
// depend on the state of the proxy.
class FbServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp and keeps the test body from running, so no test meets a
        // null db_ or proxy_.
        if (fbtest::TestServer().empty()) GTEST_SKIP() << "no test server (run scripts/test.sh)";
        InstallFIBInterfaces();
        file_ = dir_.File("server.fdb");
        // The tables are made over a direct connection that is closed again before the proxied one
        // opens, so no test starts with a connection of the setup still open.
        auto setup = fbtest::CreateAndOpen(fbtest::Access::Server, file_);
        fbtest::Exec(*setup, {"CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, TAG VARCHAR(20))",
                              "CREATE TABLE KERN_ID (ID INTEGER)", "INSERT INTO KERN_ID (ID) VALUES (0)"});
        setup->Close();
        proxy_ = std::make_unique<enginetest::TcpProxy>(ServerPort());
        // The name has the form host/port:file. The port is the proxy's, not the server's; with
        // the server's own port DropConnections would not touch db_.
        db_ = std::make_unique<TKernFIBDatabase>("127.0.0.1/" + std::to_string(proxy_->Port()) + ":" + file_);
        db_->SetUserName("SYSDBA");
        db_->SetPassword(fbtest::TestServerPassword());
        db_->Open();
    }
    // Opens a new connection for each count, so it sees what is committed and nothing that db_
    // still holds in an open transaction.
    int64_t Rows() {
        auto direct = fbtest::Connection(fbtest::Access::Server, file_);
        direct->Open();
        return fbtest::Column(*direct, "SELECT COUNT(*) FROM ITEMS").at(0).AsInt64();
    }

    // Members are destroyed in reverse order: db_ goes while the proxy still exists, and the
    // directory with the database file goes last. Keep this order.
    fbtest::TempDir dir_;
    std::string file_;
    std::unique_ptr<enginetest::TcpProxy> proxy_;
    std::unique_ptr<TKernFIBDatabase> db_;
};

TEST_F(FbServerTest, ABrokenConnectionIsRepairedAndTheOperationRunsOnce) {
    fbtest::LogCapture log;
    // The query is bound to db_ before the line is cut, so the same query object has to work on
    // the repaired connection.
    fbtest::OwnQuery q(*db_);
    q->GetSQL() = {"INSERT INTO ITEMS (ID, TAG) VALUES (1, 'a')"};
    proxy_->DropConnections();
    q->ExecSQL();
    EXPECT_TRUE(log.Contains("DEBUG Reconnecting in GuardedExecSQL. error was: ")) << log.Lines().size();
    EXPECT_TRUE(log.Contains("WARN trying to reconnect firebird database connection"));
    proxy_->DropConnections();
    // The read meets a cut line too, which tests the repair for opening a query. The count 1 shows
    // that the insert arrived; a second run of it would break the primary key with ID 1.
    EXPECT_EQ(fbtest::Column(*db_, "SELECT COUNT(*) FROM ITEMS").at(0).AsInt64(), 1);
    EXPECT_TRUE(log.Contains("DEBUG Reconnecting in GuardedOpen. error was: "));
    proxy_->DropConnections();
    // A transaction that is only starting has no work to lose, so the start can be repeated on the
    // new connection.
    db_->StartTransaction();
    EXPECT_TRUE(log.Contains("DEBUG Reconnecting in GuardedStartTransaction. error was: "));
    db_->Rollback();
    EXPECT_EQ(Rows(), 1);
}

// The work of an open transaction is never repeated on the new connection:
// the transaction fails as a whole, and nothing of it is committed.
TEST_F(FbServerTest, ALostTransactionFailsAsAWhole) {
    // Both rounds insert the ids 10 and 11. The second can do so only because the first left no
    // row behind.
    for (const bool endWithCommit : {false, true}) {
        SCOPED_TRACE(endWithCommit ? "ended with Commit" : "ended with Rollback");
        db_->StartTransaction();
        fbtest::Exec(*db_, {"INSERT INTO ITEMS (ID, TAG) VALUES (10, 'first')"});
        proxy_->DropConnections();
        fbtest::OwnQuery q(*db_);
        q->GetSQL() = {"INSERT INTO ITEMS (ID, TAG) VALUES (11, 'second')"};
        // Repeating just this insert on the new connection would store row 11 without row 10, so
        // the error has to reach the caller.
        EXPECT_THROW(q->ExecSQL(), fb::EFbError);
        EXPECT_TRUE(db_->GetConnected()) << "the connection is repaired for the next work";
        EXPECT_FALSE(db_->GetInTransaction());
        // The two endings differ: a commit must report that the work is lost, while a rollback
        // asks for just what has already happened.
        if (endWithCommit) {
            try {
                db_->Commit();
                ADD_FAILURE() << "a lost transaction was reported as committed";
            } catch (const EDatabaseError& e) {
                EXPECT_NE(std::string(e.what()).find("nothing of it was committed"), std::string::npos);
            }
        } else {
            EXPECT_NO_THROW(db_->Rollback());
        }
        EXPECT_EQ(Rows(), 0);
    }
}

// Five attempts with a growing pause (50, 100, 200, 400 ms) between them,
// then the connection stays closed; once the server is back, its next use
// starts a new round and works, without the connection opened by hand.
TEST_F(FbServerTest, AGoneServerEndsAfterFiveReconnectAttemptsAndIsUsedAgainWhenItReturns) {
    fbtest::LogCapture log;
    proxy_->SetServerDown(true);
    const auto start = std::chrono::steady_clock::now();
    // The error of the last attempt.
    EXPECT_THROW(fbtest::Column(*db_, "SELECT COUNT(*) FROM ITEMS"), fb::EFbError);
    // The four pauses add up to 50 + 100 + 200 + 400 = 750 ms. Only the lower bound is checked,
    // since the attempts take time of their own.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(750));
    EXPECT_TRUE(log.Contains("WARN reconnect failed after 5 tries"));
    EXPECT_FALSE(db_->GetConnected());
    // Still away: the next use tries five times again and fails.
    EXPECT_THROW(db_->StartTransaction(), fb::EFbError);
    // The capture runs from the start of the test: one line comes from the failed read, the second
    // from the failed StartTransaction.
    EXPECT_EQ(std::count(log.Lines().begin(), log.Lines().end(), "WARN reconnect failed after 5 tries"), 2);

    proxy_->SetServerDown(false);
    fbtest::Exec(*db_, {"INSERT INTO ITEMS (ID, TAG) VALUES (1, 'back')"});
    EXPECT_TRUE(db_->GetConnected());
    // The first insert ran without a transaction of the caller; this one checks that an explicit
    // transaction works on the renewed connection as well.
    db_->StartTransaction();
    fbtest::Exec(*db_, {"INSERT INTO ITEMS (ID, TAG) VALUES (2, 'back')"});
    db_->Commit();
    EXPECT_EQ(Rows(), 2);
}

TEST_F(FbServerTest, TwoProcessesInsertIntoOneDatabaseAtTheSameTime) {
    // Both children get the server's own name, so the proxy plays no part here.
    const std::string name = fbtest::TestServer() + ":" + file_;
    constexpr int kRows = 25;
    fbtest::Child a({"insert-loop", name, std::to_string(kRows), "a"});
    fbtest::Child b({"insert-loop", name, std::to_string(kRows), "b"});
    // Both children must have ended before anything is counted.
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);
    auto direct = fbtest::Connection(fbtest::Access::Server, file_);
    direct->Open();
    EXPECT_EQ(fbtest::Column(*direct, "SELECT COUNT(*) FROM ITEMS").at(0).AsInt64(), 2 * kRows);
    EXPECT_EQ(fbtest::Column(*direct, "SELECT COUNT(*) FROM ITEMS WHERE TAG = 'a'").at(0).AsInt64(), kRows);
    // The counter started at 0. Had both processes drawn the same number once, it would end below
    // 2 * 25 = 50.
    EXPECT_EQ(fbtest::Column(*direct, "SELECT ID FROM KERN_ID").at(0).AsInt64(), 2 * kRows);
}

// The decoder turns the stored password into the plain one at each connect;
// the after-connect callback runs once after every attempt, failed or not.
TEST_F(FbServerTest, ThePasswordDecoderAndTheAfterConnectCallbackRunAtEachConnect) {
    TKernFIBDatabase db(fbtest::TestServer() + ":" + file_);
    db.SetUserName("SYSDBA");
    db.SetStoredPassword("stored-form");
    // Only the address of tag matters: it is the context pointer that both callbacks must get back
    // unchanged.
    int tag = 0;
    std::vector<std::string> decoded, reported;
    // The decoder captures this by reference, so the assignment between the two Open calls changes
    // what it returns the second time.
    std::string plain = "wrong";
    db.SetPasswordDecoder([&](void* user, const std::string& stored) {
        EXPECT_EQ(user, &tag);
        decoded.push_back(stored);
        return plain;
    }, &tag);
    db.SetAfterConnect([&](void* user, const std::string& stored) {
        EXPECT_EQ(user, &tag);
        reported.push_back(stored);
        return std::string("ignored");
    }, &tag);
    EXPECT_THROW(db.Open(), fb::EFbError);
    EXPECT_FALSE(db.GetConnected());
    plain = fbtest::TestServerPassword();
    db.Open();
    EXPECT_TRUE(db.GetConnected());
    EXPECT_EQ(decoded, (std::vector<std::string>{"stored-form", "stored-form"}));
    // One entry is from the refused connect and one from the good one, both with the stored form
    // and not the decoded password.
    EXPECT_EQ(reported, (std::vector<std::string>{"stored-form", "stored-form"}));
    EXPECT_TRUE(db.GetFbDatabase().GetPassword().empty()) << "a decoded password is not kept";
    db.SetPasswordDecoder(nullptr, nullptr);
    EXPECT_FALSE(db.GetPasswordDecoder());
}

}  // namespace
}  // namespace kalmor
