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

// Creates the database file and answers a connected connection to it.
inline std::unique_ptr<TKernFIBDatabase> CreateAndOpen(Access access, const std::string& file) {
    auto db = Connection(access, file);
    db->CreateDatabase();
    db->Open();
    return db;
}

// Runs statements one by one outside a transaction (each commits at once).
// A query made by the connection, freed with its scope.
class OwnQuery {
public:
    explicit OwnQuery(IKernDataBase& db) : q_(db.CreateQuery()) {}
    ~OwnQuery() { ReleaseQuery(q_); }
    OwnQuery(const OwnQuery&) = delete;
    OwnQuery& operator=(const OwnQuery&) = delete;
    IKernQuery* operator->() const { return q_; }
    IKernQuery* get() const { return q_; }

private:
    IKernQuery* q_;
};

inline void Exec(IKernDataBase& db, const std::vector<std::string>& statements) {
    OwnQuery q(db);
    for (const auto& s : statements) {
        q->GetSQL() = {s};
        q->ExecSQL();
    }
}

// The first column of every row of a select.
inline std::vector<Variant> Column(IKernDataBase& db, const std::string& select) {
    OwnQuery q(db);
    q->GetSQL() = {select};
    q->Open();
    std::vector<Variant> values;
    for (; !q->Eof(); q->Next()) values.push_back(q->GetFields().Fields(0).GetValue());
    return values;
}

// Collects the lines logged to the logger "kalmor.dbfibinterfaces".
class LogCapture {
public:
    LogCapture() {
        AddLogEventAppender("fbtest", [this](const LogEvent& e) {
            if (e.Category == "kalmor.dbfibinterfaces") lines_.push_back(e.Level + " " + e.Message);
        });
        SetDebugCategories("kalmor.dbfibinterfaces");
        // Debug lines reach the appenders once the logger hierarchy exists.
        LogInfo("fbtest", "log capture started");
    }
    ~LogCapture() { RemoveLogEventAppender("fbtest"); }
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(const std::string& text) const {
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    std::vector<std::string> lines_;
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

}  // namespace kalmor::fbtest
