// Server threads reaching the main thread through syncexec:
// - 10,000 round trips from 4 Python threads (2,500 each) against calling the
//   same function directly on the main thread: the cost per call and the
//   overhead in microseconds and as a ratio;
// - the waiting of each call: its round trip, and whether any call ran before
//   a call that had been queued earlier (the queue is first in, first out:
//   with 4 callers at most 3 jobs are ahead of any call).
//
//   kalmor_bench_sync [--runs=3] [--calls=10000]
#include <pybind11/eval.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "automation/PyXonServerHost.h"
#include "automation/SyncManager.h"
#include "automation/dmPython.h"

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
    # A call that ran before one queued earlier than it (by more than the
    # stretch between taking the time and entering the queue).
    order = sorted(ran, key=lambda r: r[1])
    overtakes = 0
    latest = -1.0
    for n, t in order:
        if queued[n] + 50e-6 < latest:
            overtakes += 1
        latest = max(latest, queued[n])
    return (waits[len(waits) // 2], waits[int(len(waits) * 0.99)], waits[-1], overtakes)
)PY";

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
        overtakes += waits[3].cast<int>();
    }
    const double d = Median(direct) * 1e6, s = Median(synced) * 1e6;
    std::printf("syncexec: %d round trips from %d threads, median of %d runs\n", calls, threads, runs);
    std::printf("  direct call on the main thread   %8.2f us per call\n", d);
    std::printf("  through syncexec (throughput)    %8.2f us per call\n", s);
    std::printf("  overhead                         %8.2f us per call, ratio %.1f\n", s - d, s / d);
    std::printf("  round trip of one call: median %.1f us, p99 %.1f us, max %.1f us\n", Median(medians) * 1e6,
                Median(p99s) * 1e6, Median(maxima) * 1e6);
    std::printf("  calls that ran before a call queued earlier: %d of %d\n", overtakes, runs * calls);
    return 0;
}
