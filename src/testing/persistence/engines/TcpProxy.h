/*
 * Relays bytes between clients and a server on the loopback address with a single background
 * thread that accepts, polls and copies. While it runs, only that thread touches the sockets; the
 * test's calls set atomic flags and write to a pipe that wakes the poll. A call that breaks
 * connections waits until the thread has done so.
 */
#pragma once
// A loopback TCP relay between a client and a test server, so that a
// test can break connections (as a failing network does) and take the
// server away. It listens on 127.0.0.1 only and relays to 127.0.0.1 only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace kalmor::enginetest {

class TcpProxy {
public:
    explicit TcpProxy(int targetPort) : target_(targetPort) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which is read back below for Port().
        a.sin_port = 0;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 16) != 0)
            throw std::runtime_error("proxy: cannot listen");
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (::pipe(wake_) != 0) throw std::runtime_error("proxy: pipe");
        // Started last, since Run uses the listening socket and the pipe at once.
        thread_ = std::thread([this] { Run(); });
    }
    ~TcpProxy() {
        // The flag is set before the wake-up so that the thread sees it, and the sockets are
        // closed only after the join, when nobody polls them.
        stop_ = true;
        Wake();
        thread_.join();
        CloseAll();
        if (listen_ >= 0) ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    int Port() const { return port_; }
    // Breaks every relayed connection; new ones are still accepted.
    void DropConnections() {
        // Run clears the flag after closing the pairs, so the wait below ends only when the
        // connections are really closed.
        drop_ = true;
        Wake();
        while (drop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The server is gone: no new connections, the open ones broken.
    void StopListening() {
        // Set before the drop, because Run looks at it only while handling one.
        refuse_ = true;
        DropConnections();
    }
    // The server is away (the open connections broken, new ones closed at
    // once) or back again.
    void SetServerDown(bool down) {
        // Set before the drop, so that a client reconnecting at once is already turned away.
        down_ = down;
        if (down) DropConnections();
    }

private:
    void Wake() {
        const char c = 1;
        (void)!::write(wake_[1], &c, 1);
    }
    void CloseAll() {
        for (auto& p : pairs_) {
            ::close(p.first);
            ::close(p.second);
        }
        pairs_.clear();
    }
    int ConnectTarget() {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(target_));
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }
    void Run() {
        char buffer[65536];
        while (!stop_) {
            if (drop_) {
                CloseAll();
                if (refuse_ && listen_ >= 0) {
                    ::close(listen_);
                    // Keeps the closed socket out of the next poll and from being closed again by
                    // the destructor.
                    listen_ = -1;
                }
                drop_ = false;
            }
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}};
            if (listen_ >= 0) fds.push_back({listen_, POLLIN, 0});
            // The pairs start at 2 with a listener and at 1 without; pair i has its client at
            // first + 2i and its server one further.
            const size_t first = fds.size();
            for (auto& p : pairs_) {
                fds.push_back({p.first, POLLIN, 0});
                fds.push_back({p.second, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
            if (fds[0].revents) {
                char c[64];
                (void)!::read(wake_[0], c, sizeof c);
            }
            if (listen_ >= 0 && fds[1].revents & POLLIN) {
                const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    // While the server is down the client is still accepted, then closed at once.
                    const int server = down_ ? -1 : ConnectTarget();
                    if (server < 0) ::close(client);
                    else pairs_.emplace_back(client, server);
                }
            }
            std::vector<size_t> dead;
            // A pair accepted in this round has no poll entry yet, and the bound skips it: with
            // one old pair fds holds 4 entries, and the new pair would need index 5.
            for (size_t i = 0; i < pairs_.size() && first + 2 * i + 1 < fds.size(); ++i) {
                for (int side = 0; side < 2; ++side) {
                    const pollfd& f = fds[first + 2 * i + static_cast<size_t>(side)];
                    if (!(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const int to = side == 0 ? pairs_[i].second : pairs_[i].first;
                    const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
                    // End of stream, an error or a short send on one side ends the pair in both
                    // directions. MSG_NOSIGNAL turns a broken pipe into an error instead of a
                    // signal that ends the process.
                    if (n <= 0 || ::send(to, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                        dead.push_back(i);
                        // Leaves the pair listed once even if both sides failed.
                        break;
                    }
                }
            }
            // Goes from the back so that erasing leaves the smaller indices valid: of 0 and 2, 2
            // goes first.
            for (auto it = dead.rbegin(); it != dead.rend(); ++it) {
                ::close(pairs_[*it].first);
                ::close(pairs_[*it].second);
                pairs_.erase(pairs_.begin() + static_cast<long>(*it));
            }
        }
    }

    int target_;
    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false}, drop_{false}, refuse_{false}, down_{false};
    // Client socket first, server socket second.
    std::vector<std::pair<int, int>> pairs_;
    std::thread thread_;
};

}  // namespace kalmor::enginetest
