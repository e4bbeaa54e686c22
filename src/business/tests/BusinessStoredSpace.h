#pragma once
// Tests on one embedded database with the schema of the whole business
// model, shared by the tests of a program: each test opens an object space
// of its own on it.
//
// Tests on a stored model share one embedded database with the schema of the whole model
// (tests/BusinessStoredSpace.h: SharedBusinessDatabase, StoredBusinessTest, on BusinessSpace); the
// first test program of a build keeps the generated file beside itself (business-schema-<time
// stamp of the program>.fdb), and the others copy it instead of generating the schema again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/SystemInfo.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {

// A new database file holding the schema of the whole model, in a folder of
// its own that goes with the object. Generating the schema takes seconds, so
// the first program of a build keeps a copy beside itself (named after the
// program's time stamp, so that a rebuilt mapping or model generates anew)
// and later ones copy it. Programs starting together wait for the one that
// generates it instead of each generating it too.
class BusinessDatabase {
public:
    BusinessDatabase() {
        namespace fs = std::filesystem;
        const fs::path program = os::ProgramFileName();
        const auto stamp = fs::last_write_time(program).time_since_epoch().count();
        const fs::path cache = program.parent_path() / ("business-schema-" + std::to_string(stamp) + ".fdb");
        const SchemaLock lock(program.parent_path() / "business-schema.lock");
        if (fs::exists(cache)) {
            fs::copy_file(cache, File());
            return;
        }
        InstallFIBInterfaces();
        IKernDataBase* db = AcquireDatabase(File());
        db->SetUserName("SYSDBA");
        QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
        ReturnDatabaseToPool(db);
        { BusinessSpace schema(File(), true); }
        // Closes every connection, so that the file is complete; the test
        // that made it begins from the reset state anyway.
        ResetProcessState();
        WithoutForcedWrites(File());
        // Put in place whole, also for a program that does not take the lock.
        const fs::path part = cache.string() + "." + std::to_string(::getpid());
        fs::copy_file(File(), part);
        fs::rename(part, cache);
        // The copies of earlier builds go.
        for (const auto& other : fs::directory_iterator(program.parent_path())) {
            const std::string name = other.path().filename().string();
            std::error_code ignored;
            if (name.rfind("business-schema-", 0) == 0 && other.path().extension() == ".fdb" &&
                other.path() != cache)
                fs::remove(other.path(), ignored);
        }
    }
    std::string File() const { return dir_.File("business.fdb"); }

private:
    // The tests need not wait for every write to reach the disk: the schema
    // and its copies are written without forced writes (a loaded machine
    // takes milliseconds for each forced one). A refusal leaves them forced.
    static void WithoutForcedWrites(const std::string& file) {
        const char* const args[] = {"gfix", "-write", "async", file.c_str(), "-user", "SYSDBA", nullptr};
        pid_t child = 0;
        int status = 0;
        if (::posix_spawnp(&child, "gfix", nullptr, nullptr, const_cast<char* const*>(args), environ) != 0 ||
            ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::fprintf(stderr, "the business schema keeps forced writes: gfix refused\n");
    }

    // An exclusive lock on a file, held while the object lives.
    class SchemaLock {
    public:
        explicit SchemaLock(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_CREAT | O_RDWR, 0644)) {
            if (fd_ >= 0) ::flock(fd_, LOCK_EX);
        }
        ~SchemaLock() {
            if (fd_ >= 0) ::close(fd_);
        }
        SchemaLock(const SchemaLock&) = delete;
        SchemaLock& operator=(const SchemaLock&) = delete;

    private:
        int fd_;
    };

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
