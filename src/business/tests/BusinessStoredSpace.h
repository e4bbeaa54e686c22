#pragma once
// The business model on an embedded Firebird database: an object space over
// the model with generated code, and a database file with the schema of the
// whole model, made once for the tests that share it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "kern/KernModel.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {

// An object space over the business model, with generated code, on the
// database of the given name; the default system while it lives. With
// generate, the schema of the whole model is created first.
class StoredSpace {
public:
    StoredSpace(const std::string& database, bool generate) {
        model_.SetModelAsStrings(BusinessModelText());
        std::unique_ptr<TKernSystemRTInfo> info = model_.CreateRTModel(true, true);
        std::unique_ptr<TKernSystemPersistenceMapper> mapper = model_.CreateSystemPersistenceMapper();
        mapper->OpenDatabase(database, "");
        if (generate) {
            static_cast<TKernSystemSQLMapper*>(mapper.get())
                ->SetOnPreparePSParams(
                    [](void*, TKernPSParams& params) {
                        params.ShowLogWindow = false;
                        static_cast<TKernPSBDEParams&>(params).GenerateSQL = true;
                    },
                    nullptr);
            mapper->CreatePersistentStorage();
        }
        system_ = TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), std::move(info));
        TKernSystem::SetDefaultSystem(system_);
    }
    ~StoredSpace() {
        TKernSystem::SetDefaultSystem(nullptr);
        system_->Discard();
        system_->Free();
    }
    StoredSpace(const StoredSpace&) = delete;
    StoredSpace& operator=(const StoredSpace&) = delete;

    TKernSystem* System() const { return system_; }
    TKernObject* New(const std::string& name) const { return system_->CreateNewObjectByExpressionName(name); }
    template <class T>
    T* New(const std::string& name) const {
        return static_cast<T*>(New(name));
    }
    TKernObject* Load(int32_t dbId) const { return TKernDefaultObjectId::FindOrCreateId(system_, dbId)->EnsureKernObject(); }

private:
    TKernModel model_;
    TKernSystem* system_ = nullptr;
};

// A new embedded database file holding the schema of the whole model, in a
// folder of its own that goes with the object. Making it takes seconds:
// tests share one (SharedBusinessDatabase).
class BusinessDatabase {
public:
    BusinessDatabase() {
        InstallFIBInterfaces();
        IKernDataBase* db = AcquireDatabase(File());
        db->SetUserName("SYSDBA");
        QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
        ReturnDatabaseToPool(db);
        StoredSpace schema(File(), true);
    }
    std::string File() const { return dir_.File("business.fdb"); }

private:
    fbtest::TempDir dir_;
};

// The database that the tests of a program share, made on first use and
// removed when the program ends. Tests leave their objects in it: each reads
// back only what it made.
inline const BusinessDatabase& SharedBusinessDatabase() {
    static const BusinessDatabase database;
    return database;
}

// A test on the shared database: an object space of its own, and a
// connection of its own that reads what the saves committed.
class StoredBusinessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string file = SharedBusinessDatabase().File();
        InstallFIBInterfaces();
        space_ = std::make_unique<StoredSpace>(file, false);
        check_ = fbtest::Connection(fbtest::Access::Embedded, file);
        check_->Open();
    }
    void TearDown() override {
        check_.reset();
        space_.reset();
    }

    // One column of the committed row of an object.
    std::vector<Variant> Stored(const std::string& table, const std::string& column, TKernObject* object) {
        return fbtest::Column(*check_, "SELECT " + column + " FROM " + table +
                                           " WHERE KERN_ID = " + std::to_string(KernDbValueOf(object->GetId())));
    }

    std::unique_ptr<StoredSpace> space_;
    std::unique_ptr<TKernFIBDatabase> check_;
};

}  // namespace kalmor::test
