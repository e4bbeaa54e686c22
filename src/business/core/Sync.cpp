#include "business/core/Sync.h"

#include "base/ProcessValue.h"
#include "business/core/UpdateDbTracker.h"

namespace kalmor {

namespace {
constinit ProcessValue<TSyncManagerDummy> syncManager{"Sync"};
}  // namespace

void TSyncManagerDummy::UpdateDatabase() { GetUpdateDbTracker().UpdateDatabase(); }

TSyncManagerDummy& GetSyncManager() { return *syncManager; }

}  // namespace kalmor
