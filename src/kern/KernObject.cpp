/*
 * Builds business objects together with their members, carries them through change, deletion and
 * discarding, and takes them apart again. The creation functions all end in Construct, which picks
 * one heap block or separate allocations from a layout cached on the class info, then has
 * InitializeObject make the members and bind the id. A null id means a new object, a given id
 * means a stored one whose persistent members are fetched later. Member events come back through
 * ReceiveEventFromOwned to MemberChanged, which decides whether the object becomes dirty. An
 * object is freed by ForgetId followed by Free, because Free refuses while GetId still answers an
 * id.
 */
#include "kern/KernObject.h"

#include <algorithm>
#include <memory>

#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObjectId.h"
#include "kern/KernPersistenceMapper.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"

namespace kalmor {

namespace {

// Rounds up to the next multiple of align, which must not be zero: offset 132 with align 8 gives
// 139 / 8 * 8 = 136, while 136 stays 136.
size_t AlignUp(size_t offset, size_t align) { return (offset + align - 1) / align * align; }

// Roles that are neither navigable nor stored have no member in the object.
bool HasMember(TKernMemberRTInfo* info) {
    if (!info->IsRole()) return true;
    auto* role = static_cast<TKernRoleRTInfo*>(info);
    return role->GetIsNavigable() || role->GetPersistent();
}

// The layout of the class's objects as the factories and members are now.
void LearnLayout(TKernClassRTInfo* classInfo, TKernObjectLayout& layout) {
    // The generation and member count are recorded before anything can return early, so that
    // LayoutOf can also recognise as current a layout that does not allow one block.
    layout.Generation = KernClassFactoryGeneration();
    layout.MemberCount = classInfo->GetMemberCount();
    const TKernClassFactory* factory = FindKernClassFactory(classInfo->GetObjectClass());
    if (!factory || !factory->PlaceObject) return;
    layout.PlaceObject = factory->PlaceObject;
    size_t align = factory->Align;
    size_t size = factory->Size;
    const size_t count = static_cast<size_t>(std::max(layout.MemberCount, 0));
    layout.PlaceMembers.assign(count, nullptr);
    // Place 0 can stand for "no member" because the object itself occupies the start of the block,
    // so no member can lie there.
    layout.Places.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        TKernMemberRTInfo* info = classInfo->GetMembers().GetMember(static_cast<int32_t>(i));
        // The slot stays empty rather than being left out, which keeps positions in both vectors
        // equal to member indexes.
        if (!HasMember(info)) continue;
        const TKernClassFactory* memberFactory = FindKernClassFactory(info->GetMemberClass());
        // One member class that cannot construct in place rules out the single block for the whole
        // class. The entries filled so far are then not used, since Construct looks at InOneBlock
        // first.
        if (!memberFactory || !memberFactory->PlaceMember) return;
        // Members are packed in index order after the object. With an object of 96 bytes, a member
        // of size 36 and align 4 goes to 96 and ends at 132; a following one of size 40 and align
        // 8 goes to 136, making the size 176.
        const size_t at = AlignUp(size, memberFactory->Align);
        layout.PlaceMembers[i] = memberFactory->PlaceMember;
        layout.Places[i] = static_cast<std::ptrdiff_t>(at);
        size = at + memberFactory->Size;
        align = std::max(align, memberFactory->Align);
    }
    // Construct gets the block from plain operator new, which guarantees no more than this
    // alignment. A class needing more falls back to separate allocations.
    if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return;
    layout.Size = size;
    layout.InOneBlock = true;
}

// Returns the cached layout while the factory registrations and the member count are those it was
// learnt from, and otherwise learns and stores a new one. The class info owns the layout; callers
// only borrow it.
const TKernObjectLayout& LayoutOf(TKernClassRTInfo* classInfo) {
    const TKernObjectLayout* layout = classInfo->GetObjectLayout();
    if (layout && layout->Generation == KernClassFactoryGeneration() &&
        layout->MemberCount == classInfo->GetMemberCount())
        return *layout;
    auto learnt = std::make_unique<TKernObjectLayout>();
    LearnLayout(classInfo, *learnt);
    classInfo->SetObjectLayout(std::move(learnt));
    return *classInfo->GetObjectLayout();
}

}  // namespace

// The unique_ptr owns the object until InitializeObject has succeeded, so a failure there runs the
// destructor, which frees the members made so far, and then releases the memory through the
// class's operator delete.
TKernObject* TKernObject::Construct(TKernClassRTInfo* classInfo, TKernSystem* system, TKernObjectId* id) {
    const TKernObjectLayout& layout = LayoutOf(classInfo);
    std::unique_ptr<TKernObject> object;
    char* block = nullptr;
    if (layout.InOneBlock) {
        block = static_cast<char*>(::operator new(layout.Size));
        // If the constructor throws there is no object yet for the unique_ptr to free, so the
        // block has to be released by hand.
        try {
            object.reset(layout.PlaceObject(block, classInfo, system));
        } catch (...) {
            ::operator delete(block);
            throw;
        }
        // Must be set before InitializeObject: if that fails, FreeMembers has to destroy the
        // members in place, not delete addresses inside the block.
        object->membersInBlock_ = true;
    } else {
        const TKernClassFactory* factory = FindKernClassFactory(classInfo->GetObjectClass());
        if (!factory || !factory->NewObject)
            throw EKernInternal(Format("TKernObject: No object factory for class %s", {classInfo->GetModelName()}));
        object.reset(factory->NewObject(classInfo, system));
    }
    object->InitializeObject(system, classInfo, id, block ? &layout : nullptr, block);
    return object.release();
}

void TKernObject::InstallIdBinding() {
    TKernObjectIdBinding binding;
    binding.ForgetId = [](TKernObject* object) { object->ForgetId(); };
    binding.Free = [](TKernObject* object) { object->Free(); };
    binding.Discard = [](TKernObject* object) { object->Discard(); };
    binding.IdOf = [](const TKernObject* object) { return object->GetId(); };
    SetKernObjectIdBinding(binding);
}

namespace {
// The constant exists for the side effects of its initializer, which registers the base object
// class and installs the id callbacks during static initialization.
const bool g_registered = [] {
    RegisterKernClassFactory(KernObjectClassFactory<TKernObject>());
    TKernObject::InstallIdBinding();
    return true;
}();
}  // namespace

TKernObject::TKernObject(TKernClassRTInfo* classInfo, TKernSystem* system)
    : TKernBusinessElement(system) {
    SetRTInfo(classInfo);
}

TKernObject::~TKernObject() {
    // Set first so that ReceiveEventFromOwned ignores events the members send while they are being
    // destroyed.
    SetOperationState(bosDestroying);
    TKernElement* owner = GetOwningElement();
    TKernSystem* system =
        owner && owner->InheritsFrom(TKernSystem::StaticClass()) ? static_cast<TKernSystem*>(owner) : nullptr;
    // Skipped when the system is itself being destroyed, and when the class info was cleared by a
    // failed InitializeObject, which has already taken the object out of the system.
    if (system && GetRTInfo() && system->GetOperationState() != bosDestroying) {
        // A new object exists only in memory, so the class lists lose it here. A stored object is
        // merely unloaded, and one deleted while new is already in bpsDeletedNew, so its removal
        // is not reported twice.
        if (KernIsNewState(GetPersistenceState())) NotifyClassLists(EventItemRemoved);
        system->RemoveLoadedObject(this);
        // An object unloaded with unsaved changes takes them with it; the
        // dirty list must not keep a reference to it.
        system->MarkClean(this);
    }
    ReleasePublisher();
    FreeMembers();
}

// Destroys the members in reverse order of creation. Members inside the block get only their
// destructor call, since their storage goes with the object's. The places array is deleted only if
// owned; a shared one belongs to the class's layout. Resetting the fields leaves nothing for a
// second call to free.
void TKernObject::FreeMembers() {
    for (size_t i = memberCount_; i-- > 0;) {
        TKernMember* member = MemberAt(i);
        if (!member) continue;
        if (membersInBlock_)
            member->~TKernMember();
        else
            delete member;
    }
    memberCount_ = 0;
    if (ownsMemberPlaces_) delete[] memberPlaces_;
    memberPlaces_ = nullptr;
    ownsMemberPlaces_ = false;
}

void TKernObject::Free() {
    if (GetId())
        throw EKern(Format("%s.Destroy: Can't destroy KernObject directly. Call Id.Unload to unload from memory or "
                           "Delete to delete object",
                           {ClassName()}));
    SetOperationState(bosDestroying);
    // Called here and not in the destructor, because a virtual call from the base destructor would
    // no longer reach the override of a derived class.
    FinalizeDerivedMembers();
    delete this;
}

// ---------------------------------------------------------------- creation

TKernBusinessElement* TKernObject::Create(TKernElement* owningElement) const {
    return CreateOfClass(ClassType(), owningElement);
}

TKernObject* TKernObject::CreateOfClass(TClass objectClass, TKernElement* owningElement) {
    TKernSystem* system = nullptr;
    if (!owningElement) {
        system = TKernSystem::DefaultSystem();
    } else {
        // Only a system can own an object; GetKernSystem relies on this when it casts the owner
        // without a check.
        system = dynamic_cast<TKernSystem*>(owningElement);
        if (!system)
            throw EKern(Format("%s.Create: OwningElement must be a TKernSystem",
                               {objectClass ? std::string(objectClass->Name) : std::string("TKernObject")}));
    }
    TKernClassRTInfo* info = system->GetSystemRTInfo()->GetClasses().FindByClass(objectClass);
    if (!info)
        throw EKern(Format("%s.Create: %s is not a business class",
                           {objectClass ? std::string(objectClass->Name) : std::string("TKernObject"),
                            objectClass ? std::string(objectClass->Name) : std::string("nil")}));
    return InternalCreateNew(info, system);
}

TKernObject* TKernObject::InternalCreateNew(TKernClassRTInfo* classInfo, TKernSystem* system) {
    return Construct(classInfo, system, nullptr);
}

TKernObject* TKernObject::InternalCreateWithId(TKernClassRTInfo* classInfo, TKernObjectId* id) {
    TKernSystem* system = id ? id->GetSystem() : nullptr;
    if (!system) throw EKernInternal("TKernObject.InternalCreateWithId: Id has no system");
    return Construct(classInfo, system, id);
}

// Completes a constructed object: registers it with the system, makes each member, then binds the
// given id or creates a new one. Any exception after the registration undoes the bindings and is
// rethrown, leaving Construct to destroy the object.
void TKernObject::InitializeObject(TKernSystem* system, TKernClassRTInfo* classInfo, TKernObjectId* id,
                                   const TKernObjectLayout* layout, char* block) {
    if (classInfo->GetIsAbstract())
        throw EKern(Format("%s.InitializeObject: Can't instansiate abstract class", {ClassName()}));
    SetKernType(classInfo->GetClassTypeInfo());
    SetRTInfo(classInfo);
    if (system->GetPersistent() && classInfo->GetPersistent()) SetPersistent(true);

    system->AddLoadedObject(this);
    try {
        const int count = classInfo->GetMemberCount();
        // An object at the start of its block shares its class's places; the
        // count then follows the members made, so that only they are freed
        // should one fail.
        const bool sharedPlaces = layout && block == reinterpret_cast<char*>(this);
        // Layout places count from the start of the block, whereas memberPlaces_ counts from this.
        // They agree only when the two addresses are equal; otherwise the object needs an array of
        // its own.
        if (sharedPlaces) {
            memberPlaces_ = layout->Places.data();
        } else if (count > 0) {
            // The parentheses zero the array, so slots not yet filled read as "no member" if a
            // later member fails.
            memberPlaces_ = new std::ptrdiff_t[static_cast<size_t>(count)]();
            ownsMemberPlaces_ = true;
        }
        // Shared places are non-zero before their members exist. If making member 3 throws, the
        // count is still 3, and FreeMembers touches only members 2, 1 and 0.
        memberCount_ = sharedPlaces ? 0 : static_cast<uint32_t>(std::max(count, 0));
        for (int i = 0; i < count; ++i) {
            TKernMemberRTInfo* info = classInfo->GetMembers().GetMember(i);
            TKernMember* member = nullptr;
            if (layout) {
                const TKernObjectLayout::TPlaceMember place = layout->PlaceMembers[static_cast<size_t>(i)];
                if (!place) {
                    // Empty slots count too; otherwise GetKernMembers would raise for a memberless
                    // index at the end instead of returning nullptr.
                    if (sharedPlaces) memberCount_ = static_cast<uint32_t>(i + 1);
                    continue;
                }
                member = place(block + layout->Places[static_cast<size_t>(i)], this, info);
            } else {
                if (!HasMember(info)) continue;
                const TKernClassFactory* factory = FindKernClassFactory(info->GetMemberClass());
                if (!factory || !factory->NewMember)
                    throw EKernInternal(Format("%s.InitializeObject: No member class for %s",
                                               {ClassName(), info->GetStringRepresentation(1)}));
                member = factory->NewMember(this, info);
            }
            if (sharedPlaces)
                memberCount_ = static_cast<uint32_t>(i + 1);
            else
                const_cast<std::ptrdiff_t*>(memberPlaces_)[i] = static_cast<std::ptrdiff_t>(
                    reinterpret_cast<uintptr_t>(member) - reinterpret_cast<uintptr_t>(this));
            member->SetDerived(info->GetIsDerived());
            // In a new object every member gets its initial state. In a stored one, persistent
            // members are only marked for fetching, the other non-derived ones start as new, and
            // non-persistent derived ones are left alone.
            if (!id)
                member->InitializeNew();
            else if (member->GetPersistent())
                member->SetDbFetchState(1);
            else if (!info->GetIsDerived())
                member->InitializeNew();
        }
        // All members exist by now, but the id is not bound yet, so GetId answers nullptr inside
        // overrides.
        InitializeDerivedMembers();
        InitializeStates();

        if (id) {
            id_ = id;
            id->SetKernObject(this);
        } else {
            TKernObjectId* newId = TKernObjectId::CreateNew(classInfo->GetObjectIdClass(), system, *system->GetIdTable());
            if (GetPersistent()) {
                auto* pid = dynamic_cast<TKernPersistentObjectId*>(newId);
                TKernSystemPersistenceMapper* sm = system->GetPersistenceMapper();
                TKernObjectPersistenceMapper* om =
                    sm ? sm->GetObjectMappers().GetMapper(classInfo->GetTopSortedIndex()) : nullptr;
                if (pid && om) pid->SetMapperLink(om->GetExactLink());
            }
            id_ = newId;
            newId->SetKernObject(this);
            InitializeNew();
            system->MarkDirty(this);
        }
    } catch (...) {
        // The id is set only if binding was reached. It must let go of the object here, since the
        // rethrow leads to the object's destruction and the id would keep a dangling pointer.
        if (id_) {
            id_->SetKernObject(nullptr);
            id_ = nullptr;
        }
        system->MarkClean(this);
        system->RemoveLoadedObject(this);
        SetRTInfo(nullptr);  // the destructor must not report to the class lists
        throw;
    }
    // Sent after the try block, so the class lists hear only of objects that are complete and have
    // their id.
    NotifyClassLists(EventItemAdded);
}

// ----------------------------------------------------------------- members

TKernSystem* TKernObject::GetKernSystem() const { return static_cast<TKernSystem*>(GetOwningElement()); }

int TKernObject::GetKernMemberCount() const {
    TKernClassRTInfo* info = GetKernClassRTInfo();
    return info ? info->GetMemberCount() : 0;
}

void TKernObject::RaiseMemberIndex(int index) const {
    TKernClassRTInfo* info = GetKernClassRTInfo();
    throw EKernInternal(Format("TKernObject.GetKernMembers: Index out of range (class:%s, idx:%d).",
                               {info ? info->GetExpressionName() : std::string(), index}));
}

// Answers -1 for an unknown name and also for a member the class declares but this object does not
// have, such as a role neither navigable nor stored.
int TKernObject::IndexOfMember(const std::string& expressionName) const {
    TKernClassRTInfo* classInfo = GetKernClassRTInfo();
    if (!classInfo) return -1;
    TKernMemberRTInfo* info = classInfo->FindMemberByExpressionName(expressionName);
    if (!info) return -1;
    const int index = info->GetMemberIndex();
    return InternalMember(index) ? index : -1;
}

TKernMember* TKernObject::FindMemberByName(const std::string& expressionName) const {
    const int index = IndexOfMember(expressionName);
    return index >= 0 ? MemberAt(static_cast<size_t>(index)) : nullptr;
}

TKernMember* TKernObject::MemberByName(const std::string& expressionName) const {
    TKernMember* member = FindMemberByName(expressionName);
    if (!member) throw EKern(Format("%s: No member named %s", {ClassName(), expressionName}));
    return member;
}

TKernDerivedElementSubscriber* TKernObject::CreateDerivedElementSubscriber(TKernMember* member) {
    return new TKernDerivedElementSubscriber(member);
}

// ------------------------------------------------------------------ links

bool TKernObject::HasNoLinksExcept(int memberIndex) {
    for (size_t i = 0; i < memberCount_; ++i) {
        TKernMember* m = MemberAt(i);
        if (!m || static_cast<int>(i) == memberIndex) continue;
        TKernMemberRTInfo* info = m->GetKernMemberRTInfo();
        if (!info || !info->IsRole() || m->GetIsDerived()) continue;
        if (auto* link = dynamic_cast<TKernLink*>(m); link && link->GetCount() != 0) return false;
    }
    return true;
}

void TKernObject::UnlinkAll() {
    for (size_t i = 0; i < memberCount_; ++i) {
        TKernMember* m = MemberAt(i);
        auto* link = dynamic_cast<TKernLink*>(m);
        if (link && !link->GetIsDerived()) link->Clear();
    }
}

// ----------------------------------------------------------------- changes

void TKernObject::ReceiveEventFromOwned(TObject* originator, int32_t event) {
    // nothing while the object is being built or loaded, or goes away
    const TKernPersistenceState state = GetPersistenceState();
    if (event == EventDestroying || state == bpsBeforePostCreate || state == bpsCreated ||
        GetOperationState() == bosDestroying)
        return;
    // (every member is of a class with a token: the token answers cheaply)
    if (!originator || !originator->InheritsFrom(TKernMember::StaticClass())) return;
    auto* member = static_cast<TKernMember*>(originator);
    // An event from a member that belongs to another object is ignored.
    if (member->GetOwningElement() == this) MemberChanged(member);
}

// A member being fetched is only announced, and only if the object is not new; nothing becomes
// dirty. An ordinary change marks the object dirty if the member is stored in it, and is announced
// either way. While the object itself is being fetched, a non-derived member that changes without
// being in fetch state is an error.
void TKernObject::MemberChanged(TKernMember* member) {
    if (member->GetOperationState() == bosFetching) {
        if (!KernIsNewState(GetPersistenceState())) SendEvent(this, EventMemberChanged);
        return;
    }
    if (GetOperationState() != bosFetching || member->GetIsDerived()) {
        TKernMemberRTInfo* info = member->GetKernMemberRTInfo();
        if (info && info->GetIsStoredInObject()) {
            if (!KernIsDirtyState(GetPersistenceState())) GetKernSystem()->MarkDirty(this);
            Changed();
        }
        SendEvent(this, EventMemberChanged);
        return;
    }
    TKernMemberRTInfo* info = member->GetKernMemberRTInfo();
    throw EKernInternal(Format("%s.MemberChanged: Member %s not in fetch state",
                               {ClassName(), info ? info->GetExpressionName() : std::string()}));
}

void TKernObject::NotifyClassLists(int event) {
    TKernSystem* system = GetKernSystem();
    TKernClassRTInfo* info = GetKernClassRTInfo();
    if (!system || !info) return;
    if (TKernClass* list = system->GetClassByIndex(info->GetTopSortedIndex())) list->ReceiveClassEvent(this, id_, event);
}

// Requires all non-derived links to be gone, unless an override of HasNoLinks decides otherwise. A
// new object passes through bpsToDelete to bpsDeletedNew and leaves the dirty list, having nothing
// in the database to remove. A stored one stays in bpsToDelete on the dirty list.
void TKernObject::Delete() {
    if (!HasNoLinks()) throw EKern(Format("%s.Delete: Can't delete object with links to others", {ClassName()}));
    const TKernPersistenceState state = GetPersistenceState();
    stateBeforeDelete_ = static_cast<uint8_t>(state);
    TKernSystem* system = GetKernSystem();
    if (KernIsNewState(state)) {
        SetPersistenceState(bpsToDelete);
        NotifyClassLists(EventItemRemoved);
        SendEvent(this, EventObjectDeleted);
        system->MarkClean(this);
        SetPersistenceState(bpsDeletedNew);
    } else if (state == bpsOld || state == bpsModified) {
        SetPersistenceState(bpsToDelete);
        // An object in bpsModified is already on the dirty list, so only an unchanged one has to
        // be added.
        if (state == bpsOld) system->MarkDirty(this);
        NotifyClassLists(EventItemRemoved);
        SendEvent(this, EventObjectDeleted);
    } else {
        IllegalStateChange("Delete");
    }
}

// Invalidates the object without freeing it. Only a new object is unlinked from the others; a
// stored one keeps its links as they are.
void TKernObject::Discard() {
    if (GetPersistenceState() == bpsCreated) IllegalStateChange("Discard");
    if (KernIsNewState(GetPersistenceState())) UnlinkAll();
    SetPersistenceState(bpsInValid);
    GetKernSystem()->MarkClean(this);
}

// Does nothing for a new object or for an id without an object mapper. The mapper fetches by id
// list, so the single id is wrapped in one.
void TKernObject::FetchFromDb() {
    if (KernIsNewState(GetPersistenceState())) return;
    auto* pid = dynamic_cast<TKernPersistentObjectId*>(id_);
    TKernObjectPersistenceMapper* mapper = pid ? pid->GetObjectMapper() : nullptr;
    if (!mapper) return;
    TKernObjectIDList ids;
    ids.AddId(id_);
    mapper->PMFetch(&ids, GetKernSystem());
    GetKernSystem()->MarkClean(this);
}

// ---------------------------------------------------------------- element

std::string TKernObject::GetStringRepresentation(int) {
    // An id reading 42 in a class Person gives "42:Person"; without an id the text is ":Person".
    // It reads id_ directly, so the id still shows after ForgetId.
    TKernClassRTInfo* info = GetKernClassRTInfo();
    return Format("%s:%s", {id_ ? id_->AsString() : std::string(), info ? info->GetModelName() : std::string()});
}

// Compares identity, not contents: the other element must be this very object or a reference
// currently pointing to it.
bool TKernObject::IsEqualAs(TKernCompareType kind, TKernElement* other) {
    if (kind != ctDefault) throw EKern(Format("%s.IsEqualAs: Unknown CompareType", {ClassName()}));
    if (auto* ref = dynamic_cast<TKernObjectReference*>(other)) return ref->GetKernObject() == this;
    return other == this;
}

void TKernObject::GetAsList(TKernIndirectElement* holder) {
    // The list has no owner until the holder takes it over, so the unique_ptr frees it if a step
    // in between throws.
    auto list = std::make_unique<TKernObjectList>(nullptr);
    TKernSystemTypeInfo* sti = GetKernSystem()->GetSystemTypeInfo();
    if (TKernListTypeInfo* lt = sti->GetListTypeInfoByElement(GetKernClassRTInfo()->GetClassTypeInfo())) list->SetKernType(lt);
    list->AddKernObject(this);
    holder->SetOwnedValue(list.release());
}

}  // namespace kalmor
