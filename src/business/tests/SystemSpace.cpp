#include "business/tests/SystemSpace.h"

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "business/BusinessClasses.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "testing/persistence/FbTestSupport.h"

namespace kalmor::test {
namespace {

// A connection to the file, which the space's mapper then uses (a
// connection taken from the pool keeps the name it had, so it is named
// again).
IKernDataBase* Connect(const std::string& file) {
    IKernDataBase* db = AcquireDatabase(file);
    static_cast<TKernFIBDatabase*>(db->GetConnection())->SetDatabaseName(file);
    db->SetUserName("SYSDBA");
    return db;
}

void Disconnect(IKernDataBase* db) {
    db->Close();
    ReturnDatabaseToPool(db);
}

// Generates the schema of the whole model into a new database file.
void CreateTemplate(const std::string& file) {
    IKernDataBase* db = Connect(file);
    QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
    db->Open();
    TKernOcl::RegisterAsSystemEvaluator();
    { BusinessSpace schema(file, true); }
    Disconnect(db);
}

// The template database. Generating it takes long, so it is kept beside the
// test program, named by the program's build time and the model text, and
// shared by every test process of that build (each test runs in a process
// of its own); a process that makes it writes it under a name of its own
// and moves it into place.
const std::string& TemplateFile() {
    static const std::string file = [] {
        namespace fs = std::filesystem;
        const fs::path program = fs::read_symlink("/proc/self/exe");
        std::string text;
        for (const std::string& line : BusinessModelText()) text += line + "\n";
        const auto stamp = fs::last_write_time(program).time_since_epoch().count();
        const std::string key = std::to_string(std::hash<std::string>{}(text) ^ static_cast<size_t>(stamp));
        const fs::path target = program.parent_path() / ("system-schema-" + key + ".fdb");
        if (!fs::exists(target)) {
            const fs::path made = target.string() + "." + std::to_string(::getpid());
            CreateTemplate(made.string());
            fs::rename(made, target);
            // Templates of earlier builds go.
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(program.parent_path(), ec)) {
                const std::string name = entry.path().filename().string();
                if (name.starts_with("system-schema-") && entry.path() != target &&
                    entry.path().extension() == ".fdb")
                    fs::remove(entry.path(), ec);
            }
        }
        return target.string();
    }();
    return file;
}

}  // namespace

SystemSpace::SystemSpace() {
    InstallFIBInterfaces();
    const std::string& source = TemplateFile();
    std::string pattern = (std::filesystem::temp_directory_path() / "kalmor-business.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    file_ = dir_ + "/business.fdb";
    std::filesystem::copy_file(source, file_);
    Open();
}

SystemSpace::SystemSpace(const std::string& existingFile) : file_(existingFile) {
    InstallFIBInterfaces();
    Open();
}

SystemSpace::~SystemSpace() {
    Close();
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void SystemSpace::Open() {
    TKernOcl::RegisterAsSystemEvaluator();
    db_ = Connect(file_);
    db_->Open();
    space_ = std::make_unique<BusinessSpace>(file_, false);
}

void SystemSpace::Close() {
    if (!space_) return;
    space_.reset();
    Disconnect(db_);
    db_ = nullptr;
}

void SystemSpace::Reopen() {
    Save();
    Close();
    Open();
}

Variant SystemSpace::Scalar(const std::string& select) const {
    std::vector<Variant> values = fbtest::Column(*Database(), select);
    return values.empty() ? Variant() : values.front();
}

}  // namespace kalmor::test
