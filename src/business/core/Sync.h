#pragma once
// The save entry point of the business code: TSyncManagerDummy forwards to
// the update tracker.
namespace kalmor {

class TSyncManagerDummy {
public:
    // GetUpdateDbTracker().UpdateDatabase().
    void UpdateDatabase();
};

// The process-wide save entry point, made on first use.
TSyncManagerDummy& GetSyncManager();

}  // namespace kalmor
