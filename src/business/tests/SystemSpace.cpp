#include "business/tests/SystemSpace.h"

#include "business/BusinessClasses.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "testing/persistence/FbTestSupport.h"
#include "testing/persistence/RecordingEngine.h"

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

}  // namespace

SystemSpace::SystemSpace(const TKernGeneratedClassInstaller& installer)
    : database_(std::make_unique<BusinessDatabase>()), installer_(installer), file_(database_->File()) {
    InstallFIBInterfaces();
    Open();
}

SystemSpace::SystemSpace(const std::string& existingFile) : file_(existingFile) {
    InstallFIBInterfaces();
    Open();
}

SystemSpace::SystemSpace(RecordingStatements)
    : database_(std::make_unique<BusinessDatabase>()), file_(database_->File()) {
    // Installed once the schema is in place (making it resets the process).
    fbtest::InstallRecordingEngine();
    Open();
}

SystemSpace::~SystemSpace() { Close(); }

void SystemSpace::Open() {
    TKernOcl::RegisterAsSystemEvaluator();
    db_ = Connect(file_);
    db_->Open();
    space_ = std::make_unique<BusinessSpace>(file_, false, installer_);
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

void SystemSpace::ReopenKeepingLogin() {
    Save();
    TProjektbearbeiter* login = Session()->LoginObject();
    const int32_t loginId = login ? IdOf(login) : 0;
    Reopen();
    if (login) Session()->SetLoginObject(Load<TProjektbearbeiter>(loginId));
}

Variant SystemSpace::Scalar(const std::string& select) const {
    std::vector<Variant> values = fbtest::Column(*Database(), select);
    return values.empty() ? Variant() : values.front();
}

}  // namespace kalmor::test
