/*
 * Collects followers that need a display or hold an edited value, and works them off in passes
 * that a poster delivers from the event loop. All lists and counters sit in one state object:
 * adding an entry posts a pass if none is pending, and PassArrived empties the derivation queue
 * and then the display queue. Queueables and derived-element entries share one count that decides
 * when a poster is made and retired. Display errors are caught for each entry, whereas apply
 * errors travel to the caller.
 */
#include "binding/KernDisplayQueue.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "base/ProcessValue.h"
#include "binding/ToolkitServices.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernDerivedElementQueue.h"
#include "kerncore/KernExceptions.h"
#include "binding/MainThread.h"

namespace kalmor {

// The lists, the poster and its counts; also the target the posters deliver
// to. One value per process at a fixed address (posters hold it).
struct TKernQueueState : IQueuePosterTarget {
    bool listsExist = false;
    bool applyExists = false;
    std::vector<TKernQueueable*> display;
    std::vector<TKernQueueable*> apply;
    // Every living queueable, for OwnerFreed.
    std::vector<TKernQueueable*> live;
    // Queueables and counted derived-element entries together. With one of each the count is 2;
    // destroying the queueable leaves 1 and the poster stays, freeing the entry gives 0 and
    // retires it.
    int32_t liveCount = 0;
    int32_t pending = 0;
    // Derived-element entries counted while the lists exist.
    int64_t derivedCounted = 0;
    std::unique_ptr<IQueuePoster> current;
    std::vector<std::unique_ptr<IQueuePoster>> retiring;
    IQueuePosterFactory* factory = nullptr;
    TKernQueueErrorHandler onError;

    void Count() {
        // Only the step from 0 to 1 makes a poster; without a factory the count still runs, and
        // SetQueuePosterFactory can make the poster later.
        if (liveCount == 0 && factory) current = factory->CreatePoster(*this);
        ++liveCount;
    }
    void Uncount() {
        if (liveCount < 1) return;
        if (--liveCount > 0) return;
        if (current) {
            current->PostRetire();
            // The poster must outlive its own posted retire, so it is parked here until
            // RetireArrived finds it by address.
            retiring.push_back(std::move(current));
        }
    }
    void PostPass() {
        // One pending pass serves all additions; without a poster nothing is posted and the
        // entries stay queued.
        if (pending != 0 || !current) return;
        pending = 1;
        current->PostPass();
    }

    void Report(const std::exception& error, TObject* sender) {
        if (onError) {
            try {
                onError(error, sender);
                return;
            } catch (...) {
                // A failing handler must not end the pass: log instead.
            }
        }
        LogError("gui", error.what());
    }
    template <class F>
    void Guarded(F&& f, TObject* sender) {
        try {
            f();
        } catch (const std::exception& e) {
            Report(e, sender);
        } catch (...) {
            // Something thrown that is no std::exception carries no readable message, so a general
            // one stands in for it.
            Report(Exception("unknown error"), sender);
        }
    }

    void PassArrived(IQueuePoster&) override {
        Guarded(
            [&] {
                // Lowered before the work, so that an entry added during this pass can post
                // another one. If the loops below already take that entry, the later pass simply
                // finds nothing to do.
                if (pending > 0) --pending;
                // A failing derivation leaves the queue; the rest go on.
                while (TKernDerivedElementQueue::PendingCount() > 0)
                    Guarded([] { TKernDerivedElementQueue::Flush(); }, nullptr);
                // The loop runs until the queue is empty, including entries that a display adds on
                // the way.
                while (TKernQueueable::DisplayNext()) {
                }
            },
            nullptr);
    }
    void RetireArrived(IQueuePoster& poster) override {
        // With a pass still pending and no newer poster, the condition is reported and the poster
        // stays in the retiring list.
        if (pending != 0 && !current) {
            Report(EKernInternal("The Kern Follower Display Queue is not empty when Window is Destroyed, and "
                                 "there in no new window"),
                   nullptr);
            return;
        }
        auto it = std::find_if(retiring.begin(), retiring.end(), [&](const auto& p) { return p.get() == &poster; });
        if (it != retiring.end()) retiring.erase(it);  // frees the poster
    }

    void Watch(TKernDerivedQueueNews news) {
        switch (news) {
            case TKernDerivedQueueNews::EntryMade:
                ++derivedCounted;
                Count();
                break;
            case TKernDerivedQueueNews::EntryFreed:
                // An entry that was never counted must not take away a count that belongs to a
                // queueable.
                if (derivedCounted > 0) {
                    --derivedCounted;
                    Uncount();
                }
                break;
            case TKernDerivedQueueNews::MemberQueued:
                PostPass();
                break;
        }
    }

    static void Reset(TKernQueueState& s) {
        s.listsExist = s.applyExists = false;
        s.display.clear();
        s.apply.clear();
        s.live.clear();
        s.liveCount = 0;
        s.pending = 0;
        s.derivedCounted = 0;
        // A reset frees the posters directly, without posting them a retire.
        s.current.reset();
        s.retiring.clear();
        s.factory = nullptr;
        s.onError = nullptr;
    }
};

namespace {

constinit MainThreadValue<TKernQueueState> state{"binding.KernQueueState", TKernQueueState::Reset};

// The last place of the entry in the list, or end.
std::vector<TKernQueueable*>::iterator FindLast(std::vector<TKernQueueable*>& list, const TKernQueueable* entry) {
    auto it = std::find(list.rbegin(), list.rend(), entry);
    // The base of a reverse iterator lies one place after its element, hence the step. In the list
    // A, B, A a search for A matches index 2, whose base is the end; one step further gives the
    // base at index 2.
    return it == list.rend() ? list.end() : std::next(it).base();
}

void Remove(std::vector<TKernQueueable*>& list, const TKernQueueable* entry) {
    auto it = FindLast(list, entry);
    if (it != list.end()) list.erase(it);
}

// Runs the operation on the last entry; an entry that does not leave the
// list (nor puts another last) is taken out, so the walk always ends.
template <class F>
void WorkLast(std::vector<TKernQueueable*>& list, F&& operation) {
    TKernQueueable* entry = list.back();
    const size_t size = list.size();
    operation(entry);
    // Size and last entry are compared after the operation. If B in the list A, B promotes A, the
    // list becomes B, A: the size is still 2 but A is last, so B keeps its place and A comes next.
    // If the operation throws, this line is not reached and the entry stays.
    if (list.size() == size && list.back() == entry) list.pop_back();
}

}  // namespace

// ------------------------------------------------------------- queueable

TKernQueueable::TKernQueueable(const void* ownerObject) : ownerObject_(ownerObject) {
    TKernQueueState& s = *state;
    s.Count();
    // Remembering the slot lets the destructor leave the live list without searching it.
    liveSlot_ = s.live.size();
    s.live.push_back(this);
}

TKernQueueable::~TKernQueueable() {
    TKernQueueState& s = *state;
    RemoveFromApplyList();
    RemoveFromDisplayQueue();
    // The last queueable moves into the free slot and learns its new index: removing A from A, B,
    // C gives C, B with C at slot 0. After a reset the list is empty, so a queueable that outlived
    // it fails this test and touches nothing.
    if (liveSlot_ < s.live.size() && s.live[liveSlot_] == this) {
        s.live[liveSlot_] = s.live.back();
        s.live[liveSlot_]->liveSlot_ = liveSlot_;
        s.live.pop_back();
    }
    try {
        s.Uncount();
    } catch (...) {
        // A destructor stays silent.
    }
}

void TKernQueueable::AddToDisplayQueue() {
    TKernQueueState& s = *state;
    if (!s.listsExist) return;
    s.display.push_back(this);
    s.PostPass();
}

void TKernQueueable::RemoveFromDisplayQueue() { Remove(state->display, this); }

void TKernQueueable::AddToApplyList() {
    TKernQueueState& s = *state;
    s.applyExists = true;
    s.apply.push_back(this);
}

void TKernQueueable::RemoveFromApplyList() { Remove(state->apply, this); }

void TKernQueueable::PromoteInDisplayQueue(TKernQueueable* other) {
    auto& display = state->display;
    auto it = FindLast(display, other);
    // A swap, not a move: promoting P in P, X, C gives C, X, P, so C is displayed only after X.
    if (it != display.end()) std::iter_swap(it, display.end() - 1);
}

bool TKernQueueable::InDisplayQueue() const { return FindLast(state->display, this) != state->display.end(); }

bool TKernQueueable::InApplyList() const { return FindLast(state->apply, this) != state->apply.end(); }

int TKernQueueable::DisplayQueueCount() { return static_cast<int>(state->display.size()); }

int TKernQueueable::ApplyListCount() { return static_cast<int>(state->apply.size()); }

bool TKernQueueable::DisplayNext() {
    TKernQueueState& s = *state;
    if (!s.listsExist || s.display.empty()) return false;
    // The guard sits inside the operation, so WorkLast still gets to remove an entry whose display
    // failed.
    WorkLast(s.display, [&](TKernQueueable* entry) { s.Guarded([&] { entry->Display(); }, entry); });
    return true;
}

void TKernQueueable::ApplyAll() {
    TKernQueueState& s = *state;
    if (!s.applyExists) return;
    while (!s.apply.empty()) WorkLast(s.apply, [](TKernQueueable* entry) { entry->Apply(); });
}

void TKernQueueable::ApplyAllMatching(const void* owner) {
    auto& apply = state->apply;
    // Applying can shrink the list, so the walk goes by index and checks the bound at every step.
    // If applying C in A, B, C also removes B, index 1 is out of range and the walk goes on with
    // A.
    for (size_t i = apply.size(); i-- > 0;)
        if (i < apply.size() && apply[i]->ownerObject_ == owner) apply[i]->Apply();
}

void TKernQueueable::DiscardAllMatching(const void* owner) {
    auto& apply = state->apply;
    for (size_t i = apply.size(); i-- > 0;)
        if (i < apply.size() && apply[i]->ownerObject_ == owner) apply[i]->Discard();
}

void TKernQueueable::OwnerFreed(const void* owner) {
    // Queueables without owner hold nullptr, so a null owner would match all of them.
    if (!owner) return;
    // Must come before the owner is cleared below, because the entries are found by that owner.
    DiscardAllMatching(owner);
    for (TKernQueueable* queueable : state->live)
        if (queueable->ownerObject_ == owner) queueable->ownerObject_ = nullptr;
}

// ------------------------------------------------------- pass-through queue

TKernPasstroughQueue::TKernPasstroughQueue(const void* ownerObject, TNotify onDisplay, TNotify onApply,
                                           TNotify onDiscard, TReceive onReceive)
    : TKernQueueable(ownerObject),
      onDisplay_(std::move(onDisplay)),
      onApply_(std::move(onApply)),
      onDiscard_(std::move(onDiscard)),
      onReceive_(std::move(onReceive)) {}

void TKernPasstroughQueue::Receive(TObject* originator, int32_t originalEvent, int32_t requestedEvent) {
    if (onReceive_) onReceive_(originator, originalEvent, requestedEvent);
}

void TKernPasstroughQueue::Display() {
    if (onDisplay_) onDisplay_(this);
}

void TKernPasstroughQueue::Apply() {
    if (onApply_) onApply_(this);
}

void TKernPasstroughQueue::Discard() {
    if (onDiscard_) onDiscard_(this);
}

// ---------------------------------------------------------------- lists

void CreateQueueLists() {
    TKernQueueState& s = *state;
    if (s.listsExist) return;
    s.listsExist = true;
    // Entries made before now keep the poster from now on.
    const int64_t entries = TKernDerivedElementQueue::LiveCount();
    // Counts each existing entry as if it had just been made; three entries raise both
    // derivedCounted and liveCount by 3.
    for (int64_t i = 0; i < entries; ++i) s.Watch(TKernDerivedQueueNews::EntryMade);
    TKernDerivedElementQueue::SetWatcher([](TKernDerivedQueueNews news) { state->Watch(news); });
    // Members queued before the watcher was set sent no news here, so their pass is posted now.
    if (TKernDerivedElementQueue::PendingCount() > 0) s.PostPass();
}

void FreeQueueLists() {
    TKernQueueState& s = *state;
    if (!s.listsExist) return;
    // Disconnected first, then only the counts taken for derived entries are given back. Living
    // queueables keep theirs, so the poster is retired here only if none exists.
    TKernDerivedElementQueue::SetWatcher(nullptr);
    while (s.derivedCounted > 0) s.Watch(TKernDerivedQueueNews::EntryFreed);
    s.listsExist = false;
    s.applyExists = false;
    s.display.clear();
    s.apply.clear();
}

bool QueueListsExist() { return state->listsExist; }

void SetQueuePosterFactory(IQueuePosterFactory* factory) {
    TKernQueueState& s = *state;
    s.factory = factory;
    // Catches up for queueables made before the factory was installed; an existing poster is not
    // replaced.
    if (factory && s.liveCount > 0 && !s.current) s.current = factory->CreatePoster(s);
}

void SetQueueErrorHandler(TKernQueueErrorHandler handler) { state->onError = std::move(handler); }

bool HasCurrentQueuePoster() { return state->current != nullptr; }

int RetiringQueuePosters() { return static_cast<int>(state->retiring.size()); }

int32_t PendingQueuePasses() { return state->pending; }

}  // namespace kalmor
