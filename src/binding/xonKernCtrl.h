#pragma once
// Lets a form run its own code when something it depends on changed, once
// per display pass: TxonKernPlaceableQueue is an entry of the display queue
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
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernElement;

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
