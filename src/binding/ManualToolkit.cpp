#include "binding/ManualToolkit.h"

#include <algorithm>
#include <utility>

namespace kalmor {

void TManualEventLoop::Post(std::function<void()> pass) { passes_.push_back(std::move(pass)); }

TTimerId TManualEventLoop::StartTimer(std::chrono::milliseconds interval, std::function<void()> fired) {
    interval = std::max(interval, std::chrono::milliseconds(1));
    TTimerId id = ++lastId_;
    timers_.emplace(id, Timer{interval, now_ + interval, std::move(fired)});
    return id;
}

void TManualEventLoop::StopTimer(TTimerId id) { timers_.erase(id); }

int TManualEventLoop::RunPending() {
    std::vector<std::function<void()>> round;
    round.swap(passes_);
    for (auto& pass : round) pass();
    return static_cast<int>(round.size());
}

void TManualEventLoop::Advance(std::chrono::milliseconds step) {
    const auto end = now_ + step;
    for (;;) {
        // The timer due first; ids grow, so the earliest started wins a tie.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) next = it;
        if (next == timers_.end()) break;
        now_ = next->second.due;
        next->second.due += next->second.interval;
        // A copy: the handler may stop its own timer.
        auto fired = next->second.fired;
        fired();
        RunPending();
    }
    now_ = end;
}

}  // namespace kalmor
