#pragma once
// Helpers of the Firebird tests: a temporary folder, databases made in it
// (embedded, or on the tests' own server that scripts/test.sh starts on a
// loopback port), a log capture and child processes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xonLoggerU.h"
#include "testing/persistence/engines/EngineTestSupport.h"
#include "persistence/firebird/DbFIBInterfaces.h"

extern char** environ;

namespace kalmor::fbtest {

// The test client program: the second process of the multi-process tests.
const char* FbTestClientProgram();

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalmor-fbtest.XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path_ = made;
        // The test server runs as another process; it may need to reach the folder.
        std::filesystem::permissions(path_, std::filesystem::perms::all);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The tests' server ("127.0.0.1/port") and its SYSDBA password; empty when
// the tests run without scripts/test.sh.
inline std::string TestServer() {
    const char* s = std::getenv("KALMOR_TEST_FB_SERVER");
    return s ? s : "";
}
inline std::string TestServerPassword() {
    const char* s = std::getenv("KALMOR_TEST_FB_PASSWORD");
    return s ? s : "";
}

enum class Access { Embedded, Server };
inline const char* AccessName(Access a) { return a == Access::Embedded ? "Embedded" : "Server"; }

// The database name of a file for the access kind.
inline std::string DatabaseName(Access access, const std::string& file) {
    return access == Access::Embedded ? file : TestServer() + ":" + file;
}

// A connection (not pooled) with the test credentials.
inline std::unique_ptr<TKernFIBDatabase> Connection(Access access, const std::string& file) {
    auto db = std::make_unique<TKernFIBDatabase>(DatabaseName(access, file));
    db->SetUserName("SYSDBA");
    if (access == Access::Server) db->SetPassword(TestServerPassword());
    return db;
}

// Creates the database file (in the SQL dialect) and answers a connected
// connection to it.
inline std::unique_ptr<TKernFIBDatabase> CreateAndOpen(Access access, const std::string& file, int32_t dialect = 1) {
    auto db = Connection(access, file);
    db->CreateDatabase(dialect);
    db->Open();
    return db;
}

using enginetest::Column;
using enginetest::Exec;
using enginetest::OwnQuery;

// Collects the lines logged to the logger "kalmor.dbfibinterfaces".
class LogCapture : public enginetest::LogCapture {
public:
    LogCapture() : enginetest::LogCapture("dbfibinterfaces") {}
};

// The Firebird engine for the engine-neutral interface suite: a database
// file in a temporary folder, embedded or through the tests' server.
class FirebirdEngine : public enginetest::TEngineUnderTest {
public:
    explicit FirebirdEngine(Access access) : access_(access) {}
    std::string Name() const override { return std::string("Firebird") + AccessName(access_); }
    std::string Unavailable() const override {
        return access_ == Access::Server && TestServer().empty() ? "no test server (run scripts/test.sh)" : "";
    }
    void Install() override { InstallFIBInterfaces(); }
    TKernDbObjectFactory* Factory() override { return TKernFIBObjectFactory::Instance(); }
    std::string InstallRefusal() const override {
        return "Cant install FIB interfaces, another DB-interface is already installed";
    }
    enginetest::DbPtr CreateDatabase() override {
        dir_ = std::make_unique<TempDir>();
        return enginetest::DbPtr(CreateAndOpen(access_, File()).release());
    }
    enginetest::DbPtr CreateExactDatabase() override {
        dir_ = std::make_unique<TempDir>();
        return enginetest::DbPtr(CreateAndOpen(access_, File(), 3).release());
    }
    enginetest::DbPtr Connect() override {
        auto db = Connection(access_, File());
        db->Open();
        return enginetest::DbPtr(db.release());
    }
    void Configure(IKernDataBase& db) override {
        dynamic_cast<TKernFIBDatabase&>(db).SetDatabaseName(DatabaseName(access_, File()));
        db.SetUserName("SYSDBA");
        if (access_ == Access::Server) db.SetPassword(TestServerPassword());
    }
    void DropDatabase() override { dir_.reset(); }
    std::string BlobType() const override { return "BLOB SUB_TYPE 0"; }
    std::string MemoType() const override { return "BLOB SUB_TYPE 1"; }
    // A scaled 64-bit integer (in dialect 3).
    std::string AmountType() const override { return "NUMERIC(18,4)"; }
    bool EndServerConnection(IKernDataBase&) override {
        if (access_ != Access::Server) return false;
        auto admin = Connection(access_, File());
        admin->Open();
        Exec(*admin, {"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"});
        return true;
    }

    std::string File() const { return dir_->File("engine.fdb"); }

private:
    Access access_;
    std::unique_ptr<TempDir> dir_;
};

// Starts the test client program with the arguments; Wait answers its exit code.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        std::vector<std::string> all{FbTestClientProgram()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    int Wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        if (waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~Child() { Wait(); }

private:
    pid_t pid_ = -1;
};

// A Firebird server of a test's own, for tests that kill it and start it
// again without touching the tests' shared server: its own root, lock
// folder and security database (made by the routines of
// scripts/firebird-root.sh, with a random SYSDBA password), on a free
// loopback port. Stopped by its pid, and its root removed, at the end.
class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    // Empty when the server is ready, else why it is not.
    const std::string& Failure() const { return failure_; }
    // Starts the server and waits until it accepts connections; false when
    // it does not within 30 seconds.
    bool Start();
    // Ends the server at once (SIGKILL), as a crash or a lost machine would.
    void Kill();
    // "127.0.0.1/port" and the SYSDBA password.
    std::string Name() const { return "127.0.0.1/" + std::to_string(port_); }
    const std::string& Password() const { return password_; }

private:
    std::string root_;
    std::string password_;
    std::string failure_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace kalmor::fbtest
