#pragma once
// What the engines' tests share: how a test reaches one engine's databases
// (TEngineUnderTest) and small helpers on any connection.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xonLoggerU.h"
#include "persistence/db/KernDBInterfaces.h"

namespace kalmor::enginetest {

// Frees a connection through the pool operations (a connection that did not
// come from the pool is closed and freed).
struct ReleaseDb {
    void operator()(IKernDataBase* db) const { ReleaseDatabase(db); }
};
using DbPtr = std::unique_ptr<IKernDataBase, ReleaseDb>;

// How the suite reaches one engine's databases.
class TEngineUnderTest {
public:
    virtual ~TEngineUnderTest() = default;
    virtual std::string Name() const = 0;
    // Empty when the engine's server is here; else why its tests are skipped.
    virtual std::string Unavailable() const = 0;
    virtual void Install() = 0;
    // The engine's factory, and the message its installation raises while
    // another engine is installed.
    virtual TKernDbObjectFactory* Factory() = 0;
    virtual std::string InstallRefusal() const = 0;
    // Makes a new, empty database and answers an open connection to it.
    virtual DbPtr CreateDatabase() = 0;
    // Makes a new, empty database (in place of the one last made) in the
    // dialect whose NUMERIC(18,4) keeps every digit of an amount: Firebird's
    // dialect 3 (its dialect 1 keeps it as a double).
    virtual DbPtr CreateExactDatabase() { return CreateDatabase(); }
    // Another open connection to the database last made.
    virtual DbPtr Connect() = 0;
    // Sets up a connection of this engine (one from the pool) to reach the
    // database last made; it is not opened.
    virtual void Configure(IKernDataBase& db) = 0;
    // Removes the database last made; every connection to it is closed.
    virtual void DropDatabase() = 0;
    // Column types for bytes, for long text and for an amount of the whole
    // range with four decimals.
    virtual std::string BlobType() const = 0;
    virtual std::string MemoType() const = 0;
    virtual std::string AmountType() const = 0;
    // Ends the server's side of the connection, as an administrator would;
    // false when the engine has no server here.
    virtual bool EndServerConnection(IKernDataBase& victim) = 0;
};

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

// Runs statements one by one (outside a transaction each commits at once).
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

// Collects the lines logged to one logger ("kalmor." + category).
class LogCapture {
public:
    explicit LogCapture(const std::string& category) : logger_("kalmor." + category) {
        AddLogEventAppender("enginetest", [this](const LogEvent& e) {
            if (e.Category == logger_) lines_.push_back(e.Level + " " + e.Message);
        });
        SetDebugCategories(logger_);
        // Debug lines reach the appenders once the logger hierarchy exists.
        LogInfo("enginetest", "log capture started");
    }
    ~LogCapture() { RemoveLogEventAppender("enginetest"); }
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(const std::string& text) const {
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    std::string logger_;
    std::vector<std::string> lines_;
};

// A factory of another class than the installed one, making the same objects.
class OtherEngine : public TKernDbObjectFactory {
public:
    explicit OtherEngine(TKernDbObjectFactory* real) : real_(real) {}
    IKernQuery* CreateQuery() override { return real_->CreateQuery(); }
    IKernTable* CreateTable() override { return real_->CreateTable(); }
    IKernDataBase* CreateDatabase(const std::string& name) override { return real_->CreateDatabase(name); }
    IKernDataBase* FindDatabase(const std::string& name) override { return real_->FindDatabase(name); }

private:
    TKernDbObjectFactory* real_;
};

}  // namespace kalmor::enginetest
