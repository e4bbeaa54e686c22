#pragma once
// The toolkit services without a widget library: an event loop that runs
// its passes and timers when told to, on a clock of its own that only moves
// when told to, a beep that is counted and a clipboard that holds a text.
// Tests drive the binding framework with it; a program without windows runs
// its main loop with it (RunMainLoop).
#include <map>
#include <memory>
#include <vector>

#include "binding/ToolkitServices.h"

namespace kalmor {

class TSteppedEventLoop : public IEventLoop, public IQueuePosterFactory {
public:
    void Post(std::function<void()> pass) override;
    TTimerId StartTimer(std::chrono::milliseconds interval, std::function<void()> fired) override;
    void StopTimer(TTimerId id) override;
    // A poster whose pass and retire are passes of this loop.
    std::unique_ptr<IQueuePoster> CreatePoster(IQueuePosterTarget& target) override;
    // Posters made by this loop and not yet freed.
    int LivePosters() const { return *livePosters_; }

    // Runs the passes posted so far (not those they post); answers how many ran.
    int RunPending();
    // Moves the loop's clock on by step, firing every timer that falls due on
    // the way in order of its due time (timers due at the same time in the
    // order they were started), each followed by the passes posted so far.
    void Advance(std::chrono::milliseconds step);
    bool HasPending() const { return !passes_.empty(); }
    int TimerCount() const { return static_cast<int>(timers_.size()); }
    std::chrono::milliseconds Elapsed() const { return now_; }

private:
    struct Timer {
        std::chrono::milliseconds interval;
        std::chrono::milliseconds due;
        std::function<void()> fired;
    };
    std::vector<std::function<void()>> passes_;
    std::map<TTimerId, Timer> timers_;
    TTimerId lastId_ = 0;
    std::shared_ptr<int> livePosters_ = std::make_shared<int>(0);
    std::chrono::milliseconds now_{0};
};

// The main loop of a program without windows: until ended answers true, it
// waits up to step for outside work and runs it (waitAndRun: a listener's
// requests, the jobs other threads hand over), runs the passes posted, and
// moves the loop's clock on by the time that really passed, firing the
// timers that fell due on the way. Main thread only.
void RunMainLoop(TSteppedEventLoop& loop, const std::function<bool()>& ended,
                 const std::function<void(std::chrono::milliseconds)>& waitAndRun, std::chrono::milliseconds step);

class TManualSound : public ISound {
public:
    void Beep() override { ++beeps_; }
    int Beeps() const { return beeps_; }

private:
    int beeps_ = 0;
};

class TManualClipboard : public IClipboard {
public:
    bool HasText() override { return hasText_; }
    std::string GetText() override { return hasText_ ? text_ : std::string(); }
    void SetText(const std::string& text) override {
        text_ = text;
        hasText_ = true;
    }

private:
    std::string text_;
    bool hasText_ = false;
};

}  // namespace kalmor
