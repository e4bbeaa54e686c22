#include "kern/KernSubscription.h"

#include "base/ProcessValue.h"

namespace kalmor {

namespace {
// Counts live objects: kept.
constinit ProcessValue<int64_t> liveSubscriptions{"kern.LiveSubscriptions", kKeptOnReset};

int64_t& LiveSubscriptions() { return *liveSubscriptions; }

// Drops empty places and renumbers the rest.
template <class Place>
void CompactPlaces(std::vector<TKernSubscription*>& places, size_t& empty, Place place) {
    size_t out = 0;
    for (TKernSubscription* s : places) {
        if (!s) continue;
        place(s) = out;
        places[out++] = s;
    }
    places.resize(out);
    empty = 0;
}
}  // namespace

// -------------------------------------------------------------- subscription

TKernSubscription::TKernSubscription(TKernPublisher* publisher, int32_t requestedEvent,
                                     TKernSubscriber* subscriber)
    : publisher_(publisher), requestedEvent_(requestedEvent), subscriber_(subscriber) {
    ++LiveSubscriptions();
    publisher->AttachSubscription(this);
    subscriber->Attach(this);
}

TKernSubscription::~TKernSubscription() { --LiveSubscriptions(); }

int64_t TKernSubscription::LiveCount() { return LiveSubscriptions(); }

TKernEventSubscription::TKernEventSubscription(TKernPublisher* publisher, int32_t event, int32_t requestedEvent,
                                               TKernSubscriber* subscriber)
    : TKernSubscription(publisher, requestedEvent, subscriber), event_(event) {}

TKernSmallEventSubscription::TKernSmallEventSubscription(TKernPublisher* publisher, TKernEventSet events,
                                                         int32_t requestedEvent, TKernSubscriber* subscriber)
    : TKernSubscription(publisher, requestedEvent, subscriber), events_(events) {}

// ----------------------------------------------------------------- publisher

TKernPublisher::~TKernPublisher() {
    // Released publishers hold nothing; an unreleased one drops its
    // subscriptions without telling anyone, so no subscriber keeps a
    // dangling entry.
    CancelAll();
}

void TKernPublisher::Dispose(TKernPublisher* publisher) {
    if (!publisher) return;
    if (publisher->depth_ > 0)
        publisher->disposed_ = true;
    else
        delete publisher;
}

void TKernPublisher::Deliver(TObject* originator, int32_t event) {
    const size_t places = places_.size();
    for (size_t i = 0; i < places && i < places_.size(); ++i) {
        TKernSubscription* s = places_[i];
        if (!s || !s->AnswersTo(event)) continue;
        TKernSubscriber* subscriber = s->subscriber_;
        const int32_t requested = s->requestedEvent_;
        subscriber->Receive(originator, event, requested);
    }
}

bool TKernPublisher::Leave() {
    if (--depth_ > 0) return false;
    if (disposed_) {
        delete this;
        return true;
    }
    Compact();
    return false;
}

void TKernPublisher::SendEvent(TObject* originator, int32_t event) {
    if (!hasList_) return;
    ++depth_;
    try {
        Deliver(originator, event);
    } catch (...) {
        Leave();
        throw;
    }
    Leave();
}

void TKernPublisher::NotifySubscribersDestroyed(TObject* originator) {
    if (!hasList_ || releasing_) return;
    releasing_ = true;
    ++depth_;
    try {
        Deliver(originator, EventDestroying);
    } catch (...) {
        CancelAll();
        releasing_ = false;
        Leave();
        throw;
    }
    CancelAll();
    releasing_ = false;
    if (!Leave() && depth_ == 0) {
        places_.clear();
        hasList_ = false;
    }
}

void TKernPublisher::CancelAll() {
    for (size_t i = 0; i < places_.size(); ++i) {
        TKernSubscription* s = places_[i];
        if (!s) continue;
        places_[i] = nullptr;
        ++empty_;
        s->subscriber_->Forget(s);
        delete s;
    }
}

void TKernPublisher::Compact() {
    if (depth_ > 0 || empty_ == 0) return;
    CompactPlaces(places_, empty_, [](TKernSubscription* s) -> size_t& { return s->publisherPlace_; });
}

void TKernPublisher::AttachSubscription(TKernSubscription* subscription) {
    if (depth_ == 0 && empty_ > 8 && empty_ * 2 > places_.size()) Compact();
    subscription->publisherPlace_ = places_.size();
    places_.push_back(subscription);
    hasList_ = true;
}

void TKernPublisher::DetachSubscription(TKernSubscription* subscription) {
    const size_t place = subscription->publisherPlace_;
    if (place < places_.size() && places_[place] == subscription) {
        places_[place] = nullptr;
        ++empty_;
    }
}

int32_t TKernPublisher::SubscriptionCount() const {
    return static_cast<int32_t>(places_.size() - empty_);
}

TKernSubscription* TKernPublisher::FindOwn(TKernSubscriber* subscriber, int32_t requestedEvent, bool smallOnly,
                                           int32_t answering) const {
    auto fits = [&](TKernSubscription* s) {
        return s && s->publisher_ == this && s->subscriber_ == subscriber && s->requestedEvent_ == requestedEvent &&
               (!smallOnly || s->AsSmall()) && (answering < 0 || s->AnswersTo(answering));
    };
    // Search the shorter of the two lists that hold the subscription.
    const auto& list = subscriber->places_.size() < places_.size() ? subscriber->places_ : places_;
    for (TKernSubscription* s : list)
        if (fits(s)) return s;
    return nullptr;
}

TKernSubscription* TKernPublisher::AddSmallSubscription(TKernSubscriber* subscriber, TKernEventSet events,
                                                        int32_t requestedEvent) {
    if (TKernSubscription* existing = FindOwn(subscriber, requestedEvent, true, -1)) {
        existing->AsSmall()->AddEvents(events);
        return existing;
    }
    return new TKernSmallEventSubscription(this, events, requestedEvent, subscriber);
}

TKernSubscription* TKernPublisher::AddEventSubscription(TKernSubscriber* subscriber, int32_t event,
                                                        int32_t requestedEvent) {
    if (event >= 0)
        if (TKernSubscription* existing = FindOwn(subscriber, requestedEvent, false, event)) return existing;
    return new TKernEventSubscription(this, event, requestedEvent, subscriber);
}

// ---------------------------------------------------------------- subscriber

TKernSubscriber::~TKernSubscriber() { CancelAllSubscriptions(); }

void TKernSubscriber::Attach(TKernSubscription* subscription) {
    if (empty_ > 8 && empty_ * 2 > places_.size())
        CompactPlaces(places_, empty_, [](TKernSubscription* s) -> size_t& { return s->subscriberPlace_; });
    subscription->subscriberPlace_ = places_.size();
    places_.push_back(subscription);
}

void TKernSubscriber::Forget(TKernSubscription* subscription) {
    const size_t place = subscription->subscriberPlace_;
    if (place < places_.size() && places_[place] == subscription) {
        places_[place] = nullptr;
        ++empty_;
    }
}

void TKernSubscriber::CancelAllSubscriptions() {
    for (size_t i = 0; i < places_.size(); ++i) {
        TKernSubscription* s = places_[i];
        if (!s) continue;
        places_[i] = nullptr;
        s->publisher_->DetachSubscription(s);
        delete s;
    }
    places_.clear();
    empty_ = 0;
}

int32_t TKernSubscriber::SubscriptionCount() const { return static_cast<int32_t>(places_.size() - empty_); }

// ------------------------------------------------------- subscribable object

TKernSubscribableObject::~TKernSubscribableObject() {
    try {
        ReleaseOwnPublisher();
    } catch (...) {
        // A destructor stays silent.
    }
    if (publisher_) {  // subscribed to again while it was released
        TKernPublisher::Dispose(publisher_);
        publisher_ = nullptr;
    }
}

TKernPublisher* TKernSubscribableObject::EnsurePublisher() {
    if (!publisher_) publisher_ = new TKernPublisher;
    return publisher_;
}

void TKernSubscribableObject::SendEvent(TObject* originator, int32_t event) {
    if (publisher_) publisher_->SendEvent(originator, event);
}

void TKernSubscribableObject::AddSubscription(TKernSubscriber* subscriber, TKernEventSet events,
                                              int32_t requestedEvent) {
    if (!subscriber) return;
    EnsurePublisher()->AddSmallSubscription(subscriber, events, requestedEvent);
}

void TKernSubscribableObject::AddEventSubscription(TKernSubscriber* subscriber, int32_t event,
                                                   int32_t requestedEvent) {
    if (!subscriber) return;
    EnsurePublisher()->AddEventSubscription(subscriber, event, requestedEvent);
}

void TKernSubscribableObject::ReleasePublisher() { ReleaseOwnPublisher(); }

void TKernSubscribableObject::ReleaseOwnPublisher() {
    TKernPublisher* p = publisher_;
    if (!p) return;
    auto finish = [&] {
        if (publisher_ == p) {  // not already released by a receiver
            publisher_ = nullptr;
            TKernPublisher::Dispose(p);
        }
    };
    try {
        p->NotifySubscribersDestroyed(this);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ------------------------------------------------- subscribable persistent

TKernSubscribablePersistent::TKernSubscribablePersistent() : publisher_(new TKernPublisher) {}

TKernSubscribablePersistent::~TKernSubscribablePersistent() {
    try {
        publisher_->NotifySubscribersDestroyed(this);
    } catch (...) {
    }
    TKernPublisher::Dispose(publisher_);
}

void TKernSubscribablePersistent::AddSmallSubscription(TKernSubscriber* subscriber, TKernEventSet events,
                                                       int32_t requestedEvent) {
    if (subscriber) publisher_->AddSmallSubscription(subscriber, events, requestedEvent);
}

void TKernSubscribablePersistent::SendEvent(TObject* originator, int32_t event) {
    publisher_->SendEvent(originator, event);
}

}  // namespace kalmor
