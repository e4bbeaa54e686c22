#pragma once
// The display queue: controls do not repaint while the object space changes.
// What a control must show again waits in the display queue, a changed value
// that a control holds for writing back waits in the apply list, and both
// are worked off later from the event loop, in one pass per batch:
// - TKernQueueable is what waits in the lists (the followers of
//   binding/KernFollower.h are its main kind); its owner object (as a rule
//   the form) is only compared, never used.
// - The first addition to the display queue after a pass posts one pass
//   through the queue's poster (binding/ToolkitServices.h); any number of
//   additions before the pass cost that one post. A pass flushes the
//   derived-element queue of the object space (kern/KernDerivedElementQueue.h,
//   whose queued members post a pass too), then displays the queue from its
//   end: the last added first. An error of one display is reported through
//   the queue's error handler with the entry as sender, and the pass goes on.
// - The poster lives while a queueable or a derived-element entry lives: the
//   first one makes it (through the installed poster factory), the last one
//   posts it its retire, and the retire frees it. A queueable made before the
//   retire arrives gets a new poster.
// - The lists exist between CreateQueueLists and FreeQueueLists (the start
//   and stop steps of the program); before and after, additions to the
//   display queue are ignored. The apply list is made on demand.
// - ApplyAll, ApplyAllMatching and DiscardAllMatching work the apply list
//   from its end; their errors reach the caller and end the walk.
// - A queueable leaves both lists when it is destroyed; OwnerFreed makes the
//   queueables of a freed owner forget it (a held value is discarded first).
// Everything here runs on the main thread.
#include <cstdint>
#include <exception>
#include <functional>

#include "kern/KernSubscription.h"

namespace kalmor {

class IQueuePosterFactory;

class TKernQueueable : public TKernSubscriber {
    KERN_CLASS(TKernQueueable, TKernSubscriber)
public:
    explicit TKernQueueable(const void* ownerObject);
    // Leaves the apply list and the display queue.
    ~TKernQueueable() override;
    TKernQueueable(const TKernQueueable&) = delete;
    TKernQueueable& operator=(const TKernQueueable&) = delete;

    const void* GetOwnerObject() const { return ownerObject_; }

    virtual void Display() = 0;
    virtual void Apply() = 0;
    virtual void Discard() = 0;

    // Takes the last entry of the display queue and displays it; false when
    // the queue is missing or empty.
    static bool DisplayNext();
    // Applies the last entry of the apply list until the list is empty.
    static void ApplyAll();
    // Applies (discards) every entry of the owner, the last one first.
    static void ApplyAllMatching(const void* owner);
    static void DiscardAllMatching(const void* owner);
    // The owner is freed: its queueables discard a held value and forget it.
    static void OwnerFreed(const void* owner);

    bool InDisplayQueue() const;
    bool InApplyList() const;
    // Entries of the lists (diagnostics and tests).
    static int DisplayQueueCount();
    static int ApplyListCount();

protected:
    void AddToDisplayQueue();
    void RemoveFromDisplayQueue();
    void AddToApplyList();
    void RemoveFromApplyList();
    // Exchanges other with the last entry of the display queue, so that it is
    // displayed next; nothing when other is not queued.
    void PromoteInDisplayQueue(TKernQueueable* other);

private:
    friend struct TKernQueueState;
    const void* ownerObject_;
    size_t liveSlot_ = 0;
};

// A queueable whose handlers the creating component supplies; an unassigned
// handler does nothing.
class TKernPasstroughQueue : public TKernQueueable {
    KERN_CLASS(TKernPasstroughQueue, TKernQueueable)
public:
    using TNotify = std::function<void(TKernPasstroughQueue* sender)>;
    using TReceive = std::function<void(TObject* originator, int32_t originalEvent, int32_t requestedEvent)>;

    TKernPasstroughQueue(const void* ownerObject, TNotify onDisplay, TNotify onApply, TNotify onDiscard,
                         TReceive onReceive);

    void Receive(TObject* originator, int32_t originalEvent, int32_t requestedEvent) override;
    void Display() override;
    void Apply() override;
    void Discard() override;

    using TKernQueueable::AddToDisplayQueue;
    using TKernQueueable::PromoteInDisplayQueue;
    using TKernQueueable::RemoveFromApplyList;
    using TKernQueueable::RemoveFromDisplayQueue;

private:
    TNotify onDisplay_, onApply_, onDiscard_;
    TReceive onReceive_;
};

// Makes the lists and connects the derived-element queue (its entries then
// keep the poster alive and its queued members post a pass).
void CreateQueueLists();
// Frees the lists and disconnects the derived-element queue.
void FreeQueueLists();
bool QueueListsExist();

// The factory of the queue's posters (the widget layer, or a manual loop);
// none installed: nothing is posted. The process-state reset removes it.
void SetQueuePosterFactory(IQueuePosterFactory* factory);

// Receives an error of a display or derivation in a pass with the entry that
// raised it (nullptr for a derivation); none installed: the error is logged
// under "gui".
using TKernQueueErrorHandler = std::function<void(const std::exception& error, TObject* sender)>;
void SetQueueErrorHandler(TKernQueueErrorHandler handler);

// Facts of the poster (tests and diagnostics): whether one is current,
// posters retired and not yet freed, passes posted and not handled (0 or 1).
bool HasCurrentQueuePoster();
int RetiringQueuePosters();
int32_t PendingQueuePasses();

}  // namespace kalmor
