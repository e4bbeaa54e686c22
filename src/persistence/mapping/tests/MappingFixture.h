#pragma once
// The fixtures of the mapping tests: a small business model (the course
// example with its class path, a class of every attribute type, links of
// both kinds, a link class, table mappings 0, 1 and 2), object spaces over
// it on a real Firebird database (embedded or on the tests' server), and an
// engine that records every statement the mappers run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kern/KernModel.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "testing/persistence/RecordingEngine.h"

namespace kalmor::maptest {

// The model text of the tests.
extern const char* const kModel;
std::vector<std::string> Lines(const char* text);

enum class Access { Embedded, Server };
inline const char* AccessName(Access a) { return a == Access::Embedded ? "Embedded" : "Server"; }
// True when the tests' server is given (scripts/test.sh starts it).
bool HaveServer();
// Skips the test when the access needs the server and there is none.
#define MAPTEST_NEED(access)                                                                  \
    if ((access) == ::kalmor::maptest::Access::Server && !::kalmor::maptest::HaveServer()) \
    GTEST_SKIP() << "no test server"

// A temporary folder, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The engine that the tests install: the Firebird engine, with every
// statement text of pooled queries recorded when it runs.
using fbtest::StatementLog;
inline StatementLog& Statements() { return fbtest::RecordedStatements(); }
using fbtest::InstallRecordingEngine;

// One database: its file, a pooled connection held open for the test, and
// object spaces over it.
class Database {
public:
    Database(Access access, const std::string& file, bool create = true);
    // A new database on another server ("host/port") with its SYSDBA password.
    Database(const std::string& server, const std::string& password, const std::string& file);
    ~Database();
    const std::string& Name() const { return name_; }
    IKernDataBase* Connection() const { return db_; }
    // The first column of every row of a select (a query of its own).
    std::vector<Variant> Column(const std::string& select);
    void Exec(const std::string& statement);
    std::vector<std::string> TableNames();

private:
    void Open(const std::string& name, const std::string* password, bool create);

    std::string name_;
    IKernDataBase* db_ = nullptr;
};

// An object space over the test model on a database.
class Space {
public:
    // With generate, the storage is generated first (SQL path, silent).
    Space(Database& db, bool generate, const char* model = kModel);
    ~Space();
    TKernSystem* System() const { return system_; }
    TKernSystemDefaultMapper* Mapper() const;
    TKernModel& Model() { return model_; }
    TKernObject* New(const std::string& className) const;
    TKernClass* ClassList(const std::string& className) const;
    TKernObject* Load(int32_t dbId) const;
    void Save() const { system_->UpdateDatabase(); }
    // Discards unsaved changes and frees the system.
    void Close();

private:
    TKernModel model_;
    TKernSystem* system_ = nullptr;
};

// Member access by expression name.
template <class T>
T* M(TKernObject* object, const std::string& name) {
    auto* m = dynamic_cast<T*>(object->MemberByName(name));
    if (!m) throw std::runtime_error("no member " + name);
    return m;
}
int32_t DbId(TKernObject* object);

}  // namespace kalmor::maptest
