#pragma once
// Publishers, subscribers and subscriptions: the change notification of the
// object space. Delivery is synchronous, in subscription order and re-entrant.
//
// Subscriptions (kern/KernSubscription.h): a publisher delivers synchronously, in subscription
// order, to the subscriptions that answer to the event; receivers may send, subscribe and cancel
// during a delivery. Cancelled subscriptions leave empty places that are compacted only when no
// delivery of that publisher is running, so an outer walk never skips or repeats. A publisher
// released during its own delivery is freed by the outermost delivery when it ends.
//
// Finding a subscriber's own subscription (the merge of AddSmallSubscription, the check of
// AddEventSubscription) searches the shorter of the publisher's and the subscriber's lists while
// that one is short; a publisher with many places keeps an index by subscriber, requested event and
// kind, so that the search does not grow with either list.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "kern/KernAdapter.h"

namespace kalmor {

// Event codes of the object space.
inline constexpr int32_t EventDestroying = 0;
inline constexpr int32_t EventMemberChanged = 2;
inline constexpr int32_t EventObjectDeleted = 3;
inline constexpr int32_t EventItemAdded = 4;
inline constexpr int32_t EventItemRemoved = 5;
inline constexpr int32_t EventItemReplaced = 6;
inline constexpr int32_t EventOrderChanged = 7;
inline constexpr int32_t EventValueChanged = 8;
// Requested events of the subscribers of the object space.
inline constexpr int32_t RequestReevaluate = 8;
inline constexpr int32_t RequestResubscribe = 10;

// A set of event codes 0 to 31, one bit per code.
using TKernEventSet = uint32_t;
constexpr TKernEventSet KernEventSet(std::initializer_list<int32_t> events) {
    TKernEventSet set = 0;
    for (int32_t e : events)
        if (e >= 0 && e < 32) set |= TKernEventSet{1} << e;
    return set;
}

class TKernPublisher;
class TKernSubscriber;
class TKernSmallEventSubscription;
class TKernSubscriptionIndex;

class TKernSubscription : public TObject {
    KERN_CLASS(TKernSubscription, TObject)
public:
    TKernSubscription(const TKernSubscription&) = delete;
    ~TKernSubscription() override;

    virtual bool AnswersTo(int32_t event) const = 0;
    virtual TKernSmallEventSubscription* AsSmall() { return nullptr; }

    TKernPublisher* GetPublisher() const { return publisher_; }
    int32_t GetRequestedEvent() const { return requestedEvent_; }
    TKernSubscriber* GetSubscriber() const { return subscriber_; }

    // Live subscriptions in the process (diagnostics).
    static int64_t LiveCount();

    // Subscriptions of the object space's sizes come from blocks of many
    // (kern/KernSubscription.cpp), not from one heap allocation each; a
    // freed one is taken again by the next.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;
    // Blocks of subscriptions held by the process (diagnostics).
    static int64_t BlockCount();

protected:
    // Appends itself to the publisher's and the subscriber's list.
    TKernSubscription(TKernPublisher* publisher, int32_t requestedEvent, TKernSubscriber* subscriber);

private:
    friend class TKernPublisher;
    friend class TKernSubscriber;
    friend class TKernSubscriptionIndex;
    TKernPublisher* publisher_;
    int32_t requestedEvent_;
    TKernSubscriber* subscriber_;
    size_t publisherPlace_ = 0;   // place in the publisher's list
    size_t subscriberPlace_ = 0;  // place in the subscriber's list
};

// Answers to exactly one code.
class TKernEventSubscription : public TKernSubscription {
    KERN_CLASS(TKernEventSubscription, TKernSubscription)
public:
    TKernEventSubscription(TKernPublisher* publisher, int32_t event, int32_t requestedEvent,
                           TKernSubscriber* subscriber);
    bool AnswersTo(int32_t event) const override { return event == event_; }
    int32_t GetEvent() const { return event_; }

private:
    int32_t event_;
};

// Answers to the codes 0 to 31 of its set; codes of 32 and above never.
class TKernSmallEventSubscription : public TKernSubscription {
    KERN_CLASS(TKernSmallEventSubscription, TKernSubscription)
public:
    TKernSmallEventSubscription(TKernPublisher* publisher, TKernEventSet events, int32_t requestedEvent,
                                TKernSubscriber* subscriber);
    bool AnswersTo(int32_t event) const override {
        return event >= 0 && event < 32 && (events_ & (TKernEventSet{1} << event)) != 0;
    }
    TKernSmallEventSubscription* AsSmall() override { return this; }
    TKernEventSet GetEvents() const { return events_; }
    void AddEvents(TKernEventSet events) { events_ |= events; }

private:
    TKernEventSet events_;
};

class TKernPublisher {
public:
    TKernPublisher() = default;
    TKernPublisher(const TKernPublisher&) = delete;
    TKernPublisher& operator=(const TKernPublisher&) = delete;
    // A publisher is released (NotifySubscribersDestroyed) before it is
    // freed; one that is not loses its subscriptions silently.
    ~TKernPublisher();

    // Frees the publisher, or, while a delivery of it runs, lets the
    // outermost delivery free it when it ends.
    static void Dispose(TKernPublisher* publisher);

    void SendEvent(TObject* originator, int32_t event);
    // Delivers EventDestroying, then cancels every subscription.
    void NotifySubscribersDestroyed(TObject* originator);
    void AttachSubscription(TKernSubscription* subscription);
    // Empties the subscription's place; the list is compacted later.
    void DetachSubscription(TKernSubscription* subscription);

    // Merges into a small subscription of the same subscriber and requested
    // event, or creates one.
    TKernSubscription* AddSmallSubscription(TKernSubscriber* subscriber, TKernEventSet events,
                                            int32_t requestedEvent);
    // Nothing when a subscription of the subscriber with the same requested
    // event answers to the event already.
    TKernSubscription* AddEventSubscription(TKernSubscriber* subscriber, int32_t event,
                                            int32_t requestedEvent);

    bool HasSubscriptionList() const { return hasList_; }
    // Subscriptions held now (empty places not counted).
    int32_t SubscriptionCount() const;
    // Places in the list, empty ones included (diagnostics).
    int32_t PlaceCount() const { return static_cast<int32_t>(places_.size()); }

    // Subscriptions looked at by the searches for an own subscription and by
    // the upkeep of the index, in the process (diagnostics).
    static int64_t ComparisonCount();

private:
    void Deliver(TObject* originator, int32_t event);
    // Ends one delivery; true when it freed the publisher.
    bool Leave();
    void Compact();
    void CancelAll();
    // The subscription of the subscriber with the requested event that is
    // small (answering < 0) or answers to the event, first in the list.
    TKernSubscription* FindOwn(TKernSubscriber* subscriber, int32_t requestedEvent, int32_t answering);
    // The index, made on first need and brought up to the end of the list.
    TKernSubscriptionIndex& Index();

    std::vector<TKernSubscription*> places_;
    std::unique_ptr<TKernSubscriptionIndex> index_;
    size_t indexed_ = 0;  // the places before this one are in the index
    size_t empty_ = 0;  // empty places
    bool hasList_ = false;
    bool disposed_ = false;
    bool releasing_ = false;
    int32_t depth_ = 0;  // running deliveries; the list is compacted only at 0
};

class TKernSubscriber : public TObject {
    KERN_CLASS(TKernSubscriber, TObject)
public:
    TKernSubscriber() = default;
    // Cancels every subscription it holds.
    ~TKernSubscriber() override;

    virtual void Receive(TObject* originator, int32_t sentEvent, int32_t requestedEvent) = 0;
    void CancelAllSubscriptions();
    int32_t SubscriptionCount() const;

private:
    friend class TKernSubscription;
    friend class TKernPublisher;
    void Attach(TKernSubscription* subscription);
    void Forget(TKernSubscription* subscription);

    std::vector<TKernSubscription*> places_;
    size_t empty_ = 0;
};

class TKernPassthroughSubscriber : public TKernSubscriber {
    KERN_CLASS(TKernPassthroughSubscriber, TKernSubscriber)
public:
    using TKernReceiveMethod = std::function<void(TObject* originator, int32_t sentEvent, int32_t requestedEvent)>;
    explicit TKernPassthroughSubscriber(TKernReceiveMethod method = nullptr) : method_(std::move(method)) {}
    void Receive(TObject* originator, int32_t sentEvent, int32_t requestedEvent) override {
        if (method_) method_(originator, sentEvent, requestedEvent);
    }
    void SetMethod(TKernReceiveMethod method) { method_ = std::move(method); }

private:
    TKernReceiveMethod method_;
};

// Root of every element: a publisher created on first use.
class TKernSubscribableObject : public TKernAdaptableObject {
    KERN_CLASS(TKernSubscribableObject, TKernAdaptableObject)
public:
    TKernSubscribableObject() = default;
    ~TKernSubscribableObject() override;

    virtual void SendEvent(TObject* originator, int32_t event);
    // Nothing for a nil subscriber.
    void AddSubscription(TKernSubscriber* subscriber, TKernEventSet events, int32_t requestedEvent);
    void AddEventSubscription(TKernSubscriber* subscriber, int32_t event, int32_t requestedEvent);
    // Tells every subscriber EventDestroying, cancels the subscriptions and
    // frees the publisher.
    virtual void ReleasePublisher();

    TKernPublisher* GetPublisher() const { return publisher_; }

protected:
    void ReleaseOwnPublisher();
    TKernPublisher* EnsurePublisher();

private:
    TKernPublisher* publisher_ = nullptr;
};

// Bases of controls and handles that publish: the publisher exists from
// construction on and is released first on destruction.
class TKernSubscribablePersistent : public TObject {
    KERN_CLASS(TKernSubscribablePersistent, TObject)
public:
    TKernSubscribablePersistent();
    ~TKernSubscribablePersistent() override;
    void AddSmallSubscription(TKernSubscriber* subscriber, TKernEventSet events, int32_t requestedEvent);
    void SendEvent(TObject* originator, int32_t event);
    TKernPublisher* GetPublisher() const { return publisher_; }

private:
    TKernPublisher* publisher_;
};

class TKernSubscribableComponent : public TKernSubscribablePersistent {
    KERN_CLASS(TKernSubscribableComponent, TKernSubscribablePersistent)
};

}  // namespace kalmor
