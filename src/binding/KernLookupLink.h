#pragma once
// The lookup link: couples an edited value (KernEditExpression on the value
// of KernEditHandle, e.g. a reference of the edited object) with a list of
// candidates (KernListHandle; KernListExpression on a list element gives the
// value compared with and written into the edited value). A change of the
// edited value moves the list's current element to the first element whose
// value equals it (ValueChangeMode bkcLookup; LookupFailMode decides the
// position when none does); a change of the list's current element writes
// its value into the edited value (ListChangeMode blcSetValue), unless the
// edited value cannot be set (empty, a computed result, or not mutable).
// The link subscribes the list side only after its own search has moved the
// list, and the edited side only before its own write, so that neither
// counts as a change of the other side.
//
// States: Disabled (nothing subscribed), Idle, Resubscribe and ValueChanged
// (queued for the display step), ListChanged, SetValue, Lookup. A
// notification counts only while Idle. Errors of OnSetValue, OnLookup or the
// write reach the caller; the link returns to Idle in any case.
#include <functional>
#include <string>

#include "binding/KernDisplayQueue.h"
#include "kern/KernElement.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElementHandle;
class TKernListHandle;
class TKernDirectElement;

enum class TKernValueChangeMode { bkcIgnore, bkcLookup };
enum class TKernListChangeMode { blcIgnore, blcSetValue };
enum class TKernLookupFailMode { bnmNoChange, bnmSetToFirst, bnmSetToLast, bnmSetToNull };
enum class TKernLookupLinkState { Disabled, Idle, Resubscribe, ValueChanged, ListChanged, SetValue, Lookup };

class TKernLookupLink {
public:
    using TNotify = std::function<void(TKernLookupLink* sender)>;
    using TCompare = std::function<void(TKernElement* value, TKernElement* valueFromList, bool& isEqual)>;

    explicit TKernLookupLink(const void* ownerObject);
    ~TKernLookupLink();
    TKernLookupLink(const TKernLookupLink&) = delete;
    TKernLookupLink& operator=(const TKernLookupLink&) = delete;

    TKernElementHandle* GetKernEditHandle() const { return editHandle_; }
    void SetKernEditHandle(TKernElementHandle* handle);
    const std::string& GetKernEditExpression() const { return editExpression_; }
    void SetKernEditExpression(const std::string& expression);
    TKernListHandle* GetKernListHandle() const { return listHandle_; }
    void SetKernListHandle(TKernListHandle* handle);
    const std::string& GetKernListExpression() const { return listExpression_; }
    void SetKernListExpression(const std::string& expression);

    TKernValueChangeMode ValueChangeMode = TKernValueChangeMode::bkcLookup;
    TKernListChangeMode ListChangeMode = TKernListChangeMode::blcSetValue;
    TKernLookupFailMode LookupFailMode = TKernLookupFailMode::bnmSetToNull;
    TCompare OnLookupCompare;
    TNotify OnLookup;
    TNotify OnSetValue;
    TNotify OnValueChanged;
    TNotify OnListChanged;
    // Published for forms; no step of the link fires it.
    TNotify OnLookupFail;

    bool GetEnabled() const { return state_ != TKernLookupLinkState::Disabled; }
    void SetEnabled(bool enabled);
    TKernLookupLinkState GetState() const { return state_; }

    // The edited value and the list value as the link holds them.
    TKernIndirectElement& EditedValue() { return editValue_; }
    TKernIndirectElement& ListValue() { return listValue_; }
    // Whether the list value may be written into the edited value.
    bool CanSetValue();
    // The search of the edited value in the list (what OnLookup replaces).
    void Lookup();

private:
    void SetState(TKernLookupLinkState state);
    void Leave(TKernLookupLinkState state);
    void Enter(TKernLookupLinkState state);
    void SubscribeEditSide();
    void SubscribeListSide();
    void Displayed();
    void Notified(bool editSide);
    void Release();
    void WatchHandles();
    bool IsEqual(TKernElement* value, TKernElement* fromList);

    TKernElementHandle* editHandle_ = nullptr;
    TKernListHandle* listHandle_ = nullptr;
    std::string editExpression_;
    std::string listExpression_;
    TKernIndirectElement editValue_;
    TKernIndirectElement listValue_;
    TKernPassthroughSubscriber editWatch_;
    TKernPassthroughSubscriber listWatch_;
    TKernPassthroughSubscriber handleWatch_;
    TKernPasstroughQueue queue_;
    TKernLookupLinkState state_ = TKernLookupLinkState::Disabled;
    bool destroying_ = false;
};

}  // namespace kalmor
