#pragma once
// All saving of the object space goes through one process-wide tracker. Its
// UpdateDatabase prepares the dirty objects (queued derivations, the
// session's list of newly created objects, the modification stamps of
// entries), tells the registered listeners which objects are about to be
// created, modified or deleted in the database, and then lets the object
// system write them in one update step. Nested calls are counted and
// reported as warnings to the category "updatedbtracker".
//
// Main thread only, like the object space.
//
// Saving (business/core/UpdateDbTracker.h, business/core/Sync.h): business code saves through
// GetSyncManager().UpdateDatabase(), which is GetUpdateDbTracker().UpdateDatabase(): the session
// of the process re-validates its new objects (its ValidateObjects, or the step set with
// SetNewObjectsValidation), the copies of derived values that the entries to be written keep for
// database queries are derived, the derived-element queue is flushed
// (TKernDerivedElementQueue::Flush), dirty entries are stamped (ModifiedDateTime, Modifier; not
// while BeginSuppressStamps holds, and not an open service whose only changes are its frozen
// sums), the IUpdateDbListeners hear every object the save writes, then the default object
// system writes them in one transaction. A nested call logs a warning to "updatedbtracker" and
// goes on.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/Interface.h"

namespace kalmor {

class TKernMember;
class TKernObject;
class TQorSession;

inline const InterfaceId IID_IUpdateDbListener = "{AC2039D8-AE7A-40C5-9305-CD965DC16EC7}";

// A listener of the saves. The tracker calls BeforeUpdate, then one of the
// three object operations for every object the save writes, then, once the
// object system has written them, AfterUpdate.
class IUpdateDbListener : public virtual IInterface {
public:
    virtual void BeforeUpdate() = 0;
    virtual void AfterUpdate() = 0;
    // A new object will be inserted.
    virtual void ObjectCreated(TKernObject* object) = 0;
    // A stored object will be deleted from the database.
    virtual void ObjectDeleted(TKernObject* object) = 0;
    // A stored object will be updated.
    virtual void ObjectModified(TKernObject* object) = 0;
};

class TUpdateDbTracker {
public:
    TUpdateDbTracker() = default;
    TUpdateDbTracker(const TUpdateDbTracker&) = delete;
    TUpdateDbTracker& operator=(const TUpdateDbTracker&) = delete;
    // Removes and releases every listener still registered, last first.
    ~TUpdateDbTracker();
    // Back to its start (the process-state reset): the listeners are
    // removed and released, last first; counters 0.
    void Reset();

    // Registers the listener and keeps a reference to it; nothing for none.
    void AddListener(const InterfacePtr<IUpdateDbListener>& listener);
    // Removes the listener (its first registration) and releases it.
    void RemoveListener(IUpdateDbListener* listener);
    int32_t GetListenerCount() const { return static_cast<int32_t>(listeners_.size()); }

    // Saves every dirty object of the default object system:
    // 1. a call while another runs logs "Reentrant UpdateDatabase call.
    //    Count=<n>" and goes on;
    // 2. the session of the process re-validates the login's newly created
    //    objects;
    // 3. the copies of derived values that entries to be written keep for
    //    database queries are derived (open services: sqlWertExt,
    //    sqlMinutenExt; expenses and outlays: sqlWertExt, sqlWertInt,
    //    sqlRabattBetrag), so that a later read of the loaded entry finds them
    //    in step and changes nothing; the accounting passwords of older forms
    //    among the objects to be written are stored sealed
    //    (RenewStoredPasswords, business/common/AccountingPasswords.h), then
    //    the derived-element queue is flushed (kern/KernDerivedElementQueue.h);
    // 4. unless stamps are suppressed, every dirty entry that is not to be
    //    deleted gets the time of the save as ModifiedDateTime and the
    //    logged-in user (none without login) as Modifier; an open service
    //    whose only changes are its frozen sums (sqlWertExt, sqlMinutenExt)
    //    keeps its stamp;
    // 5. the listeners hear BeforeUpdate, then, for a copy of the dirty list
    //    in its order, ObjectCreated (new), ObjectModified (changed) or
    //    ObjectDeleted (to be deleted, when it was ever stored);
    // 6. the object system writes all dirty objects in one transaction;
    // 7. the listeners hear AfterUpdate.
    // Errors of listeners and of the write reach the caller (no AfterUpdate
    // then); a failed write leaves every change dirty.
    void UpdateDatabase();
    // How many UpdateDatabase calls are running.
    int32_t GetNestingCount() const { return nesting_; }

    // While suppressed (default data set-up, upgrade steps), saves stamp no
    // entry. The end never counts below 0.
    void BeginSuppressStamps() { ++suppressStamps_; }
    void EndSuppressStamps() {
        if (suppressStamps_ > 0) --suppressStamps_;
    }
    int32_t GetSuppressStampsCount() const { return suppressStamps_; }

    // How a save has the session re-validate its newly created objects: the
    // session's ValidateObjects, unless replaced here.
    void SetNewObjectsValidation(std::function<void(TQorSession&)> validate) { validate_ = std::move(validate); }

private:
    void StampEntries();

    int32_t nesting_ = 0;
    int32_t suppressStamps_ = 0;
    std::vector<InterfacePtr<IUpdateDbListener>> listeners_;
    std::function<void(TQorSession&)> validate_;
};

// The tracker, made on first use.
TUpdateDbTracker& GetUpdateDbTracker();

// A member that the save writes as a changed value: persistent, not a multi
// link, in persistence state bpsModified.
bool IsModifiedStoredMember(TKernMember* member);

}  // namespace kalmor
