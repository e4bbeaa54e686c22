// The database manager: connection parameters to connections, the
// connection string, Firebird names, the password handling and the version
// check.
#include <gtest/gtest.h>

#include "ManagerTestSupport.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonUtils.h"
#include "kerncore/KernExceptions.h"
#include "persistence/odbc/KernADOInterfaces.h"

namespace kalmor {
namespace {

using managertest::ManagerOnEngine;

// The expected strings fix the order: the parameters keep their list order, except that the user
// is taken out and put behind them, followed by the application name and the computer. In the
// first list "User ID" stands before "Data Source" and comes out after it.
TEST(DBManager, TheConnectionStringKeepsTheListOrderAndNeverHoldsThePassword) {
    const std::string tail = ";Application Name=Kalmor;Workstation ID=" + GetLocalComputerName();
    EXPECT_EQ(DBManager::BuildAdoConnectionString({"Provider=SQLOLEDB.1", "Initial Catalog=Kalmor", "User ID=kalmor",
                                                   "Password=S3cr3t-Scrambled", "Data Source=sql1"}),
              "Provider=SQLOLEDB.1;Initial Catalog=Kalmor;Data Source=sql1;User ID=kalmor" + tail);
    // "User Name" wins over "User ID"; the password keys and SERVER never go in.
    EXPECT_EQ(DBManager::BuildAdoConnectionString({"provider=x", "SERVER=s", "PlainPassword=p", "PWP=false",
                                                   "user id=b", "Initial Catalog=K", "User Name=a", "Extra=1"}),
              "provider=x;Initial Catalog=K;Extra=1;User ID=a" + tail);
    // Each list lacks one required key, and Message is the exact text raised for it: the first has
    // no user, the second no "Initial Catalog".
    struct Case {
        std::vector<std::string> Params;
        const char* Message;
    };
    for (const Case& c : {Case{{"Provider=x", "Initial Catalog=K"}, "Fehler in ADO Verbindungsparameter: keine User ID angegeben"},
                          Case{{"Provider=x", "User ID=u"}, "Fehler in ADO Verbindungsparameter: keine Datenbank angegeben."}}) {
        // The failure line is reached only when the call returns without raising. The catch is
        // written out because the text of the message matters here, not just the type of the
        // exception.
        try {
            DBManager::BuildAdoConnectionString(c.Params);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

// Ini lines built to smuggle a password into the connection string: every
// value stays one value, and the driver's string made of it holds none.
TEST(DBManager, NoParameterPutsAPasswordIntoTheConnectionString) {
    const std::string tail = ";Application Name=Kalmor;Workstation ID=" + GetLocalComputerName();
    // The ODBC string carries the same application and computer names as the ADO tail, but under
    // the keys APP and WSID and closed by a semicolon.
    const std::string odbcTail = "APP=Kalmor;WSID=" + GetLocalComputerName() + ";";
    struct Case {
        std::vector<std::string> Params;
        std::string Ado;
        std::string Odbc;
    };
    // A value with a semicolon is quoted in the ADO string and put in braces in the ODBC string:
    // s;PWD=x becomes "s;PWD=x" and then {s;PWD=x}. A quote inside is doubled for ADO and single
    // again for ODBC, as in the third case. Password keys are dropped in other letter case, with
    // blanks around them or inside a longer name such as DbPassword; the last case also drops keys
    // that contain a semicolon or braces.
    const Case cases[] = {
        {{"Initial Catalog=K", "User ID=u", "Data Source=s;PWD=x"},
         "Initial Catalog=K;Data Source=\"s;PWD=x\";User ID=u" + tail,
         "Driver=FreeTDS;Database=K;Server={s;PWD=x};UID=u;" + odbcTail},
        {{"Initial Catalog=K", "User ID=u;PWD=x", "Pwd=y", " PWD =z", "DbPassword=w"},
         "Initial Catalog=K;User ID=\"u;PWD=x\"" + tail, "Driver=FreeTDS;Database=K;UID={u;PWD=x};" + odbcTail},
        {{"Initial Catalog=K\";PWD=x", "User ID=u", "Extra='a';PWD=y"},
         "Initial Catalog=\"K\"\";PWD=x\";Extra=\"'a';PWD=y\";User ID=u" + tail,
         "Driver=FreeTDS;Database={K\";PWD=x};Extra={'a';PWD=y};UID=u;" + odbcTail},
        {{"Initial Catalog=K", "User ID=u", "PWD;Extra=x", "{PWD}=y", "SaveFile=/tmp/k"},
         "Initial Catalog=K;User ID=u" + tail, "Driver=FreeTDS;Database=K;UID=u;" + odbcTail},
    };
    for (const Case& c : cases) {
        // The ODBC string is built from the ADO string just produced, not from the expected one,
        // so the two conversions are tested as a chain. The third parameter labels a failure,
        // which is why each list needs at least three entries.
        const std::string ado = DBManager::BuildAdoConnectionString(c.Params);
        EXPECT_EQ(ado, c.Ado) << c.Params[2];
        EXPECT_EQ(AdoToOdbcConnectionString(ado), c.Odbc) << c.Params[2];
    }
}

TEST(DBManager, FirebirdNamesAreJoinedAndSplitBothWays) {
    struct Join {
        const char* Driver;
        const char* Server;
        const char* Database;
        const char* Joined;
    };
    // With the INTRBASE driver, in whatever letter case, server and path are joined by a colon, or
    // by a backslash when the server starts with two backslashes. An empty server leaves the bare
    // path. With another driver the server name comes back alone and the path is ignored.
    for (const Join& c : {Join{"intrbase", "srv", "C:\\db\\x.gdb", "srv:C:\\db\\x.gdb"},
                          Join{"INTRBASE", "\\\\srv", "C:\\db\\x.gdb", "\\\\srv\\C:\\db\\x.gdb"},
                          Join{"IntrBase", "host", "/path/db.fdb", "host:/path/db.fdb"},
                          Join{"INTRBASE", "host/3051", "/path/db.fdb", "host/3051:/path/db.fdb"},
                          Join{"INTRBASE", "", "/path/db.fdb", "/path/db.fdb"},
                          Join{"OTHER", "srv", "/path/db.fdb", "srv"}}) {
        std::vector<std::string> params = {std::string("DRIVER=") + c.Driver, std::string("ServerName=") + c.Server,
                                           std::string("DatabaseName=") + c.Database};
        EXPECT_EQ(DBManager::GetServerName(params), c.Joined) << c.Server;
        EXPECT_EQ(params.size(), 3u) << "GetServerName works on a copy";
        // Unlike GetServerName, this changes the list it is given: the joined name replaces
        // ServerName and DatabaseName disappears. For the driver OTHER both entries stay as they
        // were.
        DBManager::NormalizeFirebirdParams(params);
        EXPECT_EQ(DBManager::ParamValue(params, "ServerName"), c.Joined);
        EXPECT_EQ(DBManager::HasParam(params, "DatabaseName"), std::string(c.Driver) == "OTHER");
    }
    struct Split {
        const char* Name;
        const char* Server;
        const char* Path;
    };
    // A single letter before the colon is a drive, so C:\db\x.gdb has a path and no server, while
    // srv:C:\db\x.gdb splits at its first colon. A name with neither a server nor a full path,
    // such as x.gdb, and a server without a path, such as \\srv, give two empty texts.
    for (const Split& c : {Split{"\\\\srv\\C:\\db\\x.gdb", "srv", "C:\\db\\x.gdb"},
                           Split{"srv:C:\\db\\x.gdb", "srv", "C:\\db\\x.gdb"},
                           Split{"host:/path/db.fdb", "host", "/path/db.fdb"},
                           Split{"host/3051:/path/db.fdb", "host/3051", "/path/db.fdb"},
                           Split{"C:\\db\\x.gdb", "", "C:\\db\\x.gdb"}, Split{"x.gdb", "", ""},
                           Split{"\\\\srv", "", ""}}) {
        // No case expects "?", so the comparisons also prove that both outputs are written when
        // there is nothing to split off.
        std::string server = "?", path = "?";
        DBManager::SplitServerPath(c.Name, server, path);
        EXPECT_EQ(server, c.Server) << c.Name;
        EXPECT_EQ(path, c.Path) << c.Name;
        EXPECT_EQ(DBManager::ExtractLocalPath(c.Name), c.Path);
    }
}

// Keeps the last name passed to it, so that a test can see which database name CreateConnection
// reports to its caller.
class NameHolder : public IKernDatabaseNameHolder {
public:
    void SetDatabaseName(const std::string& name) override { Name = name; }
    std::string Name;
};

TEST(DBManager, TheParametersChooseTheEngine) {
    NameHolder handle;
    std::vector<std::string> firebird = {"DRIVER=INTRBASE", "ServerName=host/3051", "DatabaseName=/data/k.fdb",
                                         "User Name=SYSDBA", "PlainPassword=pw"};
    // Besides returning the connection, this first call installs the Firebird engine for the
    // process, which the next check reads back. The handle gets the joined name, the same one the
    // connection reports.
    IKernDataBase* fb = DBManager::CreateConnection(firebird, &handle);
    EXPECT_EQ(GetInstalledDbObjectFactory(), TKernFIBObjectFactory::Instance());
    ASSERT_TRUE(dynamic_cast<TKernFIBDatabase*>(fb));
    EXPECT_EQ(fb->GetDatabaseName(), "host/3051:/data/k.fdb");
    EXPECT_EQ(dynamic_cast<TKernFIBDatabase*>(fb)->GetFbDatabase().GetUserName(), "SYSDBA");
    EXPECT_EQ(handle.Name, "host/3051:/data/k.fdb");
    EXPECT_FALSE(fb->GetConnected()) << "the caller opens it";
    EXPECT_TRUE(fb->GetScreenCursor());
    // The other engine's connection is made outside the pool.
    std::vector<std::string> ado = {"Provider=SQLOLEDB", "Initial Catalog=Kalmor", "User ID=kalmor",
                                    "PlainPassword=pw"};
    IKernDataBase* sql = DBManager::CreateConnection(ado, &handle);
    auto* c = dynamic_cast<TKernADOConnection*>(sql);
    // The cast must have worked before the lines below use the pointer, so a failure here has to
    // end the test.
    ASSERT_TRUE(c);
    EXPECT_EQ(sql->GetDatabaseName(), "Kalmor");
    EXPECT_EQ(c->GetConnectionString(), DBManager::BuildAdoConnectionString(ado));
    EXPECT_EQ(c->GetCommandTimeout(), 240);
    EXPECT_FALSE(sql->GetLoginPrompt());
    EXPECT_EQ(handle.Name, "Kalmor");
    // Two connections are held at this point, but only the Firebird one counts, because the other
    // was made outside the pool.
    EXPECT_EQ(GetDbPoolCounts().DatabasesInUse, 1);
    ReleaseDatabase(sql);
    ReleaseDatabase(fb);
    DBManager::SetSuppressScreenCursor(true);
    fb = DBManager::CreateConnection(firebird, nullptr);
    EXPECT_FALSE(fb->GetScreenCursor()) << "a process without a user interface shows no busy cursor";
    ReleaseDatabase(fb);
}

// The rule is one-sided: with Firebird installed, parameters of the SQL engine still give a
// connection, as in the test before; with the SQL engine installed, Firebird parameters raise.
TEST(DBManager, FirebirdParametersOnTheOtherEngineRaise) {
    std::vector<std::string> ado = {"Provider=SQLOLEDB", "Initial Catalog=Kalmor", "User ID=kalmor"};
    // Made only for its effect on the process: the SQL engine is installed by it and stays
    // installed after the connection is released.
    ReleaseDatabase(DBManager::CreateConnection(ado, nullptr));
    std::vector<std::string> firebird = {"ServerName=/data/k.fdb", "User Name=SYSDBA"};
    EXPECT_THROW(DBManager::CreateConnection(firebird, nullptr), EKern);
}

// A connection of its own is of the engine its parameters select, whichever
// engine the process installed, and is never pooled: a converter holds a
// source of one engine and a target of the other.
TEST(DBManager, AnOwnConnectionLeavesTheInstalledEngineAlone) {
    std::vector<std::string> ado = {"Provider=SQLOLEDB", "Initial Catalog=Kalmor", "User ID=kalmor", "PlainPassword=pw"};
    IKernDataBase* sql = DBManager::CreateOwnConnection(ado);
    // Checked before any engine is installed by hand, since it must show that making an own
    // connection does not install one as a side effect.
    EXPECT_EQ(GetInstalledDbObjectFactory(), nullptr) << "no engine is installed";
    // Installing the SQL engine makes the Firebird connection below the one of the other engine,
    // the case in which CreateConnection would raise.
    InstallADOInterfaces();
    std::vector<std::string> firebird = {"DRIVER=INTRBASE", "ServerName=", "DatabaseName=/data/k.fdb", "User Name=SYSDBA",
                                         "PlainPassword=pw"};
    IKernDataBase* fb = DBManager::CreateOwnConnection(firebird);
    ASSERT_TRUE(dynamic_cast<TKernFIBDatabase*>(fb));
    EXPECT_EQ(fb->GetDatabaseName(), "/data/k.fdb");
    ASSERT_TRUE(dynamic_cast<TKernADOConnection*>(sql));
    EXPECT_EQ(sql->GetDatabaseName(), "Kalmor");
    EXPECT_EQ(GetInstalledDbObjectFactory(), TKernADOObjectFactory::Instance());
    // Both own connections are still held here, so a count of 0 shows that the pool does not know
    // them.
    EXPECT_EQ(GetDbPoolCounts().DatabasesInUse, 0);
    ReleaseDatabase(fb);
    ReleaseDatabase(sql);
    EXPECT_EQ(GetDbPoolCounts().FreeDatabases, 0) << "given back, they are freed";
    // The pooled connection still refuses the engine that is not installed.
    EXPECT_THROW(DBManager::CreateConnection(firebird, nullptr), EKern);
}

// Long passwords that the user name does not give away stay scrambled in
// the connection and are decoded at connect time; the others are handed over.
TEST(DBManager, ThePasswordIsProtectedWhenItIsWorthIt) {
    struct Case {
        const char* What;
        std::string Plain;
        std::string User;
        std::vector<std::string> Extra;
        bool Protected;
    };
    // The limit lies between 9 and 10 characters. The last password has 12 and would be long
    // enough, but it is the beginning of the user name "kalmor-admin-2" and so is handed over.
    // "PWP=FALSE" switches the protection off whatever the length.
    const std::vector<Case> cases = {
        {"9 characters", "123456789", "SYSDBA", {}, false},
        {"10 characters", "1234567890", "SYSDBA", {}, true},
        {"10 characters with PWP off", "1234567890", "SYSDBA", {"PWP=FALSE"}, false},
        {"within the user name", "kalmor-admin", "kalmor-admin-2", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string stored = ScrambleSetting(c.Plain, DBManager::kDatabasePasswordKey);
        std::vector<std::string> params = {"ServerName=/data/k.fdb", "User Name=" + c.User, "Password=" + stored};
        params.insert(params.end(), c.Extra.begin(), c.Extra.end());
        IKernDataBase* db = DBManager::CreateConnection(params, nullptr);
        auto& fb = dynamic_cast<TKernFIBDatabase&>(*db);
        const TKernDbCallbackSlot decoder = db->GetPasswordDecoder();
        // The decoder and the after-connect step come as a pair: one supplies the password for
        // connecting, the other wipes it afterwards. In the protected cases the connection's own
        // password therefore stays empty.
        EXPECT_EQ(static_cast<bool>(decoder), c.Protected);
        EXPECT_EQ(static_cast<bool>(db->GetAfterConnect()), c.Protected);
        EXPECT_EQ(fb.GetFbDatabase().GetPassword(), c.Protected ? "" : c.Plain);
        if (c.Protected) {
            EXPECT_EQ(decoder.Callback(decoder.UserData, stored), c.Plain);
        }
        ReleaseDatabase(db);
    }
    // PlainPassword wins over Password, and it is handed over although its 13 characters pass the
    // length limit. The scrambled one has 10 characters and would be protected if it stood alone.
    std::vector<std::string> plain = {"ServerName=/data/k.fdb", "User Name=SYSDBA", "PlainPassword=given plainly",
                                      "Password=" + ScrambleSetting("1234567890", DBManager::kDatabasePasswordKey)};
    IKernDataBase* db = DBManager::CreateConnection(plain, nullptr);
    EXPECT_EQ(dynamic_cast<TKernFIBDatabase&>(*db).GetFbDatabase().GetPassword(), "given plainly");
    EXPECT_FALSE(db->GetPasswordDecoder());
    ReleaseDatabase(db);
}

// The protected password reaches the server only while connecting: the
// after-connect step wipes our copy and reports how many it wiped.
TEST(DBManager, TheDecodedPasswordIsWipedAfterConnecting) {
    auto& pg = managertest::Postgres();
    if (!pg.Unavailable().empty()) GTEST_SKIP() << pg.Unavailable();
    pg.Install();
    // The connection that comes with the new database is not needed and is closed at once; the
    // database stays until DropDatabase. It has to exist before the parameters are read, because
    // they contain its name.
    pg.CreateDatabase().reset();
    std::vector<std::string> params = managertest::PostgresParams();
    // Relies on PostgresParams putting PlainPassword last. Left in, it would win over the
    // scrambled password and nothing would be protected.
    params.pop_back();  // PlainPassword
    const std::string plain = odbctest::TestPassword();
    // A shorter password would be handed over unprotected, and there would be no after-connect
    // step to test.
    ASSERT_GE(plain.size(), 10u);
    params.push_back("Password=" + ScrambleSetting(plain, DBManager::kDatabasePasswordKey));
    IKernDataBase* db = DBManager::CreateConnection(params, nullptr);
    const TKernDbCallbackSlot wipe = db->GetAfterConnect();
    ASSERT_TRUE(wipe);
    std::vector<std::string> reports;
    // Wraps the original step instead of replacing it: the wrapper passes on the user data
    // registered with it, records the answer and returns it unchanged. It refers to local
    // variables, so connecting has to happen while they are alive.
    db->SetAfterConnect([&](void* user, const std::string& stored) {
        reports.push_back(wipe.Callback(user, stored));
        return reports.back();
    }, wipe.UserData);
    db->Open();
    EXPECT_TRUE(db->GetConnected());
    // One entry "1" means that the step ran once and wiped one copy; the second wipe below then
    // finds none left.
    EXPECT_EQ(reports, (std::vector<std::string>{"1"}));
    EXPECT_EQ(WipeSecretCopies(plain), 0);
    EXPECT_EQ(dynamic_cast<TKernADOConnection&>(*db).GetConnectionString().find(plain), std::string::npos);
    ReleaseDatabase(db);
    pg.DropDatabase();
}

TEST_P(ManagerOnEngine, TheVersionCheckComparesTheFirstThreeNumbers) {
    struct Case {
        const char* What;
        std::vector<std::string> Statements;
        bool Equal;
        const char* Version;
        const char* Error;
    };
    const std::vector<Case> cases = {
        {"equal", {"INSERT INTO DBVERSION (DBVERSION) VALUES ('6.1.2')"}, true, "6.1.2", nullptr},
        {"older", {"INSERT INTO DBVERSION (DBVERSION) VALUES ('6.1.1')"}, false, "6.1.1", nullptr},
        {"newer", {"INSERT INTO DBVERSION (DBVERSION) VALUES ('6.1.3')"}, false, "",
         "Datenbankversion (6.1.3) ist neuer als Programmversion (6.1.2.7).\nKalmor kann nicht ausgeführt werden."},
        {"no row", {}, true, "", nullptr},
        {"two rows", {"INSERT INTO DBVERSION (DBVERSION) VALUES ('9.0.0')", "INSERT INTO DBVERSION (DBVERSION) VALUES ('9.0.1')"},
         true, "", nullptr},
    };
    IKernDataBase& db = Db();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The table is made anew for each case and dropped at its end, so rows of one case cannot
        // turn the next into a case with two rows.
        enginetest::Exec(db, {"CREATE TABLE DBVERSION (DBVERSION VARCHAR(20), UPGRADELOCK VARCHAR(100))"});
        enginetest::Exec(db, c.Statements);
        // The preset "?" shows that the check writes the version even where the expected result is
        // empty.
        std::string version = "?";
        // The check runs on a connection of its own, closed before the table changes.
        enginetest::DbPtr check = Engine().Connect();
        if (c.Error) {
            try {
                DBManager::CheckDBVersionAgainst(check.get(), "6.1.2.7", version);
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), c.Error);
            }
        } else {
            EXPECT_EQ(DBManager::CheckDBVersionAgainst(check.get(), "6.1.2.7", version), c.Equal);
            EXPECT_EQ(version, c.Version);
        }
        check.reset();
        enginetest::Exec(db, {"DROP TABLE DBVERSION"});
    }
    // Without the column the version is 3.0.3; without the table the
    // engine's error reaches the caller.
    enginetest::Exec(db, {"CREATE TABLE DBVERSION (OTHER INTEGER)", "INSERT INTO DBVERSION (OTHER) VALUES (1)"});
    std::string version;
    enginetest::DbPtr check = Engine().Connect();
    // The assumed version 3.0.3 is older than 6.1.2, so the result is false and no error is
    // raised.
    EXPECT_FALSE(DBManager::CheckDBVersionAgainst(check.get(), "6.1.2.7", version));
    EXPECT_EQ(version, "3.0.3");
    check.reset();
    enginetest::Exec(db, {"DROP TABLE DBVERSION"});
    check = Engine().Connect();
    EXPECT_THROW(DBManager::CheckDBVersionAgainst(check.get(), "6.1.2.7", version), Exception);
    EXPECT_EQ(GetDbPoolCounts().QueriesInUse, 0) << "the query goes back to the pool also on failure";
}

// Runs the fixture's tests in this file once per engine, with the engine's name as the suffix of
// the test name, such as "/Firebird". An engine that is not available skips its run in SetUp.
INSTANTIATE_TEST_SUITE_P(Engines, ManagerOnEngine, ::testing::Values(managertest::Firebird(), managertest::Odbc()),
                         managertest::EngineName);

}  // namespace
}  // namespace kalmor
