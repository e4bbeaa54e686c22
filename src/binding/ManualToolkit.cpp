/*
 * Runs posted passes and interval timers by hand, on a clock that starts at zero and moves only in
 * Advance. Passes collect in one list and run in rounds; each timer that fires is followed by such
 * a round, so what its handler posted runs before the next timer. Posters feed the same list, and
 * RunMainLoop ties the clock to real time.
 */
#include "binding/ManualToolkit.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace kalmor {

void TSteppedEventLoop::Post(std::function<void()> pass) { passes_.push_back(std::move(pass)); }

TTimerId TSteppedEventLoop::StartTimer(std::chrono::milliseconds interval, std::function<void()> fired) {
    // At least 1 ms: a timer with interval zero would stay due for good and Advance would never
    // leave its loop.
    interval = std::max(interval, std::chrono::milliseconds(1));
    TTimerId id = ++lastId_;
    timers_.emplace(id, Timer{interval, now_ + interval, std::move(fired)});
    return id;
}

void TSteppedEventLoop::StopTimer(TTimerId id) { timers_.erase(id); }

namespace {

// Posts into the loop; what it posted checks that the poster still lives.
class TManualQueuePoster : public IQueuePoster {
public:
    TManualQueuePoster(TSteppedEventLoop& loop, IQueuePosterTarget& target, std::shared_ptr<int> live)
        : loop_(loop), target_(target), live_(std::move(live)) {
        ++*live_;
    }
    ~TManualQueuePoster() override {
        *alive_ = false;
        --*live_;
    }
    void PostPass() override {
        // The pass may run after the poster is gone, so it holds its own share of the flag and
        // looks at it before it touches self or target.
        loop_.Post([alive = alive_, target = &target_, self = this] {
            if (*alive) target->PassArrived(*self);
        });
    }
    void PostRetire() override {
        loop_.Post([alive = alive_, target = &target_, self = this] {
            if (*alive) target->RetireArrived(*self);
        });
    }

private:
    TSteppedEventLoop& loop_;
    IQueuePosterTarget& target_;
    std::shared_ptr<int> live_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<IQueuePoster> TSteppedEventLoop::CreatePoster(IQueuePosterTarget& target) {
    return std::make_unique<TManualQueuePoster>(*this, target, livePosters_);
}

int TSteppedEventLoop::RunPending() {
    std::vector<std::function<void()>> round;
    // Swapped out first: a pass may post more without disturbing the iteration, and those wait for
    // the next round.
    round.swap(passes_);
    for (auto& pass : round) pass();
    return static_cast<int>(round.size());
}

void TSteppedEventLoop::Advance(std::chrono::milliseconds step) {
    const auto end = now_ + step;
    for (;;) {
        // The timer due first; ids grow, so the earliest started wins a tie.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) next = it;
        if (next == timers_.end()) break;
        now_ = next->second.due;
        // Counted from the due time, not from end: a 100 ms timer started at 0 fires at 100 and
        // 200 during Advance(250) and is next due at 300.
        next->second.due += next->second.interval;
        // A copy: the handler may stop its own timer.
        auto fired = next->second.fired;
        fired();
        RunPending();
    }
    now_ = end;
}

void RunMainLoop(TSteppedEventLoop& loop, const std::function<bool()>& ended,
                 const std::function<void(std::chrono::milliseconds)>& waitAndRun, std::chrono::milliseconds step) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!ended()) {
        waitAndRun(step);
        loop.RunPending();
        // Whole milliseconds pass; the rest waits for the next round.
        const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last);
        // Moves on only by what Advance gets: of 1.7 ms, 1 is handed on and 0.7 counts towards the
        // next round.
        last += passed;
        loop.Advance(passed);
    }
}

}  // namespace kalmor
