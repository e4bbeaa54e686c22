#pragma once
// Elements: everything that lives in the object space or describes it. The
// root carries the flags word with lazy fetching and lazy derivation; direct
// elements are their own value and may belong to an owning element; meta
// elements name a model element; indirect elements hold another element.
//
// Elements (kern/KernElement.h): TKernElement ← {TKernDirectElement ← {TKernMetaElement,
// TKernBusinessElement}, TKernIndirectElement}. The flags word holds the fetch state (bits 0-3),
// derivation state (4-7), persistence state (8-11), operation state (12-15) and single flags by
// number n = bit - 16 (SetElementFlag). KernType is a TKernMetaElement (type or run-time
// information); TKernMetaElement::ConformsTo answers identity and type information refines it.
// Run-time information keeps its Persistent flag in element flag 3, which
// TKernBusinessElement::SetPersistent reads from the element's RTInfo.
//
// Reading brings an element up to date (BringUpToDate: fetch, then derive). A failing fetch or
// derivation passes the error on and leaves the element in a state from which the next read tries
// again; it is never marked current with a stale value.
#include <cstdint>
#include <functional>
#include <string>

#include "kern/KernSubscription.h"

namespace kalmor {

class TKernEvaluator;
class TKernElement;
class TKernMetaElement;
class TKernIndirectElement;
class TKernDirectElement;

// Database fetch states (flag bits 0-3).
inline constexpr uint32_t KernFetchCurrent = 0;
inline constexpr uint32_t KernFetchNotFetched = 1;
inline constexpr uint32_t KernFetchInvalidated = 2;  // fetch again on next use
inline constexpr uint32_t KernFetchFetching = 3;
// Derivation states (flag bits 4-7).
inline constexpr uint32_t KernDeriverCurrent = 0;
inline constexpr uint32_t KernDeriverValueOutOfDate = 1;          // recompute, subscriptions valid
inline constexpr uint32_t KernDeriverSubscriptionsOutOfDate = 2;  // derive again and re-subscribe
inline constexpr uint32_t KernDeriverDeriving = 3;

// Single flags by number (flag bit = 16 + number).
inline constexpr int KernFlagDerived = 0;
inline constexpr int KernFlagMutable = 1;
inline constexpr int KernFlagOwnsValue = 2;
inline constexpr int KernFlagPersistent = 3;
inline constexpr int KernFlagTrack = 4;
inline constexpr int KernFlagElementHandlers = 6;
inline constexpr int KernFlagBusinessHandlers = 7;
inline constexpr int KernFlagNull = 8;
// Set by every value type information (TKernValueTypeInfo::Of).
inline constexpr int KernFlagValueTypeInfo = 9;

// Handler slots of the element handler structure.
inline constexpr int KernDeriveHandler = 1;
inline constexpr int KernFetchHandler = 2;

// A derive handler receives the subscribe flag, a fetch handler the
// invalidated flag.
using TKernElementHandler = std::function<void(TKernElement* element, bool flag)>;
// Derives a member of an object; kept once for a member of a class by the
// member's run-time information (TKernMemberRTInfo::SetDeriveHandler).
class TKernMember;
using TKernMemberDeriveHandler = void (*)(TKernMember* member, bool subscribe);

enum TKernCompareType { ctDefault, ctAsString, ctAsText, ctAsAnsiString, ctAsAnsiText, ctAsDate, ctAsTime };
const char* KernCompareTypeName(TKernCompareType kind);

class TKernElement : public TKernSubscribableObject {
    KERN_CLASS(TKernElement, TKernSubscribableObject)
public:
    TKernElement() = default;
    // Releases the publisher and drops the element's side-table entries.
    ~TKernElement() override;

    void ReleasePublisher() override;
    // The element's value, brought up to date.
    virtual TKernElement* GetValue() = 0;
    virtual TKernEvaluator* GetEvaluator() = 0;
    virtual void SetDerived(bool value);
    virtual void SetTrackKern(bool value);
    // Always raises EKernFeatureNotImplementedYet.
    virtual void SetSubscribeToDbChanges(bool value);
    virtual void DoDerive(bool subscribe);
    virtual void DoMakeDbCurrent(bool invalidated);
    virtual void ReceiveEventFromOwned(TObject* originator, int32_t event);
    // Assigned once: a second, different type raises.
    virtual void SetKernType(TKernMetaElement* type);
    virtual void EvaluateAndSubscribeToExpression(const std::string& expression, TKernSubscriber* subscriber,
                                                  TKernIndirectElement* result, bool resubscribe) = 0;

    TKernMetaElement* GetKernType() const { return kernType_; }
    uint32_t GetFlags() const { return flags_; }
    void SetElementFlag(int number, bool value);
    bool GetElementFlag(int number) const { return (flags_ >> (16 + number)) & 1u; }
    bool GetTrackKern() const { return GetElementFlag(KernFlagTrack); }
    bool GetIsDerived() const { return GetElementFlag(KernFlagDerived); }
    bool GetMutable() const { return GetElementFlag(KernFlagMutable); }
    // Flag 3; run-time information elements keep their Persistent flag here.
    bool GetPersistent() const { return GetElementFlag(KernFlagPersistent); }

    uint32_t GetDbFetchState() const { return GetFlagField(0); }
    // Writes the state without any event.
    void SetDbFetchState(uint32_t state) { SetFlagField(0, state); }
    uint32_t GetDeriverState() const { return GetFlagField(4); }
    // Leaving state 0 first sends EventValueChanged; other changes are silent.
    void SetDeriverState(uint32_t state);

    // Fetches when not fetched or invalidated, then derives when out of date.
    void BringUpToDate();
    // A failing fetch restores the state from which the next read fetches
    // again and passes the error on.
    void RunDbFetch(bool invalidated);
    // A failing derivation leaves the element out of date and passes the
    // error on.
    void RunDerivation(bool subscribe);

    void SetEventHandler(int slot, TKernElementHandler handler);
    // The element's own handler of the slot, else the one its class
    // provides (ClassEventHandler).
    TKernElementHandler GetEventHandler(int slot) const;

    void EvaluateExpression(const std::string& expression, TKernIndirectElement* result);
    void SubscribeToExpression(const std::string& expression, TKernSubscriber* subscriber, bool resubscribe);
    // Text of the result in the representation; empty when there is none.
    std::string EvaluateExpressionAsString(const std::string& expression, int32_t representation);
    // The result when it is an existing element; nullptr when it was
    // computed by the evaluation or is empty.
    TKernDirectElement* EvaluateExpressionAsDirectElement(const std::string& expression);

protected:
    // The handler of the slot that runs for every element of the element's
    // class, through its own DoDerive or DoMakeDbCurrent, when the element
    // has none of its own; none here.
    virtual TKernElementHandler ClassEventHandler(int slot) const;

    uint32_t GetFlagField(int shift) const { return (flags_ >> shift) & 0xFu; }
    void SetFlagField(int shift, uint32_t value) {
        flags_ = (flags_ & ~(0xFu << shift)) | ((value & 0xFu) << shift);
    }

private:
    void RunStateField(int shift, int slot, bool flag, void (TKernElement::*own)(bool));

    TKernMetaElement* kernType_ = nullptr;
    uint32_t flags_ = 0;
};

class TKernDirectElement : public TKernElement {
    KERN_CLASS(TKernDirectElement, TKernElement)
public:
    // No type, mutable, the owner stored.
    explicit TKernDirectElement(TKernElement* owningElement = nullptr);

    TKernElement* GetOwningElement() const { return owningElement_; }
    void SetOwningElement(TKernElement* owner) { owningElement_ = owner; }

    // Tells the owner (ReceiveEventFromOwned) first, then the own publisher.
    void SendEvent(TObject* originator, int32_t event) override;
    // The own publisher only.
    void PublishEventDirect(TObject* originator, int32_t event);
    // Also makes the element mutable, so that a destructor may empty it.
    void ReleasePublisher() override;
    TKernElement* GetValue() override;
    TKernEvaluator* GetEvaluator() override;
    void EvaluateAndSubscribeToExpression(const std::string& expression, TKernSubscriber* subscriber,
                                          TKernIndirectElement* result, bool resubscribe) override;

    virtual std::string GetStringRepresentation(int32_t representation);
    virtual void SetStringRepresentation(int32_t representation, const std::string& value);
    virtual int CompareToAs(TKernCompareType kind, TKernElement* other);
    virtual bool IsEqualAs(TKernCompareType kind, TKernElement* other);
    virtual void Assign(TKernElement* source);
    virtual bool ValidateCharacter(char32_t character, int32_t representation);
    virtual bool ValidateString(const std::string& value, int32_t representation);
    virtual void DefaultSubscribe(TKernSubscriber* subscriber, int32_t requestedEvent) = 0;
    virtual void SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                 int32_t requestedEvent);
    virtual bool CanModify(TObject* modifier);
    virtual bool CanModifyWithOriginator(TObject* originator, TObject* modifier);
    // Puts the element as a list into the holder.
    virtual void GetAsList(TKernIndirectElement* holder) = 0;
    virtual void PutAsReferenceValue(TKernIndirectElement* holder);

    int CompareTo(TKernElement* other) { return CompareToAs(ctDefault, other); }
    bool IsEqual(TKernElement* other) { return IsEqualAs(ctDefault, other); }
    void MakeImmutable() { SetElementFlag(KernFlagMutable, false); }
    void MakeMutable() { SetElementFlag(KernFlagMutable, true); }

    // Registers the owner (an edit control) that modifies the element;
    // another owner already registered raises.
    void BeginModification(TObject* owner);
    void EndModification();
    TObject* GetModifier() const;

    [[noreturn]] void CompareError(TKernElement* other) const;
    [[noreturn]] void AssignError(TKernElement* source) const;
    [[noreturn]] void CompareTypeError(TKernCompareType kind) const;
    [[noreturn]] void ChangeImmutableError(const std::string& newText);

private:
    TKernElement* owningElement_;
};

class TKernMetaElement : public TKernDirectElement {
    KERN_CLASS(TKernMetaElement, TKernDirectElement)
public:
    // No owner, immutable.
    TKernMetaElement(std::string modelName, std::string codeName, std::string expressionName);

    const std::string& GetModelName() const { return modelName_; }
    const std::string& GetCodeName() const { return codeName_; }
    const std::string& GetExpressionName() const { return expressionName_; }

    // The expression name, in any representation.
    std::string GetStringRepresentation(int32_t representation) override;
    void DefaultSubscribe(TKernSubscriber* subscriber, int32_t requestedEvent) override;
    void GetAsList(TKernIndirectElement* holder) override;
    // Whether a value of this type may stand where `type` is expected. Here:
    // only the type itself; type information refines it.
    virtual bool ConformsTo(TKernMetaElement* type);

protected:
    void SetModelName(std::string name) { modelName_ = std::move(name); }
    void SetCodeName(std::string name) { codeName_ = std::move(name); }
    void SetExpressionName(std::string name) { expressionName_ = std::move(name); }

private:
    std::string modelName_;
    std::string codeName_;
    std::string expressionName_;
};

class TKernIndirectElement : public TKernElement {
    KERN_CLASS(TKernIndirectElement, TKernElement)
public:
    TKernIndirectElement() = default;
    // Releases the publisher, frees an owned value.
    ~TKernIndirectElement() override;

    TKernElement* GetValue() override;
    // The held element without bringing anything up to date.
    TKernElement* GetHeldValue() const { return value_; }
    bool GetOwnsValue() const { return GetElementFlag(KernFlagOwnsValue); }
    TKernMetaElement* GetValueType() const;

    // Holds the element as a reference (not owned).
    void SetReferenceValue(TKernElement* element);
    // Holds the element owned (when not nil).
    void SetOwnedValue(TKernElement* element);
    // Moves the value into the destination (owned when owned here), then
    // empties this holder.
    void TransferValue(TKernIndirectElement* destination);
    // Empties the holder without freeing the value; the caller takes it.
    TKernElement* RelinquishValue();
    void Clear();

    void SetKernType(TKernMetaElement* type) override;
    TKernEvaluator* GetEvaluator() override;
    void DoDerive(bool subscribe) override;
    void DoMakeDbCurrent(bool invalidated) override;
    void EvaluateAndSubscribeToExpression(const std::string& expression, TKernSubscriber* subscriber,
                                          TKernIndirectElement* result, bool resubscribe) override;

private:
    void Store(TKernElement* element, bool owned);

    TKernElement* value_ = nullptr;
};

// Keeps a derived element's derivation state in step with what it was
// derived from.
class TKernDerivedElementSubscriber : public TKernSubscriber {
    KERN_CLASS(TKernDerivedElementSubscriber, TKernSubscriber)
public:
    explicit TKernDerivedElementSubscriber(TKernElement* element) : element_(element) {}
    TKernElement* GetElement() const { return element_; }
    void Receive(TObject* originator, int32_t sentEvent, int32_t requestedEvent) override;

private:
    TKernElement* element_;
};

}  // namespace kalmor
