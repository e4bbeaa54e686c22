#include "persistence/manager/UpgradeLocking.h"

#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/manager/DBManager.h"

namespace kalmor::UpgradeLocking {

namespace {

constexpr const char* kLog = "upgradelocking";

[[noreturn]] void RaiseLocked() {
    throw Exception(Translate(
        "Die Kalmor Datenbank ist wegen Datenkonvertierung für den Zugriff gesperrt.\n"
        "Bitte warten Sie einen Moment bevor Sie Kalmor wieder starten."));
}

// A foreign lock: logged; check and lock raise.
void Foreign(int32_t mode, const std::string& holder) {
    LogError(kLog, Format("DoCheckLock(%d) failed. Locked by %s.", {mode, holder}));
    if (mode == lmCheck || mode == lmLock) RaiseLocked();
}

// Sets the lock to the value where it is still what was read (or empty, or
// ours); force sets it unconditionally.
void WriteLock(IKernDataBase* db, const std::string& value, const Variant& seen, const std::string& holder,
               bool force) {
    IKernQuery* q = db->CreateQuery();
    struct Release {
        IKernQuery* Q;
        ~Release() { ReleaseQuery(Q); }
    } release{q};
    if (force) {
        q->GetSQL() = {"UPDATE DBVERSION SET UPGRADELOCK = :NEWVALUE"};
    } else {
        q->GetSQL() = {"UPDATE DBVERSION SET UPGRADELOCK = :NEWVALUE",
                       "WHERE UPGRADELOCK IS NULL OR UPGRADELOCK = :SEEN OR UPGRADELOCK = :HOLDER"};
        if (seen.IsEmptyOrNull())
            q->ParamByName("SEEN")->SetAsString("");
        else
            q->ParamByName("SEEN")->SetAsString(seen.AsString());
        q->ParamByName("HOLDER")->SetAsString(holder);
    }
    q->ParamByName("NEWVALUE")->SetAsString(value);
    q->ExecSQL();
}

std::string ReadLock(IKernDataBase* db) {
    IKernQuery* q = db->CreateQuery();
    struct Release {
        IKernQuery* Q;
        ~Release() { ReleaseQuery(Q); }
    } release{q};
    q->GetSQL() = {"SELECT UPGRADELOCK FROM DBVERSION"};
    q->Open();
    return q->Eof() ? std::string() : text::Trim(q->GetFields().Fields(0).AsString());
}

}  // namespace

std::string LockHolderId() { return Format("%s@%s", {GetWindowsUserName(), GetLocalComputerName()}); }

void DoCheckLock(const std::vector<std::string>& params, int32_t mode) {
    std::vector<std::string> own = params;
    IKernDataBase* db = DBManager::CreateConnection(own, nullptr);
    struct ReleaseDb {
        IKernDataBase* Db;
        ~ReleaseDb() {
            try {
                ReleaseDatabase(Db);
            } catch (...) {
            }
        }
    } releaseDb{db};
    db->Open();
    IKernTable* table = db->CreateTable();
    struct ReleaseT {
        IKernTable* T;
        ~ReleaseT() {
            try {
                ReleaseTable(T);
            } catch (...) {
            }
        }
    } releaseTable{table};
    table->SetTableName("DBVERSION");
    try {
        table->Open();
    } catch (...) {
        return;  // no such table: no lock
    }
    table->First();
    TKernField* field = table->FindField("UPGRADELOCK");
    if (table->Eof() || !field) return;
    const Variant seen = field->GetValue();
    table->Close();
    if (mode == lmForceUnlock) {
        WriteLock(db, "", seen, "", true);
        return;
    }
    const std::string holder = LockHolderId();
    const std::string current = seen.IsEmptyOrNull() ? std::string() : text::Trim(seen.AsString());
    if (!current.empty() && current != holder) return Foreign(mode, current);
    if (mode == lmLock) {
        WriteLock(db, holder, seen, holder, false);
        // The update decided: when someone else took the lock meanwhile, it
        // is theirs.
        const std::string now = ReadLock(db);
        if (now != holder) return Foreign(mode, now);
    } else if (mode == lmUnlock) {
        WriteLock(db, "", seen, holder, false);
    }
}

void CheckLock(const std::vector<std::string>& params) { DoCheckLock(params, lmCheck); }
void Lock(const std::vector<std::string>& params) { DoCheckLock(params, lmLock); }
void Unlock(const std::vector<std::string>& params) { DoCheckLock(params, lmUnlock); }
void ForceUnlock(const std::vector<std::string>& params) { DoCheckLock(params, lmForceUnlock); }

}  // namespace kalmor::UpgradeLocking
