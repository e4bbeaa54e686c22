#pragma once
// The database manager's tests run on both engines: an embedded Firebird
// database and the tests' PostgreSQL server through ODBC (skipped without
// it). Each engine gives the connection parameters of a configuration file
// section for the database it made.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/persistence/FbTestSupport.h"
#include "persistence/manager/DBManager.h"
#include "testing/persistence/odbc/OdbcTestSupport.h"

namespace kalmor::managertest {

struct ManagedEngine {
    const char* Name;
    enginetest::TEngineUnderTest* Engine;
    // The section's key=value lines for the database last made.
    std::function<std::vector<std::string>()> Params;
};

inline fbtest::FirebirdEngine& EmbeddedFirebird() {
    static fbtest::FirebirdEngine engine(fbtest::Access::Embedded);
    return engine;
}
inline odbctest::PostgresOdbcEngine& Postgres() {
    static odbctest::PostgresOdbcEngine engine;
    return engine;
}

inline std::vector<std::string> FirebirdParams() {
    return {"DRIVER=IntrBase", "ServerName=", "DatabaseName=" + EmbeddedFirebird().File(), "User Name=SYSDBA"};
}
inline std::vector<std::string> PostgresParams() {
    return {"Provider=PostgreSQL",
            "Driver=" + odbctest::Env("KALMOR_TEST_ODBC_DRIVER"),
            "Data Source=" + odbctest::TestServer(),
            "Initial Catalog=" + Postgres().Database(),
            "BoolsAsChar=0",
            "User ID=" + odbctest::TestUser(),
            "PlainPassword=" + odbctest::TestPassword()};
}

inline const ManagedEngine* Firebird() {
    static const ManagedEngine e{"Firebird", &EmbeddedFirebird(), &FirebirdParams};
    return &e;
}
inline const ManagedEngine* Odbc() {
    static const ManagedEngine e{"OdbcPostgreSQL", &Postgres(), &PostgresParams};
    return &e;
}

// A database of the engine, made for each test and dropped afterwards.
class ManagerOnEngine : public ::testing::TestWithParam<const ManagedEngine*> {
protected:
    void SetUp() override {
        const std::string why = Engine().Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        Engine().Install();
        setup_ = Engine().CreateDatabase();
        made_ = true;
    }
    void TearDown() override {
        setup_.reset();
        if (made_) Engine().DropDatabase();
    }
    enginetest::TEngineUnderTest& Engine() { return *GetParam()->Engine; }
    std::vector<std::string> Params() { return GetParam()->Params(); }
    IKernDataBase& Db() { return *setup_; }

private:
    enginetest::DbPtr setup_;
    bool made_ = false;
};

inline std::string EngineName(const ::testing::TestParamInfo<const ManagedEngine*>& info) { return info.param->Name; }

}  // namespace kalmor::managertest
