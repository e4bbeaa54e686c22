/*
 * Tests the manually driven event loop, sound and clipboard, and the main loop that drives such an
 * event loop by real time. Most tests move a stepped clock by hand, so the order of passes and
 * timers is exact. The last one depends on elapsed real time and therefore checks only bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "binding/ManualToolkit.h"

using namespace kalmor;
using namespace std::chrono_literals;

TEST(ManualEventLoop, PassesRunInOrderAndAPassPostedByAPassWaitsForTheNextRound) {
    TSteppedEventLoop loop;
    std::vector<std::string> log;
    loop.Post([&] {
        log.push_back("a");
        loop.Post([&] { log.push_back("c"); });
    });
    loop.Post([&] { log.push_back("b"); });
    // Only the two passes queued at the start of the round are run and counted; "c", posted during
    // the round, stays pending.
    EXPECT_EQ(loop.RunPending(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(loop.HasPending());
    EXPECT_EQ(loop.RunPending(), 1);
    EXPECT_EQ(log.back(), "c");
    EXPECT_EQ(loop.RunPending(), 0);
}

TEST(ManualEventLoop, TimersFireInDueOrderUntilStopped) {
    TSteppedEventLoop loop;
    std::vector<std::string> log;
    TTimerId slow = loop.StartTimer(30ms, [&] { log.push_back("slow@" + std::to_string(loop.Elapsed().count())); });
    loop.StartTimer(20ms, [&] {
        log.push_back("fast@" + std::to_string(loop.Elapsed().count()));
        loop.Post([&] { log.push_back("pass"); });
    });
    loop.Advance(60ms);
    // The pass a timer posts runs before the next timer fires; at 60 ms the
    // earlier started timer fires first.
    EXPECT_EQ(log, (std::vector<std::string>{"fast@20", "pass", "slow@30", "fast@40", "pass", "slow@60", "fast@60",
                                             "pass"}));
    log.clear();
    loop.StopTimer(slow);
    loop.StopTimer(slow);  // a second stop is ignored
    loop.Advance(20ms);
    EXPECT_EQ(log, (std::vector<std::string>{"fast@80", "pass"}));
    EXPECT_EQ(loop.TimerCount(), 1);
}

TEST(ManualEventLoop, ATimerStopsItselfAndZeroIntervalsFireEveryMillisecond) {
    TSteppedEventLoop loop;
    int fired = 0;
    TTimerId once = 0;
    // The callback captures the id by reference and reads it only when Advance fires the timer,
    // after the assignment is done.
    once = loop.StartTimer(1ms, [&] {
        ++fired;
        loop.StopTimer(once);
    });
    int ticks = 0;
    TTimerId zero = loop.StartTimer(0ms, [&] { ++ticks; });
    EXPECT_NE(once, zero);
    loop.Advance(5ms);
    EXPECT_EQ(fired, 1);
    // A zero interval counts as one millisecond, so 5 ms give five ticks and Advance comes to an
    // end.
    EXPECT_EQ(ticks, 5);
}

TEST(ManualToolkit, SoundCountsBeepsAndClipboardHoldsText) {
    TManualSound sound;
    sound.Beep();
    sound.Beep();
    EXPECT_EQ(sound.Beeps(), 2);

    TManualClipboard clipboard;
    EXPECT_FALSE(clipboard.HasText());
    EXPECT_EQ(clipboard.GetText(), "");
    clipboard.SetText("Grüezi");
    EXPECT_TRUE(clipboard.HasText());
    EXPECT_EQ(clipboard.GetText(), "Grüezi");
}

TEST(RunMainLoop, RunsThePassesOfEachRoundAndMovesTheClockByTheTimeThatReallyPassed) {
    using std::chrono::milliseconds;
    TSteppedEventLoop loop;
    int rounds = 0, passes = 0, slowFired = 0;
    loop.StartTimer(milliseconds(5000), [&] { ++slowFired; });
    // Rounds that find work at once do not make the time pass faster.
    RunMainLoop(
        loop, [&] { return rounds == 200; },
        [&](milliseconds) {
            ++rounds;
            loop.Post([&] { ++passes; });
        },
        milliseconds(100));
    // Had each round counted as its full 100 ms step, 200 rounds would make 20000 ms and the 5000
    // ms timer would have fired.
    EXPECT_EQ(passes, 200);
    EXPECT_EQ(slowFired, 0);
    EXPECT_LT(loop.Elapsed(), milliseconds(5000));

    // Time spent waiting fires the timers that fell due.
    int quickFired = 0;
    // Without this reset the count would go on from 200, and the stop condition of 3 would not be
    // met.
    rounds = 0;
    const milliseconds start = loop.Elapsed();
    loop.StartTimer(milliseconds(20), [&] { ++quickFired; });
    RunMainLoop(
        loop, [&] { return rounds == 3; },
        [&](milliseconds step) {
            ++rounds;
            std::this_thread::sleep_for(step);
        },
        milliseconds(30));
    // Three rounds sleep at least 30 ms each, so 90 ms or more pass, and the 20 ms timer falls due
    // at 20, 40, 60 and 80. Sleeps may last longer, hence the lower bounds.
    EXPECT_GE(loop.Elapsed() - start, milliseconds(90));
    EXPECT_GE(quickFired, 4);
}
