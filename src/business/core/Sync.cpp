/*
 * Passes saves on to the update tracker and decides whether a read may start one; before a read a
 * failed save is only logged, after a posting it runs undo and is rethrown.
 */
#include "business/core/Sync.h"

#include "base/ProcessValue.h"
#include "business/core/UpdateDbTracker.h"
#include "foundation/xonLoggerU.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sysdb/qorSystemDb.h"

namespace kalmor {

namespace {
constinit ProcessValue<TSyncManagerDummy> syncManager{"Sync"};
// A count, so scopes nest: with two alive it is 2, and ending one leaves 1, which still holds
// saves back.
constinit ProcessValue<int> readsWithoutSave{"Sync.ReadsWithoutSave"};
}  // namespace

void TSyncManagerDummy::UpdateDatabase() { GetUpdateDbTracker().UpdateDatabase(); }

TSyncManagerDummy& GetSyncManager() { return *syncManager; }

namespace {
bool InWriteTransaction() {
    if (!SystemDatabaseExists()) return false;
    try {
        return GetSystemDatabase()->GetInTransaction();
    } catch (const std::exception&) {
        return false;  // a space without a database
    }
}
}  // namespace

TReadsWithoutSave::TReadsWithoutSave() { ++*readsWithoutSave; }

TReadsWithoutSave::~TReadsWithoutSave() { --*readsWithoutSave; }

void SaveBeforeReading() {
    // The nesting check keeps a sum read during a save, say by a listener, from starting a second
    // save inside it.
    if (*readsWithoutSave > 0 || GetUpdateDbTracker().GetNestingCount() > 0 || InWriteTransaction()) return;
    try {
        GetSyncManager().UpdateDatabase();
    } catch (const std::exception& e) {
        LogError("sync", std::string("The save before a read failed; the read covers the stored rows: ") + e.what());
    }
}

void SaveOrUndo(const std::function<void()>& undo) {
    try {
        GetSyncManager().UpdateDatabase();
    } catch (const std::exception& saving) {
        try {
            undo();
        } catch (const std::exception& undoing) {
            LogError("sync", std::string("The save after a posting failed (") + saving.what() +
                                 ") and taking the posting back failed too: " + undoing.what());
        }
        // The inner handler has ended by now, so this rethrows the save's error, not undo's.
        throw;
    }
}

}  // namespace kalmor
