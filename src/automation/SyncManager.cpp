/*
 * Hands jobs from other threads to the main thread and blocks each caller until its job has run.
 * Run queues a record and waits; ProcessJobs takes the records in order, executes the jobs and
 * passes an exception back to the waiting caller. One mutex guards the queue, the stop flag, the
 * wake-up function and the results. After Shutdown, Run throws until Reset clears the flag.
 */
#include "automation/SyncManager.h"

#include "automation/PyAdapter.h"
#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "foundation/xonLoggerU.h"

namespace kalmor {

namespace {

constexpr const char* kEnded = "the main loop has ended";

constinit ProcessValue<TVclSyncManager> manager{"automation.VclSyncManager",
                                                [](TVclSyncManager& m) { m.Reset(); }};
constinit ProcessValue<std::function<void()>> beforeSync{"automation.BeforeSyncHook"};

}  // namespace

void TVclSyncManager::Run(TVclSync& job) {
    if (PyAdapter::IsMainThread()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_) throw Exception(kEnded);
        }
        job.Execute();
        return;
    }
    // The record lives on this stack frame and the queue holds only its address, so Run must not
    // leave before done is set.
    TPending pending;
    pending.job = &job;
    std::function<void()> wakeUp;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) throw Exception(kEnded);
        job.queueNumber_ = ++queuedCount_;
        queue_.push_back(&pending);
        wakeUp = wakeUp_;
    }
    queued_.notify_one();
    // Called on a copy and without the lock, so the function may itself use the manager without
    // blocking on the mutex.
    if (wakeUp) wakeUp();
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return pending.done; });
    if (pending.error) std::rethrow_exception(pending.error);
}

int TVclSyncManager::ProcessJobs() {
    int ran = 0;
    while (true) {
        TPending* pending = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) break;
            pending = queue_.front();
            queue_.pop_front();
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
            // Once done is set and the lock released, the waiting Run may return and destroy the
            // record, so pending must not be touched after this block.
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

// The caller must hold mutex_ and notify finished_ afterwards, or the waiting threads would not
// learn of the failure.
void TVclSyncManager::FailQueued(const char* message) {
    for (TPending* pending : queue_) {
        pending->error = std::make_exception_ptr(Exception(message));
        pending->done = true;
    }
    queue_.clear();
}

void TVclSyncManager::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        FailQueued(kEnded);
    }
    finished_.notify_all();
}

void TVclSyncManager::Reset() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        FailQueued(kEnded);
        wakeUp_ = nullptr;
        stopped_ = false;
    }
    finished_.notify_all();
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
