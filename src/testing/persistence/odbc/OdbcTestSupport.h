#pragma once
// The SQL Server engine's tests reach a real ODBC data source: the
// PostgreSQL server that scripts/test.sh starts on a loopback port, through
// its ODBC driver. Its address, driver, user and password come from
// KALMOR_TEST_ODBC_SERVER ("host,port"), KALMOR_TEST_ODBC_DRIVER,
// KALMOR_TEST_ODBC_USER and KALMOR_TEST_ODBC_PASSWORD; without them the
// tests are skipped.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "testing/persistence/engines/EngineTestSupport.h"
#include "persistence/odbc/KernADOInterfaces.h"

namespace kalmor::odbctest {

inline std::string Env(const char* name) {
    const char* s = std::getenv(name);
    return s ? s : "";
}
inline std::string TestServer() { return Env("KALMOR_TEST_ODBC_SERVER"); }
inline std::string TestPassword() { return Env("KALMOR_TEST_ODBC_PASSWORD"); }
inline std::string TestUser() { return Env("KALMOR_TEST_ODBC_USER"); }

// The connection string the program writes, for a database on the test
// server (or on another "host,port"). The driver options make the data
// source answer as SQL Server does: booleans as bits.
inline std::string AdoConnectionString(const std::string& database, const std::string& server = TestServer()) {
    return "Provider=PostgreSQL;Driver=" + Env("KALMOR_TEST_ODBC_DRIVER") + ";Initial Catalog=" + database +
           ";Data Source=" + server + ";BoolsAsChar=0;User ID=" + TestUser() + ";Application Name=Kalmor";
}

// A connection (not pooled) to a database of the test server.
inline std::unique_ptr<TKernADOConnection> Connection(const std::string& database,
                                                      const std::string& server = TestServer()) {
    auto c = std::make_unique<TKernADOConnection>(database);
    c->SetConnectionString(AdoConnectionString(database, server));
    c->SetPassword(TestPassword());
    return c;
}

// The PostgreSQL server through ODBC for the engine-neutral interface
// suite: a new database per test, dropped afterwards.
class PostgresOdbcEngine : public enginetest::TEngineUnderTest {
public:
    std::string Name() const override { return "OdbcPostgreSQL"; }
    std::string Unavailable() const override {
        return TestServer().empty() ? "no ODBC test server (run scripts/test.sh)" : "";
    }
    void Install() override { InstallADOInterfaces(); }
    TKernDbObjectFactory* Factory() override { return TKernADOObjectFactory::Instance(); }
    std::string InstallRefusal() const override {
        return "Can't install ADO interfaces, another DB-interface is already installed";
    }
    enginetest::DbPtr CreateDatabase() override {
        static int counter = 0;
        database_ = "kalmor_t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        auto admin = Connection("postgres");
        admin->Open();
        enginetest::Exec(*admin, {"CREATE DATABASE " + database_});
        return Connect();
    }
    enginetest::DbPtr Connect() override {
        auto c = Connection(database_);
        c->Open();
        return enginetest::DbPtr(c.release());
    }
    void Configure(IKernDataBase& db) override {
        auto& c = dynamic_cast<TKernADOConnection&>(db);
        c.SetConnectionString(AdoConnectionString(database_));
        c.SetPassword(TestPassword());
    }
    void DropDatabase() override {
        if (database_.empty()) return;
        auto admin = Connection("postgres");
        admin->Open();
        enginetest::Exec(*admin, {"DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)"});
        database_.clear();
    }
    std::string BlobType() const override { return "BYTEA"; }
    std::string MemoType() const override { return "TEXT"; }
    // Its NUMERIC(18,4) holds 14 digits before the point only.
    std::string AmountType() const override { return "NUMERIC(19,4)"; }
    bool EndServerConnection(IKernDataBase& victim) override {
        const std::string pid = enginetest::Column(victim, "SELECT pg_backend_pid()").at(0).AsString();
        auto admin = Connection("postgres");
        admin->Open();
        enginetest::Column(*admin, "SELECT pg_terminate_backend(" + pid + ")");
        // The server process ends shortly after; wait for it (bounded).
        for (int i = 0; i < 100; ++i) {
            if (enginetest::Column(*admin, "SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + pid).at(0).AsInt64() == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    const std::string& Database() const { return database_; }

private:
    std::string database_;
};

}  // namespace kalmor::odbctest
