#include "persistence/manager/UpgradeLocking.h"

#include <chrono>
#include <random>
#include <thread>

#include "base/Text.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/manager/DBManager.h"

namespace kalmor::UpgradeLocking {

namespace {

constexpr const char* kLog = "upgradelocking";
constexpr int kCreateAttempts = 5;

[[noreturn]] void RaiseLocked() {
    throw Exception(Translate(
        "Die Kalmor Datenbank ist wegen Datenkonvertierung für den Zugriff gesperrt.\n"
        "Bitte warten Sie einen Moment bevor Sie Kalmor wieder starten."));
}

// A query of the connection, released at the end of its scope.
class TLockQuery {
public:
    explicit TLockQuery(IKernDataBase* db) : q_(db->CreateQuery()) {}
    ~TLockQuery() { ReleaseQuery(q_); }
    TLockQuery(const TLockQuery&) = delete;
    TLockQuery& operator=(const TLockQuery&) = delete;
    IKernQuery* operator->() const { return q_; }

private:
    IKernQuery* q_;
};

// A foreign lock: logged; check and lock raise.
void Foreign(int32_t mode, const std::string& holder) {
    LogError(kLog, Format("DoCheckLock(%d) failed. Locked by %s.", {mode, holder}));
    if (mode == lmCheck || mode == lmLock) RaiseLocked();
}

// Sets the lock to the value where it is still what was read (or empty, or
// ours); force sets it unconditionally.
void WriteLock(IKernDataBase* db, const std::string& value, const Variant& seen, const std::string& holder,
               bool force) {
    TLockQuery q(db);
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
    // Another instance writing the lock holds the row only briefly: its
    // write is waited for, and then decides.
    RetryOnLockConflict(10, std::chrono::milliseconds(100), [&] { q->ExecSQL(); });
}

// The columns of the version table that a row made for the lock must fill:
// the version table of the object space has an object id and a class code,
// both not null.
struct TRowShape {
    bool HasId = false;
    bool HasType = false;
};

// The row of a database without one, holding our lock: one statement that
// inserts only where the table has no row. Two instances may each see no
// row and insert one; the read-back decides (TakeMissingRow). Where the
// table has object ids, the row has the id 0 and the class code 0, which no
// object of the object space has (ids count from 1): the object space never
// takes the row for its version object, and the unique id lets a second
// such row fail.
void CreateLockRow(IKernDataBase* db, const std::string& holder, TRowShape shape) {
    TLockQuery q(db);
    const char* oneRow = db->GetServerKind() == TKernServerKind::Firebird ? " FROM RDB$DATABASE" : "";
    std::string columns, values;
    if (shape.HasId) columns += "KERN_ID, ", values += "0, ";
    if (shape.HasType) columns += "KERN_TYPE, ", values += "0, ";
    q->GetSQL() = {"INSERT INTO DBVERSION (" + columns + "UPGRADELOCK) SELECT " + values +
                       "CAST(:HOLDER AS VARCHAR(255))" + std::string(oneRow),
                   "WHERE NOT EXISTS (SELECT 1 FROM DBVERSION)"};
    q->ParamByName("HOLDER")->SetAsString(holder);
    q->ExecSQL();
}

// The row that taking the lock made goes again once the lock is given
// back, where no other holder took it meanwhile: the table is as the lock
// found it, or holds only the version row that was saved meanwhile.
void RemoveLockRow(IKernDataBase* db, TRowShape shape) {
    TLockQuery q(db);
    q->GetSQL() = {"DELETE FROM DBVERSION WHERE KERN_ID = 0" + std::string(shape.HasType ? " AND KERN_TYPE = 0" : ""),
                   "AND (UPGRADELOCK IS NULL OR UPGRADELOCK = '')"};
    RetryOnLockConflict(10, std::chrono::milliseconds(100), [&] { q->ExecSQL(); });
}

// The lock values of every row.
std::vector<std::string> ReadLocks(IKernDataBase* db) {
    TLockQuery q(db);
    q->GetSQL() = {"SELECT UPGRADELOCK FROM DBVERSION"};
    q->Open();
    std::vector<std::string> locks;
    for (; !q->Eof(); q->Next()) locks.push_back(text::Trim(q->GetFields().Fields(0).AsString()));
    return locks;
}

void DeleteOwnRow(IKernDataBase* db, const std::string& holder) {
    TLockQuery q(db);
    q->GetSQL() = {"DELETE FROM DBVERSION WHERE UPGRADELOCK = :HOLDER"};
    q->ParamByName("HOLDER")->SetAsString(holder);
    q->ExecSQL();
}

// The lock value of the first row.
std::string ReadLock(IKernDataBase* db) {
    const std::vector<std::string> locks = ReadLocks(db);
    return locks.empty() ? std::string() : locks[0];
}

// Takes the lock of a table without a row. The created row is ours when it
// is the one row of the table: of two instances that each inserted one, the
// one that reads back first sees only its own when the other's is not yet
// committed, and the other then sees both, so at most one holds the lock.
// An instance that sees two rows takes its own back and looks again after a
// pause of its own: a single row of another instance is the other's lock,
// an empty table is created again.
//
// An insert that fails (the other instance's row of the same id is not yet
// committed, or already is) waits for that row to be committed and is
// then decided the same way; one that still fails on a table without a
// row is an error of its own and reaches the caller.
void TakeMissingRow(IKernDataBase* db, int32_t mode, TRowShape shape) {
    const std::string holder = LockHolderId();
    std::minstd_rand pause(std::random_device{}());
    std::string other;
    for (int attempt = 1;; ++attempt) {
        std::vector<std::string> locks = ReadLocks(db);
        if (locks.empty()) {
            try {
                CreateLockRow(db, holder, shape);
            } catch (const std::exception&) {
                // Another instance's row of the same id that is not yet
                // committed refuses ours: its commit is waited for, up to
                // about two seconds, so that the row is read as the other's
                // lock however short the pauses between the attempts were.
                bool seen = !ReadLocks(db).empty();
                for (int waited = 0; !seen && waited < 40; ++waited) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    seen = !ReadLocks(db).empty();
                }
                if (attempt == kCreateAttempts && !seen) throw;
            }
            locks = ReadLocks(db);
            if (locks.size() == 1 && locks[0] == holder) return;
            DeleteOwnRow(db, holder);
        } else if (locks.size() == 1) {
            if (locks[0] == holder) return;
            if (!locks[0].empty()) return Foreign(mode, locks[0]);
            // A row without a lock that another instance made: the
            // conditional update decides.
            WriteLock(db, holder, Variant(locks[0]), holder, false);
            const std::string now = ReadLock(db);
            if (now != holder) return Foreign(mode, now);
            return;
        }
        for (const std::string& lock : locks)
            if (lock != holder && !lock.empty()) other = lock;
        if (attempt == kCreateAttempts) return Foreign(mode, other);
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + pause() % 200));
    }
}

}  // namespace

std::string LockHolderId() { return Format("%s@%s", {GetWindowsUserName(), GetLocalComputerName()}); }

void DoCheckLock(const std::vector<std::string>& params, int32_t mode) {
    std::vector<std::string> own = params;
    IKernDataBase* db = DBManager::CreateOwnConnection(own);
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
    if (!field) return;
    const TRowShape shape{table->FindField("KERN_ID") != nullptr, table->FindField("KERN_TYPE") != nullptr};
    if (table->Eof()) {
        // No row: taking the lock creates it.
        table->Close();
        if (mode != lmLock) return;
        return TakeMissingRow(db, mode, shape);
    }
    const Variant seen = field->GetValue();
    table->Close();
    if (mode == lmForceUnlock) {
        WriteLock(db, "", seen, "", true);
        if (shape.HasId) RemoveLockRow(db, shape);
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
        if (shape.HasId) RemoveLockRow(db, shape);
    }
}

void CheckLock(const std::vector<std::string>& params) { DoCheckLock(params, lmCheck); }
void Lock(const std::vector<std::string>& params) { DoCheckLock(params, lmLock); }
void Unlock(const std::vector<std::string>& params) { DoCheckLock(params, lmUnlock); }
void ForceUnlock(const std::vector<std::string>& params) { DoCheckLock(params, lmForceUnlock); }

}  // namespace kalmor::UpgradeLocking
