// Prepared statements outlive the query that prepared them: a pooled query
// loses its text when it goes back to the pool, and the next query with the
// same text on the same connection takes the statement still prepared.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/persistence/FbTestSupport.h"

namespace kalmor {
namespace {

using fbtest::Access;

class FbKeptStatementTest : public ::testing::TestWithParam<Access> {
protected:
    void SetUp() override {
        if (GetParam() == Access::Server && fbtest::TestServer().empty())
            GTEST_SKIP() << "no test server (run scripts/test.sh)";
        InstallFIBInterfaces();
        Create("kept.fdb");
    }
    void Create(const std::string& file) {
        db_.reset();
        db_ = fbtest::CreateAndOpen(GetParam(), dir_.File(file));
        fbtest::Exec(*db_, {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))",
                            "INSERT INTO T (ID, NAME) VALUES (1, 'eins')", "INSERT INTO T (ID, NAME) VALUES (2, 'zwei')"});
    }
    // Runs the text on a pooled query (given back afterwards) and answers
    // the first column of its rows.
    std::vector<Variant> Pooled(const std::string& sql, int32_t id) {
        IKernQuery* q = AcquireQuery();
        q->LinkToDatabase(db_.get());
        q->GetSQL() = {sql};
        q->GetParam(0)->SetAsInteger(id);
        q->Open();
        std::vector<Variant> values;
        for (; !q->Eof(); q->Next()) values.push_back(q->GetFields().Fields(0).GetValue());
        ReleaseQuery(q);
        return values;
    }
    size_t Kept() { return db_->GetFbDatabase().KeptStatementCount(); }

    fbtest::TempDir dir_;
    std::unique_ptr<TKernFIBDatabase> db_;
};

TEST_P(FbKeptStatementTest, PooledQueriesOfOneTextPrepareItOnceAcrossTransactions) {
    const std::string select = "SELECT NAME FROM T WHERE ID = ?";
    const int64_t prepared = fb::TFbDataSet::PreparedCount();
    EXPECT_EQ(Pooled(select, 1), std::vector<Variant>{Variant("eins")});
    EXPECT_EQ(Pooled(select, 2), std::vector<Variant>{Variant("zwei")});
    // a write transaction in between, committed and rolled back
    db_->StartTransaction();
    fbtest::Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (3, 'drei')"});
    EXPECT_EQ(Pooled(select, 3), std::vector<Variant>{Variant("drei")}) << "in the write transaction";
    db_->Commit();
    EXPECT_EQ(Pooled(select, 3), std::vector<Variant>{Variant("drei")});
    db_->StartTransaction();
    fbtest::Exec(*db_, {"DELETE FROM T WHERE ID = 3"});
    EXPECT_TRUE(Pooled(select, 3).empty());
    db_->Rollback();
    EXPECT_EQ(Pooled(select, 3), std::vector<Variant>{Variant("drei")});
    // a query of the connection's own (freed, not pooled) takes it as well
    {
        fbtest::OwnQuery own(*db_);
        own->GetSQL() = {select};
        own->GetParam(0)->SetAsInteger(1);
        own->Open();
        EXPECT_EQ(own->GetFields().Fields(0).GetValue(), Variant("eins"));
    }
    EXPECT_EQ(Pooled(select, 2), std::vector<Variant>{Variant("zwei")});
    // the select once, the insert and the delete once each
    EXPECT_EQ(fb::TFbDataSet::PreparedCount() - prepared, 3);
}

// What frees the kept statements: a change of metadata (which a kept
// statement on the table would outlive) and the end of the connection; the
// statement runs on the new state afterwards.
TEST_P(FbKeptStatementTest, KeptStatementsAreFreedByMetadataChangesAndTheConnectionsEnd) {
    struct Case {
        const char* Name;
        std::function<void()> Change;
        std::vector<Variant> Row;  // of SELECT * after the change, from the second column
    };
    const std::vector<Case> cases = {
        {"add a column", [&] { fbtest::Exec(*db_, {"ALTER TABLE T ADD X INTEGER", "UPDATE T SET X = 10"}); },
         {Variant("eins"), Variant(int32_t(10))}},
        {"reconnect",
         [&] {
             db_->Close();
             db_->Open();
         },
         {Variant("eins")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Create(std::string(c.Name).substr(0, 4) + ".fdb");
        EXPECT_EQ(Pooled("SELECT * FROM T WHERE ID = ?", 1).size(), 1u);
        EXPECT_EQ(Pooled("SELECT NAME FROM T WHERE ID = ?", 1).size(), 1u);
        EXPECT_GT(Kept(), 0u);
        c.Change();
        const int64_t prepared = fb::TFbDataSet::PreparedCount();
        IKernQuery* q = AcquireQuery();
        q->LinkToDatabase(db_.get());
        q->GetSQL() = {"SELECT * FROM T WHERE ID = ?"};
        q->GetParam(0)->SetAsInteger(1);
        q->Open();
        ASSERT_FALSE(q->Eof());
        std::vector<Variant> row;
        for (int32_t i = 1; i < q->GetFields().Count(); ++i) row.push_back(q->GetFields().Fields(i).GetValue());
        EXPECT_EQ(row, c.Row);
        ReleaseQuery(q);
        EXPECT_EQ(fb::TFbDataSet::PreparedCount() - prepared, 1) << "the select prepared anew";
    }
}

TEST_P(FbKeptStatementTest, TheKeepIsBoundedAndFreesTheLeastRecentlyKeptFirst) {
    const size_t bound = fb::TFbDatabase::kKeptStatements;
    auto text = [](size_t i) { return "SELECT NAME FROM T WHERE ID = ? AND " + std::to_string(i) + " = " + std::to_string(i); };
    for (size_t i = 0; i < bound + 10; ++i) Pooled(text(i), 1);
    EXPECT_EQ(Kept(), bound);
    const int64_t prepared = fb::TFbDataSet::PreparedCount();
    Pooled(text(bound + 5), 1);
    EXPECT_EQ(fb::TFbDataSet::PreparedCount() - prepared, 0) << "a recent one is kept";
    Pooled(text(0), 2);
    EXPECT_EQ(fb::TFbDataSet::PreparedCount() - prepared, 1) << "the first one was freed";
    EXPECT_EQ(Kept(), bound);
}

// Every statement the server runs counts once as executed, whether it was
// prepared anew or taken from the keep and however many rows it fetches; a
// run the server refuses does not count.
TEST_P(FbKeptStatementTest, EveryRunOfAStatementCountsOnceAsExecuted) {
    const std::string select = "SELECT NAME FROM T WHERE ID >= ?";
    const struct {
        const char* name;
        std::function<void()> run;
        int64_t executed, prepared;
    } cases[] = {
        {"a select of two rows", [&] { EXPECT_EQ(Pooled(select, 1).size(), 2u); }, 1, 1},
        {"the same select, its statement kept", [&] { EXPECT_EQ(Pooled(select, 2).size(), 1u); }, 1, 0},
        {"one query opened twice",
         [&] {
             fbtest::OwnQuery own(*db_);
             own->GetSQL() = {select};
             own->GetParam(0)->SetAsInteger(1);
             own->Open();
             own->Close();
             own->Open();
         },
         2, 0},
        {"an insert", [&] { fbtest::Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (5, 'fünf')"}); }, 1, 1},
        {"an insert the key refuses",
         [&] { EXPECT_ANY_THROW(fbtest::Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, 'doppelt')"})); }, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t executed = fb::TFbDataSet::ExecutedCount();
        const int64_t prepared = fb::TFbDataSet::PreparedCount();
        c.run();
        EXPECT_EQ(fb::TFbDataSet::ExecutedCount() - executed, c.executed);
        EXPECT_EQ(fb::TFbDataSet::PreparedCount() - prepared, c.prepared);
    }
}

INSTANTIATE_TEST_SUITE_P(Access, FbKeptStatementTest, ::testing::Values(Access::Embedded, Access::Server),
                         [](const auto& info) { return std::string(fbtest::AccessName(info.param)); });

}  // namespace
}  // namespace kalmor
