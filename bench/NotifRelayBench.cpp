// The notification relay under load, on loopback: 200 clients poll and 20
// post for a bounded time, against a plain HTTP server that serves a static
// page with the same server threads. Prints requests per second, the 99th
// percentile latency and the resident memory over the run.
//   kalmor_bench_relay [seconds (default 60, at most 120)]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

struct Result {
    double perSecond = 0;
    double p99ms = 0;
    long failures = 0;
    std::vector<long> rss;
};

// Runs the clients against the port for the given time.
Result Load(int port, double seconds, bool relay) {
    std::atomic<bool> stop{false};
    std::atomic<long> failures{0};
    // Latencies in a fixed histogram of 10 microsecond steps up to 10 s, so
    // that the bench's own memory stays flat over the run.
    constexpr size_t kSteps = 1000000;
    std::vector<std::atomic<uint32_t>> histogram(kSteps);
    std::atomic<long> requests{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPollers + kPosters; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(5, 0);
            const std::string path = "/" + std::to_string(1000 + i);
            const bool posts = relay && i >= kPollers;
            const std::string body = "M," + std::to_string(i) + ",3\r\nM," + std::to_string(i) + ",4\r\n";
            while (!stop.load()) {
                const double start = Seconds();
                auto result = posts ? client.Post(path, body, "text/plain") : client.Get(path);
                if (!result || result->status != 200) failures.fetch_add(1);
                const auto step = static_cast<size_t>((Seconds() - start) * 1e5);
                histogram[std::min(step, kSteps - 1)].fetch_add(1, std::memory_order_relaxed);
                requests.fetch_add(1, std::memory_order_relaxed);
                if (i >= kPollers) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    Result result;
    const double begin = Seconds();
    while (Seconds() - begin < seconds) {
        std::this_thread::sleep_for(std::chrono::seconds(std::min<int>(10, static_cast<int>(seconds))));
        result.rss.push_back(ResidentKiB());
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
    std::printf("%-12s %9.0f requests/s  p99 %7.2f ms  failures %ld  RSS KiB:", what, result.perSecond, result.p99ms,
                result.failures);
    for (long kib : result.rss) std::printf(" %ld", kib);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = std::clamp(argc > 1 ? std::atof(argv[1]) : 60.0, 1.0, 120.0);
    // The plain server with the same (default) server threads.
    Result plain;
    {
        httplib::Server server;
        server.Get(".*", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<HTML><BODY><B>200 OK</B></BODY></HTML>", "text/html");
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        std::thread listener([&] { server.listen_after_bind(); });
        plain = Load(port, seconds, false);
        server.stop();
        listener.join();
    }
    Result relayed;
    {
        const std::string ini = "/tmp/kalmor-bench-notif-" + std::to_string(getpid()) + ".ini";
        std::ofstream(ini) << "[Notif]\nPort=0\n";
        SetIniFileName(ini);
        TdmNotifServer relay;
        relay.StartServer();
        relayed = Load(relay.GetPort(), seconds, true);
        relay.StopServer();
        std::remove(ini.c_str());
    }
    std::printf("%d pollers, %d posters, %.0f s each, loopback\n", kPollers, kPosters, seconds);
    Print("static page", plain);
    Print("relay", relayed);
    std::printf("relay / static throughput: %.2f (goal at least 0.70)\n", relayed.perSecond / plain.perSecond);
    return 0;
}
