/*
 * Opens connections from settings in two ways: one handed out under shared ownership, one held
 * just for a version check.
 */
#include "dbsetup/DatabaseOpen.h"

#include "persistence/db/KernDBInterfaces.h"
#include "persistence/manager/DBManager.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

std::shared_ptr<void> OpenSettingsDatabase(std::vector<std::string>& settings, IKernDatabaseNameHolder* names) {
    IKernDataBase* db = DBManager::CreateConnection(settings, names);
    try {
        db->Open();
        SqlHelper().SetConnection(db);
    } catch (...) {
        ReleaseDatabase(db);
        throw;
    }
    // The deleter runs when the last copy goes and swallows errors, since shared_ptr requires a
    // deleter that does not throw.
    return std::shared_ptr<void>(db, [](void* held) {
        try {
            ReleaseDatabase(static_cast<IKernDataBase*>(held));
        } catch (...) {
        }
    });
}

bool CheckSettingsDbVersion(const std::vector<std::string>& settings, std::string& dbVersion) {
    std::vector<std::string> own = settings;
    IKernDataBase* db = DBManager::CreateConnection(own, nullptr);
    // Built before Open, so db is released when Open or the check throws too.
    struct Release {
        IKernDataBase* Db;
        ~Release() { ReleaseDatabase(Db); }
    } release{db};
    db->Open();
    return DBManager::CheckDBVersion(db, dbVersion);
}

}  // namespace kalmor
