/*
 * Passes work from other threads to the main thread through one queue under one mutex. Run queues
 * an entry that lives on the caller's stack and blocks until ProcessJobs has marked it done; Post
 * queues an entry on the heap that the queue owns, and returns. An entry without a job is posted
 * work. Shutdown and Reset empty the queue, failing the waiting callers. Jobs, posted work and the
 * wake-up are called with the mutex released, so they may call the manager again.
 */
#include "automation/rpc/SyncManager.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "foundation/xonLoggerU.h"

namespace kalmor {

namespace {

constexpr const char* kEnded = "the main loop has ended";

constinit ProcessValue<TVclSyncManager> manager{"automation.VclSyncManager",
                                                [](TVclSyncManager& m) { m.Reset(); }};
constinit ProcessValue<std::function<void()>> beforeSync{"automation.BeforeSyncHook"};

struct TMainThread {
    // Starts with the id of the thread that constructs the value; atomic because other threads
    // compare against it while SetMainThreadToCurrent may store a new one.
    std::atomic<std::thread::id> id{std::this_thread::get_id()};
};
constinit ProcessValue<TMainThread> mainThread{"automation.MainThread", kKeptOnReset};

}  // namespace

bool SyncThread::IsMainThread() {
    return mainThread->id.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void SyncThread::SetMainThreadToCurrent() { mainThread->id.store(std::this_thread::get_id()); }

void TVclSyncManager::Run(TVclSync& job) {
    if (SyncThread::IsMainThread()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) throw Exception(kEnded);
        }
        job.Execute();
        return;
    }
    TPending pending;
    pending.job = &job;
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) throw Exception(kEnded);
        // Numbered under the same lock as the push, so the numbers follow the queue's order.
        // Posted work gets none.
        job.queueNumber_ = ++queuedCount_;
        queue_.push_back(&pending);
        // Copied under the lock and called after it, so SetWakeUp may replace the callback
        // meanwhile.
        wakeUp = wakeUp_;
    }
    queued_.notify_one();
    if (wakeUp) wakeUp();
    std::unique_lock<std::mutex> lock(mutex_);
    // notify_all wakes every waiting caller; the predicate lets go just the one whose own entry is
    // done.
    finished_.wait(lock, [&] { return pending.done; });
    if (pending.error) std::rethrow_exception(pending.error);
}

bool TVclSyncManager::Post(std::function<void()> work) {
    if (SyncThread::IsMainThread()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) return false;
        }
        RunPosted(work);
        return true;
    }
    auto pending = std::make_unique<TPending>();
    pending->posted = std::move(work);
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return false;
        // From here the queue owns the entry; ProcessJobs or FailQueued deletes it.
        queue_.push_back(pending.release());
        wakeUp = wakeUp_;
    }
    queued_.notify_one();
    if (wakeUp) wakeUp();
    return true;
}

// Nobody waits for posted work, so its error has no caller to reach; let out, it would break off
// the loop in ProcessJobs with entries still queued.
void TVclSyncManager::RunPosted(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        LogError("vclsync", std::string("posted work failed: ") + error.what());
    } catch (...) {
        LogError("vclsync", "posted work failed");
    }
}

void TVclSyncManager::RunOrDrop(std::vector<std::function<void()>>& posted) {
    if (SyncThread::IsMainThread())
        for (const std::function<void()>& work : posted) RunPosted(work);
    posted.clear();
}

int TVclSyncManager::ProcessJobs() {
    int ran = 0;
    while (true) {
        TPending* pending = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The queue is looked at afresh in each pass, so jobs that arrive during the run are
            // served too.
            if (queue_.empty()) break;
            pending = queue_.front();
            queue_.pop_front();
        }
        if (!pending->job) {
            const std::unique_ptr<TPending> owned(pending);
            RunPosted(owned->posted);
            ++ran;
            continue;
        }
        std::exception_ptr error;
        try {
            pending->job->Execute();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending->error = error;
            // Once done is set and the lock is free, the waiting caller may return and its entry
            // vanish: pending must not be touched after this block.
            pending->done = true;
        }
        finished_.notify_all();
        ++ran;
    }
    return ran;
}

int TVclSyncManager::WaitAndProcess(std::chrono::milliseconds timeout) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        queued_.wait_for(lock, timeout, [&] { return !queue_.empty(); });
    }
    return ProcessJobs();
}

size_t TVclSyncManager::PendingCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void TVclSyncManager::SetWakeUp(std::function<void()> wakeUp) {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeUp_ = std::move(wakeUp);
}

std::vector<std::function<void()>> TVclSyncManager::FailQueued(const char* message) {
    std::vector<std::function<void()>> posted;
    for (TPending* pending : queue_) {
        if (!pending->job) {
            posted.push_back(std::move(pending->posted));
            delete pending;
            continue;
        }
        pending->error = std::make_exception_ptr(Exception(message));
        pending->done = true;
    }
    queue_.clear();
    return posted;
}

void TVclSyncManager::Shutdown() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock that also empties the queue, so no job can slip in between and wait
        // forever.
        stopped_ = true;
        posted = FailQueued(kEnded);
    }
    finished_.notify_all();
    RunOrDrop(posted);
}

void TVclSyncManager::Reset() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted = FailQueued(kEnded);
        wakeUp_ = nullptr;
        stopped_ = false;
    }
    finished_.notify_all();
    RunOrDrop(posted);
}

TVclSyncManager& VclSyncManager() { return *manager; }

void FinalizeSyncManager() {
    LogFinalizationStart("vclsync");
    VclSyncManager().Shutdown();
    LogFinalizationEnd("vclsync");
}

void PySync::RunOnMainThread(TVclSync& job) { VclSyncManager().Run(job); }

void SetBeforeSyncHook(std::function<void()> hook) { *beforeSync = std::move(hook); }
const std::function<void()>& BeforeSyncHook() { return *beforeSync; }

}  // namespace kalmor
