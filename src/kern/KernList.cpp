/*
 * Implements the ordered lists of the model: member lists, which own their members, object lists,
 * which hold object ids and obtain the objects on demand, and class lists, which follow the
 * objects of one class. The public calls of the base list check that the list is mutable and then
 * hand over to the AddElement or InsertElement of the derived list. A change goes to the storage
 * first, then Changed is called, and subscribers are told last. The Internal methods of the lists
 * work on the entries as they stand, without bringing the list up to date first. Object lists keep
 * either marks in the ids or an id index beside the entries, to answer quickly whether an id is
 * present.
 */
#include "kern/KernList.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"

namespace kalmor {

namespace {
// The constant exists for its initializer, which registers both factories during static
// initialization.
const bool g_registered = [] {
    RegisterKernClassFactory(KernMemberClassFactory<TKernMemberList>());
    RegisterKernClassFactory(KernMemberClassFactory<TKernObjectList>());
    return true;
}();
}  // namespace

// -------------------------------------------------------------------- list

TKernList::TKernList(TKernElement* owningElement) : TKernLink(owningElement) {}

TKernList::TKernList(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernLink(owningElement, memberInfo) {}

TKernList::TKernList(TKernElement* owningElement, TKernElementRTInfo* info, bool takeType)
    : TKernLink(owningElement, info, takeType) {}

// The list is going away: its entries are dropped without events (the
// publisher is released and the owner is being destroyed); member lists free
// their members in their own destructor.
TKernList::~TKernList() { elements_.clear(); }

// The count is passed in so that the check itself never triggers a load; callers bring the list up
// to date beforehand where they need to.
void TKernList::CheckIndex(int index, int count) const {
    if (index < 0 || index >= count)
        throw EKern(Format("%s: List index out of bounds (%d)", {ClassName(), index}));
}

void TKernList::ChangeImmutable(const std::string& newText) { ChangeImmutableError(newText); }

int TKernList::GetCount() {
    BringUpToDate();
    return InternalCount();
}

namespace {
// The most comparisons that removing the duplicates of a list of values may
// take (a list of some 4500 values); a larger one raises instead of
// running for minutes.
constexpr int64_t kMaxDuplicateComparisons = 10'000'000;
}  // namespace

// Only the switch to dmIgnore removes duplicates, and the first occurrence of each stays. The mode
// is stored last, so an exception on the way leaves the old mode in force.
void TKernList::SetDuplicateMode(uint8_t mode) {
    if (mode == dmIgnore && duplicateMode_ != dmIgnore) {
        BringUpToDate();
        if (auto* objects = dynamic_cast<TKernObjectList*>(this)) {
            // Ids are equal only when they are the same id: one pass.
            std::unordered_set<TKernObjectId*> seen;
            // The index moves on only when the entry is kept, because a removal pulls the next
            // entry into the same place. In A, B, A, C the second A goes at 2 and C is looked at
            // next, again at 2.
            for (int i = 0; i < InternalCount();)
                if (seen.insert(objects->InternalId(i)).second) ++i;
                else InternalRemoveByIndex(i);
        } else {
            // Values compare each with each: the work is bounded.
            const int64_t n = InternalCount();
            // With 4472 values there are 9,997,156 pairs, which still pass; 4473 values give
            // 10,001,628 and raise before anything is removed.
            if (n * (n - 1) / 2 > kMaxDuplicateComparisons)
                throw EKern(Format("%s: removing the duplicates of %s elements is too much work (more than %s comparisons)",
                                   {ClassName(), std::to_string(n), std::to_string(kMaxDuplicateComparisons)}));
            // The inner loop runs backwards, so a removal shifts only entries already compared
            // with i.
            for (int i = 0; i < InternalCount(); ++i)
                for (int j = InternalCount() - 1; j > i; --j)
                    if (ElementsEqual(i, j)) InternalRemoveByIndex(j);
        }
    }
    duplicateMode_ = mode;
}

// Returns the new position, or -1 when nothing was added, as when an object list ignores a
// duplicate.
int TKernList::Add(TKernElement* element) {
    if (!GetMutable()) {
        ChangeImmutable("AddElementToList");
        return -1;
    }
    return AddElement(element);
}

void TKernList::Insert(int index, TKernElement* element) {
    if (!GetMutable()) {
        ChangeImmutable("InsertElementToList");
        return;
    }
    InsertElement(index, element);
}

void TKernList::AddList(TKernList* other) {
    if (!GetMutable()) {
        ChangeImmutable("AddListToList");
        return;
    }
    // The count is taken once, so adding a list to itself does not chase its own growing end.
    const int n = other->GetCount();
    for (int i = 0; i < n; ++i) AddElement(other->GetElement(i));
}

// The target is the position after the element has been taken out: in A, B, C, D a move from 0 to
// 2 gives B, C, A, D. The same entries remain in the list, so neither the id index nor the class
// list marks need an update.
void TKernList::Move(int fromIndex, int toIndex) {
    if (!GetMutable()) {
        ChangeImmutable("MoveElementInList");
        return;
    }
    BringUpToDate();
    CheckIndex(fromIndex, InternalCount());
    CheckIndex(toIndex, InternalCount());
    ChangedAt(std::min(fromIndex, toIndex));
    void* item = elements_[static_cast<size_t>(fromIndex)];
    elements_.erase(static_cast<size_t>(fromIndex));
    elements_.insert(static_cast<size_t>(toIndex), item);
    Changed();
    SendEvent(this, EventOrderChanged);
}

void TKernList::RemoveByIndex(int index) {
    BringUpToDate();
    InternalRemoveByIndex(index);
}

// Expects an index into the entries as they stand. Checks mutability itself, since RemoveByIndex
// and SetDuplicateMode come here without doing so.
void TKernList::InternalRemoveByIndex(int index) {
    if (!GetMutable()) {
        ChangeImmutable(std::to_string(index));
        return;
    }
    CheckIndex(index, InternalCount());
    // The entry is released before the event goes out, so in a member list the removed member no
    // longer exists when subscribers are told.
    ReleaseStored(StoreErase(index));
    Changed();
    SendEvent(this, EventItemRemoved);
}

// The base list cannot search its entries; unless a derived list does, Remove raises for every
// element.
int TKernList::IndexOf(TKernElement*) { return -1; }

void TKernList::Remove(TKernElement* element) {
    BringUpToDate();
    const int index = IndexOf(element);
    if (index < 0) throw EKern(Format("%s.Remove: Item not in list", {ClassName()}));
    RemoveByIndex(index);
}

void TKernList::Clear() {
    // Going from the end keeps the remaining indexes valid. Each removal sends its own event.
    for (int i = GetCount() - 1; i >= 0; --i) RemoveByIndex(i);
}

bool TKernList::CanCreateNew() { return false; }

void TKernList::EnsureCanCreateNew() {
    if (!CanCreateNew()) throw EKern(Format("%s.EnsureCanCreateNew: Can't create new element", {ClassName()}));
}

// A derived list that allows new elements has to supply its own version, as this one has nothing
// to create.
TKernElement* TKernList::CreateNew() {
    EnsureCanCreateNew();
    return nullptr;
}

int TKernList::AddNew() { return Add(CreateNew()); }

void TKernList::InsertNew(int index) { Insert(index, CreateNew()); }

void TKernList::EnsureRange(int, int) {}

void TKernList::DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) {
    // An immutable list sends no change events worth waiting for, so no subscription is made.
    if (GetMutable())
        AddSubscription(subscriber,
                        KernEventSet({EventItemAdded, EventItemRemoved, EventItemReplaced, EventOrderChanged, EventValueChanged}),
                        requestedEvent);
}

std::string TKernList::GetStringRepresentation(int) { return std::to_string(GetCount()); }

void TKernList::GetAsList(TKernIndirectElement* holder) { holder->SetReferenceValue(this); }

// An unowned list of the same kind holding the same elements (copies of the
// members of a member list); it cannot be changed.
TKernBusinessElement* TKernList::CreateCopy() {
    // The smart pointer frees the half-filled copy if Assign raises.
    std::unique_ptr<TKernList> copy(CreateEmptyLike(nullptr));
    copy->Assign(this);
    copy->MakeImmutable();
    return copy.release();
}

// A class list is an object list too, so its copy becomes a plain object list; its own Create
// would raise. The type and the duplicate mode are taken over before the caller fills the list, so
// duplicates allowed in the source are allowed in the copy.
TKernList* TKernList::CreateEmptyLike(TKernElement* owner) {
    // an object list for any object list, else a list of the list's own class
    TKernList* list = dynamic_cast<TKernObjectList*>(this) ? new TKernObjectList(owner)
                                                           : static_cast<TKernList*>(Create(owner));
    list->SetKernType(GetKernType());
    list->duplicateMode_ = duplicateMode_;
    return list;
}

// ------------------------------------------------------------- member list

TKernMemberList::TKernMemberList(TKernElement* owningElement) : TKernList(owningElement) {
    duplicateMode_ = dmAllow;
}

TKernMemberList::TKernMemberList(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernList(owningElement, memberInfo) {
    duplicateMode_ = dmAllow;
}

// The members are deleted here because the base destructor only drops pointers. The loop tests the
// index before lowering it, which lets an unsigned index stop after 0.
TKernMemberList::~TKernMemberList() {
    for (size_t i = elements_.size(); i-- > 0;) delete static_cast<TKernMember*>(elements_[i]);
    elements_.clear();
}

TKernBusinessElement* TKernMemberList::Create(TKernElement* owningElement) const {
    return new TKernMemberList(owningElement);
}

// Entries are stored as void pointers made from TKernMember pointers, so they have to be cast back
// to exactly that type.
void TKernMemberList::ReleaseStored(void* p) { delete static_cast<TKernMember*>(p); }

// Stores a copy, so the caller keeps the member passed in. InsertElement and SetElement differ:
// they store the very member they are given, and the list then owns it.
int TKernMemberList::AddElement(TKernElement* element) {
    BringUpToDate();
    auto* member = dynamic_cast<TKernMember*>(element);
    if (!member) throw EKern("TKernMemberList.AddElement: Element not a TKernMember");
    auto* copy = static_cast<TKernMember*>(member->CreateCopy());
    StoreAppend(copy);
    Changed();
    SendEvent(this, EventItemAdded);
    return InternalCount() - 1;
}

void TKernMemberList::InsertElement(int index, TKernElement* element) {
    BringUpToDate();
    auto* member = dynamic_cast<TKernMember*>(element);
    if (!member) throw EKern("TKernMemberList.InsertElement: Element not a TKernMember");
    // An index equal to the count is allowed and appends: with 3 members, 3 is accepted and 4
    // raises. CheckIndex is called only for its exception.
    if (index < 0 || index > InternalCount()) CheckIndex(index, InternalCount());
    StoreInsert(index, member);
    Changed();
    SendEvent(this, EventItemAdded);
}

TKernElement* TKernMemberList::GetElement(int index) { return GetMember(index); }

TKernMember* TKernMemberList::GetMember(int index) {
    BringUpToDate();
    CheckIndex(index, InternalCount());
    return At(index);
}

void TKernMemberList::SetElement(int index, TKernElement* element) {
    BringUpToDate();
    auto* member = dynamic_cast<TKernMember*>(element);
    if (!member) throw EKern("TKernMemberList.SetElement: Element not a TKernMember");
    CheckIndex(index, InternalCount());
    TKernMember* old = At(index);
    StoreReplace(index, member);
    // Putting a member back in its own place must not delete it.
    if (old != member) delete old;
    Changed();
    SendEvent(this, EventItemReplaced);
}

// Compares by identity, so a member passed to AddElement is not found afterwards; the list holds
// its copy.
int TKernMemberList::IndexOf(TKernElement* element) {
    BringUpToDate();
    for (int i = 0; i < InternalCount(); ++i)
        if (static_cast<TKernElement*>(At(i)) == element) return i;
    return -1;
}

// Takes ownership of the member, without bringing the list up to date, calling Changed or sending
// an event.
void TKernMemberList::AddMemberWithoutCopy(TKernMember* member) { StoreAppend(member); }

// Appends copies to whatever the list already holds; CreateCopy calls it on a new list.
void TKernMemberList::Assign(TKernElement* source) {
    auto* other = dynamic_cast<TKernMemberList*>(source);
    if (!other)
        throw EKern(Format("TKernmemberList.Assign: Source is not a KernMemberList (%s)",
                           {source ? source->ClassName() : std::string("nil")}));
    const int n = other->GetCount();
    for (int i = 0; i < n; ++i) AddElement(other->GetMember(i));
}

// Members are equal by value, unlike IndexOf, which looks for the same member.
bool TKernMemberList::ElementsEqual(int a, int b) { return At(a)->IsEqual(At(b)); }

// ------------------------------------------------------------- object list

// The id index of an object list: an open-addressing table of the ids in the
// list (linear probing, removal by moving later entries back), and the
// further occurrences of ids that are in the list more than once.
class TKernObjectList::TIdIndex {
public:
    static constexpr int kFrom = 8;  // built once the list holds more entries

    // The slot stands for the first occurrence and more_ holds the rest, so an id that occurs
    // three times has one slot and a 2 in more_.
    int32_t Count(const void* p) const {
        if (!Contains(p)) return 0;
        if (more_.empty()) return 1;
        auto it = more_.find(p);
        return it == more_.end() ? 1 : 1 + it->second;
    }
    void Add(void* p) {
        // At most three quarters of the slots are filled, so every probe meets a free slot and
        // ends. Of 32 slots 24 can be used; the next Add doubles the table. An empty table also
        // grows here, to 32.
        if ((used_ + 1) * 4 > slots_.size() * 3) Grow();
        // one walk: either the id is there or the walk ends at a free slot
        size_t i = Home(p);
        for (; slots_[i]; i = (i + 1) & Mask())
            if (slots_[i] == p) {
                ++more_[p];
                return;
            }
        slots_[i] = p;
        ++used_;
    }
    // While further occurrences remain, only their number goes down and the slot stays. Removing
    // an id that is not in the table does nothing.
    void Remove(void* p) {
        if (!more_.empty()) {
            auto it = more_.find(p);
            if (it != more_.end()) {
                if (--it->second == 0) more_.erase(it);
                return;
            }
        }
        if (slots_.empty()) return;
        size_t i = Home(p);
        while (slots_[i] != p) {
            if (!slots_[i]) return;
            i = (i + 1) & Mask();
        }
        // later entries of the run move back into the gap unless their home
        // lies after it
        for (size_t j = (i + 1) & Mask(); slots_[j]; j = (j + 1) & Mask()) {
            const size_t k = Home(slots_[j]);
            // An entry stays if its home k lies after the gap i and not after its own slot j,
            // going round the end. With the gap at 30 and j at 1 in 32 slots, homes 31, 0 and 1
            // stay. An entry with home 30 moves, or its probe would stop at the gap.
            const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
        slots_[i] = nullptr;
        --used_;
    }

private:
    bool Contains(const void* p) const {
        if (slots_.empty()) return false;
        for (size_t i = Home(p); slots_[i]; i = (i + 1) & Mask())
            if (slots_[i] == p) return true;
        return false;
    }
    // Works as a modulo because the table size is always a power of two; the table must not be
    // empty.
    size_t Mask() const { return slots_.size() - 1; }
    // Aligned addresses share their low bits, so the higher bits are mixed in before the mask cuts
    // them off.
    size_t Home(const void* p) const {
        uint64_t x = reinterpret_cast<uintptr_t>(p);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return static_cast<size_t>(x) & Mask();
    }
    // The ids in the slots are distinct, so each goes into the next free slot without a
    // comparison. The larger mask changes the homes, which is why they cannot be copied across as
    // they lie.
    void Grow() {
        std::vector<void*> old = std::move(slots_);
        slots_.assign(old.empty() ? 32 : old.size() * 2, nullptr);
        for (void* p : old)
            if (p) {
                size_t i = Home(p);
                while (slots_[i]) i = (i + 1) & Mask();
                slots_[i] = p;
            }
    }
    std::vector<void*> slots_;
    size_t used_ = 0;
    std::unordered_map<const void*, int32_t> more_;
};

TKernObjectList::TKernObjectList(TKernElement* owningElement) : TKernList(owningElement) {}

TKernObjectList::TKernObjectList(TKernElement* owningElement, TKernMemberRTInfo* memberInfo)
    : TKernList(owningElement, memberInfo) {}

TKernObjectList::TKernObjectList(TKernElement* owningElement, TKernElementRTInfo* info, bool takeType)
    : TKernList(owningElement, info, takeType) {}

TKernBusinessElement* TKernObjectList::Create(TKernElement* owningElement) const {
    return new TKernObjectList(owningElement);
}

TKernObjectList* TKernObjectList::CreateTypedList(TKernElement* systemOrObject, TClass objectClass) {
    return CreateTypedListWith(systemOrObject, objectClass, "TKernObjectList",
                               [](TKernElement* owner) { return new TKernObjectList(owner); });
}

// The make function lets other list classes share this setup. The system comes from the default,
// from the element itself or from the object passed in; another kind of element raises. Without an
// element the system becomes the owner.
TKernObjectList* TKernObjectList::CreateTypedListWith(TKernElement* element, TClass objectClass,
                                                      const std::string& listClassName,
                                                      const std::function<TKernObjectList*(TKernElement*)>& make) {
    TKernSystem* system = nullptr;
    if (!element) {
        system = TKernSystem::FindDefaultSystem();
    } else if (auto* s = dynamic_cast<TKernSystem*>(element)) {
        system = s;
    } else if (auto* o = dynamic_cast<TKernObject*>(element)) {
        system = o->GetKernSystem();
    }
    if (!system) throw EKern(Format("%s.CreateTypedList: Can not find system", {listClassName}));
    TKernObjectList* list = make(element ? element : system);
    // A list that already has its type after construction keeps it, and objectClass is then not
    // looked at.
    if (!list->GetKernType()) {
        TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(objectClass);
        if (!info) {
            // The list is still a raw pointer held only here, so it is freed before the exception.
            delete list;
            throw EKern(Format("%s.CreateTypedList: %s is not a business class",
                               {listClassName, objectClass ? std::string(objectClass->Name) : std::string("nil")}));
        }
        list->SetKernType(system->GetSystemTypeInfo()->GetListTypeInfoByElement(info->GetClassTypeInfo()));
    }
    return list;
}

TKernObjectId* TKernObjectList::GetIdByIndex(int index) {
    CheckIndex(index, InternalCount());
    return InternalId(index);
}

TKernObjectId* TKernObjectList::GetObjectId(int index) {
    BringUpToDate();
    return GetIdByIndex(index);
}

TKernObject* TKernObjectList::GetKernObject(int index) {
    BringUpToDate();
    TKernObjectId* id = GetIdByIndex(index);
    if (!id) return nullptr;
    // An id may stand in the list without its object being in memory, so the object is asked for
    // first.
    id->EnsureKernObject();
    return id->GetKernObject();
}

// A null object removes the entry instead of storing an empty one.
void TKernObjectList::SetKernObject(int index, TKernObject* object) {
    BringUpToDate();
    if (object)
        SetIdByIndex(index, object->GetId());
    else
        RemoveByIndex(index);
}

TKernElement* TKernObjectList::GetElement(int index) { return GetKernObject(index); }

void TKernObjectList::SetElement(int index, TKernElement* element) {
    auto* object = dynamic_cast<TKernObject*>(element);
    if (!object) throw EKern("TKernObjectList.SetElement: Element not a TKernObject");
    SetKernObject(index, object);
}

int TKernObjectList::AddElement(TKernElement* element) {
    BringUpToDate();
    auto* object = dynamic_cast<TKernObject*>(element);
    if (!object) throw EKern("TKernObjectList.AddElement: Element not a TKernObject");
    return AddKernObject(object);
}

void TKernObjectList::InsertElement(int index, TKernElement* element) {
    BringUpToDate();
    auto* object = dynamic_cast<TKernObject*>(element);
    if (!object) throw EKern("TKernObjectList.InsertElement: Element not a TKernObject");
    InsertKernObject(index, object);
}

// A null object gives -1 here, while AddElement raises for it.
int TKernObjectList::AddKernObject(TKernObject* object) {
    BringUpToDate();
    if (!object) return -1;
    return AddId(object->GetId());
}

void TKernObjectList::InsertKernObject(int index, TKernObject* object) {
    if (!object) return;
    InsertId(index, object->GetId());
}

// Returns -1 for a null id or an ignored duplicate. CheckAdd also brings the list up to date and
// raises under dmRaise.
int TKernObjectList::AddId(TKernObjectId* id) {
    if (!id || !CheckAdd(id)) return -1;
    StoreAppend(id);
    Changed();
    SendEvent(this, EventItemAdded);
    return InternalCount() - 1;
}

// An id already present keeps its place, whatever the duplicate mode, and its position is returned
// without an event.
int TKernObjectList::InternalAddId(TKernObjectId* id) {
    if (!id) throw EKernInternal("TKernObjectList.InternalAddId: ID not assigned");
    const int present = InternalIndexOfId(id);
    if (present >= 0) return present;
    StoreAppend(id);
    Changed();
    SendEvent(this, EventItemAdded);
    return InternalCount() - 1;
}

void TKernObjectList::InsertId(int index, TKernObjectId* id) {
    BringUpToDate();
    if (!id) return;
    const int present = InternalIndexOfId(id);
    if (present >= 0) {
        switch (duplicateMode_) {
            case dmIgnore:
                // The present entry is moved instead of being added twice. Move takes positions up
                // to the count less one, so inserting at the end of 4 entries, index 4, becomes a
                // move to 3.
                if (present != index) Move(present, std::min(index, InternalCount() - 1));
                return;
            case dmAllow: break;
            case dmRaise: throw EKern("TKernObjectList.InsertId: Duplicate value in list");
            default: throw EKernInternal("TKernObjectList.InsertId: Unknown duplication mode");
        }
    }
    if (index < 0 || index > InternalCount()) CheckIndex(index, InternalCount());
    StoreInsert(index, id);
    Changed();
    SendEvent(this, EventItemAdded);
    SendEvent(this, EventOrderChanged);
}

void TKernObjectList::SetIdByIndex(int index, TKernObjectId* id) {
    BringUpToDate();
    if (!id) {
        RemoveByIndex(index);
        return;
    }
    CheckIndex(index, InternalCount());
    // False means that the id is already at this position, so nothing changes and no event is
    // sent.
    if (!CheckReplace(index, id)) return;
    StoreReplace(index, id);
    Changed();
    SendEvent(this, EventItemReplaced);
}

// Skips the duplicate check of SetIdByIndex, so the caller answers for the duplicate mode.
void TKernObjectList::InternalSetIdByIndex(int index, TKernObjectId* id) {
    if (!id) {
        InternalRemoveByIndex(index);
        return;
    }
    CheckIndex(index, InternalCount());
    StoreReplace(index, id);
    Changed();
    SendEvent(this, EventItemReplaced);
}

int TKernObjectList::IndexOf(TKernElement* element) {
    BringUpToDate();
    auto* object = dynamic_cast<TKernObject*>(element);
    return object ? IndexOfId(object->GetId()) : -1;
}

int TKernObjectList::IndexOfId(TKernObjectId* id) {
    BringUpToDate();
    return id ? InternalIndexOfId(id) : -1;
}

// Answers from the mark kept in the id for class lists with a mark depth, from the id index for
// longer lists, and by a scan for short ones. A count above one falls through to the forward scan,
// because the first occurrence is wanted.
int TKernObjectList::InternalIndexOfId(TKernObjectId* id) const {
    if (markDepth_ >= 0) {
        const int mark = id ? id->ClassListMark(markDepth_) : 0;
        if (mark == 0) return -1;
        // at most once here (it may stand in another list of the depth)
        if (mark == 1) return static_cast<int>(elements_.FindFromBothEnds(id));
    } else if (index_) {
        const int32_t count = index_->Count(id);
        if (count == 0) return -1;
        // a single occurrence is found from whichever end is nearer
        if (count == 1) return static_cast<int>(elements_.FindFromBothEnds(id));
    }
    for (int i = 0; i < InternalCount(); ++i)
        if (InternalId(i) == id) return i;
    return -1;
}

int TKernObjectList::InternalCountOfId(TKernObjectId* id) const {
    if (markDepth_ >= 0) {
        const int mark = id ? id->ClassListMark(markDepth_) : 0;
        if (mark == 0) return 0;
        // A mark of one may belong to another list of the same depth, so the entry still has to be
        // found here.
        if (mark == 1) return elements_.FindFromBothEnds(id) >= 0 ? 1 : 0;
    } else if (index_) {
        return index_->Count(id);
    }
    int count = 0;
    for (int i = 0; i < InternalCount(); ++i) count += InternalId(i) == id;
    return count;
}

// Has to run after the item is in elements_: the ninth entry builds the index from all entries,
// the new one included, and does not add it separately.
void TKernObjectList::EntryStored(void* item) {
    if (markDepth_ >= 0) {
        if (item) static_cast<TKernObjectId*>(item)->AddClassListMark(markDepth_);
    } else if (index_) {
        index_->Add(item);
    } else if (InternalCount() > TIdIndex::kFrom) {
        index_.reset(new TIdIndex());
        for (void* p : elements_) index_->Add(p);
    }
}

// Keeps the counts in step with the entries. The index stays in use even when the list shrinks
// below the size at which it was built.
void TKernObjectList::EntryDropped(void* item) {
    if (markDepth_ >= 0) {
        if (item) static_cast<TKernObjectId*>(item)->DropClassListMark(markDepth_);
    } else if (index_) {
        index_->Remove(item);
    }
}

// The index type is complete only in this file, so the delete has to be compiled here.
void TKernObjectList::TIdIndexDeleter::operator()(TIdIndex* index) const { delete index; }

void TKernObjectList::AddList(TKernList* other) {
    if (!GetMutable()) {
        ChangeImmutable("AddListToList");
        return;
    }
    auto* list = dynamic_cast<TKernObjectList*>(other);
    if (!list) throw EKern("TKernObjectList.AddList: List not a TKernObjectList");
    const int n = list->GetCount();
    // Passes ids along, so the objects need not be loaded. Duplicates are treated by the mode of
    // this list.
    for (int i = 0; i < n; ++i) AddId(list->GetObjectId(i));
}

// Appends ids through AddId, so the mode of this list applies; under dmRaise a repeated id stops
// the assignment partway.
void TKernObjectList::Assign(TKernElement* source) {
    auto* list = dynamic_cast<TKernObjectList*>(source);
    if (!list)
        throw EKern(Format("TKernObjectList.Assign: Source is not a TKernObjectList (%s)",
                           {source ? source->ClassName() : std::string("nil")}));
    const int n = list->GetCount();
    for (int i = 0; i < n; ++i) AddId(list->GetObjectId(i));
}

bool TKernObjectList::ElementsEqual(int a, int b) { return InternalId(a) == InternalId(b); }

// Fetches the missing objects of a range in one call instead of one by one. The range is cut to
// the list: -3 to 50 in a list of 10 becomes 0 to 9, and an empty list gives an empty range.
void TKernObjectList::EnsureRange(int fromIndex, int toIndex) {
    BringUpToDate();
    fromIndex = std::max(fromIndex, 0);
    toIndex = std::min(toIndex, InternalCount() - 1);
    TKernObjectIDList missing;
    for (int i = fromIndex; i <= toIndex; ++i) {
        TKernObjectId* id = GetIdByIndex(i);
        // Ids whose object is in memory and ids already collected are left out.
        if (id && !id->GetKernObject() && !missing.Includes(id)) missing.AddId(id);
    }
    if (missing.Count() == 0) return;
    // The mapper of the first id's system serves the whole batch; without a mapper nothing is
    // fetched.
    TKernSystemPersistenceMapper* mapper = missing.GetItem(0)->GetSystem()->GetPersistenceMapper();
    if (mapper) mapper->PMFetch(&missing);
}

// True means the id may be added, false that it is to be passed over in silence.
bool TKernObjectList::CheckAdd(TKernObjectId* id) {
    BringUpToDate();
    if (duplicateMode_ == dmAllow || !id || InternalCountOfId(id) == 0) return true;
    if (duplicateMode_ == dmIgnore) return false;
    throw EKern("TKernObjectList.CheckAdd: Duplicate value in list");
}

// Under dmIgnore a duplicate raises here, unlike in CheckAdd. Putting A at 1 in A, B raises unless
// the mode is dmAllow, while putting A at 0 returns false.
bool TKernObjectList::CheckReplace(int index, TKernObjectId* id) {
    BringUpToDate();
    const int present = InternalIndexOfId(id);
    if (present < 0) return true;
    if (present == index) return false;
    switch (duplicateMode_) {
        case dmAllow: return true;
        case dmIgnore:
        case dmRaise: throw EKern("TKernObjectList.CheckReplace: Duplicate value in list");
        default: throw EKernInternal("TKernObjectList.CheckReplace: Internal error, unknown duplication mode");
    }
}

// -------------------------------------------------------------- class list

TKernClass::TKernClass(TKernSystem* system, TKernClassRTInfo* classInfo)
    : TKernObjectList(system, classInfo, false), classInfo_(classInfo) {
    // Counts the superclasses, so a root class has depth 0. An object is filed in the lists of its
    // class and its superclasses, each at another depth, so one mark per depth can tell whether it
    // is listed.
    int depth = 0;
    for (TKernClassRTInfo* super = classInfo->GetSuperClass(); super; super = super->GetSuperClass()) ++depth;
    // Lists deeper than the ids have marks for leave markDepth_ alone. The depth has to be set
    // before the first entry is stored, or that entry would miss its mark.
    if (depth < TKernObjectId::kClassListDepths) markDepth_ = static_cast<int8_t>(depth);
    // A class list of a stored class loads all its objects on first use; the
    // list of a transient class is complete from the start, since its objects
    // can never be read from the database.
    if (system->GetPersistent() && classInfo->GetPersistent())
        SetDbFetchState(1);
    else
        InitializeNew();
    SetKernType(system->GetSystemTypeInfo()->GetListTypeInfoByElement(classInfo->GetClassTypeInfo()));
    if (TKernSystemPersistenceMapper* sm = system->GetPersistenceMapper())
        objectMapper_ = sm->GetObjectMappers().GetMapper(classInfo->GetTopSortedIndex());
}

TKernBusinessElement* TKernClass::Create(TKernElement*) const {
    throw EKern("TKernClass.Create: Can't create TKernClass like this, use InternalCreate instead");
}

bool TKernClass::CanModify(TObject*) { return false; }

std::string TKernClass::GetStringRepresentation(int) { return classInfo_->GetModelName(); }

// Two class lists are equal only if they are the same list; the contents are not compared.
bool TKernClass::IsEqualAs(TKernCompareType, TKernElement* other) { return other == this; }

// Deletes the object itself, not just its entry; the entry is taken out in ReceiveClassEvent.
void TKernClass::RemoveByIndex(int index) {
    if (TKernObject* object = GetKernObject(index)) object->Delete();
}

bool TKernClass::CanCreateNew() { return !classInfo_->GetIsAbstract(); }

TKernElement* TKernClass::CreateNew() {
    EnsureCanCreateNew();
    return TKernObject::InternalCreateNew(classInfo_, static_cast<TKernSystem*>(GetOwningElement()));
}

// Does not call Add: a new object enters the list through ReceiveClassEvent, which appends it, so
// the last position is returned.
int TKernClass::AddNew() {
    CreateNew();
    return GetCount() - 1;
}

// The position is ignored, since a class list takes new objects only at its end.
void TKernClass::InsertNew(int) { CreateNew(); }

// The superclass lists are handled first, so the root list changes and reports before the lists
// below it. An unknown event therefore raises at the root, before any list has been changed.
void TKernClass::ReceiveClassEvent(TKernObject* object, TKernObjectId* id, int event) {
    auto* system = static_cast<TKernSystem*>(GetOwningElement());
    if (TKernClassRTInfo* super = classInfo_->GetSuperClass())
        if (TKernClass* superList = system->GetClassByIndex(super->GetTopSortedIndex()))
            superList->ReceiveClassEvent(object, id, event);
    if (event != EventItemAdded && event != EventItemRemoved)
        throw EKernInternal("TKernClass.ReceiveClassEvent: Unkown event");
    // Entries are kept up to date only in a list whose fetch state is 0; a list still to be loaded
    // is left alone. The event goes out in both cases, with the object as its sender.
    if (GetDbFetchState() == 0) {
        if (event == EventItemAdded) {
            AddId(id);
        } else {
            const int p = InternalIndexOfId(id);
            if (p >= 0) InternalRemoveByIndex(p);
        }
    }
    SendEvent(object, event);
}

void TKernClass::DoMakeDbCurrent(bool) {
    // Without a persistent class and a mapper there is nothing to read from, and the call does
    // nothing.
    if (classInfo_->GetPersistent() && objectMapper_)
        static_cast<TKernSystem*>(GetOwningElement())->FetchObjects(this, objectMapper_, "", "");
}

}  // namespace kalmor
