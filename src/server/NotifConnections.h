#pragma once
// The connections of the notification relay: one thread waits on all of them
// at once (epoll) and reads each request whole before a worker gets it, so a
// client that sends slowly or nothing at all holds no worker and delays no
// other client. The bounds (docs/NotifRelay.md):
// - a request must have come in whole within requestTimeoutMs of its first
//   byte (a trickle of bytes does not renew it): else "408" and the
//   connection is closed;
// - a connection without a request in progress is closed after
//   idleTimeoutMs;
// - at most maxConnections are open: a further one closes the oldest idle
//   connection first (then the one whose request began first);
// - a body of at most maxBody bytes, in chunks too ("413", read no further);
//   at most maxBuffered bytes of unfinished requests over all connections
//   ("503" to the connection that would exceed it);
// - an answer that the client does not take within writeTimeoutMs ends its
//   connection.
// The handler runs on a worker with the whole request and answers the bytes
// to send. Any thread may stop it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kalmor {

inline constexpr size_t kNotifMaxBody = 1024 * 1024;

struct TNotifLimits {
    int requestTimeoutMs = 5000;
    int idleTimeoutMs = 5000;
    int writeTimeoutMs = 5000;
    size_t maxConnections = 512;
    size_t maxBody = kNotifMaxBody;
    size_t maxBuffered = 64 * 1024 * 1024;
    // Requests served on one connection before it is closed.
    size_t keepAliveRequests = 100;
    int workers = 4;
};

// One whole request handed to the handler.
struct TNotifExchange {
    std::string_view request;
    std::string remoteIp;
    int remotePort = 0;
    std::string localIp;
    int localPort = 0;
    bool continueSent = false;  // the relay already answered "100 Continue"
    bool last = false;          // the connection is closed after this answer
};

struct TNotifReply {
    std::string bytes;
    bool close = false;  // the connection ends after these bytes
};

using TNotifRequestHandler = std::function<TNotifReply(const TNotifExchange&)>;

// The relay's standard one-line page of a status ("<HTML><BODY><B>413
// Payload Too Large</B></BODY></HTML>").
std::string NotifStandardPage(int status);
// A whole answer of the relay's own ("408 Request Timeout" and the like): the
// standard page, and the connection is closed after it.
std::string NotifStandardAnswer(int status);

class TNotifConnections {
public:
    explicit TNotifConnections(TNotifLimits limits = {});
    ~TNotifConnections();
    TNotifConnections(const TNotifConnections&) = delete;
    TNotifConnections& operator=(const TNotifConnections&) = delete;

    // Binds and listens (address reuse only: a port that another program
    // listens on is refused) with a queue of queueLength; port 0 takes any
    // free port. Answers the port, -1 when it cannot listen.
    int Listen(const std::string& address, int port, int queueLength);
    // Starts the threads.
    void Start(TNotifRequestHandler handler);
    // Closes every connection and waits for the threads.
    void Stop();
    // Open connections now (any thread).
    size_t OpenConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kalmor
