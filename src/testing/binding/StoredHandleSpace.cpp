/*
 * Creates a Firebird file in a temporary folder of its own and keeps the model that describes it.
 * SetUp creates the empty database, then opens a first object space that only generates the
 * schema. AddKunden opens a second one on the same file, stores its rows and closes it, so a
 * test's handle reads them from the file and not from shared objects.
 */
#include "testing/binding/StoredHandleSpace.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernPSDescription.h"
#include "testing/kern/ObjectSpaceFixture.h"

namespace kalmor::test {

namespace {

const char* const kStoredModel = R"(VERSION 16
( Model "Kundenmodell" "" "" "KundenRoot" "<default>" "" 1
( Classes
( Class "KundenRoot" "<Name>" 0 35 "<NONE>" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>" ( Attributes ) ( Methods ) )
( Class "Kunde" "<Name>" 0 40 "KundenRoot" TRUE FALSE FALSE "T<Name>" "<Name>" "" "<default>"
  ( Attributes
    ( Attribute "Name" "<Name>" "String" TRUE TRUE FALSE FALSE 80 "<Name>" "<default>" )
    ( Attribute "Nummer" "<Name>" "Integer" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" )
    ( Attribute "Seit" "<Name>" "Date" TRUE TRUE FALSE FALSE 0 "<Name>" "<default>" ) )
  ( Methods ) ) )
( Associations ) )
)";

// An object space of its own on the file; with generate, the schema is made.
TKernSystem* OpenSpace(TKernModel& model, const std::string& file, bool generate) {
    std::unique_ptr<TKernSystemRTInfo> info = model.CreateRTModel(true, false);
    std::unique_ptr<TKernSystemPersistenceMapper> mapper = model.CreateSystemPersistenceMapper();
    mapper->OpenDatabase(file, "");
    if (generate) {
        auto* sql = static_cast<TKernSystemSQLMapper*>(mapper.get());
        // The parameters are filled in from this callback, so it has to be set before
        // CreatePersistentStorage: no log window in a test run, and the SQL is generated.
        sql->SetOnPreparePSParams(
            [](void*, TKernPSParams& params) {
                params.ShowLogWindow = false;
                static_cast<TKernPSBDEParams&>(params).GenerateSQL = true;
            },
            nullptr);
        mapper->CreatePersistentStorage();
    }
    // The system takes over the mapper and the type information; the caller ends it with Free.
    return TKernSystem::CreateWithRTInfo(nullptr, std::move(mapper), std::move(info));
}

}  // namespace

void StoredHandleSpace::SetUp() {
    BindingSpace::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "kalmor-handles.XXXXXX").string();
    // mkdtemp replaces the six X in place, so the pattern must be a writable string and holds the
    // real folder name afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    file_ = dir_ + "/handles.fdb";
    // Installed only when no factory is there yet, as an earlier test in the process may have done
    // it.
    if (!GetInstalledDbObjectFactory()) InstallFIBInterfaces();
    IKernDataBase* db = AcquireDatabase(file_);
    db->SetUserName("SYSDBA");
    QueryKernInterface<IKernFIBDatabaseFile>(db, IID_IKernFIBDatabaseFile)->CreateDatabase();
    // Handed back before the object space below opens the same file.
    ReturnDatabaseToPool(db);
    model_ = std::make_unique<TKernModel>();
    model_->SetModelAsStrings(ModelLines(kStoredModel));
    TKernSystem* schema = OpenSpace(*model_, file_, true);
    schema->Free();
}

void StoredHandleSpace::TearDown() {
    model_.reset();
    BindingSpace::TearDown();
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(dir_, ignored);
}

void StoredHandleSpace::AddKunden(const std::vector<std::pair<std::string, int>>& kunden) {
    TKernSystem* system = OpenSpace(*model_, file_, false);
    for (const auto& [name, nummer] : kunden) {
        TKernObject* kunde = system->CreateNewObjectByExpressionName("Kunde");
        static_cast<TKernAttribute*>(kunde->MemberByName("name"))->SetAsVariant(Variant(name));
        static_cast<TKernAttribute*>(kunde->MemberByName("nummer"))->SetAsVariant(Variant(int32_t(nummer)));
    }
    // The new objects reach the file only here; freeing the system without this step would lose
    // them.
    system->UpdateDatabase();
    system->Free();
}

}  // namespace kalmor::test
