/*
 * Runs the same gtest cases against whichever engine the TEngineUnderTest parameter describes.
 * SetUp installs that engine, makes a new database and creates table T in it; TearDown closes the
 * fixture's connection and then drops the database. The tests work mostly on db_ and open a second
 * connection through Engine().Connect() where they must see what was really committed, not what
 * the writing connection sees. The pool tests compare GetDbPoolCounts with exact numbers, so they
 * rely on pools that hold nothing else when the test starts.
 */
#pragma once
// The tests of the database interfaces that every engine must pass, written
// once and run against each engine on a real database: an engine's test
// program describes how it reaches a database (TEngineUnderTest) and
// instantiates the suite with INSTANTIATE_ENGINE_INTERFACE_SUITE in the one
// source file that includes this header. The statements are plain SQL that
// every server accepts; only the column types of long values differ and come
// from the engine.
//
// Engine tests: testing/persistence/engines holds TEngineUnderTest (how a test reaches one
// engine's databases) and EngineInterfaceSuite.h, the interface tests every engine passes
// (statements in plain SQL both servers accept; only the column types of long values come from the
// engine); each engine's test program instantiates it (INSTANTIATE_ENGINE_INTERFACE_SUITE):
// Firebird embedded and on its test server, the ODBC engine on PostgreSQL.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "testing/persistence/engines/EngineTestSupport.h"
#include "platform/DateTime.h"

namespace kalmor::enginetest {

class EngineInterfaceTest : public ::testing::TestWithParam<TEngineUnderTest*> {
protected:
    // A skip here leaves out the test body, but gtest still calls TearDown, so TearDown has to
    // cope with a fixture that was never filled.
    void SetUp() override {
        const std::string why = Engine().Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        Engine().Install();
        db_ = Engine().CreateDatabase();
        // Set only once CreateDatabase has returned; after a skip TearDown therefore finds false
        // and drops nothing.
        made_ = true;
        // The primary key on ID is what lets a test provoke a failing statement with a duplicate;
        // NAME admits null.
        Exec(*db_, {"CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))"});
    }
    void TearDown() override {
        // The connection goes first, because DropDatabase expects every connection to the database
        // to be closed.
        db_.reset();
        if (made_) Engine().DropDatabase();
    }
    TEngineUnderTest& Engine() { return *GetParam(); }
    // COUNT(*) gives one row even for an empty table, so at(0) has a value to read.
    int64_t Count(IKernDataBase& db) { return Column(db, "SELECT COUNT(*) FROM T").at(0).AsInt64(); }

    DbPtr db_;
    bool made_ = false;
};

TEST_P(EngineInterfaceTest, ExecSQLOutsideATransactionCommitsAtOnce) {
    Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, 'a')"});
    EXPECT_FALSE(db_->GetInTransaction());
    // A second connection sees only committed rows, so a count of 1 there proves the commit; db_
    // would also see its own uncommitted row.
    DbPtr other = Engine().Connect();
    EXPECT_EQ(Count(*other), 1);
}

TEST_P(EngineInterfaceTest, ReadsInsideAWriteTransactionSeeItsUncommittedRows) {
    DbPtr other = Engine().Connect();
    db_->StartTransaction();
    EXPECT_TRUE(db_->GetInTransaction());
    Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, 'a')", "INSERT INTO T (ID, NAME) VALUES (2, 'b')"});
    EXPECT_EQ(Count(*db_), 2) << "the select runs in the open write transaction";
    // This read must not leave a snapshot open on the other connection either, or its count after
    // the commit would still be 0.
    EXPECT_EQ(Count(*other), 0) << "nothing is committed yet";
    db_->Commit();
    EXPECT_FALSE(db_->GetInTransaction());
    EXPECT_EQ(Count(*db_), 2);
    EXPECT_EQ(Count(*other), 2);
}

TEST_P(EngineInterfaceTest, RollbackLeavesNothing) {
    db_->StartTransaction();
    Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, 'a')"});
    db_->Rollback();
    EXPECT_FALSE(db_->GetInTransaction());
    EXPECT_EQ(Count(*db_), 0);
    Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (2, 'b')"});
    // Row 1 went with the rollback, so only row 2 counts. The temporary connection lives until the
    // end of the whole expression and is closed before TearDown drops the database.
    EXPECT_EQ(Count(*Engine().Connect()), 1) << "after the rollback statements commit at once again";
}

TEST_P(EngineInterfaceTest, AFailingStatementEndsItsOwnTransactionAndReachesTheCaller) {
    Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, 'a')"});
    IKernQuery* q = db_->CreateQuery();
    q->GetSQL() = {"INSERT INTO T (ID, NAME) VALUES (1, 'duplicate')"};
    // Key 1 is taken, so the insert fails in the transaction the statement opened for itself. The
    // same query object then has to run a valid insert, which leaves rows 1 and 2.
    EXPECT_THROW(q->ExecSQL(), Exception);
    EXPECT_FALSE(db_->GetInTransaction());
    q->GetSQL() = {"INSERT INTO T (ID, NAME) VALUES (2, 'b')"};
    q->ExecSQL();
    ReleaseQuery(q);
    EXPECT_EQ(Count(*Engine().Connect()), 2);
}

// Amounts at the ends of their range and of their decimals go in as
// parameters and come back with every digit.
TEST_P(EngineInterfaceTest, AmountsKeepEveryDigitAndAllFourDecimals) {
    // Replaces the database from SetUp with one whose amount column is exact. The old one is
    // closed and dropped first; made_ stays true, so TearDown drops the new one.
    db_.reset();
    Engine().DropDatabase();
    db_ = Engine().CreateExactDatabase();
    Exec(*db_, {"CREATE TABLE A (ID INTEGER NOT NULL PRIMARY KEY, AMOUNT " + Engine().AmountType() + ")"});
    // The numbers count ten-thousandths: 1 is 0.0001 and 9223372036854775807 is
    // 922337203685477.5807. A double holds only about 15 to 17 significant digits, so a detour
    // through one would change the long values.
    const int64_t cases[] = {9223372036854775807, -9223372036854775807, 1, -1, 123456789012345678, 0};
    IKernQuery* q = db_->CreateQuery();
    int id = 0;
    for (const int64_t scaled : cases) {
        SCOPED_TRACE(scaled);
        q->GetSQL() = {"INSERT INTO A (ID, AMOUNT) VALUES (:ID, :AMOUNT)"};
        q->ParamByName("ID")->SetAsInteger(++id);
        q->ParamByName("AMOUNT")->SetAsCurrency(Currency::FromScaled(scaled));
        q->ExecSQL();
        // The insert names its parameters, while this select uses a bare question mark, which has
        // no name and is reached by its index 0.
        q->GetSQL() = {"SELECT AMOUNT FROM A WHERE ID = ?"};
        q->GetParam(0)->SetAsInteger(id);
        q->Open();
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->GetFields().Fields(0).GetValue().AsCurrency().Scaled, scaled);
        q->Close();
    }
    ReleaseQuery(q);
}

// Every field kind goes in as a parameter and comes back unchanged; an
// empty text stays empty.
TEST_P(EngineInterfaceTest, ParametersOfEveryKindRoundTrip) {
    Exec(*db_, {"CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, S SMALLINT, D DOUBLE PRECISION, "
                "TXT VARCHAR(60), TS TIMESTAMP, B " + Engine().BlobType() + ", M " + Engine().MemoType() +
                ", N NUMERIC(15,2), BO BOOLEAN)"});
    // The length is given because the bytes contain zeros, at which a plain C string would end: 4
    // + 5 + 1 + 3 = 13. The literal is split since b and e are hex digits and would otherwise be
    // read as part of the escape before them.
    const std::string binary("\x00\x01\xff\xfe" "bytes\x00" "end", 13);
    const TDateTime when = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 12, 500);
    // One round trip: Set stores a value through one of the typed setters, and Expected is what
    // the column must give back.
    struct Case {
        const char* Column;
        std::function<void(IKernParameter&)> Set;
        Variant Expected;
    };
    // Each case inserts a row of its own that fills ID and one column; the others stay null, so a
    // column may appear several times. A currency of -98765400 ten-thousandths is expected as
    // -9876.54. The lambdas that capture by reference use binary and when, which outlive the loop.
    const std::vector<Case> cases = {
        {"I", [](IKernParameter& p) { p.SetAsInteger(-2147483647); }, Variant(int32_t(-2147483647))},
        {"S", [](IKernParameter& p) { p.SetAsSmallInt(-32768); }, Variant(int32_t(-32768))},
        {"D", [](IKernParameter& p) { p.SetAsFloat(3.25e-7); }, Variant(3.25e-7)},
        {"TXT", [](IKernParameter& p) { p.SetAsString("Grüße aus Zürich, ÄÖÜ äöü é €"); }, Variant("Grüße aus Zürich, ÄÖÜ äöü é €")},
        {"TXT", [](IKernParameter& p) { p.SetAsString(""); }, Variant("")},
        {"TS", [&](IKernParameter& p) { p.SetAsDateTime(when); }, Variant::FromDateTime(when)},
        {"B", [&](IKernParameter& p) { p.SetAsBlob(binary); }, Variant(binary)},
        {"M", [](IKernParameter& p) { p.SetAsMemo("Notiz\nmit Zeilen und Umlauten: ö"); }, Variant("Notiz\nmit Zeilen und Umlauten: ö")},
        {"N", [](IKernParameter& p) { p.SetAsFloat(1234.5); }, Variant(1234.5)},
        {"N", [](IKernParameter& p) { p.SetAsCurrency(Currency::FromScaled(-98765400)); }, Variant(-9876.54)},
        {"BO", [](IKernParameter& p) { p.SetAsBoolean(true); }, Variant(true)},
        {"TXT", [](IKernParameter& p) { p.Clear(); }, Variant::Null()},
        {"I", [](IKernParameter& p) { p.SetValue(Variant::Null()); }, Variant::Null()},
    };
    IKernQuery* q = db_->CreateQuery();
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Column) + " " + std::to_string(id + 1));
        ++id;
        q->GetSQL() = {std::string("INSERT INTO V (ID, ") + c.Column + ") VALUES (:ID, :VAL)"};
        // Written in lower case although the statement says :ID, so the lookup by name has to
        // ignore case.
        q->ParamByName("id")->SetAsInteger(id);
        c.Set(*q->ParamByName("VAL"));
        q->ExecSQL();
        q->GetSQL() = {std::string("SELECT ") + c.Column + " FROM V WHERE ID = ?"};
        q->GetParam(0)->SetAsInteger(id);
        q->Open();
        ASSERT_FALSE(q->Eof());
        const Variant got = q->GetFields().Fields(0).GetValue();
        // The expected kind picks the comparison. Date and time values may differ by rounding:
        // counted in days, 1e-8 is 0.864 milliseconds, so the half second in the value still has
        // to survive.
        if (c.Expected.Kind() == VarKind::DateTime) {
            EXPECT_NEAR(got.AsDateTime(), c.Expected.AsDateTime(), 1e-8);
        } else if (c.Expected.Kind() == VarKind::Double) {
            // Allows a few units in the last place, for the floating-point column as well as for
            // the NUMERIC one read as a double.
            EXPECT_DOUBLE_EQ(got.AsDouble(), c.Expected.AsDouble());
        } else {
            EXPECT_TRUE(got == c.Expected) << "got \"" << (got.IsEmptyOrNull() ? "(null)" : got.AsString()) << "\"";
        }
        q->Close();
    }
    ReleaseQuery(q);
}

TEST_P(EngineInterfaceTest, AParameterNamedTwiceIsOneParameter) {
    Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, ':NOPARAM')", "INSERT INTO T (ID, NAME) VALUES (2, 'b')"});
    OwnQuery q(*db_);
    // Only :X and :x are parameters, and they are the same one; the colon inside quotes and the
    // one after the comment dashes are plain text. ORDER BY stands on a line of its own, and the
    // lines must reach the server with a line break between them, or the comment would swallow it.
    q->GetSQL() = {"SELECT ID FROM T WHERE ID = :X OR ID = :x + 1 OR NAME = ':NOPARAM' -- :COMMENT", "ORDER BY ID"};
    EXPECT_EQ(q->GetParamCount(), 1);
    // The first spelling in the statement gives the parameter its name.
    EXPECT_EQ(q->GetParam(0)->GetName(), "X");
    // One value must serve both places: with 1, row 1 matches ID = :X and row 2 matches ID = :x +
    // 1. If only the first place were filled, row 2 would be missing.
    q->ParamByName("X")->SetAsInteger(1);
    q->Open();
    std::vector<int32_t> ids;
    for (; !q->Eof(); q->Next()) ids.push_back(q->GetFields().Fields(0).AsInteger());
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
}

TEST_P(EngineInterfaceTest, ATableReadsAppendsAndEditsRows) {
    Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, 'eins')"});
    IKernTable* t = db_->CreateTable();
    t->SetTableName("T");
    EXPECT_EQ(t->GetTableName(), "T");
    t->Open();
    ASSERT_FALSE(t->Eof());
    EXPECT_EQ(t->GetFieldValue("NAME").AsString(), "eins");
    // Edit changes the row the table stands on, here the only one, while Append starts a new one;
    // in both cases Post writes it.
    t->Edit();
    t->SetFieldValue("NAME", Variant("één"));
    t->Post();
    t->Append();
    t->SetFieldValue("ID", Variant(int32_t(2)));
    t->SetFieldValue("NAME", Variant("zwei"));
    t->Post();
    t->Close();
    ReleaseTable(t);
    // No transaction was started, so each Post must have committed by itself for a second
    // connection to see both names.
    DbPtr other = Engine().Connect();
    EXPECT_EQ(Column(*other, "SELECT NAME FROM T ORDER BY ID"), (std::vector<Variant>{Variant("één"), Variant("zwei")}));
    std::vector<std::string> names;
    other->GetFieldNames("T", names);
    // Upper case and table order are expected from every engine, although PostgreSQL, for one,
    // folds unquoted names to lower case.
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "NAME"}));
}

// Whether a column admits no null, for a query with a parameter and for a
// table, read after the rows were read.
TEST_P(EngineInterfaceTest, RequiredTellsTheColumnsThatAdmitNoNull) {
    Exec(*db_, {"CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, TAG VARCHAR(20), N INTEGER NOT NULL)",
                "INSERT INTO R (ID, TAG, N) VALUES (1, NULL, 2)"});
    const std::vector<bool> expected{true, false, true};
    // Takes the data set interface, so that the same check serves the query and the table.
    auto required = [](IKernDataSet& d) {
        std::vector<bool> defs, fields;
        // Reads to the end on purpose: the flags have to be right after the last row too.
        for (; !d.Eof(); d.Next()) {
        }
        for (int32_t i = 0; i < d.GetFieldDefs().Count(); ++i) defs.push_back(d.GetFieldDefs().Items(i).Required);
        for (int32_t i = 0; i < d.GetFields().Count(); ++i) fields.push_back(d.GetFields().Fields(i).GetRequired());
        // The flag can be reached through the field definitions and through the fields, and both
        // ways must agree.
        EXPECT_EQ(defs, fields);
        return defs;
    };
    IKernQuery* q = db_->CreateQuery();
    q->GetSQL() = {"SELECT ID, TAG, N FROM R WHERE ID > :LOW"};
    q->ParamByName("LOW")->SetAsInteger(0);
    q->Open();
    EXPECT_EQ(required(*q), expected) << "query";
    ReleaseQuery(q);
    IKernTable* t = db_->CreateTable();
    t->SetTableName("R");
    t->Open();
    EXPECT_EQ(required(*t), expected) << "table";
    ReleaseTable(t);
}

TEST_P(EngineInterfaceTest, AQueryReturnedToThePoolComesBackClosedWithEmptySql) {
    IKernQuery* q = AcquireQuery();
    // A query from the pool belongs to no connection until it is linked to one.
    q->LinkToDatabase(db_.get());
    q->GetSQL() = {"SELECT ID FROM T"};
    q->Open();
    ReleaseQuery(q);
    EXPECT_EQ(GetDbPoolCounts().FreeQueries, 1);
    IKernQuery* again = AcquireQuery();
    // The same pointer shows that the object was reused, so the checks after it really test what
    // the return to the pool reset.
    EXPECT_EQ(again, q);
    EXPECT_TRUE(again->Eof()) << "closed";
    EXPECT_TRUE(again->GetSQL().empty());
    EXPECT_EQ(GetDbPoolCounts().QueriesInUse, 1);
    again->ReturnToPool();
    IKernTable* t = AcquireTable();
    t->LinkToDatabase(db_.get());
    t->ReturnToPool();
    EXPECT_EQ(AcquireTable(), t);
    ReleaseTable(t);
}

TEST_P(EngineInterfaceTest, QueriesAndTablesMadeByTheConnectionAreFreedNotPooled) {
    IKernQuery* q = db_->CreateQuery();
    IKernTable* t = db_->CreateTable();
    // The release functions serve both kinds of object: one made by the connection is freed, so
    // none of the four counts may rise.
    ReleaseQuery(q);
    ReleaseTable(t);
    const TKernDbPoolCounts c = GetDbPoolCounts();
    EXPECT_EQ(c.FreeQueries + c.QueriesInUse + c.FreeTables + c.TablesInUse, 0);
}

TEST_P(EngineInterfaceTest, AReturnedConnectionIsHandedOutWithItsOwnName) {
    IKernDataBase* first = AcquireDatabase("A");
    Engine().Configure(*first);
    const std::string name = first->GetDatabaseName();
    first->Open();
    EXPECT_EQ(Count(*first), 0);
    first->ReturnToPool();
    EXPECT_FALSE(first->GetConnected()) << "a connection returned to the pool is closed";
    // The pool hands out the free connection although another name is asked for; it keeps the
    // database name it was configured with.
    IKernDataBase* second = AcquireDatabase("B");
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetDatabaseName(), name);
    ReleaseDatabase(second);
}

TEST_P(EngineInterfaceTest, GetDatabasePoolsOnlyOnTheInstalledEngine) {
    IKernDataBase* pooled = GetInstalledDbObjectFactory()->GetDatabase("p");
    EXPECT_EQ(GetDbPoolCounts().DatabasesInUse, 1);
    // Forwards to the real factory but is not the installed one, so its GetDatabase must make a
    // new connection and leave the count in use at 1.
    OtherEngine other(GetInstalledDbObjectFactory());
    IKernDataBase* fresh = other.GetDatabase("p");
    EXPECT_NE(fresh, pooled);
    EXPECT_EQ(GetDbPoolCounts().DatabasesInUse, 1);
    ReleaseDatabase(fresh);
    ReleaseDatabase(pooled);
    // Only the pooled connection went back; the fresh one was freed on release.
    EXPECT_EQ(GetDbPoolCounts().FreeDatabases, 1);
}

TEST_P(EngineInterfaceTest, AnotherEngineBlocksTheInstallationAndInstallingTwiceIsHarmless) {
    // SetUp has installed the engine already, so this is the second installation.
    EXPECT_NO_THROW(Engine().Install());
    EXPECT_EQ(GetInstalledDbObjectFactory(), Engine().Factory());
    OtherEngine other(Engine().Factory());
    SetInstalledDbObjectFactory(&other);
    try {
        Engine().Install();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.what(), Engine().InstallRefusal());
    }
    // Puts the real factory back before the local one goes out of scope; the slot would otherwise
    // keep a pointer to a destroyed object.
    SetInstalledDbObjectFactory(Engine().Factory());
}

// The server ends the connection (outside a transaction): the next
// statements reconnect and run.
TEST_P(EngineInterfaceTest, AConnectionEndedByTheServerIsReconnected) {
    Column(*db_, "SELECT COUNT(*) FROM T");
    if (!Engine().EndServerConnection(*db_)) GTEST_SKIP() << "no server";
    EXPECT_EQ(Count(*db_), 0);
    // Ended a second time, so that a write has to reconnect as well as the read before it.
    ASSERT_TRUE(Engine().EndServerConnection(*db_));
    Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (1, 'after')"});
    EXPECT_EQ(Count(*Engine().Connect()), 1);
}

// The server ends the connection inside a transaction that has done work:
// the connection is repaired, but the work is not repeated on the new one;
// the transaction fails as a whole and nothing of it is committed.
TEST_P(EngineInterfaceTest, ATransactionWhoseConnectionTheServerEndedFailsAsAWhole) {
    // Both ways a caller can end the lost transaction are tried, on the same connection one after
    // the other.
    for (const bool endWithCommit : {false, true}) {
        SCOPED_TRACE(endWithCommit ? "ended with Commit" : "ended with Rollback");
        db_->StartTransaction();
        Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (10, 'first')"});
        if (!Engine().EndServerConnection(*db_)) GTEST_SKIP() << "no server";
        OwnQuery q(*db_);
        q->GetSQL() = {"INSERT INTO T (ID, NAME) VALUES (11, 'second')"};
        // Were the statement simply repeated on the new connection, row 11 would be stored without
        // row 10.
        EXPECT_THROW(q->ExecSQL(), Exception) << "the second statement ran without the first";
        EXPECT_TRUE(db_->GetConnected()) << "the connection is repaired for the next work";
        EXPECT_FALSE(db_->GetInTransaction());
        if (endWithCommit) {
            try {
                // The transaction is gone by now, yet Commit has to raise, or the caller would
                // take the lost rows for stored. Rollback stays quiet, because what it asks for
                // has already happened.
                db_->Commit();
                ADD_FAILURE() << "a lost transaction was reported as committed";
            } catch (const EDatabaseError& e) {
                EXPECT_NE(std::string(e.what()).find("nothing of it was committed"), std::string::npos) << e.what();
            }
        } else {
            EXPECT_NO_THROW(db_->Rollback());
        }
        EXPECT_EQ(Count(*Engine().Connect()), 0);
        // Shows that the repaired connection commits again, and empties T so that the second round
        // can insert row 10 and count from 0.
        Exec(*db_, {"INSERT INTO T (ID, NAME) VALUES (12, 'later')", "DELETE FROM T"});
    }
}

}  // namespace kalmor::enginetest

// Runs the suite against the engines (pointers to TEngineUnderTest objects
// that live as long as the program).
#define INSTANTIATE_ENGINE_INTERFACE_SUITE(prefix, ...)                                             \
    using ::kalmor::enginetest::EngineInterfaceTest;                                                \
    INSTANTIATE_TEST_SUITE_P(prefix, EngineInterfaceTest,                                           \
                             ::testing::Values(__VA_ARGS__),                                         \
                             [](const auto& info) { return info.param->Name(); })
