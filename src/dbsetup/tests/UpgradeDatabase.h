#pragma once
// A test on a database of its own with the schema of the whole business
// model, which the test brings to an older program's state itself: the
// version it records, the rows that release left. An object space on it is
// the default system; a connection of its own reads what was committed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessStoredSpace.h"
#include "dbsetup/UpgradeManager.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {

// The version of the program that the default data is brought up to.
inline constexpr int64_t kProgramVersion = 6100001;

class UpgradeDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFIBInterfaces();
        TKernOcl::RegisterAsSystemEvaluator();
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        Reopen();
        check_ = fbtest::Connection(fbtest::Access::Embedded, database_.File());
        check_->Open();
    }
    void TearDown() override {
        check_.reset();
        space_.reset();
    }

    // A new object space on the database (what a program starting anew
    // finds there).
    void Reopen() {
        space_.reset();
        space_ = std::make_unique<BusinessSpace>(database_.File(), false);
    }
    // The database as the release of the version left it.
    void SetStoredVersion(int64_t version) {
        TDBVersion* stored = TDBVersion::GetInstance();
        stored->VersionMember()->SetAsString(VersionNumberText(version));
        Save();
    }
    static void Save() { GetUpdateDbTracker().UpdateDatabase(); }

    template <class T>
    T* New(const std::string& name) const {
        return static_cast<T*>(space_->New(name));
    }
    // The committed values of a select's first column.
    std::vector<Variant> Committed(const std::string& select) { return fbtest::Column(*check_, select); }
    std::vector<std::string> CommittedTexts(const std::string& select) {
        std::vector<std::string> texts;
        for (const Variant& v : Committed(select)) texts.push_back(v.IsNull() ? "<null>" : v.AsString());
        return texts;
    }
    // The ids recorded in the table upgrade, in id order, each with the
    // version it was recorded at.
    std::vector<std::string> Recorded() {
        return CommittedTexts("select id || '@' || version from upgrade order by id");
    }
    std::string File() const { return database_.File(); }

    BusinessDatabase database_;
    std::unique_ptr<BusinessSpace> space_;
    std::unique_ptr<TKernFIBDatabase> check_;
};

}  // namespace kalmor::test
