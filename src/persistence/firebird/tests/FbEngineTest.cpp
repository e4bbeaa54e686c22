// The Firebird engine on a real database, once embedded (a file opened by
// this process) and once through the tests' server on a loopback port: the
// engine-neutral interface suite and what only this engine does.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "testing/persistence/FbTestSupport.h"
#include "testing/persistence/engines/EngineInterfaceSuite.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor {
namespace {

using fbtest::Access;

class FbEngineTest : public ::testing::TestWithParam<Access> {
protected:
    void SetUp() override {
        if (GetParam() == Access::Server && fbtest::TestServer().empty())
            GTEST_SKIP() << "no test server (run scripts/test.sh)";
        InstallFIBInterfaces();
        db_ = fbtest::CreateAndOpen(GetParam(), dir_.File("engine.fdb"));
        fbtest::Exec(*db_, {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"});
    }
    std::unique_ptr<TKernFIBDatabase> Second() {
        auto db = fbtest::Connection(GetParam(), dir_.File("engine.fdb"));
        db->Open();
        return db;
    }
    int64_t Count(IKernDataBase& db) { return fbtest::Column(db, "SELECT COUNT(*) FROM T").at(0).AsInt64(); }

    fbtest::TempDir dir_;
    std::unique_ptr<TKernFIBDatabase> db_;
};

// A select reads in the open write transaction; once it is committed, a
// query reads in the read transaction again.
TEST_P(FbEngineTest, QueriesReadInTheWriteTransactionOnlyWhileItRuns) {
    db_->StartTransaction();
    fbtest::Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, 'a')"});
    IKernQuery* q = db_->CreateQuery();
    q->GetSQL() = {"SELECT COUNT(*) FROM T"};
    q->Open();
    auto* fq = dynamic_cast<TKernFIBQuery*>(q);
    EXPECT_EQ(fq->GetTransaction(), &db_->GetDefaultTransaction());
    q->Close();
    db_->Commit();
    q->Open();
    EXPECT_EQ(fq->GetTransaction(), &db_->GetReadTransaction());
    EXPECT_EQ(q->GetFields().Fields(0).GetValue().AsInt64(), 1);
    ReleaseQuery(q);
}

TEST_P(FbEngineTest, OnePreparedStatementTakesValuesOfChangingKindsAndLengths) {
    fbtest::Exec(*db_, {"CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(400), D DOUBLE PRECISION, "
                        "N INTEGER)"});
    // every value by the kind it is given in; the statement stays prepared
    struct Row {
        Variant Name, D, N;
        Variant ExpectedD, ExpectedN;
    };
    const std::vector<Row> rows = {
        {Variant("a"), Variant(1.5), Variant(int32_t(7)), Variant(1.5), Variant(int32_t(7))},
        {Variant(std::string(350, 'x')), Variant::Null(), Variant(int32_t(8)), Variant::Null(), Variant(int32_t(8))},
        {Variant("Grüße"), Variant(Currency::FromScaled(20000)), Variant(int64_t(9)), Variant(2.0), Variant(int32_t(9))},
        {Variant(""), Variant(int64_t(4)), Variant::Null(), Variant(4.0), Variant::Null()},
        {Variant::Null(), Variant(3.25), Variant("12"), Variant(3.25), Variant(int32_t(12))},
        {Variant(std::string(40, 'y')), Variant(int32_t(5)), Variant(int32_t(10)), Variant(5.0), Variant(int32_t(10))},
        // a text for a number column longer than the room the first one had
        {Variant("z"), Variant(6.0), Variant(std::string(43, '0') + "14"), Variant(6.0), Variant(int32_t(14))},
    };
    IKernQuery* q = db_->CreateQuery();
    q->GetSQL() = {"INSERT INTO W (ID, NAME, D, N) VALUES (:ID, :NAME, :D, :N)"};
    for (size_t i = 0; i < rows.size(); ++i) {
        q->ParamByName("ID")->SetAsInteger(static_cast<int32_t>(i + 1));
        q->ParamByName("NAME")->SetValue(rows[i].Name);
        q->ParamByName("D")->SetValue(rows[i].D);
        q->ParamByName("N")->SetValue(rows[i].N);
        q->ExecSQL();
    }
    // the row count is there when asked for
    q->GetSQL() = {"UPDATE W SET N = N + 1 WHERE ID <= 3"};
    q->ExecSQL();
    EXPECT_EQ(dynamic_cast<fb::TFbDataSet*>(q->GetDataSet())->GetRowsAffected(), 3);
    q->GetSQL() = {"UPDATE W SET N = N - 1 WHERE ID <= 3"};
    q->ExecSQL();
    ReleaseQuery(q);

    // a forward-only read gives the rows a bidirectional one gives
    auto read = [&](bool forwardOnly) {
        IKernQuery* r = db_->CreateQuery();
        dynamic_cast<fb::TFbDataSet*>(r->GetDataSet())->SetUniDirectional(forwardOnly);
        r->GetSQL() = {"SELECT ID, NAME, D, N FROM W ORDER BY ID"};
        r->Open();
        r->First();  // still on the first row: allowed either way
        std::vector<std::vector<Variant>> got;
        for (; !r->Eof(); r->Next()) {
            std::vector<Variant> row;
            for (int32_t f = 0; f < r->GetFields().Count(); ++f) row.push_back(r->GetFields().Fields(f).GetValue());
            got.push_back(row);
        }
        if (forwardOnly) {
            EXPECT_THROW(r->First(), EDatabaseError);
        } else {
            r->First();
            EXPECT_TRUE(r->GetFields().Fields(0).GetValue() == Variant(int32_t(1)));
        }
        ReleaseQuery(r);
        return got;
    };
    const auto both = read(false);
    const auto forward = read(true);
    ASSERT_EQ(both.size(), rows.size());
    ASSERT_EQ(forward.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<Variant> expected = {Variant(int32_t(i + 1)),
                                               rows[i].Name.IsNull() ? Variant::Null() : rows[i].Name,
                                               rows[i].ExpectedD, rows[i].ExpectedN};
        ASSERT_EQ(both[i].size(), expected.size());
        for (size_t f = 0; f < expected.size(); ++f) {
            EXPECT_TRUE(both[i][f] == expected[f]) << f << ": " << both[i][f].AsString();
            EXPECT_TRUE(forward[i][f] == both[i][f]) << f << ": " << forward[i][f].AsString();
            EXPECT_EQ(forward[i][f].Kind(), both[i][f].Kind());
        }
    }
}

// The rows a read keeps come back as they were read, also after the read
// went on past many chunks of rows and for a blob larger than a chunk; a
// forward-only read and a second read that takes the memory of the first
// give the same.
TEST_P(FbEngineTest, KeptRowsComeBackAsReadAcrossChunksAndReads) {
    fbtest::Exec(*db_, {"CREATE TABLE K (ID INTEGER NOT NULL PRIMARY KEY, TXT VARCHAR(80), FIX CHAR(6), "
                        "AMOUNT NUMERIC(15,2), B BLOB SUB_TYPE 0, M BLOB SUB_TYPE 1)"});
    const std::string big(200000, 'b');
    IKernQuery* q = db_->CreateQuery();
    q->GetSQL() = {"INSERT INTO K (ID, TXT, FIX, AMOUNT, B, M) VALUES (:ID, :TXT, :FIX, :AMOUNT, :B, :M)"};
    db_->StartTransaction();
    for (int32_t i = 0; i < 3000; ++i) {
        q->ParamByName("ID")->SetAsInteger(i);
        if (i % 7 == 0) q->ParamByName("TXT")->Clear();
        else q->ParamByName("TXT")->SetAsString("text " + std::to_string(i) + std::string(static_cast<size_t>(i % 60), 'x'));
        q->ParamByName("FIX")->SetAsString(i % 2 ? "ab" : "\xc3\xa4");
        q->ParamByName("AMOUNT")->SetValue(Variant(Currency::FromScaled(int64_t{i} * 100)));
        if (i == 1500) q->ParamByName("B")->SetAsBlob(big);
        else q->ParamByName("B")->Clear();
        q->ParamByName("M")->SetAsString(i % 3 ? "memo \xc3\xbc" : "");
        q->ExecSQL();
    }
    db_->Commit();
    ReleaseQuery(q);
    auto expected = [&](int32_t i) {
        return std::vector<Variant>{Variant(i),
                                    i % 7 == 0 ? Variant::Null()
                                               : Variant("text " + std::to_string(i) + std::string(static_cast<size_t>(i % 60), 'x')),
                                    Variant(i % 2 ? "ab" : "\xc3\xa4"), Variant(Currency::FromScaled(int64_t{i} * 100)),
                                    i == 1500 ? Variant(big) : Variant::Null(), Variant(i % 3 ? "memo \xc3\xbc" : "")};
    };
    auto check = [&](IKernQuery* r, int32_t i) {
        const std::vector<Variant> want = expected(i);
        for (int32_t f = 0; f < r->GetFields().Count(); ++f) {
            const Variant& got = r->GetFields().Fields(f).GetValue();
            if (!(got == want[static_cast<size_t>(f)])) {
                ADD_FAILURE() << "row " << i << " field " << f << ": " << got.AsString().substr(0, 40);
                return false;
            }
        }
        return true;
    };
    for (bool forwardOnly : {false, true, false}) {
        SCOPED_TRACE(forwardOnly ? "forward-only" : "bidirectional");
        IKernQuery* r = db_->CreateQuery();
        dynamic_cast<fb::TFbDataSet*>(r->GetDataSet())->SetUniDirectional(forwardOnly);
        r->GetSQL() = {"SELECT ID, TXT, FIX, AMOUNT, B, M FROM K ORDER BY ID"};
        r->Open();
        int32_t i = 0;
        for (; !r->Eof() && check(r, i); r->Next()) ++i;
        EXPECT_EQ(i, 3000);
        if (!forwardOnly) {
            r->First();
            check(r, 0);
            for (int32_t k = 0; k <= 1500; ++k) r->Next();
            check(r, 1501);
        }
        ReleaseQuery(r);
    }
}

// The lines of a query whose parameters were read and whose statement ran
// are changed in each way the lines allow: the next parameter access sees
// the parameters of the new text and the run runs it; lines only looked at
// keep their parameter values.
TEST_P(FbEngineTest, ChangedSqlLinesBringTheirParametersAndStatement) {
    fbtest::Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, 'a')", "INSERT INTO T (ID, NAME) VALUES (2, 'b')",
                        "INSERT INTO T (ID, NAME) VALUES (3, 'c')"});
    struct Case {
        const char* What;
        std::function<void(std::vector<std::string>&)> Change;
        std::vector<std::string> Names;
        std::function<void(IKernQuery&)> Set;
        std::vector<int32_t> Ids;
    };
    const std::vector<Case> cases = {
        {"assigned anew", [](auto& sql) { sql = {"SELECT ID FROM T WHERE NAME = :N ORDER BY ID"}; }, {"N"},
         [](IKernQuery& q) { q.ParamByName("N")->SetAsString("c"); }, {3}},
        {"a line edited in place to the same length", [](auto& sql) { sql[1] = "WHERE ID > :B"; }, {"B"},
         [](IKernQuery& q) { q.ParamByName("B")->SetAsInteger(1); }, {2, 3}},
        {"a line added", [](auto& sql) { sql.insert(sql.end() - 1, "OR NAME = :N"); }, {"A", "N"},
         [](IKernQuery& q) {
             q.ParamByName("A")->SetAsInteger(1);
             q.ParamByName("N")->SetAsString("c");
         },
         {1, 3}},
        {"looked at only", [](auto& sql) { EXPECT_EQ(sql.size(), 3u); }, {"A"}, [](IKernQuery&) {}, {1}},
    };
    auto ids = [](IKernQuery& q) {
        std::vector<int32_t> found;
        for (q.Open(); !q.Eof(); q.Next()) found.push_back(q.GetFields().Fields(0).AsInteger());
        q.Close();
        return found;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        IKernQuery* q = db_->CreateQuery();
        q->GetSQL() = {"SELECT ID FROM T", "WHERE ID = :A", "ORDER BY ID"};
        ASSERT_EQ(q->GetParamCount(), 1);
        q->ParamByName("A")->SetAsInteger(1);
        EXPECT_EQ(ids(*q), std::vector<int32_t>{1});
        c.Change(q->GetSQL());
        std::vector<std::string> names;
        for (int32_t i = 0; i < q->GetParamCount(); ++i) names.push_back(q->GetParam(i)->GetName());
        EXPECT_EQ(names, c.Names);
        c.Set(*q);
        EXPECT_EQ(ids(*q), c.Ids);
        ReleaseQuery(q);
    }
}

TEST_P(FbEngineTest, UnknownParameterNamesRaise) {
    IKernQuery* q = db_->CreateQuery();
    q->GetSQL() = {"SELECT ID FROM T WHERE ID = :X -- :COMMENT"};
    try {
        q->ParamByName("COMMENT");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TKernFIBQuery: unknown Parameter COMMENT");
    }
    ReleaseQuery(q);
}

TEST_P(FbEngineTest, AllTableNamesRefusesPatternsAndListsAllTables) {
    fbtest::Exec(*db_, {"CREATE TABLE ANOTHER (X INTEGER)", "CREATE VIEW V_T AS SELECT ID FROM T"});
    std::vector<std::string> names;
    try {
        db_->AlltableNames("A*", false, names);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TKernFIBDatabase.AlltableNames: This call does not allow patterns (\"A*\")");
    }
    for (const std::string pattern : {"", "*"}) {
        db_->AlltableNames(pattern, false, names);
        EXPECT_EQ(names, (std::vector<std::string>{"ANOTHER", "T"})) << "pattern \"" << pattern << "\"";
    }
    db_->AlltableNames("", true, names);
    EXPECT_NE(std::find(names.begin(), names.end(), "RDB$RELATIONS"), names.end());
    db_->GetFieldNames("t", names);
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "NAME"}));
}

// A statement that meets a row another transaction holds fails at once with
// the engine's own conflict error: the engine waits for no lock itself.
TEST_P(FbEngineTest, ALockConflictIsRaisedAtOnceAndUnchanged) {
    fbtest::Exec(*db_, {"CREATE TABLE KERN_ID (ID INTEGER)", "INSERT INTO KERN_ID (ID) VALUES (0)"});
    auto other = Second();
    db_->StartTransaction();
    fbtest::Exec(*db_, {"UPDATE KERN_ID SET ID = ID + 10"});
    const auto start = std::chrono::steady_clock::now();
    try {
        fbtest::Exec(*other, {"UPDATE KERN_ID SET ID = ID + 1"});
        ADD_FAILURE() << "no conflict";
    } catch (const fb::EFbError& e) {
        EXPECT_TRUE(e.GetLockConflict()) << e.what();
        EXPECT_TRUE(e.HasErrorCode(fb::fbLockConflict) || e.HasErrorCode(fb::fbUpdateConflict)) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    db_->Rollback();
    EXPECT_EQ(fbtest::Column(*other, "SELECT ID FROM KERN_ID").at(0).AsInteger(), 0);
}

// Where the caller asks for it, a conflict is waited for within the caller's
// bounds: a lock released after 300 ms is waited for; one that lasts fails
// with the conflict after the last attempt, not sooner; any other error
// reaches the caller at its first attempt.
TEST_P(FbEngineTest, RetryOnLockConflictWaitsWithinTheCallersBounds) {
    fbtest::Exec(*db_, {"CREATE TABLE KERN_ID (ID INTEGER)", "INSERT INTO KERN_ID (ID) VALUES (0)"});
    auto other = Second();
    auto update = [&] { fbtest::Exec(*other, {"UPDATE KERN_ID SET ID = ID + 1"}); };
    db_->StartTransaction();
    fbtest::Exec(*db_, {"UPDATE KERN_ID SET ID = ID + 10"});
    std::thread committer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        db_->Commit();
    });
    EXPECT_NO_THROW(RetryOnLockConflict(20, std::chrono::milliseconds(50), update));
    committer.join();
    EXPECT_EQ(fbtest::Column(*other, "SELECT ID FROM KERN_ID").at(0).AsInteger(), 11);

    db_->StartTransaction();
    fbtest::Exec(*db_, {"UPDATE KERN_ID SET ID = ID + 10"});
    const auto start = std::chrono::steady_clock::now();
    int attempts = 0;
    try {
        RetryOnLockConflict(4, std::chrono::milliseconds(100), [&] {
            ++attempts;
            update();
        });
        ADD_FAILURE() << "no conflict";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.GetLockConflict()) << e.what();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    db_->Rollback();
    EXPECT_EQ(attempts, 4);
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(5));

    attempts = 0;
    EXPECT_THROW(RetryOnLockConflict(4, std::chrono::milliseconds(100),
                                     [&] {
                                         ++attempts;
                                         fbtest::Exec(*other, {"UPDATE NO_SUCH_TABLE SET ID = 1"});
                                     }),
                 fb::EFbError);
    EXPECT_EQ(attempts, 1);
}

// A statement outside a transaction whose own commit is refused (dropping a
// table that another connection uses) reports the refusal and leaves no
// transaction open: nothing of it stays, and the next statements run.
TEST_P(FbEngineTest, ARefusedAutoCommitIsRolledBackAndTheConnectionStaysUsable) {
    fbtest::Exec(*db_, {"CREATE TABLE USED (X INTEGER)", "INSERT INTO USED (X) VALUES (5)"});
    auto other = Second();
    IKernQuery* reader = other->CreateQuery();
    reader->GetSQL() = {"SELECT X FROM USED"};
    reader->Open();

    IKernQuery* q = db_->CreateQuery();
    q->GetSQL() = {"DROP TABLE USED"};
    EXPECT_NE(test::MessageOf<Exception>([&] { q->ExecSQL(); }).find("in use"), std::string::npos);
    EXPECT_FALSE(db_->GetInTransaction());
    q->GetSQL() = {"INSERT INTO T (ID, NAME) VALUES (1, 'a')"};
    EXPECT_NO_THROW(q->ExecSQL());
    EXPECT_FALSE(db_->GetInTransaction());
    ReleaseQuery(q);
    ReleaseQuery(reader);
    EXPECT_EQ(Count(*other), 1);
    EXPECT_EQ(fbtest::Column(*db_, "SELECT X FROM USED").at(0).AsInteger(), 5);  // the drop was undone
    // an explicit transaction starts as usual afterwards
    db_->StartTransaction();
    fbtest::Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (2, 'b')"});
    db_->Commit();
    EXPECT_EQ(Count(*db_), 2);
}

fbtest::FirebirdEngine embedded(Access::Embedded), server(Access::Server);
INSTANTIATE_ENGINE_INTERFACE_SUITE(Firebird, &embedded, &server);

INSTANTIATE_TEST_SUITE_P(Access, FbEngineTest, ::testing::Values(Access::Embedded, Access::Server),
                         [](const auto& info) { return std::string(fbtest::AccessName(info.param)); });

}  // namespace
}  // namespace kalmor
