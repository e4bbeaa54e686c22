#pragma once
// Timing helpers of the benchmark programs: a monotonic clock, the
// processor time of the process (and of a call), medians of repeated runs,
// the heap in use (for memory per object), the options and sizes of a run
// and a temporary folder.
#include <malloc.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalmor::bench {

inline double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Processor seconds of the whole process (all its threads, the embedded
// database engine's included): on a shared machine the time a run waits for
// a processor does not count.
inline double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds of the calling thread only: what the work costs the
// main thread, without the background threads of an embedded database
// engine (garbage collection, which lands in whichever run it likes).
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Processor seconds of one call of f, of the process.
template <class F>
double CpuSecondsOf(F&& f) {
    const double start = CpuSeconds();
    f();
    return CpuSeconds() - start;
}

// Processor seconds of one call of f, of the process and of the calling
// thread alone, and its wall-clock seconds.
struct CpuTimes {
    double process = 0, thread = 0, wall = 0;
};
template <class F>
CpuTimes CpuTimesOf(F&& f) {
    const double process = CpuSeconds(), thread = ThreadCpuSeconds(), wall = Seconds();
    f();
    return {CpuSeconds() - process, ThreadCpuSeconds() - thread, Seconds() - wall};
}

// Profiling one part of a run: with KALMOR_BENCH_PERF_FD naming the control
// descriptor of a recording started paused (perf record -D -1 --control
// fd:CTL,ACK), the part between PerfEnable() and PerfDisable() is recorded
// alone. Without it both do nothing.
inline void PerfControl(const char* command) {
    static const int fd = [] {
        const char* text = std::getenv("KALMOR_BENCH_PERF_FD");
        return text ? std::atoi(text) : -1;
    }();
    if (fd < 0) return;
    if (::write(fd, command, std::strlen(command)) < 0) std::perror("perf control");
}
inline void PerfEnable() { PerfControl("enable\n"); }
inline void PerfDisable() { PerfControl("disable\n"); }

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The lines of a model text.
inline std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Bytes of heap in use.
inline size_t HeapInUse() { return mallinfo2().uordblks; }

// The value of "--name=value" among the arguments, or the fallback.
inline long Option(int argc, char** argv, const char* name, long fallback) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return std::atol(argv[i] + prefix.size());
    return fallback;
}

// The comma-separated list of "--name=a,b,c" among the arguments, or the
// fallback.
inline std::vector<long> Sizes(int argc, char** argv, const char* name, std::vector<long> fallback) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0) continue;
        std::vector<long> sizes;
        std::istringstream in(argv[i] + prefix.size());
        for (std::string part; std::getline(in, part, ',');)
            if (!part.empty()) sizes.push_back(std::atol(part.c_str()));
        return sizes;
    }
    return fallback;
}

// The sizes first, ten times first, a hundred times first, ... up to the
// value of "--max=" among the arguments (or the fallback).
inline std::vector<long> Decades(int argc, char** argv, long first, long fallbackMax) {
    const long max = Option(argc, argv, "max", fallbackMax);
    std::vector<long> sizes;
    for (long n = first; n <= max; n *= 10) sizes.push_back(n);
    return sizes;
}

// A folder of its own below the temporary folder ("kalmor-bench.XXXXXX"),
// removed with everything in it at the end of its scope.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalmor-bench.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder: " + pattern);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    // The path of a file in the folder.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs f (which answers the seconds of one measured run) the given number of
// times and answers the median.
template <class F>
double MedianOf(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) times.push_back(f());
    return Median(times);
}

}  // namespace kalmor::bench
