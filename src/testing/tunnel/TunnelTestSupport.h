#pragma once
// Fixtures of the tunnel tests: the test SSH server that scripts/test.sh starts (from the
// environment), a small HTTP responder in place of the web server, an HTTP
// client, and a loopback relay that can stop passing bytes on.
//
// Tests run against an OpenSSH server that scripts/test.sh starts (scripts/ssh-test-server.sh:
// loopback, a per-run account with a random password, one port that closes idle connections); they
// read KALMOR_TEST_SSH_* and are skipped without them. Their fixtures (HTTP responder, HTTP
// client, a relay that stops passing bytes on) are in testing/tunnel/TunnelTestSupport.h; one test
// starts a copy of the program from a folder of its own.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/foundation/TestDir.h"

namespace kalmor::test {

// The SSH server of the test run: KALMOR_TEST_SSH_HOST, _PORT, _IDLE_PORT
// (closes idle connections after a second), _USER, _PASSWORD, _FINGERPRINT.
struct TSshTestServer {
    std::string Host;
    int Port = 0;
    int IdlePort = 0;
    std::string User;
    std::string Password;
    std::string Fingerprint;
};
std::optional<TSshTestServer> SshTestServer();

// A port on 127.0.0.1 that nothing listens on just now.
int FreePort();

// Answers HTTP requests on 127.0.0.1, each connection on a thread of its
// own: "HTTP/1.0 200 OK" with the body "<path> " followed by the request
// body. With a gathering of n, no request is answered before n requests
// have arrived (so n connections must be open at once). On a given port,
// Port() is 0 when that port is taken.
class THttpResponder {
public:
    explicit THttpResponder(int gathering = 1, int port = 0);
    ~THttpResponder();
    int Port() const { return port_; }
    int Requests() const { return requests_; }

private:
    void Serve(int fd);
    int listener_ = -1;
    int port_ = 0;
    int gathering_;
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::thread acceptor_;
    std::vector<std::thread> workers_;
};

// Sends an HTTP/1.0 request to 127.0.0.1:port and answers everything that
// comes back until the other side closes (empty when no connection).
std::string HttpRequest(int port, const std::string& path, const std::string& body = {});
// The body of an HTTP response (after the blank line).
std::string HttpBody(const std::string& response);

// Relays connections from a loopback port to 127.0.0.1:target; Freeze stops
// passing bytes on while keeping the connections open.
class TFreezingRelay {
public:
    explicit TFreezingRelay(int target);
    ~TFreezingRelay();
    int Port() const { return port_; }
    void Freeze() { frozen_ = true; }

private:
    void Run();
    int target_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> frozen_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Occurrences of a text in another.
int Count(const std::string& text, const std::string& part);
// The lines of a text.
std::vector<std::string> Lines(const std::string& text);

}  // namespace kalmor::test
