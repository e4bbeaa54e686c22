// The SQL Server engine over ODBC, against the tests' PostgreSQL server: the
// engine-neutral interface suite and what only this engine does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "testing/persistence/odbc/OdbcTestSupport.h"
#include "base/Text.h"
#include "platform/DateTime.h"
#include "kerncore/KernExceptions.h"
#include "testing/persistence/engines/EngineInterfaceSuite.h"
#include "testing/persistence/engines/TcpProxy.h"

namespace kalmor {
namespace {

odbctest::PostgresOdbcEngine postgres;
INSTANTIATE_ENGINE_INTERFACE_SUITE(Odbc, &postgres);

// The program's connection string as the driver's: the keys it maps, the
// password never taken over, the driver chosen when none is named.
TEST(AdoConnectionString, TheProgramsKeysBecomeTheDriversKeys) {
    struct Case {
        const char* Ado;
        const char* Odbc;
    };
    const Case cases[] = {
        {"Provider=SQLOLEDB;Initial Catalog=Kalmor;Data Source=sql1;User ID=kalmor;Application Name=Kalmor;"
         "Workstation ID=pc7",
         "Driver=FreeTDS;Database=Kalmor;Server=sql1;UID=kalmor;APP=Kalmor;WSID=pc7;"},
        {"Provider=SQLNCLI11;Data Source=sql1,1433;Driver=FreeTDS;TDS_Version=7.4;User ID=u",
         "Server=sql1;Port=1433;Driver=FreeTDS;TDS_Version=7.4;UID=u;"},
        {"Provider=x;Password=secret;PWD=secret;DSN=kalmor;User ID=u", "DSN=kalmor;UID=u;"},
        {"Provider=x;Initial Catalog=\"a;b\";User ID=we}ird", "Driver=FreeTDS;Database={a;b};UID={we}}ird};"},
    };
    for (const Case& c : cases) EXPECT_EQ(AdoToOdbcConnectionString(c.Ado), c.Odbc) << c.Ado;
}

// Texts built to smuggle a password into the driver's string: the text is
// split into its parts before the password keys are left out, so no part
// can carry a password into another one.
TEST(AdoConnectionString, NoInputPutsAPasswordIntoTheDriversString) {
    struct Case {
        std::string Ado;
        const char* Odbc;
    };
    const Case cases[] = {
        {"a;PWD=x", "Driver=FreeTDS;"},
        {"Data Source=s;x;Pwd=y;User ID=u", "Driver=FreeTDS;Server=s;UID=u;"},
        {" pwd =x;\tPassword\t=y;PlainPassword=z;DbPwd=w", "Driver=FreeTDS;"},
        {"UID=u;Pwd", "Driver=FreeTDS;UID=u;"},
        {"=x;PWD=y;;", "Driver=FreeTDS;"},
        // Quoted values stay one value, in braces for the driver.
        {"Extra=\"v;PWD=x\"", "Driver=FreeTDS;Extra={v;PWD=x};"},
        {"Initial Catalog='it''s;PWD=x'", "Driver=FreeTDS;Database={it's;PWD=x};"},
        {"Data Source=\"h;PWD=x,1\"", "Driver=FreeTDS;Server={h;PWD=x};Port=1;"},
        // Text behind a closing quote, or a quote that never closes: the part goes.
        {"Extra=\"v\"PWD=x;UID=u", "Driver=FreeTDS;UID=u;"},
        {"UID=u;Extra=\"v;PWD=x", "Driver=FreeTDS;UID=u;"},
        // Braces mean nothing here; in the driver's string they are escaped.
        {"Extra={a;PWD=x}", "Driver=FreeTDS;Extra={{a};"},
        {"Extra=a}b;PWD=x", "Driver=FreeTDS;Extra={a}}b};"},
        // Keys the driver could read otherwise, and a file that would get
        // the completed string with the password.
        {"{PWD}=x;P[WD=y;UID=u", "Driver=FreeTDS;UID=u;"},
        {std::string("PWD\0=x;UID=u", 12), "Driver=FreeTDS;UID=u;"},
        {"SaveFile=/tmp/k.dsn;UID=u", "Driver=FreeTDS;UID=u;"},
    };
    for (const Case& c : cases) EXPECT_EQ(AdoToOdbcConnectionString(c.Ado), c.Odbc) << c.Ado;
}

// Names are compared exactly: a connection differing only in case is
// another connection.
TEST(AdoEngine, FindDatabaseMatchesTheNameExactly) {
    InstallADOInterfaces();
    IKernDataBase* db = AcquireDatabase("Kalmor");
    EXPECT_EQ(FindOpenDatabase("Kalmor"), db);
    EXPECT_EQ(FindOpenDatabase("kalmor"), nullptr);
    EXPECT_EQ(FindOpenDatabase("KALMOR"), nullptr);
    ReleaseDatabase(db);
    EXPECT_EQ(FindOpenDatabase("Kalmor"), nullptr) << "free connections are not in use";
}

TEST(AdoEngine, OperationsTheEngineDoesNotDoRaise) {
    InstallADOInterfaces();
    TKernADOConnection db("x");
    IKernTable* t = db.CreateTable();
    IKernQuery* q = db.CreateQuery();
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"TKernADOConnection.SetUserName not implemented", [&] { db.SetUserName("u"); }},
        {"AdoTable.AddIndex: not implemented", [&] { t->AddIndex("I", "A", 0, ""); }},
        {"AdoTable.CreateTable: not implemented", [&] { t->CreateTable(); }},
        {"AdoTable.DeleteTable: not implemented", [&] { t->DeleteTable(); }},
        {"TADOTable.GetExists: Operation not supported", [&] { t->GetExists(); }},
        {"TKernADOQuery.LinkToDatabase: Database is not an ADO database", [&] { q->LinkToDatabase(nullptr); }},
        {"TKernADOTable.LinkToDatabase: Database is not an ADO database", [&] { t->LinkToDatabase(nullptr); }},
    };
    for (const auto& [message, call] : calls) {
        try {
            call();
            ADD_FAILURE() << "no error for " << message;
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    t->SetExclusive(true);
    EXPECT_TRUE(dynamic_cast<TKernADOTable*>(t)->GetPessimisticLocking());
    EXPECT_FALSE(t->GetExclusive());
    q->GetSQL() = {"SELECT 1 WHERE 1 = :ONE"};
    EXPECT_FALSE(q->ParamByName("TWO")) << "an unknown name answers none";
    EXPECT_TRUE(q->ParamByName("one"));
    ReleaseTable(t);
    ReleaseQuery(q);
}

// A query's parameters follow its text however the lines are changed; the
// same text split into other lines keeps the values already set.
TEST(AdoEngine, TheParametersFollowTheTextOfTheQuery) {
    InstallADOInterfaces();
    TKernADOConnection db("x");
    IKernQuery* q = db.CreateQuery();
    q->GetSQL() = {"SELECT :A", "WHERE 1 = :B"};
    q->ParamByName("A")->SetAsInteger(7);
    q->GetSQL() = {"SELECT :A\nWHERE 1 = :B"};
    EXPECT_EQ(q->GetParamCount(), 2);
    EXPECT_EQ(q->ParamByName("A")->GetValue().AsInteger(), 7) << "the same text";
    q->GetSQL() = {"SELECT :A", "WHERE 1 = :B"};
    q->GetSQL()[1] = "WHERE 1 = :C";
    EXPECT_FALSE(q->ParamByName("B")) << "a line changed in place";
    ASSERT_TRUE(q->ParamByName("C"));
    EXPECT_TRUE(q->ParamByName("A")->GetValue().IsNull()) << "a new text starts without values";
    q->GetSQL().push_back("AND :D = 1");
    EXPECT_EQ(q->GetParamCount(), 3) << "a line added";
    EXPECT_EQ(q->GetParam(2)->GetName(), "D");
    ReleaseQuery(q);
}

class AdoServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!postgres.Unavailable().empty()) GTEST_SKIP() << postgres.Unavailable();
        postgres.Install();
        db_ = postgres.CreateDatabase();
        made_ = true;
        enginetest::Exec(*db_, {"CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, TAG VARCHAR(20))"});
    }
    void TearDown() override {
        db_.reset();
        if (made_) postgres.DropDatabase();
    }
    int64_t Rows() { return enginetest::Column(*postgres.Connect(), "SELECT COUNT(*) FROM ITEMS").at(0).AsInt64(); }

    enginetest::DbPtr db_;
    bool made_ = false;
};

// The server tells its kind once connected: this one is no SQL Server, so
// the dialect of hand-written SQL stays the standard one.
TEST_F(AdoServerTest, TheServerKindIsWhatTheServerReports) {
    auto c = odbctest::Connection(postgres.Database());
    EXPECT_EQ(c->GetServerKind(), TKernServerKind::Other) << "not yet connected";
    c->Open();
    EXPECT_EQ(c->GetDbmsName(), "PostgreSQL");
    EXPECT_EQ(c->GetServerKind(), TKernServerKind::Other);
}

TEST_F(AdoServerTest, AllTableNamesFiltersByTheMaskAndLeavesOutUnderscoreNames) {
    enginetest::Exec(*db_, {"CREATE TABLE KERN_ID (ID INTEGER)", "CREATE TABLE KERN_TYPE (ID INTEGER)",
                            "CREATE TABLE _HIDDEN (ID INTEGER)"});
    auto upper = [](std::vector<std::string> names) {
        for (auto& n : names) n = text::UpperCase(n);
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        const char* Pattern;
        std::vector<std::string> Expected;
    };
    for (const Case& c : {Case{"", {"ITEMS", "KERN_ID", "KERN_TYPE"}}, Case{"*", {"ITEMS", "KERN_ID", "KERN_TYPE"}},
                          Case{"kern*", {"KERN_ID", "KERN_TYPE"}}, Case{"K?RN_ID", {"KERN_ID"}},
                          Case{"*_TYPE", {"KERN_TYPE"}}, Case{"X*", {}}}) {
        std::vector<std::string> names;
        db_->AlltableNames(c.Pattern, false, names);
        EXPECT_EQ(upper(names), c.Expected) << "pattern \"" << c.Pattern << "\"";
    }
}

TEST_F(AdoServerTest, TheIndexDefinitionsNameThePrimaryKey) {
    IKernTable* t = db_->CreateTable();
    t->SetTableName("ITEMS");
    const TKernIndexDefs& defs = t->GetIndexDefs();
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(text::UpperCase(defs[0].Fields), "ID");
    EXPECT_EQ(defs[0].Options, TKernADOTable::ixPrimary | TKernADOTable::ixUnique);
    ReleaseTable(t);
}

// A table without a primary key finds the edited row by its former values.
TEST_F(AdoServerTest, ATableWithoutPrimaryKeyEditsTheRowByItsFormerValues) {
    enginetest::Exec(*db_, {"CREATE TABLE DBVERSION (DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(100))",
                            "INSERT INTO DBVERSION (DBVERSION) VALUES ('6.1.2')"});
    IKernTable* t = db_->CreateTable();
    t->SetTableName("DBVERSION");
    t->Open();
    t->Edit();
    t->SetFieldValue("UPGRADELOCK", Variant("me@pc"));
    t->Post();
    ReleaseTable(t);
    EXPECT_EQ(enginetest::Column(*db_, "SELECT UPGRADELOCK FROM DBVERSION"), (std::vector<Variant>{Variant("me@pc")}));
}

// A transaction that has not yet done anything loses nothing with the
// connection: it begins again on the new one.
TEST_F(AdoServerTest, ATransactionWithoutWorkBeginsAgainAfterALostConnection) {
    enginetest::LogCapture log("ado");
    postgres.EndServerConnection(*db_);
    db_->StartTransaction();
    enginetest::Exec(*db_, {"INSERT INTO ITEMS (ID, TAG) VALUES (1, 'a')"});
    EXPECT_TRUE(db_->GetInTransaction());
    EXPECT_EQ(Rows(), 0);
    db_->Commit();
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(log.Contains("WARN ADOConnection.Reconnect"));
}

// Five attempts with a growing pause between them, then the connection
// stays closed; once the server is back, its next use starts a new round
// and works, without the connection opened by hand.
TEST_F(AdoServerTest, AGoneServerEndsAfterFiveReconnectAttemptsAndIsUsedAgainWhenItReturns) {
    const std::string server = odbctest::TestServer();
    enginetest::TcpProxy proxy(std::atoi(server.substr(server.find(',') + 1).c_str()));
    auto db = odbctest::Connection(postgres.Database(), "127.0.0.1," + std::to_string(proxy.Port()));
    db->SetConnectionTimeout(2);
    db->Open();
    enginetest::LogCapture log("ado");
    proxy.SetServerDown(true);
    const auto start = std::chrono::steady_clock::now();
    try {
        enginetest::Column(*db, "SELECT COUNT(*) FROM ITEMS");
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("ODBC"), std::string::npos) << e.what();
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(750));
    EXPECT_TRUE(log.Contains("WARN ADOConnection.Reconnect"));
    EXPECT_TRUE(log.Contains("WARN ADOConnection.Reconnect failed after 5 tries"));
    EXPECT_FALSE(db->GetConnected());

    proxy.SetServerDown(false);
    enginetest::Exec(*db, {"INSERT INTO ITEMS (ID, TAG) VALUES (1, 'back')"});
    EXPECT_TRUE(db->GetConnected());
    db->StartTransaction();
    enginetest::Exec(*db, {"INSERT INTO ITEMS (ID, TAG) VALUES (2, 'back')"});
    db->Commit();
    EXPECT_EQ(Rows(), 2);
}

// The decoder gives the password at each connect; the after-connect
// callback runs after every attempt while our copy of the password still
// exists, and the connection string never holds it.
TEST_F(AdoServerTest, ThePasswordComesFromTheDecoderAndNeverEntersTheConnectionString) {
    db_.reset();  // it holds the same password
    TKernADOConnection db(postgres.Database());
    db.SetConnectionString(odbctest::AdoConnectionString(postgres.Database()));
    db.SetStoredPassword("stored-form");
    int tag = 0;
    std::string plain = "wrong";
    std::vector<std::string> decoded;
    std::vector<int32_t> copies;
    db.SetPasswordDecoder([&](void* user, const std::string& stored) {
        EXPECT_EQ(user, &tag);
        decoded.push_back(stored);
        return plain;
    }, &tag);
    db.SetAfterConnect([&](void* user, const std::string&) {
        EXPECT_EQ(user, &tag);
        copies.push_back(WipeSecretCopies(plain));
        return std::string();
    }, &tag);
    EXPECT_THROW(db.Open(), odbc::EOdbcError);
    plain = odbctest::TestPassword();
    db.Open();
    EXPECT_TRUE(db.GetConnected());
    EXPECT_EQ(decoded, (std::vector<std::string>{"stored-form", "stored-form"}));
    EXPECT_EQ(copies, (std::vector<int32_t>{1, 1})) << "one copy of our own at each connect";
    EXPECT_EQ(db.GetConnectionString().find(plain), std::string::npos);
    EXPECT_EQ(WipeSecretCopies(plain), 0) << "nothing of it is left after connecting";
}

// Connections made while the busy-cursor handler exists show the wait
// cursor when a transaction begins and before each command.
TEST_F(AdoServerTest, HookedConnectionsShowTheBusyCursor) {
    std::vector<std::string> calls;
    TScreenCursorManager::SetHooks({[&] { calls.push_back("wait"); }, [&] { calls.push_back("default"); },
                                           [&](int32_t ms) { calls.push_back("start " + std::to_string(ms)); },
                                           [&] { calls.push_back("stop"); }});
    EXPECT_FALSE(db_->GetScreenCursor());
    db_->SetScreenCursor(true);
    EXPECT_TRUE(db_->GetScreenCursor());
    enginetest::DbPtr hooked(TKernADOObjectFactory::Instance()->CreateDatabase(postgres.Database()));
    postgres.Configure(*hooked);
    hooked->Open();
    calls.clear();
    enginetest::Column(*db_, "SELECT COUNT(*) FROM ITEMS");
    EXPECT_TRUE(calls.empty()) << "made before the handler";
    hooked->StartTransaction();
    enginetest::Column(*hooked, "SELECT COUNT(*) FROM ITEMS");
    hooked->Rollback();
    EXPECT_EQ(calls, (std::vector<std::string>{"wait", "stop", "start 5", "stop", "start 5"}));
    TScreenCursorManager::Instance()->TimerFired();
    EXPECT_EQ(calls.back(), "default");
    db_->SetScreenCursor(false);
    EXPECT_FALSE(db_->GetScreenCursor());
}

// Rows are read in blocks into bound buffers: every kind of cell arrives
// as it was stored, also across blocks, and a text longer than the size the
// driver reports for its column (an unsized VARCHAR) arrives whole.
TEST_F(AdoServerTest, RowsReadInBlocksArriveWholeAndInOrder) {
    enginetest::Exec(*db_, {"CREATE TABLE CELLS (N INTEGER, T VARCHAR(40), U VARCHAR, F DOUBLE PRECISION, "
                            "B BIGINT, D TIMESTAMP, C NUMERIC(18,4), L TEXT)",
                            "INSERT INTO CELLS SELECT g, 'row ' || g, repeat('u', 250 + g % 20), g * 0.5, "
                            "g * 10000000000, TIMESTAMP '2024-02-29 13:14:15.250' + g * INTERVAL '1 day', "
                            "g + 0.1234, repeat('l', g) FROM generate_series(1, 1000) g"});
    std::vector<std::vector<Variant>> rows;
    {
        enginetest::OwnQuery q(*db_);
        q->GetSQL() = {"SELECT N, T, U, F, B, D, C, L FROM CELLS ORDER BY N"};
        q->Open();
        for (; !q->Eof(); q->Next()) {
            std::vector<Variant>& row = rows.emplace_back();
            for (int32_t i = 0; i < q->GetFields().Count(); ++i) row.push_back(q->GetFields().Fields(i).GetValue());
        }
    }
    ASSERT_EQ(rows.size(), 1000u);
    for (int32_t g = 1; g <= 1000; ++g) {
        const std::vector<Variant>& r = rows[static_cast<size_t>(g - 1)];
        ASSERT_EQ(r[0].AsInteger(), g);
        EXPECT_EQ(r[1].AsString(), "row " + std::to_string(g));
        EXPECT_EQ(r[2].AsString(), std::string(250 + g % 20, 'u')) << g;
        EXPECT_EQ(r[3].AsDouble(), g * 0.5);
        EXPECT_EQ(r[4].AsInt64(), g * int64_t{10000000000});
        EXPECT_NEAR(r[5].AsDateTime(), EncodeDate(2024, 2, 29) + g + EncodeTime(13, 14, 15, 250), 1e-8);
        EXPECT_EQ(r[6].AsCurrency().Scaled, g * int64_t{10000} + 1234);
        EXPECT_EQ(r[7].AsString(), std::string(static_cast<size_t>(g), 'l'));
    }
    struct Case {
        const char* Select;
        Variant Expected;
    };
    const Case cases[] = {
        {"SELECT CAST(NULL AS VARCHAR(10))", Variant::Null()},
        {"SELECT CAST('' AS VARCHAR(10))", Variant("")},
        {"SELECT CAST('\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac' AS VARCHAR(10))", Variant("\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac")},
        {"SELECT CAST('\xf0\x9f\x98\x80x' AS VARCHAR(2))", Variant("\xf0\x9f\x98\x80x")},
        {"SELECT CAST(repeat('\xc3\xa4', 300) AS VARCHAR)", Variant(text::Encode(std::vector<char32_t>(300, U'\u00e4')))},
    };
    for (const Case& c : cases) {
        const std::vector<Variant> got = enginetest::Column(*db_, c.Select);
        ASSERT_EQ(got.size(), 1u) << c.Select;
        EXPECT_EQ(got[0].IsNull(), c.Expected.IsNull()) << c.Select;
        if (!c.Expected.IsNull()) {
            EXPECT_EQ(got[0].AsString(), c.Expected.AsString()) << c.Select;
        }
    }
}

// A query keeps its statement prepared: run again with other values, other
// kinds and nulls it sends each run's values, and it follows a table that
// was changed after it was prepared, on its own connection or another.
TEST_F(AdoServerTest, AQueryRunAgainSendsItsNewValuesAndFollowsAChangedTable) {
    enginetest::OwnQuery insert(*db_);
    insert->GetSQL() = {"INSERT INTO ITEMS (ID, TAG) VALUES (:id, :tag)"};
    const std::vector<Variant> tags = {Variant("short"), Variant("a longer tag here"), Variant::Null(), Variant(""),
                                       Variant(int32_t{42}), Variant("\xc3\xa4")};
    for (size_t i = 0; i < tags.size(); ++i) {
        insert->ParamByName("id")->SetAsInteger(static_cast<int32_t>(i));
        if (tags[i].IsNull()) insert->ParamByName("tag")->Clear();
        else if (tags[i].Kind() == VarKind::Int32) insert->ParamByName("tag")->SetAsInteger(tags[i].AsInteger());
        else insert->ParamByName("tag")->SetAsString(tags[i].AsString());
        insert->ExecSQL();
    }
    const std::vector<Variant> stored = enginetest::Column(*db_, "SELECT TAG FROM ITEMS ORDER BY ID");
    ASSERT_EQ(stored.size(), tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(stored[i].IsNull(), tags[i].IsNull()) << i;
        if (!tags[i].IsNull()) {
            EXPECT_EQ(stored[i].AsString(), tags[i].AsString()) << i;
        }
    }

    enginetest::OwnQuery select(*db_);
    select->GetSQL() = {"SELECT * FROM ITEMS WHERE ID > :id"};
    auto columns = [&] {
        select->ParamByName("id")->SetAsInteger(3);
        select->Open();
        const int32_t n = select->GetFields().Count();
        select->Close();
        return n;
    };
    EXPECT_EQ(columns(), 2);
    enginetest::Exec(*db_, {"ALTER TABLE ITEMS ADD COLUMN EXTRA INTEGER"});
    EXPECT_EQ(columns(), 3) << "changed on the same connection";
    enginetest::Exec(*postgres.Connect(), {"ALTER TABLE ITEMS ADD COLUMN MORE INTEGER"});
    EXPECT_EQ(columns(), 4) << "changed on another connection";
}

}  // namespace
}  // namespace kalmor
