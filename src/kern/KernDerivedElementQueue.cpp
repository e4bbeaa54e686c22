#include "kern/KernDerivedElementQueue.h"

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
        Items[queue->slot_] = nullptr;
        queue->queued_ = false;
        --Count;
    }
    // Drops the first n places and renumbers the rest.
    void DropFirst(size_t n) {
        Items.erase(Items.begin(), Items.begin() + static_cast<std::ptrdiff_t>(n));
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i]) Items[i]->slot_ = i;
    }
    static void Reset(TKernDerivedElementPending& pending) {
        for (TKernDerivedElementQueue* queue : pending.Items)
            if (queue) queue->queued_ = false;
        pending.Items.clear();
        pending.Count = 0;
    }
};

namespace {
constinit ProcessValue<TKernDerivedElementPending> pending{"KernDerivedElementQueue.Pending",
                                                           TKernDerivedElementPending::Reset};
}  // namespace

TKernDerivedElementQueue::~TKernDerivedElementQueue() {
    if (queued_) pending->Leave(this);
}

void TKernDerivedElementQueue::Receive(TObject* originator, int32_t sentEvent, int32_t requestedEvent) {
    TKernDerivedElementSubscriber::Receive(originator, sentEvent, requestedEvent);
    if (!queued_ && GetElement()->GetDeriverState() != KernDeriverCurrent) pending->Add(this);
}

void TKernDerivedElementQueue::Flush() {
    TKernDerivedElementPending& p = *pending;
    size_t i = 0;
    try {
        // Members queued during the walk are appended and reached by it.
        for (; i < p.Items.size(); ++i) {
            TKernDerivedElementQueue* queue = p.Items[i];
            if (!queue) continue;
            p.Leave(queue);
            queue->GetElement()->BringUpToDate();
        }
    } catch (...) {
        p.DropFirst(i + 1);
        throw;
    }
    p.Items.clear();
}

size_t TKernDerivedElementQueue::PendingCount() { return pending->Count; }

}  // namespace kalmor
