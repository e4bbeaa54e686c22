#pragma once
// Lets a form bind ordinary controls and its own code to the object space
// without a follower of its own.
//
// TxonKernControlAdapter follows a list handle (binding/KernListHandles.h)
// with a cursor-element list pack (binding/KernListPacks.h) whose items are
// string followers (binding/KernStringPack.h), and reports item by item what
// the list holds: an inserted item, the text of an item after each of its
// displays, an item about to go and gone, the current index, and the start
// and end of each refresh. The pack keeps the items that stay: an insert,
// a removal or a move of one item reports only the items that came and
// went. A form fills any control from these events; the adapter writes
// nothing into the control it names.
//
// TxonKernIntegerAdapter follows one whole number (the value of an element
// handle, binding/KernHandles.h) and reports it after each display; a form
// hands a new number back with SetValue, applied per the apply policy.
//
// TxonKernPlaceableQueue lets a form run its own code when something it
// depends on changed, once per display pass: it is an entry of the display queue
// (binding/KernDisplayQueue.h). OnMakeKernCurrent evaluates what the form
// needs and subscribes the given subscriber to it; any number of changes
// before the next pass bring it into the queue once. With
// QueueToDisplayBefore set to another queue that waits too, that one runs
// first in the same pass.
//
// States (the follower states' values, binding/KernFollower.h): new,
// current, dirty, value out of date and subscriptions out of date (these two
// wait in the display queue), inactive, not displayable (switched off:
// no subscriptions) and activating. Made outside design time, its
// subscriptions are out of date, so it runs in the first pass.
//
// Also here: the may-modify check of the edit with buttons, empty until the
// main data module installs its own. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "binding/KernDisplayQueue.h"
#include "binding/KernFollower.h"
#include "binding/KernListPacks.h"
#include "binding/KernStringPack.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElement;
class TKernElementHandle;
class TKernListHandle;

// Events of the adapters: the index of an item, its display text (empty
// where none is shown yet) and its element.
using TxonElementEvent = std::function<void(int index, const std::string& value, TKernElement* element)>;
// As TxonElementEvent, with the item's follower and whether its
// subscriptions were out of date (it subscribed anew).
using TxonElementChangedEvent = std::function<void(int index, const std::string& value, TKernElement* element,
                                                   TKernSubscriber* subscriber, bool resubscribe)>;
using TxonSetIndexEvent = std::function<void(int index)>;
using TxonNotifyEvent = std::function<void()>;

class TxonKernControlAdapter {
public:
    // ownerObject: the form (compared only); name: for messages
    // ("frmProjekt.adpListe").
    explicit TxonKernControlAdapter(const void* ownerObject = nullptr, const std::string& name = "");
    // Frees the follower (its items without events) and the controllers.
    ~TxonKernControlAdapter();
    TxonKernControlAdapter(const TxonKernControlAdapter&) = delete;
    TxonKernControlAdapter& operator=(const TxonKernControlAdapter&) = delete;

    TKernListHandle* GetKernHandle() const { return handle_; }
    // The follower follows the handle's cursor; cleared (and the list
    // emptied) when the handle is destroyed.
    void SetKernHandle(TKernListHandle* handle);
    TKernCursorElementAsFollowerListController& GetKernProperties() { return listController_; }
    // Assigns the settings into the adapter's own controller.
    void SetKernProperties(const TKernCursorElementAsFollowerListController& source);
    TKernStringFollowerController& GetKernItemProperties() { return itemController_; }
    void SetKernItemProperties(const TKernStringFollowerController& source);
    bool GetReadOnly() const { return readOnly_; }
    // A change displays the list again.
    void SetReadOnly(bool value);
    // The control the form's handlers fill; kept only.
    const void* GetControl() const { return control_; }
    void SetControl(const void* control) { control_ = control; }
    // A component of the form is being freed: a reference to it is cleared.
    void ComponentRemoved(const void* component);

    // The follower of the whole list; its sub-followers are the items.
    TKernFollower* GetFollower() { return &follower_; }

    TxonElementEvent OnItemInserted;
    TxonElementEvent OnItemChanged;
    TxonElementChangedEvent OnItemChanged2;
    TxonElementEvent OnBeforeItemDeleted;
    TxonSetIndexEvent OnItemDeleted;
    TxonSetIndexEvent OnCurrentItemSet;
    TxonNotifyEvent OnBeforeMakeUptodate;
    TxonNotifyEvent OnAfterMakeUptodate;

private:
    void ItemDisplayed(TKernFollower* item);
    void WatchHandle();

    TKernStringFollowerController itemController_;
    TKernCursorElementAsFollowerListController listController_;
    TKernFollower follower_;
    TKernListHandle* handle_ = nullptr;
    const void* control_ = nullptr;
    bool readOnly_ = false;
    TKernPassthroughSubscriber handleWatch_;
};

class TxonKernIntegerAdapter {
public:
    explicit TxonKernIntegerAdapter(const void* ownerObject = nullptr, const std::string& name = "");
    // Frees the follower without applying a number it holds.
    ~TxonKernIntegerAdapter();
    TxonKernIntegerAdapter(const TxonKernIntegerAdapter&) = delete;
    TxonKernIntegerAdapter& operator=(const TxonKernIntegerAdapter&) = delete;

    TKernElementHandle* GetKernHandle() const { return handle_; }
    // The follower follows the handle's value element; cleared when the
    // handle is destroyed.
    void SetKernHandle(TKernElementHandle* handle);
    TKernIntegerFollowerController& GetKernProperties() { return controller_; }
    void SetKernProperties(const TKernIntegerFollowerController& source);
    TKernFollower* GetFollower() { return &follower_; }

    // The number after each display.
    TxonSetIndexEvent OnKernChanged;
    // Hands the number to the follower: it holds it as edited and the
    // apply policy writes it.
    void SetValue(int32_t value);

private:
    TKernIntegerFollowerController controller_;
    TKernFollower follower_;
    TKernElementHandle* handle_ = nullptr;
    TKernPassthroughSubscriber handleWatch_;
};

// Whether the member that expression names on element (the element itself
// for an empty one) may be changed.
using TxonMayModifyHook = std::function<bool(TKernElement* element, const std::string& expression)>;
const TxonMayModifyHook& EditMayModifyHook();
void SetEditMayModifyHook(TxonMayModifyHook hook);

class TxonKernPlaceableQueue : public TKernSubscribableComponent {
    KERN_CLASS(TxonKernPlaceableQueue, TKernSubscribableComponent)
public:
    using TMakeKernCurrentEvent = std::function<void(TKernSubscriber* subscriber, bool resubscribe)>;

    // The owner object is the form (compared only); a queue made at design
    // time has no entry and never runs.
    explicit TxonKernPlaceableQueue(const void* ownerObject = nullptr, bool designing = false);
    // Leaves the display queue.
    ~TxonKernPlaceableQueue() override;
    TxonKernPlaceableQueue(const TxonKernPlaceableQueue&) = delete;
    TxonKernPlaceableQueue& operator=(const TxonKernPlaceableQueue&) = delete;

    std::string Name;
    TMakeKernCurrentEvent OnMakeKernCurrent;

    // True unless inactive or not displayable.
    bool GetActive() const;
    // True: runs in the next pass with resubscribe true. False: not
    // displayable (subscriptions dropped), unless dirty.
    void SetActive(bool active);
    TxonKernPlaceableQueue* GetQueueToDisplayBefore() const { return before_; }
    // Cleared when that queue is destroyed.
    void SetQueueToDisplayBefore(TxonKernPlaceableQueue* queue);

    TKernFollowerState GetState() const { return state_; }
    // Whether it waits in the display queue.
    bool Waiting() const;
    // The subscriber OnMakeKernCurrent subscribes (nullptr at design time).
    TKernSubscriber* GetSubscriber() const;

    // What the subscriptions deliver: requested event 8 marks the value out
    // of date, 10 the subscriptions; others raise EKernInternal.
    void Receive(TObject* originator, int32_t originalEvent, int32_t requestedEvent);
    // The display step of the entry.
    void Display();

private:
    void MarkOutOfDate();
    void MarkSubscriptionOutOfDate();
    void SetState(TKernFollowerState state);
    void DropSubscriptions();

    TKernFollowerState state_ = TKernFollowerState::New;
    TxonKernPlaceableQueue* before_ = nullptr;
    TKernPassthroughSubscriber beforeWatch_;
    std::unique_ptr<TKernPasstroughQueue> entry_;
};

}  // namespace kalmor
