#pragma once
// The save entry point of the business code: TSyncManagerDummy forwards to
// the update tracker; SaveBeforeReading is the save of reads from the
// database.
namespace kalmor {

class TSyncManagerDummy {
public:
    // GetUpdateDbTracker().UpdateDatabase().
    void UpdateDatabase();
};

// The process-wide save entry point, made on first use.
TSyncManagerDummy& GetSyncManager();

// The save before a sum is read from the database: the ordinary tracked
// save, skipped while a save runs or inside a write transaction (the read
// then covers the stored rows). A failing save does not fail the read: it is
// logged to "sync", every change stays dirty and the read covers the stored
// rows.
void SaveBeforeReading();

}  // namespace kalmor
