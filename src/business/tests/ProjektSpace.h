#pragma once
// The business model with generated code on an embedded Firebird database,
// as the default object system.
#include <memory>
#include <string>
#include <utility>

#include "business/BusinessClasses.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/BusinessStoredSpace.h"
#include "kern/KernModel.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {

// A new database holding the schema of the business model (a copy of the
// schema of the build, see BusinessStoredSpace.h); it outlives the object
// spaces opened on it.
class ProjektDatabase {
public:
    ProjektDatabase() {
        InstallFIBInterfaces();
        db_ = AcquireDatabase(schema_.File());
        db_->SetUserName("SYSDBA");
        db_->Open();
    }
    ~ProjektDatabase() { ReturnDatabaseToPool(db_); }
    ProjektDatabase(const ProjektDatabase&) = delete;
    ProjektDatabase& operator=(const ProjektDatabase&) = delete;
    std::string File() const { return schema_.File(); }
    IKernDataBase& Db() const { return *db_; }

private:
    BusinessDatabase schema_;
    IKernDataBase* db_ = nullptr;
};

struct ProjektDatabaseHolder {
    std::unique_ptr<ProjektDatabase> own;
};

// A business space on a database of its own (freed after the space), or on
// a shared one.
class ProjektSpace : private ProjektDatabaseHolder, public BusinessSpace {
public:
    ProjektSpace() : ProjektSpace(std::make_unique<ProjektDatabase>()) {}
    // With the classes of the given installer.
    explicit ProjektSpace(const TKernGeneratedClassInstaller& installer)
        : ProjektSpace(std::make_unique<ProjektDatabase>(), installer) {}
    explicit ProjektSpace(ProjektDatabase& database) : BusinessSpace(database.File(), false) {}
    IKernDataBase& Db() const { return own->Db(); }

private:
    explicit ProjektSpace(std::unique_ptr<ProjektDatabase> database, const TKernGeneratedClassInstaller& installer = nullptr)
        : ProjektDatabaseHolder{std::move(database)}, BusinessSpace(own->File(), false, installer) {}
};

}  // namespace kalmor::test
