#pragma once
// Work that other threads hand to the main thread: the object space, the
// database access and the scripting API answer on the main thread only, so a
// server's request thread puts a job (a TVclSync) into the queue of the one
// synchronisation manager and waits until the main thread has run it.
//
// The queue is first in, first out: concurrent callers are served one after
// the other, and no job waits for one queued after it. The main thread drains
// it from its loop (ProcessJobs, WaitAndProcess); a wake-up callback, when
// set, tells the loop that a job waits. A job run from the main thread itself
// runs at once. An error of Execute reaches the waiting caller.
//
// The main thread is the thread that started the interpreter or the server's
// loop (SetMainThreadToCurrent; at first the thread that started the
// process); the Python wrappers answer there only (automation/python/
// PyAdapter.h names these two).
//
// The before-sync hook (none in the desktop program; the server makes sure its
// object space is active) is called by the synchronised Python call before
// each job (automation/python/PyXonServerHost.h).
//
// The manager guards its own state: Run may be called from any thread. The
// process-state reset fails the jobs still queued and clears the wake-up.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace kalmor {

// A job to run on the main thread.
class TVclSync {
public:
    virtual ~TVclSync() = default;
    virtual void Execute() = 0;
    // The place of the job in the order of queuing (1, 2, ... in the life of
    // the manager); 0 for a job run at once on the main thread.
    uint64_t QueueNumber() const { return queueNumber_; }

private:
    friend class TVclSyncManager;
    uint64_t queueNumber_ = 0;
};

class TVclSyncManager {
public:
    TVclSyncManager() = default;
    TVclSyncManager(const TVclSyncManager&) = delete;
    TVclSyncManager& operator=(const TVclSyncManager&) = delete;

    // Runs the job on the main thread and waits until it has finished; the
    // job's error is raised here. On the main thread the job runs at once.
    // After Shutdown raises "the main loop has ended".
    void Run(TVclSync& job);
    // Hands work to the main thread without waiting for it (a release of
    // something that other threads must not touch): on the main thread it
    // runs at once, else in its turn among the jobs; its error is logged.
    // After Shutdown the work is not taken (false). Work still queued at
    // Shutdown or Reset runs there when that is the main thread, else it is
    // dropped unrun.
    bool Post(std::function<void()> work);
    // The main loop: runs the jobs queued now, in their order; answers how
    // many ran. Main thread only.
    int ProcessJobs();
    // Waits up to the time for a job, then runs the queued ones.
    int WaitAndProcess(std::chrono::milliseconds timeout);
    size_t PendingCount();
    // Called on the queuing thread after each job is queued (a loop posts
    // itself a pass); none: the loop waits in WaitAndProcess.
    void SetWakeUp(std::function<void()> wakeUp);
    // Fails the queued jobs and every later Run with "the main loop has
    // ended" (the program's end).
    void Shutdown();
    // The start again: queued jobs fail, no wake-up, open for jobs.
    void Reset();

private:
    struct TPending {
        TVclSync* job = nullptr;
        std::exception_ptr error;
        bool done = false;
        std::function<void()> posted;  // work of Post (no job, owned by the queue)
    };
    // Fails the waiting jobs; the posted work leaves the queue for the caller.
    std::vector<std::function<void()>> FailQueued(const char* message);
    static void RunPosted(const std::function<void()>& work);
    static void RunOrDrop(std::vector<std::function<void()>>& posted);

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<TPending*> queue_;
    std::function<void()> wakeUp_;
    bool stopped_ = false;
    uint64_t queuedCount_ = 0;
};

// The manager of the process.
TVclSyncManager& VclSyncManager();
// The program's end: the manager shuts down between the finalisation log
// lines of the unit "vclsync".
void FinalizeSyncManager();

namespace SyncThread {
// Whether the calling thread is the main thread of the jobs.
bool IsMainThread();
// Makes the calling thread the main thread.
void SetMainThreadToCurrent();
}  // namespace SyncThread

namespace PySync {
// Runs the job on the main thread through the manager of the process.
void RunOnMainThread(TVclSync& job);
}  // namespace PySync

// The hook called before every synchronised Python call (none: nothing).
void SetBeforeSyncHook(std::function<void()> hook);
const std::function<void()>& BeforeSyncHook();

}  // namespace kalmor
