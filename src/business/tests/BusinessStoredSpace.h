#pragma once
// Tests on one embedded database with the schema of the whole business
// model, shared by the tests of a program: each test opens an object space
// of its own on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/UpdateDbTracker.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {

// A new database file holding the schema of the whole model, in a folder of
// its own that goes with the object. Making it takes seconds.
class BusinessDatabase {
public:
    BusinessDatabase() {
        InstallFIBInterfaces();
        IKernDataBase* db = AcquireDatabase(File());
        db->SetUserName("SYSDBA");
        QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
        ReturnDatabaseToPool(db);
        BusinessSpace schema(File(), true);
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
        space_ = std::make_unique<BusinessSpace>(file, false);
        CountValidations();
        check_ = fbtest::Connection(fbtest::Access::Embedded, file);
        check_->Open();
    }
    void TearDown() override {
        check_.reset();
        space_.reset();
    }

    // The validation of new objects belongs to the session; the tests count
    // how often the saves ask the space's session for it.
    void CountValidations() {
        GetUpdateDbTracker().SetNewObjectsValidation([this](TQorSession& session) {
            EXPECT_EQ(&session, space_->Session());
            ++validations_;
        });
    }
    template <class T>
    T* New(const std::string& name) const {
        return static_cast<T*>(space_->New(name));
    }
    // One column of the committed row of an object.
    std::vector<Variant> Stored(const std::string& table, const std::string& column, TKernObject* object) {
        return fbtest::Column(*check_, "SELECT " + column + " FROM " + table +
                                           " WHERE KERN_ID = " + std::to_string(KernDbValueOf(object->GetId())));
    }

    std::unique_ptr<BusinessSpace> space_;
    int validations_ = 0;
    std::unique_ptr<TKernFIBDatabase> check_;
};

}  // namespace kalmor::test
