/*
 * Keeps the many end of an association in step with the references that other objects hold back to
 * the owner. In a direct association the entries are the objects at the other end; in an indirect
 * one they are link objects, each with a back reference and a target reference. Adding and
 * removing work by setting those references, and ReLink takes the resulting change into the list.
 * OrderChanged then writes the positions into the back links of an ordered role. DoMakeDbCurrent
 * rebuilds the entries from memory or the database and reconciles them with unsaved changes.
 * Changes by index call BringUpToDate first, so that the index refers to current entries.
 */
#include "kern/KernMultiLink.h"

#include <algorithm>
#include <vector>

#include "kerncore/KernExceptions.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

bool InState(TKernObject* o, std::initializer_list<TKernPersistenceState> states) {
    TKernPersistenceState s = o->GetPersistenceState();
    return std::find(states.begin(), states.end(), s) != states.end();
}

// The object of an id when it is in memory, without loading it.
TKernObject* InMemory(TKernObjectId* id) { return id ? id->GetKernObject() : nullptr; }

// The multi links of this thread that numbered their back links last, each
// with the count of order number changes from outside (SetOrderNo) when it
// began. While that count stands, the back links below the link's first
// changed position still hold their positions, and renumbering starts
// there; any other link renumbers all of them.
class NumberedLinks {
public:
    // A link without an entry counts as not held, which makes OrderChanged renumber it from
    // position 0.
    bool Holds(const TKernMultiLink* link, uint64_t changes) const {
        for (const Entry& e : entries_)
            if (e.link == link) return e.changes == changes;
        return false;
    }
    void Forget(const TKernMultiLink* link) {
        for (Entry& e : entries_)
            if (e.link == link) e.link = nullptr;
    }
    // Takes the link's own entry first, then a blank one, and otherwise overwrites in rotation.
    // With eight other links noted and next_ at 0, a ninth replaces entry 0 and next_ becomes 1;
    // the displaced link merely pays for one full renumbering.
    void Note(const TKernMultiLink* link, uint64_t changes) {
        for (Entry& e : entries_)
            if (e.link == link) {
                e.changes = changes;
                return;
            }
        for (Entry& e : entries_)
            if (!e.link) {
                e = {link, changes};
                return;
            }
        entries_[next_] = {link, changes};
        next_ = (next_ + 1) % kEntries;
    }

private:
    static constexpr size_t kEntries = 8;
    struct Entry {
        const TKernMultiLink* link = nullptr;
        uint64_t changes = 0;
    };
    Entry entries_[kEntries];
    size_t next_ = 0;
};

thread_local NumberedLinks numberedLinks;

}  // namespace

TKernMultiLink::TKernMultiLink(TKernElement* owningElement) : TKernObjectList(owningElement) {}
TKernMultiLink::TKernMultiLink(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernObjectList(owningElement, memberInfo) {}

TKernBusinessElement* TKernMultiLink::Create(TKernElement* owningElement) const {
    return new TKernMultiLink(owningElement);
}

TKernRoleRTInfo* TKernMultiLink::Role() const { return GetRoleRTInfo(); }

bool TKernMultiLink::Indirect() const {
    TKernRoleRTInfo* role = Role();
    return role && role->GetIsIndirect();
}

// The class of the objects whose ids are the entries: link objects when indirect, else the objects
// at the other end. The role must exist, as it is used here without a check.
TKernClassRTInfo* TKernMultiLink::BackLinkHolderClass() const {
    TKernRoleRTInfo* role = Role();
    return Indirect() ? role->GetLinkClass() : role->GetClassOfOtherEnd();
}

// The reference in an entry's object that points back to the owner. It is nullptr when the role
// has no such member index or the member is not an object reference, so callers that cannot rule
// this out test the result.
TKernObjectReference* TKernMultiLink::BackLinkOf(TKernObject* holder) const {
    if (!holder) return nullptr;
    TKernRoleRTInfo* role = Role();
    int index = Indirect() ? role->GetIndexOfLinkObjectOwnRole() : role->GetIndexOfOtherEnd();
    if (index < 0) return nullptr;
    return dynamic_cast<TKernObjectReference*>(holder->InternalMember(index));
}

// Meant for link objects only: the reference that leads on from the link object to the object at
// the other end.
TKernObjectReference* TKernMultiLink::TargetReferenceOf(TKernObject* linkObject) const {
    if (!linkObject) return nullptr;
    int index = Role()->GetIndexOfLinkObjectRole();
    if (index < 0) return nullptr;
    return dynamic_cast<TKernObjectReference*>(linkObject->InternalMember(index));
}

// Compares ids by pointer, so neither the owner nor the holder is compared by content. A holder
// without a back link, or a link without an owning object, gives false.
bool TKernMultiLink::ReferencesOwner(TKernObject* holder) const {
    TKernObjectReference* back = BackLinkOf(holder);
    TKernObject* owner = GetOwningObject();
    return back && owner && back->GetObjectId() == owner->GetId();
}

bool TKernMultiLink::CanCreateNew() {
    TKernRoleRTInfo* role = Role();
    return role && !role->GetClassOfOtherEnd()->GetIsAbstract();
}

// Creates an object of the other end's class, also for an indirect role, where the entries
// themselves are link objects. Nothing is added to the list here.
TKernElement* TKernMultiLink::CreateNew() {
    EnsureCanCreateNew();
    return TKernObject::InternalCreateNew(Role()->GetClassOfOtherEnd(), GetKernSystem());
}

// For an indirect role the stored id is that of the link object, so the answer is read from its
// target reference. This loads the link object if it is not in memory.
TKernObjectId* TKernMultiLink::GetIdByIndex(int index) {
    if (!Indirect()) return TKernObjectList::GetIdByIndex(index);
    TKernObjectReference* target = TargetReferenceOf(GetLinkItem(index));
    return target ? target->GetObjectId() : nullptr;
}

// Works on the entries as they stand, without bringing the list up to date; GetLinkObject does
// that first. The index is checked against the present count.
TKernObject* TKernMultiLink::GetLinkItem(int index) {
    if (!Indirect()) throw EKern("TKernMultiLink.GetLinkItemWithoutEnsureCurrent: Not a link role");
    CheckIndex(index, InternalCount());
    TKernObjectId* id = InternalId(index);
    if (!id) return nullptr;
    id->EnsureKernObject();
    return id->GetKernObject();
}

TKernObject* TKernMultiLink::GetLinkObject(int index) {
    BringUpToDate();
    return GetLinkItem(index);
}

// Does not append to the list itself: setting the back reference makes the other end report the
// new entry. Returns the entry's index, or -1 for a null object or one that CheckAdd refuses; an
// object of a class that does not conform raises.
int TKernMultiLink::AddKernObject(TKernObject* object) {
    BringUpToDate();
    if (!object) return -1;
    TKernRoleRTInfo* role = Role();
    TKernClassRTInfo* target = role->GetClassOfOtherEnd();
    if (!object->GetKernClassRTInfo()->ConformsTo(target))
        throw EKern(Format("TKernMultiLink.Add: %s doesn't conform to %s", {object->ClassName(), target->GetCodeName()}));
    if (!CheckAdd(object->GetId())) return -1;
    TKernObject* owner = GetOwningObject();
    int result = -1;
    if (Indirect()) {
        TKernObject* link = TKernObject::InternalCreateNew(role->GetLinkClass(), GetKernSystem());
        BackLinkOf(link)->SetKernObject(owner);
        TargetReferenceOf(link)->SetKernObject(object);
        // The new link object's entry is expected at the end of the list, so its index is the
        // count less one.
        result = InternalCount() - 1;
    } else {
        TKernObjectReference* back = BackLinkOf(object);
        if (!back)
            throw EKernInternal(Format("TKernMultiLink.Add: %s has no member for the other end", {object->ClassName()}));
        back->SetKernObject(owner);
        // Looked up only now, because the entry arrives through the back reference set just
        // before.
        result = InternalIndexOfId(object->GetId());
    }
    OrderChanged();
    return result;
}

int TKernMultiLink::AddId(TKernObjectId* id) {
    if (!id) return -1;
    id->EnsureKernObject();
    return AddKernObject(id->GetKernObject());
}

// A null id is ignored rather than clearing the entry. For an indirect role the link object keeps
// its place and only its target changes, so positions stay as they are. For a direct role the old
// object's end is told first, then the new one's, and last the entry is replaced.
void TKernMultiLink::SetIdByIndex(int index, TKernObjectId* id) {
    if (!id) return;
    BringUpToDate();
    CheckIndex(index, InternalCount());
    if (!CheckReplace(index, id)) return;
    if (Indirect()) {
        id->EnsureKernObject();
        TargetReferenceOf(GetLinkItem(index))->SetKernObject(id->GetKernObject());
        return;
    }
    NotifyOtherEnd(InternalId(index), false, 0);
    NotifyOtherEnd(id, true, 0);
    TKernObjectList::SetIdByIndex(index, id);
}

void TKernMultiLink::InsertKernObject(int index, TKernObject* object) {
    BringUpToDate();
    // Checked before the object is added: a refused position adds nothing.
    if (index < 0 || index > InternalCount()) CheckIndex(index, InternalCount());
    if (!object || !CheckReplace(index, object->GetId())) return;
    // An object already in the list is only moved. A new one goes to the end first: inserted at 1
    // into three entries, it arrives at 3 and Move(3, 1) puts it in place.
    int present = IndexOfId(object->GetId());
    if (present < 0) {
        AddKernObject(object);
        Move(InternalCount() - 1, index);
    } else {
        Move(present, index);
    }
}

// With an indirect role the id may be that of a link object or of the object behind it. The search
// is linear, and comparing targets loads the link objects it passes.
int TKernMultiLink::IndexOfId(TKernObjectId* id) {
    if (!Indirect()) return TKernObjectList::IndexOfId(id);
    BringUpToDate();
    if (!id) return -1;
    for (int i = 0; i < InternalCount(); ++i)
        if (InternalId(i) == id || GetIdByIndex(i) == id) return i;
    return -1;
}

void TKernMultiLink::RemoveByIndex(int index) {
    BringUpToDate();
    // Fetched before any reference is cleared, since afterwards the index may refer to another
    // entry or to none.
    TKernObject* object = GetKernObject(index);
    if (Indirect()) {
        TKernObject* link = GetLinkItem(index);
        // Both ends of the link object are cleared before it is deleted, so neither side keeps a
        // reference to it.
        BackLinkOf(link)->SetKernObject(nullptr);
        TargetReferenceOf(link)->SetKernObject(nullptr);
        // The back reference no longer reports here once cleared; drop a
        // remaining entry of the link object.
        int still = InternalIndexOfId(link->GetId());
        if (still >= 0) InternalRemoveByIndex(still);
        link->Delete();
    } else {
        TKernObjectReference* back = BackLinkOf(object);
        if (back) back->SetKernObject(nullptr);
        // Clearing the back link may have taken the entry out already; the search by id then gives
        // -1 and no neighbouring entry is removed by mistake.
        int still = object ? InternalIndexOfId(object->GetId()) : -1;
        if (still >= 0) InternalRemoveByIndex(still);
    }
    // Concerns the object at the other end; a link object is deleted above whatever this flag
    // says. The object is unlinked from its other associations before it is deleted.
    if (deleteOnRemove_ && object) {
        object->UnlinkAll();
        object->Delete();
    }
    OrderChanged();
}

void TKernMultiLink::Remove(TKernElement* element) {
    BringUpToDate();
    TKernObjectList::Remove(element);
    OrderChanged();
}

void TKernMultiLink::Move(int fromIndex, int toIndex) {
    BringUpToDate();
    TKernObjectList::Move(fromIndex, toIndex);
    OrderChanged();
}

// The position is only a hint, checked against the entry found there. With entries A, B, C, a call
// for C at position 0 finds A and falls back to the search, which gives 2. An old id that is not
// in the list changes nothing. No numbers are written here; the methods that change the list call
// OrderChanged afterwards.
void TKernMultiLink::ReLink(TKernObjectId* oldId, TKernObjectId* newId, int position) {
    BringUpToDate();
    if (oldId) {
        if (position < 0 || position >= InternalCount() || InternalId(position) != oldId)
            position = InternalIndexOfId(oldId);
        if (position >= 0) InternalSetIdByIndex(position, newId);
    } else if (newId) {
        // An object that is loaded again links itself to an entry already
        // there: its back link holds the number read with it.
        ChangedAt(InternalAddId(newId));
    }
}

// Does nothing for an unordered role. With ten entries and the first change at 7, a link whose
// earlier numbering still holds writes only 7 to 9; otherwise it writes 0 to 9.
void TKernMultiLink::OrderChanged() {
    TKernRoleRTInfo* role = Role();
    if (!role || !role->GetIsOrdered()) return;
    // Read before any number is written. If the counter rises during the loop, the value noted at
    // the end is already out of date and the next call starts from 0.
    const uint64_t changes = TKernSingleLink::OrderNoChanges();
    int count = InternalCount();
    // Below the first position that changed since the last renumbering each
    // back link holds its position already.
    const int from = numberedLinks.Holds(this, changes) ? std::min(ChangedFrom(), count) : 0;
    // Asks for the whole range at once, so that the loop below need not load its objects one by
    // one.
    if (from < count) TKernObjectList::EnsureRange(from, count - 1);
    int index = Indirect() ? role->GetIndexOfLinkObjectOwnRole() : role->GetIndexOfOtherEnd();
    if (index == -1) throw EKernInternal("TKernMultiLink.OrderChanged: Internal error, index = -1");
    // Entries that change while the numbers are written (by a receiver of a
    // change) lower the mark again; a renumbering that fails halfway starts
    // from the beginning next time.
    numberedLinks.Forget(this);
    SetUnchangedBelow(count);
    for (int i = from; i < count; ++i) {
        TKernObjectId* id = InternalId(i);
        id->EnsureKernObject();
        if (auto* back = dynamic_cast<TKernSingleLink*>(id->GetKernObject()->InternalMember(index)))
            back->NumberAs(i);
    }
    // Reached only when every number was written; after an exception the link stays forgotten.
    numberedLinks.Note(this, changes);
}

// Extends the given list with the objects that match the condition. The ids it already holds go
// into the fetch, and the missing ones are added afterwards, followed by loading the whole list.
void TKernMultiLink::FetchBySQLCondition(TKernObjectList* list, const std::string& whereText,
                                         const std::string& orderText) {
    TKernObjectIDList ids;
    for (int i = 0; i < list->GetCount(); ++i) ids.AddId(list->GetObjectId(i));
    TKernMemberPersistenceMapper* mapper = GetMemberPersistenceMapper();
    if (!mapper) throw EKern("TKernMultiLink.FetchBySQLCondition: No member persistence mapper");
    TKernSQLCondition condition(whereText, orderText);
    mapper->DBFetch(this, &ids, &condition, GetKernSystem());
    ids.AddMissingTo(*list);
    int count = list->GetCount();
    if (count > 0) list->EnsureRange(0, count - 1);
}

// Collects the ids of all holders that refer to the owner, then adjusts the entries to that
// result. Without an owning object or a role there is nothing to fetch, and the method returns
// before the operation state is touched.
void TKernMultiLink::DoMakeDbCurrent(bool invalidated) {
    (void)invalidated;
    TKernObject* owner = GetOwningObject();
    if (!owner || !Role()) return;
    TKernSystem* system = owner->GetKernSystem();
    // Loads the objects of the entries when the method is left, thus after PostFetch or after the
    // state was reset on an error. The exceptions must be caught here, because one leaving a
    // destructor would end the program.
    struct LoadAll {
        TKernMultiLink* link;
        ~LoadAll() {
            try {
                int n = link->InternalCount();
                if (n > 0) link->TKernObjectList::EnsureRange(0, n - 1);
            } catch (...) {
                // The fetch's own error (if any) is the one that reaches the caller.
            }
        }
    } loadAll{this};

    TKernClassRTInfo* holderClass = BackLinkHolderClass();
    TKernClass* holders = system->GetClassByIndex(holderClass->GetTopSortedIndex());
    // When the whole class is already loaded, its objects can answer without the database. Ordered
    // roles are excluded, since walking the class list would give the order of the class and not
    // that of this link.
    bool inMemory = holders && holders->GetDbFetchState() == KernFetchCurrent && !Role()->GetIsOrdered();

    PreFetch();
    try {
        std::vector<TKernObjectId*> result;
        auto contains = [&result](TKernObjectId* id) {
            return std::find(result.begin(), result.end(), id) != result.end();
        };
        if (inMemory) {
            for (int i = 0; i < holders->InternalCount(); ++i) {
                TKernObject* o = holders->GetKernObject(i);
                if (o && InState(o, {bpsVirgin, bpsModifiedNew, bpsOld, bpsModified}) && ReferencesOwner(o))
                    result.push_back(o->GetId());
            }
        } else {
            // Updating a back link can take its entry out of this list, so the loop runs from the
            // end, where a removal does not shift the entries still to be visited.
            for (int i = InternalCount() - 1; i >= 0; --i)
                if (TKernObject* o = InMemory(InternalId(i)))
                    if (TKernObjectReference* back = BackLinkOf(o)) back->BringUpToDate();
            TKernObjectIDList fetched;
            if (TKernMemberPersistenceMapper* mapper = GetMemberPersistenceMapper()) {
                mapper->DBFetch(this, &fetched, nullptr, system);
            } else {
                // Without a member mapper the present entries serve as the result and pass through
                // the same checks.
                for (int i = 0; i < InternalCount(); ++i) fetched.AddId(InternalId(i));
            }
            for (int i = 0; i < fetched.Count(); ++i) result.push_back(fetched.GetItem(i));
            // Memory overrules the database: a fetched object that is in memory stays only if its
            // state lies between bpsCreated and bpsModified and it still refers to the owner. Ids
            // not in memory are kept unchecked. The state test relies on the order of the enum
            // values.
            for (int i = static_cast<int>(result.size()) - 1; i >= 0; --i) {
                TKernObject* o = InMemory(result[static_cast<size_t>(i)]);
                if (o && !(o->GetPersistenceState() >= bpsCreated && o->GetPersistenceState() <= bpsModified &&
                           ReferencesOwner(o)))
                    result.erase(result.begin() + i);
            }
            // Adds what the database cannot know yet. An object linked to this owner but not saved
            // is missing from the fetch and comes in here; one unlinked but not saved was dropped
            // by the loop above.
            for (TKernObject* o : system->GetDirtyObjects())
                if (o->GetKernClassRTInfo()->ConformsTo(holderClass) && !contains(o->GetId()) && ReferencesOwner(o))
                    result.push_back(o->GetId());
        }
        if (Indirect()) {
            TKernObjectIDList missing;
            for (TKernObjectId* id : result)
                if (!InMemory(id)) missing.AddId(id);
            // Fetches the absent link objects in one call, which spares a separate load for each
            // in the loop below.
            if (missing.Count() > 0) system->GetPersistenceMapper()->PMFetch(&missing);
            for (int i = static_cast<int>(result.size()) - 1; i >= 0; --i) {
                TKernObjectId* id = result[static_cast<size_t>(i)];
                id->EnsureKernObject();
                TKernObjectReference* target = TargetReferenceOf(id->GetKernObject());
                // A link object without a target leads to no object at the other end, so it gets
                // no entry.
                if (!target || !target->GetObjectId()) result.erase(result.begin() + i);
            }
        }
        // Stale entries leave the list only; their objects are not touched.
        for (int i = InternalCount() - 1; i >= 0; --i)
            if (!contains(InternalId(i))) InternalRemoveByIndex(i);
        // Every id is passed, also those still in the list; this relies on InternalAddId finding
        // an existing entry instead of adding a second one.
        for (TKernObjectId* id : result) InternalAddId(id);
        // The back links may have read other numbers with the fetch.
        SetUnchangedBelow(0);
        PostFetch(true);
    } catch (...) {
        // Back to stable, so that the next read fetches again.
        SetOperationState(bosStable);
        throw;
    }
}

}  // namespace kalmor
