#pragma once
// Members of business objects: the member base, the attribute base with its
// null handling and lazy fetch, and the single-valued association ends.
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "base/Variant.h"
#include "kern/KernBusinessElement.h"
#include "kerncore/KernExceptions.h"
#include "kern/KernClassFactory.h"

namespace kalmor {

class TKernObject;
class TKernObjectId;
class TKernSystem;
class TKernElementRTInfo;
class TKernMemberRTInfo;
class TKernRoleRTInfo;
class TKernMemberPersistenceMapper;

// One value of an object, or a free-standing value (an expression result, a
// copy). Members are created by their object through their member class's
// member constructor and freed with it.
class TKernMember : public TKernBusinessElement {
    KERN_CLASS(TKernMember, TKernBusinessElement)
public:
    // A free-standing member: InitializeStates, InitializeNew.
    explicit TKernMember(TKernElement* owningElement);
    // The member constructor used by objects: RTInfo, type and persistence
    // from the member info; the creating object finishes the states.
    TKernMember(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);
    ~TKernMember() override;

    TKernMemberRTInfo* GetKernMemberRTInfo() const;
    // The owner when it is an object, else nullptr.
    TKernObject* GetOwningObject() const;
    // The system at the end of the owner chain; raises when there is none.
    TKernSystem* GetKernSystem() const;

    bool CanModify(TObject* modifier) override;
    // A copy that cannot be changed.
    TKernBusinessElement* CreateCopy() override;
    // The holder receives, owned, an immutable copy.
    void PutAsReferenceValue(TKernIndirectElement* holder) override;
    // The holder receives, owned, a member list holding a copy of the member.
    void GetAsList(TKernIndirectElement* holder) override;
    // The member mapper for this member's index in the object mapper of the
    // owning object's id; nullptr when there is none.
    TKernMemberPersistenceMapper* GetMemberPersistenceMapper() const;
    // Runs the derive handler of the member info (an object's member only).
    void DoDerive(bool subscribe) override;

protected:
    TKernElementHandler ClassEventHandler(int slot) const override;
    // The derive handler of the member info when this is the member of an
    // object at the info's index (not a copy or a free-standing member).
    TKernMemberDeriveHandler ClassDeriveHandler() const;
    // Construction with any run-time information (class lists carry their
    // class info); the type is taken from it when takeType is set.
    TKernMember(TKernElement* owningElement, TKernElementRTInfo* info, bool takeType);
    // The member index of the member info, -1 for free-standing members.
    int MemberIndex() const;
};

// The base of every attribute value type. The null flag is bit 24 of the
// flags word (element flag 8).
class TKernAttribute : public TKernMember {
    KERN_CLASS(TKernAttribute, TKernMember)
public:
    // A free-standing attribute. Its type is looked up by its class name with
    // AssignFreeStandingType once the object is complete (CreateFreeStanding).
    explicit TKernAttribute(TKernElement* owningElement);
    TKernAttribute(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    // Creates a free-standing attribute of class T and gives it its type
    // (the plain constructor and the virtual constructor leave the type to
    // the caller, as copies and typed elements set it themselves).
    template <class T>
    static T* CreateFreeStanding(TKernElement* owningElement) {
        auto a = std::make_unique<T>(owningElement);
        a->AssignFreeStandingType();
        return a.release();
    }
    // The attribute type whose code name is the class name, from the system
    // type information of the owner, the owner's type, or the default system.
    void AssignFreeStandingType();

    bool IsNull();
    virtual void SetToNull();
    void SetToNonNull();
    void EnsureNotNull();
    virtual bool NullEqual(TKernElement* other);
    static bool EitherIsNull(TKernAttribute* a, TKernAttribute* b);
    // 0 when both or neither are null, -1 when only this one is, 1 when only
    // the other is.
    int CompareNull(TKernElement* other);
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    virtual Variant GetAsVariant();
    virtual void SetAsVariant(const Variant& value);

    void DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) override;
    void Changed() override;

protected:
    bool NullFlag() const;
    void SetNullFlag(bool value);
    void DoMakeDbCurrent(bool invalidated) override;
};

// Base of association ends and lists.
class TKernLink : public TKernMember {
    KERN_CLASS(TKernLink, TKernMember)
public:
    using TKernMember::TKernMember;

    // The member info when it is a role info, else nullptr.
    TKernRoleRTInfo* GetRoleRTInfo() const;
    bool CanModify(TObject* modifier) override;

    // Called from the opposite end of the association.
    virtual void ReLink(TKernObjectId* oldId, TKernObjectId* newId, int position);
    virtual int GetCount() = 0;
    virtual void Clear() = 0;

    // Keeps the opposite end of a direct association in step.
    void NotifyOtherEnd(TKernObjectId* otherId, bool adding, int position);
};

// A reference to one object (or none), held by its id.
class TKernObjectReference : public TKernLink {
    KERN_CLASS(TKernObjectReference, TKernLink)
public:
    explicit TKernObjectReference(TKernElement* owningElement);
    TKernObjectReference(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    TKernObjectId* GetObjectId();
    // The referenced object without bringing the reference up to date.
    TKernObjectId* InternalObjectId() const { return objectId_; }
    TKernObject* GetKernObject();
    void SetObjectId(TKernObjectId* id);
    virtual void SetKernObject(TKernObject* object);

    int GetCount() override;
    void Clear() override;
    void Changed() override;
    // A copy of a single link is a plain reference.
    TClass GetCopyClass() const override { return TKernObjectReference::StaticClass(); }
    TKernBusinessElement* Create(TKernElement* owningElement) const override;

    bool IsEqualAs(TKernCompareType kind, TKernElement* other) override;
    int CompareToAs(TKernCompareType kind, TKernElement* other) override;
    std::string GetStringRepresentation(int representation) override;
    void SetStringRepresentation(int representation, const std::string& value) override;
    void SubscribeToStringRepresentation(int representation, TKernSubscriber* subscriber,
                                         int requestedEvent) override;
    void DefaultSubscribe(TKernSubscriber* subscriber, int requestedEvent) override;
    void Assign(TKernElement* source) override;
    void GetAsList(TKernIndirectElement* holder) override;

protected:
    void DoMakeDbCurrent(bool invalidated) override;
    // Holds the id without telling anyone (the caller tells the change once
    // the association is complete); false when it held it already.
    bool HoldObjectId(TKernObjectId* id);

private:
    TKernObjectId* objectId_ = nullptr;
};

// The single end of an association of a business object.
class TKernSingleLink : public TKernObjectReference {
    KERN_CLASS(TKernSingleLink, TKernObjectReference)
public:
    explicit TKernSingleLink(TKernElement* owningElement);
    TKernSingleLink(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);

    void SetKernObject(TKernObject* object) override;
    void ReLink(TKernObjectId* oldId, TKernObjectId* newId, int position) override;

    // The position of the owning object in the opposite ordered multi link,
    // -1 when not linked.
    int GetOrderNo() const { return orderNo_; }
    void SetOrderNo(int n);
    TKernObject* GetLinkObject();
    // How often SetOrderNo changed a number other than -1 in this process:
    // the multi link renumbers everything again after such a change.
    static uint64_t OrderNoChanges();

private:
    friend class TKernMultiLink;
    // The number as the multi link writes it when it renumbers.
    void NumberAs(int n);

    int32_t orderNo_ = -1;
};

// The factory of a member class: its member constructor (owning object and
// member info) and its free-standing constructor.
template <class T>
TKernClassFactory KernMemberClassFactory() {
    TKernClassFactory f;
    f.Class = T::StaticClass();
    f.NewMember = [](TKernElement* owner, TKernMemberRTInfo* info) -> TKernMember* { return new T(owner, info); };
    f.NewElement = [](TKernElement* owner) -> TKernDirectElement* { return new T(owner); };
    f.PlaceMember = [](void* at, TKernElement* owner, TKernMemberRTInfo* info) -> TKernMember* {
        return ::new (at) T(owner, info);
    };
    f.Size = sizeof(T);
    f.Align = alignof(T);
    return f;
}

}  // namespace kalmor
