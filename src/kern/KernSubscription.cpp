/*
 * Links publishers to subscribers through subscription objects that stand in two lists at once,
 * the publisher's and the subscriber's, and know their place in both. An event goes through
 * SendEvent and Deliver to the Receive of each matching subscriber, while a depth counter holds
 * back compaction and deletion until the outermost delivery leaves. Cancelling from either side
 * empties both places before the subscription is deleted. Subscribable objects own a publisher and
 * release it by announcing their destruction, cancelling the subscriptions and then disposing of
 * it.
 */
#include "kern/KernSubscription.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KALMOR_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KALMOR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define KALMOR_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KALMOR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef KALMOR_POISON
#define KALMOR_POISON(p, n) ((void)(p), (void)(n))
#define KALMOR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "base/ProcessValue.h"

namespace kalmor {

namespace {
// Counts live objects: kept.
constinit ProcessValue<int64_t> liveSubscriptions{"kern.LiveSubscriptions", kKeptOnReset};
constinit ProcessValue<int64_t> comparisons{"kern.SubscriptionComparisons"};

int64_t& LiveSubscriptions() { return *liveSubscriptions; }

// The blocks the subscriptions come from: places of one size (the larger of
// the two kinds), in blocks that are never given back (the place of a freed
// subscription goes onto the free list and serves the next one). A new block
// is neither cleared nor threaded onto the free list: its places are handed
// out in turn, so that its memory is first written by the subscriptions that
// take it. Like every subscription they belong to the main thread. Free
// places are poisoned for the address sanitizer, so a use after the free is
// still caught.
constexpr size_t kPlaceAlign = alignof(std::max_align_t);
// Rounding up keeps places that lie end to end aligned: with an alignment of 16, a size of 50
// would take (50 + 15) / 16 * 16 = 64 bytes.
constexpr size_t kPlaceSize =
    (std::max(sizeof(TKernEventSubscription), sizeof(TKernSmallEventSubscription)) + kPlaceAlign - 1) / kPlaceAlign *
    kPlaceAlign;
constexpr size_t kPlacesPerBlock = 1024;

struct TFreePlace {
    TFreePlace* next;
};

struct TSubscriptionBlocks {
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    TFreePlace* free = nullptr;
    std::byte* fresh = nullptr;  // the next place of the newest block never handed out
    std::byte* freshEnd = nullptr;

    void* Take() {
        if (free) {
            TFreePlace* place = free;
            // The link lies inside the poisoned place, so the place must be opened before next is
            // read.
            KALMOR_UNPOISON(place, kPlaceSize);
            free = place->next;
            return place;
        }
        // Both pointers start as null, so the very first call grows too.
        if (fresh == freshEnd) Grow();
        std::byte* place = fresh;
        fresh += kPlaceSize;
        KALMOR_UNPOISON(place, kPlaceSize);
        return place;
    }
    void Give(void* memory) {
        auto* place = static_cast<TFreePlace*>(memory);
        // The link overwrites the start of the dead subscription and has to be written before the
        // place is poisoned.
        place->next = free;
        free = place;
        KALMOR_POISON(place, kPlaceSize);
    }
    // Runs when the newest block is used up; called earlier, it would lose that block's remaining
    // places, because fresh is overwritten.
    void Grow() {
        blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(kPlaceSize * kPlacesPerBlock));
        fresh = blocks.back().get();
        freshEnd = fresh + kPlaceSize * kPlacesPerBlock;
        KALMOR_POISON(fresh, kPlaceSize * kPlacesPerBlock);
    }
};
// Live subscriptions stay in their blocks over a reset: kept.
constinit ProcessValue<TSubscriptionBlocks> subscriptionBlocks{"kern.SubscriptionBlocks", kKeptOnReset};

// Lists up to this long are searched; a publisher indexes its list from this
// many places on.
constexpr size_t kSearchedPlaces = 16;

// A subscription as the searches ask for it: its subscriber, requested event
// and either small or the one event it answers to.
struct TSubscriptionKey {
    const TKernSubscriber* subscriber;
    int32_t requestedEvent;
    int32_t event;  // 0 for a small subscription
    bool small;
    bool operator==(const TSubscriptionKey&) const = default;
};

struct TSubscriptionKeyHash {
    size_t operator()(const TSubscriptionKey& k) const {
        size_t h = std::hash<const void*>()(k.subscriber);
        h ^= (static_cast<size_t>(static_cast<uint32_t>(k.requestedEvent)) * 0x9E3779B97F4A7C15ull) + (h << 6) + (h >> 2);
        h ^= (static_cast<size_t>(static_cast<uint32_t>(k.event)) * 0xC2B2AE3D27D4EB4Full + k.small) + (h << 6) + (h >> 2);
        return h;
    }
};

// The key must not change while a subscription is indexed, or Remove would miss it. A small one
// therefore gets event 0 instead of its event set, which AddEvents can widen. Whatever is not
// small is cast to TKernEventSubscription, so a further kind would need its own branch.
TSubscriptionKey KeyOf(TKernSubscription* s) {
    if (s->AsSmall()) return {s->GetSubscriber(), s->GetRequestedEvent(), 0, true};
    auto* single = static_cast<TKernEventSubscription*>(s);
    return {s->GetSubscriber(), s->GetRequestedEvent(), single->GetEvent(), false};
}

// Drops empty places and renumbers the rest.
template <class Place>
void CompactPlaces(std::vector<TKernSubscription*>& places, size_t& empty, Place place) {
    // The write position never passes the read position, so the vector is packed in place and
    // keeps its order. From a, null, b the element b moves from place 2 to 1.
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

// The subscriptions of one publisher by key; a key is shared only by event
// subscriptions made directly for the same event.
class TKernSubscriptionIndex {
public:
    void Add(TKernSubscription* s) { map_.emplace(KeyOf(s), s); }
    // Must run while the subscription is still whole, as KeyOf calls a virtual method on it.
    // Entries that share a key are told apart by their pointer.
    void Remove(TKernSubscription* s) {
        auto [first, last] = map_.equal_range(KeyOf(s));
        for (auto it = first; it != last; ++it) {
            ++*comparisons;
            if (it->second == s) {
                map_.erase(it);
                return;
            }
        }
    }
    // The one of the key placed first in the list, or nil.
    TKernSubscription* First(const TSubscriptionKey& key) const {
        // The map promises no list order among entries of one key, so the places decide. They are
        // read from the subscriptions at each call and stay right after a compaction.
        TKernSubscription* found = nullptr;
        auto [first, last] = map_.equal_range(key);
        for (auto it = first; it != last; ++it) {
            ++*comparisons;
            if (!found || it->second->publisherPlace_ < found->publisherPlace_) found = it->second;
        }
        return found;
    }
private:
    std::unordered_multimap<TSubscriptionKey, TKernSubscription*, TSubscriptionKeyHash> map_;
};

// -------------------------------------------------------------- subscription

TKernSubscription::TKernSubscription(TKernPublisher* publisher, int32_t requestedEvent,
                                     TKernSubscriber* subscriber)
    : publisher_(publisher), requestedEvent_(requestedEvent), subscriber_(subscriber) {
    ++LiveSubscriptions();
    // The derived part does not exist yet, so attaching may store the pointer but must not ask for
    // its key: AsSmall would still answer for the base class. Neither publisher nor subscriber may
    // be null.
    publisher->AttachSubscription(this);
    subscriber->Attach(this);
}

// The lists are not touched here; whoever deletes a subscription must have emptied both of its
// places first.
TKernSubscription::~TKernSubscription() { --LiveSubscriptions(); }

int64_t TKernSubscription::LiveCount() { return LiveSubscriptions(); }

void* TKernSubscription::operator new(size_t size) {
    if (size > kPlaceSize) return ::operator new(size);
    return subscriptionBlocks->Take();
}

void TKernSubscription::operator delete(void* memory, size_t size) noexcept {
    if (!memory) return;
    // The virtual destructor makes the size that of the object's real class, so this test takes
    // the same branch as the one in operator new.
    if (size > kPlaceSize) {
        ::operator delete(memory);
        return;
    }
    subscriptionBlocks->Give(memory);
}

int64_t TKernSubscription::BlockCount() { return static_cast<int64_t>(subscriptionBlocks->blocks.size()); }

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

// A receiver may cause the disposal in the middle of a delivery whose walk still needs places_;
// the flag then leaves the deletion to Leave.
void TKernPublisher::Dispose(TKernPublisher* publisher) {
    if (!publisher) return;
    if (publisher->depth_ > 0)
        publisher->disposed_ = true;
    else
        delete publisher;
}

// The walk goes by index because a receiver may subscribe and so reallocate the list. The size is
// taken once, so a subscription added meanwhile does not get this event; one cancelled meanwhile
// has left a null place and is skipped.
void TKernPublisher::Deliver(TObject* originator, int32_t event) {
    const size_t places = places_.size();
    for (size_t i = 0; i < places && i < places_.size(); ++i) {
        TKernSubscription* s = places_[i];
        if (!s || !s->AnswersTo(event)) continue;
        // Both values are copied first, since Receive may delete the subscription or even the
        // subscriber; neither is touched after the call.
        TKernSubscriber* subscriber = s->subscriber_;
        const int32_t requested = s->requestedEvent_;
        subscriber->Receive(originator, event, requested);
    }
}

// Nested deliveries return at the first line. After a result of true the publisher is gone, and
// the caller must not touch a member.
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
        // This may delete the publisher; rethrowing needs none of its members.
        Leave();
        throw;
    }
    Leave();
}

// Called inside a SendEvent of the same publisher, this raises depth_ from 1 to 2 and back to 1:
// the places are emptied, but the list stays for the outer walk, which finds nulls in the rest of
// it. A receiver that releases the publisher again is turned away by releasing_.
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
    // Walks to the current end of the list, so subscriptions added by receivers during the
    // announcement are cancelled as well.
    CancelAll();
    releasing_ = false;
    // Leave has to be asked first: if it freed the publisher, depth_ can no longer be read.
    if (!Leave() && depth_ == 0) {
        places_.clear();
        hasList_ = false;
    }
}

void TKernPublisher::CancelAll() {
    for (size_t i = 0; i < places_.size(); ++i) {
        TKernSubscription* s = places_[i];
        if (!s) continue;
        // The place is emptied here and the subscriber's in Forget, both before the delete, so
        // neither list keeps a pointer to freed memory.
        places_[i] = nullptr;
        ++empty_;
        s->subscriber_->Forget(s);
        delete s;
    }
    // The index goes as a whole instead of entry by entry; with indexed_ at 0, a later Index
    // starts again from the first place.
    index_.reset();
    indexed_ = 0;
}

void TKernPublisher::Compact() {
    if (depth_ > 0 || empty_ == 0) return;
    // The indexed places move down together with the rest, so the mark becomes the number of live
    // ones before it, counted while the empty places are still there. With indexed_ at 3 and place
    // 1 empty it becomes 2. The index itself holds pointers and needs no change.
    indexed_ = static_cast<size_t>(std::count_if(places_.begin(), places_.begin() + static_cast<std::ptrdiff_t>(indexed_),
                                                 [](TKernSubscription* s) { return s != nullptr; }));
    CompactPlaces(places_, empty_, [](TKernSubscription* s) -> size_t& { return s->publisherPlace_; });
}

void TKernPublisher::AttachSubscription(TKernSubscription* subscription) {
    // Waiting until more than half the places are empty spreads the cost of compacting over many
    // calls: of 20 places, 11 empty ones trigger it and 10 do not.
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
        // Places from indexed_ on were never added to the index. The removal needs the
        // subscription's key, so callers detach before they delete.
        if (place < indexed_) index_->Remove(subscription);
    }
}

int32_t TKernPublisher::SubscriptionCount() const {
    return static_cast<int32_t>(places_.size() - empty_);
}

int64_t TKernPublisher::ComparisonCount() { return *comparisons; }

TKernSubscriptionIndex& TKernPublisher::Index() {
    // Subscriptions are only appended (and indexed here, once they are made
    // whole), so the places not yet indexed are the last ones.
    if (!index_) index_ = std::make_unique<TKernSubscriptionIndex>();
    for (; indexed_ < places_.size(); ++indexed_)
        if (TKernSubscription* s = places_[indexed_]) index_->Add(s);
    return *index_;
}

// The index is used when both lists have more than 16 places; a subscriber with 3 places is
// searched directly, however long the publisher's list is. The subscriber must not be null.
TKernSubscription* TKernPublisher::FindOwn(TKernSubscriber* subscriber, int32_t requestedEvent,
                                           int32_t answering) {
    const bool small = answering < 0;
    const size_t shorter = std::min(subscriber->places_.size(), places_.size());
    if (shorter > kSearchedPlaces) {
        const TKernSubscriptionIndex& index = Index();
        TKernSubscription* found = index.First({subscriber, requestedEvent, 0, true});
        // The key of a small subscription says nothing about its events, so it is asked separately
        // whether it answers.
        if (found && !small && !found->AnswersTo(answering)) found = nullptr;
        if (small) return found;
        TKernSubscription* single = index.First({subscriber, requestedEvent, answering, false});
        // Of a small and a single match the one placed earlier wins, as it would in a walk through
        // the list.
        if (single && (!found || single->publisherPlace_ < found->publisherPlace_)) found = single;
        return found;
    }
    auto fits = [&](TKernSubscription* s) {
        ++*comparisons;
        return s && s->publisher_ == this && s->subscriber_ == subscriber && s->requestedEvent_ == requestedEvent &&
               (small ? s->AsSmall() != nullptr : s->AnswersTo(answering));
    };
    // A new subscription is appended to both lists and compaction keeps the order, so the first
    // match is the same in either. Since the walk may use either list, fits checks publisher and
    // subscriber alike.
    const auto& list = subscriber->places_.size() < places_.size() ? subscriber->places_ : places_;
    for (TKernSubscription* s : list)
        if (fits(s)) return s;
    return nullptr;
}

TKernSubscription* TKernPublisher::AddSmallSubscription(TKernSubscriber* subscriber, TKernEventSet events,
                                                        int32_t requestedEvent) {
    if (TKernSubscription* existing = FindOwn(subscriber, requestedEvent, -1)) {
        // The search with -1 finds small subscriptions only, so AsSmall is not null. Adding event
        // 4 to a set holding event 2 turns the bits 4 into 4 | 16 = 20, and the subscription keeps
        // its place in the delivery order.
        existing->AsSmall()->AddEvents(events);
        return existing;
    }
    return new TKernSmallEventSubscription(this, events, requestedEvent, subscriber);
}

TKernSubscription* TKernPublisher::AddEventSubscription(TKernSubscriber* subscriber, int32_t event,
                                                        int32_t requestedEvent) {
    // A negative event would make FindOwn look for a small subscription, so the search is skipped
    // and each such call creates a new one.
    if (event >= 0)
        if (TKernSubscription* existing = FindOwn(subscriber, requestedEvent, event)) return existing;
    return new TKernEventSubscription(this, event, requestedEvent, subscriber);
}

// ---------------------------------------------------------------- subscriber

TKernSubscriber::~TKernSubscriber() { CancelAllSubscriptions(); }

// Deliveries walk the publisher's list and not this one, so compacting here needs no check for a
// running delivery.
void TKernSubscriber::Attach(TKernSubscription* subscription) {
    if (empty_ > 8 && empty_ * 2 > places_.size())
        CompactPlaces(places_, empty_, [](TKernSubscription* s) -> size_t& { return s->subscriberPlace_; });
    subscription->subscriberPlace_ = places_.size();
    places_.push_back(subscription);
}

// The publisher's CancelAll calls this just before it deletes the subscription, whose stored place
// is still needed here.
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
        // Detaching leaves a null place in the publisher's list, so a subscriber may cancel, or be
        // destroyed, while that publisher is delivering.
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
        // In a destructor a virtual call would not reach a derived class any more, so the release
        // is called directly.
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

// If a receiver releases this object during the announcement, the nested call clears publisher_
// and marks p as disposed, and a later receiver may then create a new publisher. The outer call
// finds publisher_ different from p and leaves the new one alone. By then p may be freed, so it is
// compared but not dereferenced.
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
        // A throwing receiver must not keep the publisher alive, so it is disposed of before the
        // exception goes on.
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
    // If this object is destroyed by a receiver of its own event, the publisher outlives it until
    // that delivery ends.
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
