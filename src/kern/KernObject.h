#pragma once
// The base of every business object: an identity (its object id), an array
// of members created from its class's run-time information, and the
// transitions of creation, change, deletion, discarding and refetching.
// Objects belong to their system and are freed only through their id.
// An object is made in one heap block with its members whenever its class and
// its member classes construct in place; the block starts with the object, so
// freeing the object frees the block.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kern/KernBusinessElement.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernClassFactory.h"
#include "kern/KernRTInfo.h"

namespace kalmor {

class TKernSystem;
class TKernMember;
class TKernObjectId;
class TKernClassRTInfo;

// A new element: not yet in the database.
inline bool KernIsNewState(TKernPersistenceState s) { return s == bpsVirgin || s == bpsModifiedNew; }
// An element with something to write: new, changed or marked for deletion.
inline bool KernIsDirtyState(TKernPersistenceState s) {
    return s == bpsVirgin || s == bpsModifiedNew || s == bpsModified || s == bpsToDelete;
}
// An element that a query's result holds: neither deleted, invalid nor
// discarded.
inline bool KernBelongsToQueryResult(TKernPersistenceState s) {
    return s == bpsVirgin || s == bpsModifiedNew || s == bpsOld || s == bpsModified;
}

class TKernObject : public TKernBusinessElement {
    KERN_CLASS(TKernObject, TKernBusinessElement)
public:
    // Construction of an object of the class info, owned by the system. The
    // object is complete only after InitializeObject, which the factories
    // below run (an object class registers this constructor as its NewObject
    // factory, see KernObjectClassFactory).
    TKernObject(TKernClassRTInfo* classInfo, TKernSystem* system);
    ~TKernObject() override;

    // Objects are freed by the start of their allocation, which may hold the
    // members too: the size of the object's class is not the block's.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* p) { ::operator delete(p); }

    // The virtual constructor: a new object of this object's class in the
    // owner system (nullptr: the default system).
    TKernBusinessElement* Create(TKernElement* owningElement) const override;
    // A new object of the business class whose object class is the given
    // one, in the owner system (nullptr: the default system).
    static TKernObject* CreateOfClass(TClass objectClass, TKernElement* owningElement);
    template <class T>
    static T* CreateOfClass(TKernElement* owningElement) {
        return static_cast<T*>(CreateOfClass(T::StaticClass(), owningElement));
    }
    // A new object of the class info in the system.
    static TKernObject* InternalCreateNew(TKernClassRTInfo* classInfo, TKernSystem* system);
    // An object bound to the id of a stored object.
    static TKernObject* InternalCreateWithId(TKernClassRTInfo* classInfo, TKernObjectId* id);

    // The class info is the object's run-time information.
    TKernClassRTInfo* GetKernClassRTInfo() const { return static_cast<TKernClassRTInfo*>(GetRTInfo()); }
    TKernSystem* GetKernSystem() const;
    TKernObjectId* GetId() const { return idReleased_ ? nullptr : id_; }
    // The persistence state the object had when Delete began.
    TKernPersistenceState GetStateBeforeDelete() const {
        return static_cast<TKernPersistenceState>(stateBeforeDelete_);
    }

    // The member at a member index; an index outside the class's members
    // raises.
    TKernMember* GetKernMembers(int index) const {
        if (static_cast<uint32_t>(index) >= memberCount_) RaiseMemberIndex(index);
        return MemberAt(static_cast<size_t>(index));
    }
    // The member at an index known to be valid, or nullptr for an index
    // outside the members.
    TKernMember* InternalMember(int index) const {
        return static_cast<uint32_t>(index) < memberCount_ ? MemberAt(static_cast<size_t>(index)) : nullptr;
    }
    int GetKernMemberCount() const;
    // Lookups by expression name ignore case.
    int IndexOfMember(const std::string& expressionName) const;
    TKernMember* FindMemberByName(const std::string& expressionName) const;
    TKernMember* MemberByName(const std::string& expressionName) const;

    virtual void InitializeDerivedMembers() {}
    virtual void FinalizeDerivedMembers() {}
    // A new subscriber for a derived member; the caller keeps and frees it.
    virtual TKernDerivedElementSubscriber* CreateDerivedElementSubscriber(TKernMember* member);
    virtual bool HasNoLinks() { return HasNoLinksExcept(-1); }
    virtual void Delete();

    bool HasNoLinksExcept(int memberIndex);
    void UnlinkAll();
    void MemberChanged(TKernMember* member);
    void Discard();
    void FetchFromDb();
    void NotifyClassLists(int event);

    std::string GetStringRepresentation(int representation) override;
    bool IsEqualAs(TKernCompareType kind, TKernElement* other) override;
    void GetAsList(TKernIndirectElement* holder) override;
    void DefaultSubscribe(TKernSubscriber*, int) override {}
    void SubscribeToStringRepresentation(int, TKernSubscriber*, int) override {}
    void ReceiveEventFromOwned(TObject* originator, int32_t event) override;

    // Tells the ids how to reach objects (done when the module starts and
    // again by every new system).
    static void InstallIdBinding();
    // Used by the id when it unloads the object: the object forgets its id
    // (GetId answers none from then on). It still leaves its class lists
    // with that id when it is freed.
    void ForgetId() { idReleased_ = true; }
    // Frees an object that no longer holds its id; an object that still
    // holds it raises (objects are unloaded through their id or deleted).
    void Free();

private:
    // Constructs an object of the class info's object class and completes it,
    // in one block with its members when the class's layout allows.
    static TKernObject* Construct(TKernClassRTInfo* classInfo, TKernSystem* system, TKernObjectId* id);
    // With a layout, the members are made in place in the object's block.
    void InitializeObject(TKernSystem* system, TKernClassRTInfo* classInfo, TKernObjectId* id,
                          const TKernObjectLayout* layout, char* block);
    void FreeMembers();
    // The member at an index below the member count.
    TKernMember* MemberAt(size_t index) const {
        const std::ptrdiff_t place = memberPlaces_[index];
        return place ? reinterpret_cast<TKernMember*>(reinterpret_cast<uintptr_t>(this) + static_cast<uintptr_t>(place))
                     : nullptr;
    }
    [[noreturn]] void RaiseMemberIndex(int index) const;

    TKernObjectId* id_ = nullptr;
    // The members by member index (memberCount_ of them), each as its
    // distance from the object (0: no member at that index). An object made
    // in one block with its members shares the places of its class's layout;
    // otherwise it owns them (ownsMemberPlaces_). A pointer and a count
    // rather than a vector keep every object 16 bytes smaller.
    const std::ptrdiff_t* memberPlaces_ = nullptr;
    uint32_t memberCount_ = 0;
    uint8_t stateBeforeDelete_ = 0;
    bool idReleased_ = false;
    bool membersInBlock_ = false;
    bool ownsMemberPlaces_ = false;
};

// The factory of an object class: T is constructed with (class info, system).
template <class T>
TKernClassFactory KernObjectClassFactory() {
    TKernClassFactory f;
    f.Class = T::StaticClass();
    f.NewObject = [](TKernClassRTInfo* info, TKernSystem* system) -> TKernObject* { return new T(info, system); };
    f.PlaceObject = [](void* at, TKernClassRTInfo* info, TKernSystem* system) -> TKernObject* {
        return ::new (at) T(info, system);
    };
    f.Size = sizeof(T);
    f.Align = alignof(T);
    return f;
}

}  // namespace kalmor
