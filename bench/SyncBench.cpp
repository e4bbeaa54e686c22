// Server threads reaching the main thread through syncexec:
// - 10,000 round trips from 4 Python threads (2,500 each) against calling the
//   same function directly on the main thread: the cost per call and the
//   overhead in microseconds and as a ratio;
// - the waiting of each call: its round trip;
// - the order: 10,000 plain jobs from 4 threads through the same queue, each
//   telling its place in the order of queuing; a job that runs before one
//   queued earlier would have waited longer than the jobs queued before it.
//
//   kalmor_bench_sync [--runs=3] [--calls=10000]
#include <pybind11/eval.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "automation/python/PyXonServerHost.h"
#include "automation/rpc/SyncManager.h"
#include "automation/python/dmPython.h"

namespace py = pybind11;
using namespace kalmor;
using namespace kalmor::bench;

namespace {

const char* const kCallers = R"PY(
import threading, time
def work(n):
    ran.append((n, time.perf_counter()))
    return n
def caller(first, count):
    for n in range(first, first + count):
        queued[n] = time.perf_counter()
        host.syncexec(work, (n,), {})
        back[n] = time.perf_counter()
def start(calls, threads):
    global ran, queued, back, workers
    ran, queued, back = [], [0.0] * calls, [0.0] * calls
    per = calls // threads
    workers = [threading.Thread(target=caller, args=(i * per, per)) for i in range(threads)]
    for w in workers:
        w.start()
def finish():
    for w in workers:
        w.join()
    waits = sorted(back[n] - queued[n] for n in range(len(back)))
    return (waits[len(waits) // 2], waits[int(len(waits) * 0.99)], waits[-1])
)PY";

// A plain job that notes its place in the order of queuing when it runs.
class TOrderJob : public TVclSync {
public:
    explicit TOrderJob(std::vector<uint64_t>& ran) : ran_(ran) {}
    void Execute() override { ran_.push_back(QueueNumber()); }

private:
    std::vector<uint64_t>& ran_;
};

// Jobs that ran before a job queued earlier.
int OutOfOrder(int calls, int threads) {
    std::vector<uint64_t> ran;
    ran.reserve(static_cast<size_t>(calls));
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t)
        callers.emplace_back([&] {
            for (int n = 0; n < calls / threads; ++n) {
                TOrderJob job(ran);
                VclSyncManager().Run(job);
            }
        });
    int served = 0;
    while (served < calls) served += VclSyncManager().WaitAndProcess(std::chrono::milliseconds(10));
    for (std::thread& caller : callers) caller.join();
    int outOfOrder = 0;
    for (size_t i = 1; i < ran.size(); ++i)
        if (ran[i] < ran[i - 1]) ++outOfOrder;
    return outOfOrder;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const int calls = static_cast<int>(Option(argc, argv, "calls", 10000));
    const int threads = 4;

    TdmPython& module = dmPythonU::DataModule();
    TPythonEngine& engine = dmPythonU::PythonEngine();
    py::module_ main = engine.MainModule();
    main.attr("host") = CreateServerHostObject();
    engine.ExecString(kCallers);

    // Directly on the main thread.
    std::vector<double> direct;
    py::object work = main.attr("work");
    for (int run = 0; run < runs; ++run) {
        engine.ExecString("ran = []");
        const double start = Seconds();
        for (int n = 0; n < calls; ++n) work(n);
        direct.push_back((Seconds() - start) / calls);
    }

    module.SetThreadedMode(true);
    module.AcquireInterpreter();
    std::vector<double> synced, medians, p99s, maxima;
    int overtakes = 0;
    for (int run = 0; run < runs; ++run) {
        main.attr("start")(calls, threads);
        module.ReleaseInterpreter();
        const double start = Seconds();
        int served = 0;
        while (served < calls) served += VclSyncManager().WaitAndProcess(std::chrono::milliseconds(10));
        const double elapsed = Seconds() - start;
        module.AcquireInterpreter();
        py::tuple waits = main.attr("finish")();
        synced.push_back(elapsed / calls);
        medians.push_back(waits[0].cast<double>());
        p99s.push_back(waits[1].cast<double>());
        maxima.push_back(waits[2].cast<double>());
    }
    module.ReleaseInterpreter();
    for (int run = 0; run < runs; ++run) overtakes += OutOfOrder(calls, threads);
    module.AcquireInterpreter();
    const double d = Median(direct) * 1e6, s = Median(synced) * 1e6;
    std::printf("syncexec: %d round trips from %d threads, median of %d runs\n", calls, threads, runs);
    std::printf("  direct call on the main thread   %8.2f us per call\n", d);
    std::printf("  through syncexec (throughput)    %8.2f us per call\n", s);
    std::printf("  overhead                         %8.2f us per call, ratio %.1f\n", s - d, s / d);
    std::printf("  round trip of one call: median %.1f us, p99 %.1f us, max %.1f us\n", Median(medians) * 1e6,
                Median(p99s) * 1e6, Median(maxima) * 1e6);
    std::printf("  plain jobs that ran before a job queued earlier: %d of %d\n", overtakes, runs * calls);
    return 0;
}
