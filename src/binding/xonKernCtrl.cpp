/*
 * Turns refreshes of the object space into plain callbacks for a form. The two adapters each wire
 * controllers into a follower and pass the controllers' events on to handlers the form may set,
 * while a separate subscription clears the handle pointer when the handle is destroyed. The
 * placeable queue is a small state machine instead: subscription events only mark it, a state
 * change moves its entry in or out of the display queue, and the entry's turn calls the form's
 * handler and makes the state current. A process-wide hook is kept here as well.
 */
#include "binding/xonKernCtrl.h"

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "binding/KernHandles.h"
#include "binding/KernListHandles.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

namespace {

// constinit guarantees constant initialization, so the holder is ready before dynamic initializers
// of other translation units could install a hook.
constinit ProcessValue<TxonMayModifyHook> editMayModify{"binding.EditMayModifyHook"};

// These two states stand for having an entry in the display queue. SetState compares the answer
// before and after a change to add or remove the entry, so a further waiting state would have to
// be listed here.
bool IsWaiting(TKernFollowerState state) {
    return state == TKernFollowerState::ValueOutOfDate || state == TKernFollowerState::SubscriptionsOutOfDate;
}

}  // namespace

// The function may be empty, and calling an empty std::function throws, so callers test it first.
const TxonMayModifyHook& EditMayModifyHook() { return *editMayModify; }

void SetEditMayModifyHook(TxonMayModifyHook hook) { *editMayModify = std::move(hook); }

// ------------------------------------------------------- control adapter

TxonKernControlAdapter::TxonKernControlAdapter(const void* ownerObject, const std::string& name)
    : itemController_(ownerObject, name),
      listController_(ownerObject, name, &itemController_),
      follower_(ownerObject, &listController_) {
    // The callbacks look up the On... members when they fire, so a form can set or replace its
    // handlers after construction and unset ones are skipped.
    itemController_.AfterMakeUptodate = [this](TKernFollower* item) { ItemDisplayed(item); };
    listController_.AfterInsertItem = [this](TKernFollower* item) {
        if (OnItemInserted) OnItemInserted(item->GetIndex(), std::string(), item->GetElement());
    };
    // Reported before the removal because the index and element are still readable from the item;
    // after it, only the index is passed on.
    listController_.BeforeDeleteItem = [this](TKernFollower* item) {
        if (OnBeforeItemDeleted) OnBeforeItemDeleted(item->GetIndex(), std::string(), item->GetElement());
    };
    listController_.AfterDeleteItem = [this](int index, TKernFollower*) {
        if (OnItemDeleted) OnItemDeleted(index);
    };
    listController_.CurrentIndexSet = [this](int index, TKernFollower*) {
        if (OnCurrentItemSet) OnCurrentItemSet(index);
    };
    listController_.BeforeMakeUptodate = [this](TKernFollower*) {
        if (OnBeforeMakeUptodate) OnBeforeMakeUptodate();
    };
    listController_.AfterMakeUptodate = [this](TKernFollower*) {
        if (OnAfterMakeUptodate) OnAfterMakeUptodate();
    };
    // The originator is compared with the present handle, so a notice from any other object leaves
    // the binding alone. Clearing through SetKernHandle also takes the cursor away from the
    // follower, not just the pointer.
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && handle_ && originator == static_cast<TObject*>(handle_))
            SetKernHandle(nullptr);
    });
}

TxonKernControlAdapter::~TxonKernControlAdapter() { handleWatch_.CancelAllSubscriptions(); }

// The order matters: WatchHandle reads handle_, so the pointer is stored first. Setting the same
// handle again returns early and leaves the follower untouched.
void TxonKernControlAdapter::SetKernHandle(TKernListHandle* handle) {
    if (handle == handle_) return;
    handle_ = handle;
    WatchHandle();
    follower_.SetElement(handle ? handle->GetCursor() : nullptr);
}

void TxonKernControlAdapter::WatchHandle() {
    // Cancelling first keeps at most one handle watched; with a null handle nothing is subscribed
    // afterwards.
    handleWatch_.CancelAllSubscriptions();
    if (handle_) handle_->GetPublisher()->AddEventSubscription(&handleWatch_, EventDestroying, RequestReevaluate);
}

// Settings are copied into the existing controller, never swapped for another one, because
// follower_ was constructed with this controller's address.
void TxonKernControlAdapter::SetKernProperties(const TKernCursorElementAsFollowerListController& source) {
    listController_.Assign(source);
}

void TxonKernControlAdapter::SetKernItemProperties(const TKernStringFollowerController& source) {
    itemController_.Assign(source);
}

void TxonKernControlAdapter::SetReadOnly(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    follower_.MarkOutOfDate();
}

// Matching is by address alone. The two tests are independent, and a null component is turned away
// so that it cannot match an unset control or handle.
void TxonKernControlAdapter::ComponentRemoved(const void* component) {
    if (!component) return;
    if (component == control_) control_ = nullptr;
    if (component == handle_) SetKernHandle(nullptr);
}

void TxonKernControlAdapter::ItemDisplayed(TKernFollower* item) {
    if (!OnItemChanged && !OnItemChanged2) return;
    // Relies on the item still carrying the state it was displayed from when AfterMakeUptodate
    // fires; had it already become current, resubscribe would always be false.
    const bool resubscribe = item->GetState() == TKernFollowerState::SubscriptionsOutOfDate;
    // The string data is read only from an active item; an inactive one is reported with an empty
    // text.
    const std::string text = item->Active() ? TKernStringFollowerController::Data(item).CurrentString : std::string();
    if (OnItemChanged) OnItemChanged(item->GetIndex(), text, item->GetElement());
    if (OnItemChanged2) OnItemChanged2(item->GetIndex(), text, item->GetElement(), item, resubscribe);
}

// ------------------------------------------------------- integer adapter

TxonKernIntegerAdapter::TxonKernIntegerAdapter(const void* ownerObject, const std::string& name)
    : controller_(ownerObject, name), follower_(ownerObject, &controller_) {
    controller_.AfterMakeUptodate = [this](TKernFollower* follower) {
        // An inactive follower has no number to report, so the handler is not called, for example
        // after the handle was cleared.
        if (OnKernChanged && follower->Active()) OnKernChanged(controller_.GetCurrentAsInteger(follower));
    };
    handleWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && handle_ && originator == static_cast<TObject*>(handle_))
            SetKernHandle(nullptr);
    });
}

TxonKernIntegerAdapter::~TxonKernIntegerAdapter() { handleWatch_.CancelAllSubscriptions(); }

void TxonKernIntegerAdapter::SetKernHandle(TKernElementHandle* handle) {
    if (handle == handle_) return;
    handle_ = handle;
    handleWatch_.CancelAllSubscriptions();
    if (handle_) handle_->GetPublisher()->AddEventSubscription(&handleWatch_, EventDestroying, RequestReevaluate);
    follower_.SetElement(handle ? handle->GetValueElement() : nullptr);
}

void TxonKernIntegerAdapter::SetKernProperties(const TKernIntegerFollowerController& source) {
    controller_.Assign(source);
}

void TxonKernIntegerAdapter::SetValue(int32_t value) { controller_.MayHaveChanged(value, &follower_); }

TxonKernPlaceableQueue::TxonKernPlaceableQueue(const void* ownerObject, bool designing) {
    // Display dereferences before_, so the pointer must be dropped as soon as that queue announces
    // its destruction.
    beforeWatch_.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying && before_ && originator == static_cast<TObject*>(before_)) {
            beforeWatch_.CancelAllSubscriptions();
            before_ = nullptr;
        }
    });
    if (designing) return;
    entry_ = std::make_unique<TKernPasstroughQueue>(
        ownerObject, [this](TKernPasstroughQueue*) { Display(); }, nullptr, nullptr,
        [this](TObject* originator, int32_t originalEvent, int32_t requestedEvent) {
            Receive(originator, originalEvent, requestedEvent);
        });
    // Must come after entry_ is made: SetState returns early without an entry, which would leave
    // the state waiting while nothing stands in the display queue.
    MarkSubscriptionOutOfDate();
}

TxonKernPlaceableQueue::~TxonKernPlaceableQueue() {
    try {
        // Announced first, while this object is still whole, so that queues naming it as the one
        // to display before them can forget it.
        GetPublisher()->NotifySubscribersDestroyed(this);
    } catch (...) {
        // A destructor stays silent.
    }
    beforeWatch_.CancelAllSubscriptions();
    entry_.reset();
}

bool TxonKernPlaceableQueue::GetActive() const {
    return state_ != TKernFollowerState::Inactive && state_ != TKernFollowerState::NotDisplayable;
}

void TxonKernPlaceableQueue::SetActive(bool active) {
    // The two switched-off states are set directly because MarkSubscriptionOutOfDate ignores
    // NotDisplayable and raises on Inactive.
    if (active) {
        // A queue switched off waits again.
        if (state_ == TKernFollowerState::NotDisplayable || state_ == TKernFollowerState::Inactive)
            SetState(TKernFollowerState::SubscriptionsOutOfDate);
        else
            MarkSubscriptionOutOfDate();
    } else if (state_ != TKernFollowerState::Dirty) {
        SetState(TKernFollowerState::NotDisplayable);
    }
}

void TxonKernPlaceableQueue::SetQueueToDisplayBefore(TxonKernPlaceableQueue* queue) {
    if (queue == before_) return;
    beforeWatch_.CancelAllSubscriptions();
    before_ = queue;
    if (queue) queue->GetPublisher()->AddEventSubscription(&beforeWatch_, EventDestroying, RequestReevaluate);
}

bool TxonKernPlaceableQueue::Waiting() const { return IsWaiting(state_); }

TKernSubscriber* TxonKernPlaceableQueue::GetSubscriber() const { return entry_.get(); }

// Both accepted requests only mark the state; the form's handler runs later, from Display.
void TxonKernPlaceableQueue::Receive(TObject*, int32_t, int32_t requestedEvent) {
    if (requestedEvent == RequestReevaluate)
        MarkOutOfDate();
    else if (requestedEvent == RequestResubscribe)
        MarkSubscriptionOutOfDate();
    else
        throw EKernInternal(Format("TxonKernPlaceableQueue.Receive: Unknown RequestedEvent (%d)", {requestedEvent}));
}

// A queue that already waits stays as it is, so three changes in a row from Current give one state
// change and one queue entry. New and the switched-off states raise, as they hold no subscriptions
// that could report a value change.
void TxonKernPlaceableQueue::MarkOutOfDate() {
    switch (state_) {
        case TKernFollowerState::Current:
        case TKernFollowerState::Dirty:
            SetState(TKernFollowerState::ValueOutOfDate);
            break;
        case TKernFollowerState::ValueOutOfDate:
        case TKernFollowerState::SubscriptionsOutOfDate:
        case TKernFollowerState::Activating:
            break;
        default:
            throw EKernInternal("TxonKernPlaceableQueue.MarkOutOfDate: State error");
    }
}

// Stronger than a value change: from ValueOutOfDate it still moves on, so the next display
// subscribes anew. The old subscriptions are dropped here, before the handler adds new ones, which
// keeps them from piling up. A switched-off queue ignores the request.
void TxonKernPlaceableQueue::MarkSubscriptionOutOfDate() {
    switch (state_) {
        case TKernFollowerState::New:
        case TKernFollowerState::Current:
        case TKernFollowerState::Dirty:
        case TKernFollowerState::ValueOutOfDate:
            DropSubscriptions();
            SetState(TKernFollowerState::SubscriptionsOutOfDate);
            break;
        case TKernFollowerState::SubscriptionsOutOfDate:
        case TKernFollowerState::NotDisplayable:
            break;
        default:
            throw EKernInternal("TxonKernPlaceableQueue.MarkSubscriptionOutOfDate: State error");
    }
}

// Keeps the display queue in step with the state. Current to ValueOutOfDate adds the entry;
// ValueOutOfDate to SubscriptionsOutOfDate touches nothing, since both wait; either of them to
// Current removes it. At design time only the state changes.
void TxonKernPlaceableQueue::SetState(TKernFollowerState state) {
    if (state == state_) return;
    const bool wasWaiting = IsWaiting(state_);
    state_ = state;
    if (!entry_) return;
    if (wasWaiting && !IsWaiting(state)) entry_->RemoveFromDisplayQueue();
    if (!wasWaiting && IsWaiting(state)) entry_->AddToDisplayQueue();
    if (state == TKernFollowerState::NotDisplayable) DropSubscriptions();
}

void TxonKernPlaceableQueue::DropSubscriptions() {
    if (entry_) entry_->CancelAllSubscriptions();
}

void TxonKernPlaceableQueue::Display() {
    // Suppose A names B and both wait. On A's turn B is promoted and A returns with its state
    // unchanged, so it still waits; once B is current, A's next turn passes this test. The entry_
    // test covers a design-time queue, which can be in a waiting state without an entry.
    if (before_ && before_->Waiting() && before_->entry_) {
        // That one runs first; this one stays queued behind it.
        entry_->PromoteInDisplayQueue(before_->entry_.get());
        return;
    }
    // Taken before the handler runs, since the state is overwritten afterwards. With true the
    // handler has to subscribe again; with false the earlier subscriptions still stand.
    const bool resubscribe =
        state_ == TKernFollowerState::SubscriptionsOutOfDate || state_ == TKernFollowerState::Activating;
    try {
        if (OnMakeKernCurrent) OnMakeKernCurrent(entry_.get(), resubscribe);
    } catch (Exception& e) {
        // A failed display also ends as current, which takes the entry out of the queue, so the
        // failing handler runs again only after a new change or activation.
        SetState(TKernFollowerState::Current);
        // The message is extended in place and the same object rethrown, so callers can still
        // catch the specific exception type.
        e.SetMessage(Format("%s occured when displaying component %s", {e.Message(), Name}));
        throw;
    } catch (const std::exception& e) {
        SetState(TKernFollowerState::Current);
        // A standard exception offers no way to change its text, so it is replaced by an Exception
        // carrying the combined message.
        throw Exception(Format("%s occured when displaying component %s", {e.what(), Name}));
    }
    SetState(TKernFollowerState::Current);
}

}  // namespace kalmor
