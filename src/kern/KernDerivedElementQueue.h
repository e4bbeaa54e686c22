#pragma once
// The deferred derivation queue. A class hands this subscriber out for a
// derived member (TKernObject::CreateDerivedElementSubscriber) when the member
// must be derived again after a change even though nobody reads it (its
// derivation keeps stored copies in step): a change marks the member out of
// date, as the plain subscriber does, and queues it. Queued members are
// derived when the queue is flushed: the save step flushes it before it
// writes, and the display cycle flushes it in each of its passes (it watches
// the queue through SetWatcher). Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "kern/KernElement.h"

namespace kalmor {

// What a watcher of the queue is told.
enum class TKernDerivedQueueNews {
    EntryMade,     // an entry was constructed
    EntryFreed,    // an entry was destroyed
    MemberQueued,  // a member entered the queue
};
using TKernDerivedQueueWatcher = std::function<void(TKernDerivedQueueNews news)>;

class TKernDerivedElementQueue : public TKernDerivedElementSubscriber {
    KERN_CLASS(TKernDerivedElementQueue, TKernDerivedElementSubscriber)
public:
    explicit TKernDerivedElementQueue(TKernElement* element);
    // Leaves the queue.
    ~TKernDerivedElementQueue() override;
    TKernDerivedElementQueue(const TKernDerivedElementQueue&) = delete;
    TKernDerivedElementQueue& operator=(const TKernDerivedElementQueue&) = delete;

    void Receive(TObject* originator, int32_t sentEvent, int32_t requestedEvent) override;
    bool IsQueued() const { return queued_; }

    // Brings every queued member up to date, in the order they were queued,
    // members queued meanwhile included, until the queue is empty. A
    // derivation that raises leaves its member out of date (its next read
    // derives it) and passes the error on; the members after it stay queued.
    static void Flush();
    static size_t PendingCount();
    // Entries alive in the process.
    static int64_t LiveCount();
    // The one watcher (empty: none); the process-state reset removes it.
    static void SetWatcher(TKernDerivedQueueWatcher watcher);

private:
    friend struct TKernDerivedElementPending;
    bool queued_ = false;
    size_t slot_ = 0;
};

}  // namespace kalmor
