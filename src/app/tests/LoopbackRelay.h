#pragma once
// A notification relay on loopback for the tests and benchmarks of the
// notification client: it records what is posted and answers polls with the
// reply set; it listens on a free port of 127.0.0.1 (or the port given) from
// construction and stops with the object.
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalmor::test {

class LoopbackRelay {
public:
    explicit LoopbackRelay(int port = 0) {
        server_.Post(R"(/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            posts_.push_back(request.body);
            response.set_content("OK", "text/plain");
        });
        server_.Get(R"(/(\d+))", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++polls_;
            response.set_content(reply_, "text/plain");
        });
        port_ = port == 0 ? server_.bind_to_any_port("127.0.0.1") : server_.bind_to_port("127.0.0.1", port) ? port : -1;
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~LoopbackRelay() {
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }
    std::vector<std::string> Posts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return posts_;
    }
    int Polls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return polls_;
    }
    void Reply(const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        reply_ = reply;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> posts_;
    std::string reply_;
    int polls_ = 0;
    int port_ = 0;
};

}  // namespace kalmor::test
