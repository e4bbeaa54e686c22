#pragma once
// The save entry point of the business code: TSyncManagerDummy forwards to
// the update tracker; SaveBeforeReading is the save of reads from the
// database; SaveOrUndo the save of money that left the system.
#include <functional>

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

// While one lives, SaveBeforeReading saves nothing and the reads cover the
// stored rows: for the reads that must never save.
class TReadsWithoutSave {
public:
    TReadsWithoutSave();
    ~TReadsWithoutSave();
    TReadsWithoutSave(const TReadsWithoutSave&) = delete;
    TReadsWithoutSave& operator=(const TReadsWithoutSave&) = delete;
};

// The save right after an extension posted or reversed money: the ordinary
// tracked save, at once. When it fails, undo takes the extension's step back
// and the save's error reaches the caller, every change still dirty; an undo
// that fails too is logged to "sync" and the save's error still reaches the
// caller.
void SaveOrUndo(const std::function<void()>& undo);

}  // namespace kalmor
