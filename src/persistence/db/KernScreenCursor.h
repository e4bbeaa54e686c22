#pragma once
// The process-wide busy-cursor manager of the database engines: a dataset
// or connection made while the manager exists calls Busy before it opens or
// runs a command; the wait cursor is shown until a 5 ms timer fires without
// another call in between, and then the default cursor comes back. The
// timer and the cursor belong to the user interface, which installs them as
// hooks; without hooks the manager keeps its state only.
#include <cstdint>
#include <functional>

namespace kalmor {

class TScreenCursorManager {
public:
    struct THooks {
        std::function<void()> ShowSqlWaitCursor;
        std::function<void()> RestoreDefaultCursor;
        std::function<void(int32_t milliseconds)> StartTimer;  // restarts a running timer
        std::function<void()> StopTimer;
    };
    static void SetHooks(THooks hooks);

    // The manager, nullptr when none exists.
    static TScreenCursorManager* Instance();
    // Making it twice is harmless; the timer starts stopped.
    static void Create();
    static void Free();

    // A hooked dataset opens or a hooked connection begins a transaction or
    // runs a command: the wait cursor shows and the timer starts again.
    void Busy();
    // The timer fired.
    void TimerFired();
    bool GetCursorShown() const { return shown_; }

private:
    bool shown_ = false;
};

}  // namespace kalmor
