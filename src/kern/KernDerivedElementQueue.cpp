/*
 * Collects derived members that changes have put out of date and derives them together in Flush.
 * Receive queues an entry at most once, and each entry remembers its slot so that it can leave
 * without a search. The queue, the count of living entries and the watcher are process-wide state
 * shared by all entries.
 */
#include "kern/KernDerivedElementQueue.h"

#include <utility>
#include <vector>

#include "base/ProcessValue.h"

namespace kalmor {

// The queued subscribers in queue order; a subscriber that leaves before the
// flush leaves an empty place.
struct TKernDerivedElementPending {
    std::vector<TKernDerivedElementQueue*> Items;
    size_t Count = 0;

    void Add(TKernDerivedElementQueue* queue) {
        queue->queued_ = true;
        queue->slot_ = Items.size();
        Items.push_back(queue);
        ++Count;
    }
    void Leave(TKernDerivedElementQueue* queue) {
        // The place is emptied, not erased, so the slots of the others and the index of a running
        // Flush stay right.
        Items[queue->slot_] = nullptr;
        queue->queued_ = false;
        --Count;
    }
    // Drops the first n places and renumbers the rest.
    void DropFirst(size_t n) {
        Items.erase(Items.begin(), Items.begin() + static_cast<std::ptrdiff_t>(n));
        // With five places and n = 3, the entry from place 3 now has slot 0; without this, Leave
        // would empty a wrong place.
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i]) Items[i]->slot_ = i;
    }
    static void Reset(TKernDerivedElementPending& pending) {
        // The flags must go with the places, or an entry destroyed later would call Leave with a
        // slot that no longer exists.
        for (TKernDerivedElementQueue* queue : pending.Items)
            if (queue) queue->queued_ = false;
        pending.Items.clear();
        pending.Count = 0;
    }
};

namespace {
constinit ProcessValue<TKernDerivedElementPending> pending{"KernDerivedElementQueue.Pending",
                                                           TKernDerivedElementPending::Reset};
// A count of living objects: a fact the reset must not change.
constinit ProcessValue<int64_t> liveEntries{"KernDerivedElementQueue.Live", kKeptOnReset};
constinit ProcessValue<TKernDerivedQueueWatcher> watcher{"KernDerivedElementQueue.Watcher"};

void Tell(TKernDerivedQueueNews news) {
    if (*watcher) (*watcher)(news);
}
}  // namespace

TKernDerivedElementQueue::TKernDerivedElementQueue(TKernElement* element) : TKernDerivedElementSubscriber(element) {
    ++*liveEntries;
    Tell(TKernDerivedQueueNews::EntryMade);
}

TKernDerivedElementQueue::~TKernDerivedElementQueue() {
    // Otherwise Flush would reach a destroyed entry.
    if (queued_) pending->Leave(this);
    --*liveEntries;
    try {
        Tell(TKernDerivedQueueNews::EntryFreed);
    } catch (...) {
        // A destructor stays silent.
    }
}

void TKernDerivedElementQueue::Receive(TObject* originator, int32_t sentEvent, int32_t requestedEvent) {
    TKernDerivedElementSubscriber::Receive(originator, sentEvent, requestedEvent);
    // Asked after the base class has marked the element; a request that left it current queues
    // nothing.
    if (!queued_ && GetElement()->GetDeriverState() != KernDeriverCurrent) {
        pending->Add(this);
        Tell(TKernDerivedQueueNews::MemberQueued);
    }
}

void TKernDerivedElementQueue::Flush() {
    TKernDerivedElementPending& p = *pending;
    size_t i = 0;
    try {
        // Members queued during the walk are appended and reached by it.
        for (; i < p.Items.size(); ++i) {
            TKernDerivedElementQueue* queue = p.Items[i];
            if (!queue) continue;
            // Leaves before deriving, so that a change during the derivation can queue the member
            // again at the end.
            p.Leave(queue);
            queue->GetElement()->BringUpToDate();
        }
    } catch (...) {
        // Drops the failed member's place too: a failure at i = 2 removes places 0 to 2.
        p.DropFirst(i + 1);
        throw;
    }
    p.Items.clear();
}

size_t TKernDerivedElementQueue::PendingCount() { return pending->Count; }

int64_t TKernDerivedElementQueue::LiveCount() { return *liveEntries; }

void TKernDerivedElementQueue::SetWatcher(TKernDerivedQueueWatcher w) { *watcher = std::move(w); }

}  // namespace kalmor
