// The bulk alias statements on the ODBC test database (the test script's
// PostgreSQL server, written to in the dialect every server but SQL Server
// gets): valid there, and missing columns read as empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/addresses/BAdressen.h"
#include "persistence/sql/SqlUtils.h"
#include "testing/persistence/odbc/OdbcTestSupport.h"

namespace kalmor::test {
namespace {

// Builds a bare adresseintrag table in a fresh PostgreSQL database, fills it through Row, runs the
// statements of AliasUpdateStatements over it and reads the results back through Alias. Rows start
// with an empty alias, so any text found there afterwards was written by the statements. A contact
// row names its firm and person by kern_id, with -1 for no link. SetUp skips the test before it
// touches the server when none is available.
class AliasSqlOdbc : public ::testing::Test {
protected:
    void SetUp() override {
        if (!postgres.Unavailable().empty()) GTEST_SKIP() << postgres.Unavailable();
        postgres.Install();
        db = postgres.CreateDatabase();
        SqlHelper().SetConnection(db.get());
        enginetest::Exec(*db, {"create table adresseintrag (kern_id integer, kern_type integer, name varchar(255), "
                               "vorname varchar(255), zusatz varchar(255), zuhanden varchar(255), "
                               "standardort varchar(255), alias varchar(255), firma integer, person integer)"});
    }
    void TearDown() override {
        // GoogleTest calls this after a skipped SetUp too, when db is still null. The connection
        // goes first, because PostgreSQL refuses to drop a database that still has a session.
        db.reset();
        postgres.DropDatabase();
    }
    void Row(int id, int type, const char* name, const char* vorname, const char* zusatz, const char* zuHanden,
             const char* ort, int firma = -1, int person = -1) {
        // A null pointer is written as SQL null, not as '', since PostgreSQL keeps the two apart
        // and missing columns are what is tested.
        auto text = [](const char* v) { return v ? "'" + std::string(v) + "'" : std::string("null"); };
        enginetest::Exec(*db, {"insert into adresseintrag values (" + std::to_string(id) + "," + std::to_string(type) +
                               "," + text(name) + "," + text(vorname) + "," + text(zusatz) + "," + text(zuHanden) +
                               "," + text(ort) + ",''," + std::to_string(firma) + "," + std::to_string(person) + ")"});
    }
    std::string Alias(int id) {
        const Variant v = enginetest::Column(*db, "select alias from adresseintrag where kern_id=" + std::to_string(id)).at(0);
        return v.IsNull() ? std::string("<null>") : v.AsString();
    }

    odbctest::PostgresOdbcEngine postgres;
    enginetest::DbPtr db;
};

TEST_F(AliasSqlOdbc, TheStatementsRunAndGiveTheAliasOfTheInMemoryRule) {
    TAddressServices services;
    // With the town setting on, row 1 gives "F, Bern", and row 2, whose town is null, keeps the
    // separator: "G, ".
    services.BoolSetting = [](const std::string& name, TKernSubscriber*) { return name == "EffFirmaStringrepOrt"; };
    SetAddressServices(services);
    Row(1, 84, "F", nullptr, nullptr, nullptr, "Bern");
    Row(2, 84, "G", nullptr, nullptr, nullptr, nullptr);
    Row(3, 88, "Muster", "Max", nullptr, nullptr, nullptr);
    Row(4, 88, "Muster", nullptr, nullptr, nullptr, nullptr);
    Row(5, 102, "Haus", "Rot", nullptr, "Frau Weber", nullptr);
    Row(6, 102, nullptr, nullptr, nullptr, "Frau Weber", nullptr);
    Row(7, 85, "N", "V", nullptr, nullptr, nullptr, 1);
    // The firm part arrives here as "G,", so row 8 becomes "G,, Z" and row 9, with nothing to add,
    // stays "G,".
    Row(8, 85, nullptr, nullptr, "Z", nullptr, nullptr, 2);
    Row(9, 85, nullptr, nullptr, nullptr, nullptr, nullptr, 2);
    Row(10, 85, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 3);
    for (const TAliasUpdate& update : AliasUpdateStatements(false)) {
        std::string sql;
        // The line break keeps the last word of one line apart from the first word of the next.
        for (const std::string& line : update.Lines) sql += line + "\n";
        enginetest::Exec(*db, {sql});
    }
    const std::vector<std::string> expected = {"F, Bern", "G, ", "Muster Max", "Muster", "Haus Rot, Frau Weber",
                                               "Frau Weber", "F, Bern, N V", "G,, Z", "G,", "F, Bern, Muster Max"};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Alias(static_cast<int>(i) + 1), expected[i]) << i + 1;
}

}  // namespace
}  // namespace kalmor::test
