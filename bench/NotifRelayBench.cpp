// The notification relay under load, on loopback: 200 clients poll and 20
// post for a bounded time, against a static page served through the relay's
// own connections (the same threads and the same listening socket). Prints
// requests per second, the 99th percentile latency, and the server's resident
// memory and heap over the run.
//   kalmor_bench_relay [seconds (default 60, at most 600)]
//
// Each server runs in a child process of its own, so that the memory figures
// are the server's alone (not the client threads') and neither server starts
// on the heap the other left. The clients connect anew for every request, as
// the desktop program's poller does (app/Notif.cpp).
#include <httplib.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "foundation/xonIniFile.h"
#include "server/NotifServer.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

constexpr int kPollers = 200;
constexpr int kPosters = 20;
constexpr double kSampleSeconds = 10;

// The memory of the server process, in KiB.
struct Memory {
    long resident = 0;  // VmRSS
    long held = 0;      // what the allocator holds from the system (all arenas and mapped blocks)
    long inUse = 0;     // what the program has allocated and not freed
};

Memory OwnMemory() {
    Memory memory;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) memory.resident = std::atol(line.c_str() + 6);
    const struct mallinfo2 heap = mallinfo2();
    memory.held = static_cast<long>((heap.arena + heap.hblkhd) / 1024);
    memory.inUse = static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
    return memory;
}

// A server in a child process: it answers 'm' on its command pipe with its
// memory and ends at 'q'.
class ServerProcess {
public:
    template <typename Serve>
    explicit ServerProcess(Serve serve) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            serve([&](int port) {
                Write(fromChild[1], port);
                for (char command; read(toChild[0], &command, 1) == 1 && command == 'm';)
                    Write(fromChild[1], OwnMemory());
            });
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        to_ = toChild[1];
        from_ = fromChild[0];
        Read(port_);
    }
    ~ServerProcess() {
        const char quit = 'q';
        if (write(to_, &quit, 1) != 1) kill(pid_, SIGTERM);
        close(to_);
        close(from_);
        waitpid(pid_, nullptr, 0);
    }
    int Port() const { return port_; }
    Memory Sample() {
        const char command = 'm';
        Memory memory;
        if (write(to_, &command, 1) == 1) Read(memory);
        return memory;
    }

private:
    template <typename T>
    static void Write(int fd, const T& value) {
        if (write(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(1);
    }
    template <typename T>
    void Read(T& value) {
        if (read(from_, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) std::abort();
    }
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1, port_ = 0;
};

struct Result {
    double perSecond = 0;
    double p99ms = 0;
    long failures = 0;
    std::vector<Memory> memory;  // at the start and every kSampleSeconds
};

// Runs the clients against the server for the given time.
Result Load(ServerProcess& server, double seconds, bool relay) {
    std::atomic<bool> stop{false};
    std::atomic<long> failures{0};
    // Latencies in a fixed histogram of 10 microsecond steps up to 10 s.
    constexpr size_t kSteps = 1000000;
    std::vector<std::atomic<uint32_t>> histogram(kSteps);
    std::atomic<long> requests{0};
    Result result;
    result.memory.push_back(server.Sample());
    std::vector<std::thread> threads;
    for (int i = 0; i < kPollers + kPosters; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", server.Port());
            client.set_read_timeout(5, 0);
            const std::string path = "/" + std::to_string(1000 + i);
            const bool posts = relay && i >= kPollers;
            const std::string body = "M," + std::to_string(i) + ",3\r\nM," + std::to_string(i) + ",4\r\n";
            while (!stop.load()) {
                const double start = Seconds();
                auto answer = posts ? client.Post(path, body, "text/plain") : client.Get(path);
                if (!answer || answer->status != 200) failures.fetch_add(1);
                const auto step = static_cast<size_t>((Seconds() - start) * 1e5);
                histogram[std::min(step, kSteps - 1)].fetch_add(1, std::memory_order_relaxed);
                requests.fetch_add(1, std::memory_order_relaxed);
                if (i >= kPollers) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    const double begin = Seconds();
    for (double next = kSampleSeconds; next < seconds + kSampleSeconds; next += kSampleSeconds) {
        const double until = std::min(next, seconds);
        while (Seconds() - begin < until)
            std::this_thread::sleep_for(std::chrono::duration<double>(until - (Seconds() - begin)));
        result.memory.push_back(server.Sample());
    }
    stop = true;
    for (auto& thread : threads) thread.join();
    const double took = Seconds() - begin;
    const long total = requests.load();
    result.perSecond = static_cast<double>(total) / took;
    long seen = 0;
    for (size_t step = 0; step < kSteps; ++step) {
        seen += histogram[step].load();
        if (seen * 100 >= total * 99) {
            result.p99ms = static_cast<double>(step + 1) / 100;
            break;
        }
    }
    result.failures = failures.load();
    return result;
}

void Print(const char* what, const Result& result) {
    std::printf("%-12s %9.0f requests/s  p99 %7.2f ms  failures %ld\n", what, result.perSecond, result.p99ms,
                result.failures);
    std::printf("  %6s %10s %10s %10s\n", "s", "RSS MiB", "heap MiB", "in use MiB");
    for (size_t i = 0; i < result.memory.size(); ++i) {
        const Memory& memory = result.memory[i];
        std::printf("  %6.0f %10.1f %10.1f %10.1f\n", static_cast<double>(i) * kSampleSeconds, memory.resident / 1024.0,
                    memory.held / 1024.0, memory.inUse / 1024.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = std::clamp(argc > 1 ? std::atof(argv[1]) : 60.0, 1.0, 600.0);
    // Both servers are started before any load, so that neither process
    // inherits the heap that the clients of the first run left in this one.
    auto plainServer = std::make_unique<ServerProcess>([](auto serving) {
        // A static page through the same connections, threads and listening socket as the relay's.
        TNotifConnections connections;
        const int port = connections.Listen("127.0.0.1", 0, kNotifListenQueue);
        if (port < 0) _exit(1);
        const std::string page = "<HTML><BODY><B>200 OK</B></BODY></HTML>";
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                   std::to_string(page.size()) + "\r\n\r\n" + page;
        connections.Start([&answer](const TNotifExchange& exchange) { return TNotifReply{answer, exchange.last}; });
        serving(port);
        connections.Stop();
    });
    auto relayServer = std::make_unique<ServerProcess>([](auto serving) {
        const std::string ini = "/tmp/kalmor-bench-notif-" + std::to_string(getpid()) + ".ini";
        std::ofstream(ini) << "[Notif]\nPort=0\n";
        SetIniFileName(ini);
        TdmNotifServer relay;
        relay.StartServer();
        std::remove(ini.c_str());
        serving(relay.GetPort());
        relay.StopServer();
    });
    const Result plain = Load(*plainServer, seconds, false);
    plainServer.reset();
    const Result relayed = Load(*relayServer, seconds, true);
    relayServer.reset();
    std::printf("%d pollers, %d posters, %.0f s each, loopback, one connection per request\n", kPollers, kPosters,
                seconds);
    Print("static page", plain);
    Print("relay", relayed);
    std::printf("relay / static throughput: %.2f (goal at least 0.70)\n", relayed.perSecond / plain.perSecond);
    return 0;
}
