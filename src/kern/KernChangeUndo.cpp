/*
 * Snapshots the dirty objects when it is constructed and takes later changes back in Undo, which
 * works in three passes. It first discards the objects created since, then puts the snapshot back
 * through Restore, and last discards changed stored objects so that they are read again. The
 * snapshot holds raw object pointers, so Undo checks through the id that a pointer still leads to
 * the same object before using it. When stored objects were discarded, a final walk marks the
 * lists that could hold them as not fetched.
 */
#include "kern/KernChangeUndo.h"

#include <unordered_set>

#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

// A member whose value is written with its object's row.
TKernMemberRTInfo* StoredInfo(TKernMember* member) {
    TKernMemberRTInfo* info = member ? member->GetKernMemberRTInfo() : nullptr;
    // Derived members are left out because their value is computed from others; giving one a value
    // back would mean nothing.
    if (!info || !info->GetIsStoredInObject() || member->GetIsDerived()) return nullptr;
    return info;
}

bool IsDeletedState(TKernPersistenceState s) { return s == bpsToDelete || s == bpsDeletedNew; }

}  // namespace

TKernChangeUndo::TKernChangeUndo(TKernSystem* system) : system_(system) {
    for (TKernObject* object : system->GetDirtyObjects()) {
        TObjectState before;
        before.object = object;
        before.id = object->GetId();
        before.state = object->GetPersistenceState();
        const int count = object->GetKernMemberCount();
        for (int m = 0; m < count; ++m) {
            TKernMember* member = object->InternalMember(m);
            if (!StoredInfo(member)) continue;
            TMemberValue value;
            // The position is the key with which Restore finds the member again through
            // InternalMember.
            value.index = m;
            if (auto* reference = dynamic_cast<TKernObjectReference*>(member)) {
                // The link is kept as an id, which Restore compares with the current one; it asks
                // for the partner object only when the two differ.
                value.partner = reference->GetObjectId();
            } else if (auto* attribute = dynamic_cast<TKernAttribute*>(member)) {
                value.isNull = attribute->IsNull();
                value.attribute.reset(attribute->CreateCopy());
            } else {
                // Members of other kinds get no entry, so Restore meets just links and attributes.
                continue;
            }
            before.values.push_back(std::move(value));
        }
        dirty_.push_back(std::move(before));
    }
}

TKernChangeUndo::~TKernChangeUndo() = default;

void TKernChangeUndo::Restore(TObjectState& before) {
    TKernObject* object = before.object;
    const TKernPersistenceState now = object->GetPersistenceState();
    if (IsDeletedState(now) && !IsDeletedState(before.state)) {
        // Deleted since: back to its state, its class lists and the dirty objects.
        object->SetPersistenceState(before.state);
        // A new object that was deleted is in bpsDeletedNew and has to be marked dirty again here;
        // one in bpsToDelete gets its state back without that call.
        if (now == bpsDeletedNew) system_->MarkDirty(object);
        object->NotifyClassLists(EventItemAdded);
    }
    for (TMemberValue& value : before.values) {
        TKernMember* member = object->InternalMember(value.index);
        if (auto* reference = dynamic_cast<TKernObjectReference*>(member)) {
            // Through the link, so that the other ends follow.
            if (reference->GetObjectId() != value.partner)
                reference->SetKernObject(value.partner ? value.partner->EnsureKernObject() : nullptr);
        } else if (auto* attribute = dynamic_cast<TKernAttribute*>(member)) {
            // Null is settled before values are compared, so IsEqualAs runs only when both sides
            // have one. Kept 5 and now null assigns 5; kept 5 and now 5 writes nothing and so
            // causes no new change.
            if (value.isNull) {
                if (!attribute->IsNull()) attribute->SetToNull();
            } else if (attribute->IsNull() || !attribute->IsEqualAs(ctDefault, value.attribute.get())) {
                attribute->Assign(value.attribute.get());
            }
        }
    }
}

void TKernChangeUndo::Undo(const std::function<bool(TKernObject*)>& keep) {
    if (done_) return;
    // Set before the work starts, so a second call does nothing even when the first one ended in
    // an exception.
    done_ = true;
    std::unordered_set<TKernObject*> before;
    for (const TObjectState& state : dirty_) before.insert(state.object);
    const auto kept = [&](TKernObject* object) { return keep && keep(object); };

    // The objects made since, last first.
    const std::vector<TKernObject*> dirty = system_->GetDirtyObjects();
    std::vector<TKernObject*> changedStored;
    // Walks a copy of the dirty objects, since discarding may change the system's own collection.
    // With three objects i takes 2, 1, 0; with none the body is not entered.
    for (size_t i = dirty.size(); i-- > 0;) {
        TKernObject* object = dirty[i];
        if (before.count(object) || kept(object)) continue;
        if (!KernIsNewState(object->GetPersistenceState())) {
            // Set aside until the snapshot has been restored, because these are reloaded rather
            // than removed.
            changedStored.push_back(object);
            continue;
        }
        object->UnlinkAll();
        object->NotifyClassLists(EventItemRemoved);
        // The id is fetched before Discard, after which the object is not touched again.
        TKernObjectId* id = object->GetId();
        object->Discard();
        if (id) id->Unload();
    }

    // The objects dirty at the start: their state and values.
    for (TObjectState& state : dirty_) {
        // The id is asked first, so an object that has been replaced or unloaded is neither passed
        // to the keep test nor restored.
        if (!state.id || state.id->GetKernObject() != state.object || kept(state.object)) continue;
        Restore(state);
    }

    // The stored objects changed since: read again from the database.
    std::vector<TKernClassRTInfo*> classes;
    for (TKernObject* object : changedStored) {
        // The class is noted while the object still exists; the list walk below needs it.
        classes.push_back(object->GetKernClassRTInfo());
        if (object->GetPersistenceState() == bpsToDelete) object->NotifyClassLists(EventItemAdded);
        TKernObjectId* id = object->GetId();
        object->Discard();
        if (id) id->Unload();
    }
    if (classes.empty()) return;
    // The lists of clean objects that the database fills and that can hold
    // them: they lost or gained items with the changes of their links.
    for (TKernObject* object : system_->GetLoadedObjects()) {
        if (object->GetPersistenceState() != bpsOld) continue;
        const int count = object->GetKernMemberCount();
        for (int m = 0; m < count; ++m) {
            auto* list = dynamic_cast<TKernObjectList*>(object->InternalMember(m));
            if (!list || list->GetIsDerived() || !list->GetPersistent() || list->GetPersistenceState() != bpsOld ||
                list->GetDbFetchState() != KernFetchCurrent)
                continue;
            // Only a list that the other end's column fills.
            auto* role = dynamic_cast<TKernRoleRTInfo*>(list->GetKernMemberRTInfo());
            TKernRoleRTInfo* otherEnd = role ? role->GetRoleRTInfoOfOtherEnd() : nullptr;
            TKernClassRTInfo* target = role ? role->GetClassOfOtherEnd() : nullptr;
            // The other end must be a single link stored in its own row, as only then does reading
            // the database again give the list its content.
            if (!target || !otherEnd || !otherEnd->IsSingleRole() || !otherEnd->GetIsStoredInObject()) continue;
            for (TKernClassRTInfo* cls : classes)
                if (cls->ConformsTo(target)) {
                    // BringUpToDate fetches a list in this state on its next read. One conforming
                    // class is enough, so the search stops here.
                    list->SetDbFetchState(KernFetchNotFetched);
                    break;
                }
        }
    }
}

}  // namespace kalmor
