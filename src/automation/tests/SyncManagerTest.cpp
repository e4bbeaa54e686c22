// The job queue of the main thread, without Python.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "automation/python/PyAdapter.h"
#include "automation/rpc/SyncManager.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

class TRecordingJob : public TVclSync {
public:
    TRecordingJob(int number, std::vector<std::pair<int, std::thread::id>>& ran) : number_(number), ran_(ran) {}
    void Execute() override {
        ran_.emplace_back(number_, std::this_thread::get_id());
        if (number_ == 2) throw Exception("Job 2 ging schief");
    }

private:
    int number_;
    std::vector<std::pair<int, std::thread::id>>& ran_;
};

TEST(SyncManager, JobsRunOnTheMainThreadInTheOrderTheyWereQueuedEachErrorReachingItsCaller) {
    PyAdapter::SetMainThreadToCurrent();
    TVclSyncManager& manager = VclSyncManager();
    std::atomic<int> wakes{0};
    manager.SetWakeUp([&] { ++wakes; });
    std::vector<std::pair<int, std::thread::id>> ran;
    std::vector<std::string> outcomes(3);
    std::vector<std::thread> callers;
    for (int n = 0; n < 3; ++n) {
        callers.emplace_back([&, n] {
            TRecordingJob job(n, ran);
            try {
                manager.Run(job);
                outcomes[static_cast<size_t>(n)] = "ok";
            } catch (const Exception& e) {
                outcomes[static_cast<size_t>(n)] = e.what();
            }
        });
        while (manager.PendingCount() < static_cast<size_t>(n + 1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(wakes.load(), 3);
    EXPECT_EQ(manager.ProcessJobs(), 3);
    for (std::thread& caller : callers) caller.join();
    ASSERT_EQ(ran.size(), 3u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(ran[static_cast<size_t>(n)].first, n);
        EXPECT_EQ(ran[static_cast<size_t>(n)].second, std::this_thread::get_id());
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "ok", "Job 2 ging schief"}));

    // The main thread's own job runs at once; after the end nothing runs.
    TRecordingJob own(7, ran);
    manager.Run(own);
    EXPECT_EQ(ran.back().first, 7);
    FinalizeSyncManager();
    EXPECT_EQ(MessageOf<Exception>([&] { manager.Run(own); }), "the main loop has ended");
    std::string late;
    std::thread caller([&] { late = MessageOf<Exception>([&] { manager.Run(own); }); });
    caller.join();
    EXPECT_EQ(late, "the main loop has ended");
    EXPECT_EQ(ran.size(), 4u);
}

// Work handed over without waiting (the release of a wrapper dropped on
// another thread): it runs on the main thread in its turn, and what is still
// queued when the main loop ends runs at the end on the main thread; after
// the end no more is taken.
TEST(SyncManager, PostedWorkRunsOnTheMainThreadAlsoWhenTheLoopEnds) {
    PyAdapter::SetMainThreadToCurrent();
    TVclSyncManager& manager = VclSyncManager();
    manager.Reset();
    std::vector<std::pair<int, std::thread::id>> ran;
    const auto post = [&](int n) { return manager.Post([&ran, n] { ran.emplace_back(n, std::this_thread::get_id()); }); };
    bool taken = false;
    std::thread([&] { taken = post(1) && post(2); }).join();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(manager.ProcessJobs(), 2);
    std::thread([&] { taken = post(3); }).join();
    EXPECT_TRUE(post(4));  // on the main thread: at once
    FinalizeSyncManager();
    std::thread([&] { taken = post(5); }).join();
    EXPECT_FALSE(taken);
    EXPECT_EQ(ran, (std::vector<std::pair<int, std::thread::id>>{{1, std::this_thread::get_id()},
                                                                 {2, std::this_thread::get_id()},
                                                                 {4, std::this_thread::get_id()},
                                                                 {3, std::this_thread::get_id()}}));
}

}  // namespace
}  // namespace kalmor::test
