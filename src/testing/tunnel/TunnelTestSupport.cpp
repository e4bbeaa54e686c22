/*
 * Gives tests their loopback peers: an HTTP server that can hold answers back until enough
 * requests are open together, a client that reads one response to its end, and a relay that can
 * fall silent without closing anything. The responder uses an acceptor thread and a worker for
 * each connection; the relay does its work on a single polling thread. Constructors open the
 * listener before starting threads, and destructors raise an atomic stop flag and join before the
 * shared members go away. Socket timeouts bound the HTTP exchanges, so a stuck tunnel ends in a
 * short or empty response.
 */
#include "testing/tunnel/TunnelTestSupport.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <sstream>


namespace kalmor::test {

namespace {
// Listens on 127.0.0.1:port (0: any free port, which port then tells);
// -1 when the port is taken.
int Listen(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Lets a port be bound again while old connections on it linger in TIME_WAIT, as when a test
    // reopens a port it has just used.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    // For port 0 the kernel chose the number during bind, so it has to be read back.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

int ConnectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SetTimeout(int fd, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error result; without it SIGPIPE would end the test process.
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Wakes a thread that waits in accept (shutdown of the listener).
void StopListener(int& fd) {
    if (fd < 0) return;
    shutdown(fd, SHUT_RDWR);
    ::close(fd);
    fd = -1;
}
}  // namespace

std::optional<TSshTestServer> SshTestServer() {
    TSshTestServer server;
    server.Host = Env("KALMOR_TEST_SSH_HOST");
    server.User = Env("KALMOR_TEST_SSH_USER");
    server.Password = Env("KALMOR_TEST_SSH_PASSWORD");
    server.Fingerprint = Env("KALMOR_TEST_SSH_FINGERPRINT");
    server.Port = std::atoi(Env("KALMOR_TEST_SSH_PORT").c_str());
    server.IdlePort = std::atoi(Env("KALMOR_TEST_SSH_IDLE_PORT").c_str());
    // An unset or non-numeric port comes out of atoi as 0 and counts as missing. Fingerprint and
    // IdlePort may be absent without the server being rejected.
    if (server.Host.empty() || server.User.empty() || server.Password.empty() || !server.Port) return std::nullopt;
    return server;
}

int FreePort() {
    int port = 0;
    int fd = Listen(port);
    ::close(fd);
    return port;
}

// ---------------------------------------------------------------------------

THttpResponder::THttpResponder(int gathering, int port) : port_(port), gathering_(gathering) {
    listener_ = Listen(port_);
    // No acceptor is started on a taken port; the destructor copes through joinable() and the
    // negative descriptor.
    if (listener_ < 0) {
        port_ = 0;
        return;
    }
    acceptor_ = std::thread([this] {
        for (;;) {
            int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0 || stop_) {
                if (fd >= 0) ::close(fd);
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, fd] { Serve(fd); });
        }
    });
}

THttpResponder::~THttpResponder() {
    // stop_ is raised before the wake-ups because the woken threads test it. The acceptor is
    // joined before the loop over workers_: it is the thread that adds to them, so afterwards the
    // vector can be read without the mutex.
    stop_ = true;
    arrived_.notify_all();
    StopListener(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& worker : workers_) worker.join();
}

void THttpResponder::Serve(int fd) {
    SetTimeout(fd, 20);
    std::string request;
    char buffer[65536];
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = request.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                size_t at = request.find("Content-Length: ");
                // The 16 skips "Content-Length: " itself. A request without this header keeps
                // length 0 and is complete at the blank line.
                if (at != std::string::npos && at < headerEnd) contentLength = std::stoul(request.substr(at + 16));
            }
        }
        // The 4 is the blank line's "\r\n\r\n". With headerEnd 60 and a length of 5, reading goes
        // on until 69 bytes are there.
        if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + contentLength) break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        request.append(buffer, static_cast<size_t>(n));
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Counted under the mutex, so a worker between testing the condition and falling asleep
        // cannot miss the change. With a gathering of 3, two workers wait and the third releases
        // them; after 20 seconds a worker answers regardless.
        ++requests_;
        arrived_.notify_all();
        arrived_.wait_for(lock, std::chrono::seconds(20), [this] { return stop_ || requests_ >= gathering_; });
    }
    // For "POST /a HTTP/1.0" the path runs from index 5 to the space at 7; with the body "xy" the
    // answer is "/a xy".
    size_t pathStart = request.find(' ') + 1;
    std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
    std::string body = path + " " + request.substr(headerEnd + 4, contentLength);
    SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    ::close(fd);
}

std::string HttpRequest(int port, const std::string& path, const std::string& body) {
    int fd = ConnectLoopback(port);
    if (fd < 0) return {};
    SetTimeout(fd, 20);
    std::string request = "POST " + path + " HTTP/1.0\r\nHost: localhost\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string response;
    if (SendAll(fd, request)) {
        char buffer[65536];
        for (;;) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            // Zero means the other side closed, a negative value an error or the timeout; what
            // arrived before is returned in either case.
            if (n <= 0) break;
            response.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return response;
}

std::string HttpBody(const std::string& response) {
    size_t at = response.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : response.substr(at + 4);
}

// ---------------------------------------------------------------------------

TFreezingRelay::TFreezingRelay(int target) : target_(target) {
    listener_ = Listen(port_);
    thread_ = std::thread([this] { Run(); });
}

TFreezingRelay::~TFreezingRelay() {
    // Run polls for at most 50 ms at a time and then looks at stop_. The listener stays open until
    // the join because Run still uses it.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void TFreezingRelay::Run() {
    std::vector<std::pair<int, int>> pairs;
    char buffer[65536];
    while (!stop_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        // Once frozen, the listener alone is polled: new connections are still accepted and joined
        // to the target, but their bytes stay unread.
        if (!frozen_)
            for (auto& [a, b] : pairs) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
        poll(fds.data(), fds.size(), 50);
        if (fds[0].revents & POLLIN) {
            int a = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            int b = a >= 0 ? ConnectLoopback(target_) : -1;
            if (b >= 0)
                pairs.emplace_back(a, b);
            else if (a >= 0)
                ::close(a);
        }
        if (frozen_) continue;
        // Entry 0 is the listener, then two entries follow per pair: i = 4 gives pairs[1] and,
        // being even, reads from its second socket. A pair accepted in this round sits at the end
        // of pairs, so the indexes still match.
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            auto& pair = pairs[(i - 1) / 2];
            int from = (i % 2) ? pair.first : pair.second;
            int to = (i % 2) ? pair.second : pair.first;
            ssize_t n = recv(from, buffer, sizeof buffer, 0);
            // The test of n comes first because a negative count must not become a string length.
            // An end on one side closes both sockets.
            if (n <= 0 || !SendAll(to, std::string(buffer, static_cast<size_t>(n)))) {
                ::close(pair.first);
                ::close(pair.second);
                pair = {-1, -1};  // poll passes over negative descriptors
            }
        }
    }
    for (auto& [a, b] : pairs)
        if (a >= 0) {
            ::close(a);
            ::close(b);
        }
}

// ---------------------------------------------------------------------------

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    // The search resumes behind each match, so overlaps are not counted: "aa" occurs once in
    // "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // A final newline adds no empty line, while blank lines inside are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace kalmor::test
