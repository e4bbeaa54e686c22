/*
 * Keeps an edited value and a list's current element in step with a small state machine. SetState
 * runs the leaving step of the old state, stores the new state and then enters it, so
 * subscriptions are renewed and change events fired before the next state's work begins. A new
 * handle, a new expression or a changed edited value waits in the display queue until Displayed
 * takes it up, while a change on the list side is handled inside the notification itself. Release
 * goes to Disabled without these steps.
 */
#include "binding/KernLookupLink.h"

#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "kern/KernList.h"

namespace kalmor {

using State = TKernLookupLinkState;

TKernLookupLink::TKernLookupLink(const void* ownerObject)
    : queue_(ownerObject, [this](TKernPasstroughQueue*) { Displayed(); }, nullptr, nullptr, nullptr) {
    editWatch_.SetMethod([this](TObject*, int32_t, int32_t) { Notified(true); });
    listWatch_.SetMethod([this](TObject*, int32_t, int32_t) { Notified(false); });
    // One handle may serve both sides, so both tests run and one destroying event can clear both
    // pointers before the handle is gone.
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent != EventDestroying) return;
        if (editHandle_ && originator == static_cast<TObject*>(editHandle_)) SetKernEditHandle(nullptr);
        if (listHandle_ && originator == static_cast<TObject*>(listHandle_)) SetKernListHandle(nullptr);
    });
}

TKernLookupLink::~TKernLookupLink() {
    // Set first, so that a notification arriving during the teardown ends in Release and starts no
    // state change.
    destroying_ = true;
    handleWatch_.CancelAllSubscriptions();
    Release();
}

void TKernLookupLink::WatchHandles() {
    handleWatch_.CancelAllSubscriptions();
    if (editHandle_) editHandle_->GetPublisher()->AddEventSubscription(&handleWatch_, EventDestroying, RequestReevaluate);
    if (listHandle_ && static_cast<TKernElementHandle*>(listHandle_) != editHandle_)
        listHandle_->GetPublisher()->AddEventSubscription(&handleWatch_, EventDestroying, RequestReevaluate);
}

void TKernLookupLink::SetKernEditHandle(TKernElementHandle* handle) {
    if (handle == editHandle_) return;
    editHandle_ = handle;
    WatchHandles();
    // This leaves Disabled too, so setting a handle starts the link without a call of SetEnabled.
    SetState(State::Resubscribe);
}

void TKernLookupLink::SetKernEditExpression(const std::string& expression) {
    if (expression == editExpression_) return;
    editExpression_ = expression;
    SetState(State::Resubscribe);
}

void TKernLookupLink::SetKernListHandle(TKernListHandle* handle) {
    if (handle == listHandle_) return;
    listHandle_ = handle;
    WatchHandles();
    SetState(State::Resubscribe);
}

void TKernLookupLink::SetKernListExpression(const std::string& expression) {
    if (expression == listExpression_) return;
    listExpression_ = expression;
    SetState(State::Resubscribe);
}

void TKernLookupLink::SetEnabled(bool enabled) {
    if (enabled) {
        if (state_ == State::Disabled) SetState(State::Resubscribe);
        return;
    }
    Release();
}

// Writes state_ directly, because SetState would run Leave, which could subscribe again or fire
// OnValueChanged or OnListChanged. Leaving the queue keeps Displayed from being called for a
// request made before.
void TKernLookupLink::Release() {
    editValue_.Clear();
    listValue_.Clear();
    editWatch_.CancelAllSubscriptions();
    listWatch_.CancelAllSubscriptions();
    queue_.RemoveFromApplyList();
    queue_.RemoveFromDisplayQueue();
    state_ = State::Disabled;
}

void TKernLookupLink::SetState(State state) {
    const State old = state_;
    // The link is already queued, and going on would run Leave and evaluate the edit side now.
    // Setting a handle and then an expression therefore costs one evaluation, in the display step.
    if (old == State::Resubscribe && state == State::Resubscribe) return;
    Leave(old);
    state_ = state;
    Enter(state);
}

void TKernLookupLink::Leave(State state) {
    switch (state) {
    case State::Resubscribe: SubscribeEditSide(); break;
    case State::ValueChanged:
        SubscribeEditSide();
        if (OnValueChanged) OnValueChanged(this);
        break;
    case State::ListChanged:
        SubscribeListSide();
        if (OnListChanged) OnListChanged(this);
        break;
    case State::Lookup: SubscribeListSide(); break;
    case State::Disabled:
    case State::Idle:
    case State::SetValue: break;
    }
}

void TKernLookupLink::Enter(State state) {
    switch (state) {
    case State::Resubscribe:
    case State::ValueChanged: queue_.AddToDisplayQueue(); break;
    case State::ListChanged:
        // The target is chosen first; SetState then leaves ListChanged, which evaluates the list
        // side anew. SetValue thus writes the value of the new current element, not of the
        // previous one.
        SetState(ListChangeMode == TKernListChangeMode::blcIgnore || !CanSetValue() ? State::Idle : State::SetValue);
        break;
    case State::SetValue:
    case State::Lookup: {
        // The destructor also runs when a handler or the write throws. Without it the link would
        // stay in SetValue or Lookup, where Notified drops each later change.
        struct TBackToIdle {
            TKernLookupLink& link;
            ~TBackToIdle() { link.SetState(State::Idle); }
        } backToIdle{*this};
        if (state == State::SetValue) {
            if (OnSetValue) OnSetValue(this);
            else if (auto* value = dynamic_cast<TKernDirectElement*>(editValue_.GetHeldValue()))
                value->Assign(listValue_.GetValue());
        } else if (OnLookup) {
            OnLookup(this);
        } else {
            Lookup();
        }
        break;
    }
    case State::Disabled:
    case State::Idle: break;
    }
}

namespace {

// Evaluates expression on the handle's value holder into result with
// subscription; without handle or holder the result is cleared.
void SubscribeSide(TKernElementHandle* handle, const std::string& expression, TKernSubscriber& watch,
                   TKernIndirectElement& result) {
    // Old subscriptions go first, or the previous handle or expression could still notify the
    // link.
    watch.CancelAllSubscriptions();
    TKernIndirectElement* holder = handle ? handle->GetValueElement() : nullptr;
    if (!holder) {
        result.Clear();
        return;
    }
    holder->EvaluateAndSubscribeToExpression(expression, &watch, &result, true);
}

}  // namespace

void TKernLookupLink::SubscribeEditSide() { SubscribeSide(editHandle_, editExpression_, editWatch_, editValue_); }

void TKernLookupLink::SubscribeListSide() { SubscribeSide(listHandle_, listExpression_, listWatch_, listValue_); }

void TKernLookupLink::Displayed() {
    // Removed before any state change, so that a request queued by a handler called below is kept.
    queue_.RemoveFromDisplayQueue();
    const bool lookup = ValueChangeMode == TKernValueChangeMode::bkcLookup;
    if (state_ == State::Resubscribe) {
        if (lookup) {
            SetState(State::Lookup);
        } else {
            // Without a search there is no Lookup state to leave, which is where the list side is
            // otherwise subscribed, so it is done here.
            SubscribeListSide();
            SetState(State::Idle);
        }
    } else if (state_ == State::ValueChanged) {
        SetState(lookup ? State::Lookup : State::Idle);
    }
}

void TKernLookupLink::Notified(bool editSide) {
    if (destroying_) {
        Release();
        return;
    }
    // Drops the echoes of the link's own work: moving the list happens in Lookup and writing the
    // edited value in SetValue. In Resubscribe and ValueChanged the queued step evaluates the edit
    // side anyway.
    if (state_ != State::Idle) return;
    SetState(editSide ? State::ValueChanged : State::ListChanged);
}

bool TKernLookupLink::CanSetValue() {
    TKernElement* value = editValue_.GetHeldValue();
    // The cast yields null for an empty value, so GetMutable is not reached without an object.
    return dynamic_cast<TKernDirectElement*>(value) && !editValue_.GetOwnsValue() && value->GetMutable();
}

bool TKernLookupLink::IsEqual(TKernElement* value, TKernElement* fromList) {
    if (OnLookupCompare) {
        // A handler that leaves isEqual alone reports no match.
        bool isEqual = false;
        OnLookupCompare(value, fromList, isEqual);
        return isEqual;
    }
    // Two empty values match, so an empty edited value finds the first element whose expression
    // gives nothing; one empty value matches nothing.
    if (!value || !fromList) return !value && !fromList;
    auto* direct = dynamic_cast<TKernDirectElement*>(value);
    return direct && direct->IsEqual(fromList);
}

void TKernLookupLink::Lookup() {
    if (!listHandle_) return;
    TKernList* list = listHandle_->GetList();
    if (!list) return;
    TKernElement* value = editValue_.GetValue();
    const int count = list->Count();
    for (int i = 0; i < count; ++i) {
        TKernIndirectElement fromList;
        list->GetElement(i)->EvaluateExpression(listExpression_, &fromList);
        // A result owned by fromList is compared as null, not by its content.
        TKernElement* candidate = fromList.GetOwnsValue() ? nullptr : fromList.GetValue();
        if (IsEqual(value, candidate)) {
            // The first match wins, so with equal values at 1 and 3 the index becomes 1.
            listHandle_->SetCurrentIndex(i);
            return;
        }
    }
    // Reached only when no element matched. With 3 elements bnmSetToLast gives 2; with an empty
    // list both it and bnmSetToFirst give -1, the same index as bnmSetToNull.
    switch (LookupFailMode) {
    case TKernLookupFailMode::bnmNoChange: break;
    case TKernLookupFailMode::bnmSetToFirst: listHandle_->SetCurrentIndex(count > 0 ? 0 : -1); break;
    case TKernLookupFailMode::bnmSetToLast: listHandle_->SetCurrentIndex(count - 1); break;
    case TKernLookupFailMode::bnmSetToNull: listHandle_->SetCurrentIndex(-1); break;
    }
}

}  // namespace kalmor
