/*
 * Serves HTTP connections with one epoll loop thread and a pool of workers. The loop accepts
 * sockets, collects bytes and lets the framer find the end of a request; the whole request goes to
 * a worker through jobs, and the reply returns through answered and an eventfd that wakes the
 * loop. A connection moves from Idle through Reading, Busy and Writing back to Idle or Reading, or
 * through Draining to Closed. The loop owns the connections and leaves the buffers of a Busy one
 * to its worker; the mutex guards the two queues. Listen must succeed before Start, and again
 * after a Stop.
 */
#include "server/NotifConnections.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "base/Exception.h"
#include "foundation/xonLoggerU.h"
#include "server/NotifRequestFramer.h"

namespace kalmor {

namespace {

// These two keys mark the listening socket and the wake descriptor in the epoll data. Connection
// ids count up from 1, so they do not meet either of them.
constexpr uint64_t kListenKey = 0;
constexpr uint64_t kWakeKey = ~uint64_t{0};
// How often the timeouts are looked at while connections are open.
constexpr int kTickMs = 50;
// A connection closed after its answer is read out until the client closes
// it too, so that what it still sends does not reset the connection before
// the client has read the answer: until it is quiet for this long, at most
// for kDrainMs.
constexpr int64_t kDrainQuietMs = 1000;
constexpr int64_t kDrainMs = 5000;
// Accepting pauses for this long when the process has no descriptor left
// and no connection can give one back.
constexpr int64_t kAcceptPauseMs = 100;
// The most that one readiness event takes from a connection. Epoll is level-triggered here and
// reports the rest again, so a client that sends a lot does not hold up the others.
constexpr size_t kReadChunk = 64 * 1024;
const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

// The steady clock does not jump when the system time is set, so the timeouts keep their length.
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char* ReasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 507: return "Insufficient Storage";
    default: return "";
    }
}

// For any other address family the ip becomes empty and the port keeps the value the caller put
// in.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof(text));
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof(text));
        port = ntohs(in.sin6_port);
    }
    ip = text;
}

}  // namespace

std::string NotifStandardPage(int status) {
    return std::string("<HTML><BODY><B>") + std::to_string(status) + " " + ReasonOf(status) + "</B></BODY></HTML>";
}

// The length is that of the page alone. For 408 it is 15 characters of opening tags, 19 of "408
// Request Timeout" and 18 of closing tags, so 52.
std::string NotifStandardAnswer(int status) {
    const std::string page = NotifStandardPage(status);
    return "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) +
           "\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
           "\r\n\r\n" + page;
}

namespace {

// One client's socket, buffers and progress. The queues hold plain pointers to it, so it must stay
// at its address and may not be destroyed while it is Busy.
struct TConnection {
    enum class State { Idle, Reading, Busy, Writing, Draining, Closed };
    TConnection(uint64_t key, int socket, size_t maxBody) : id(key), fd(socket), framer(maxBody) {}

    const uint64_t id;
    int fd;
    State state = State::Idle;
    // Idle: since when; Reading: the request's first byte; Writing: the last
    // progress; Draining: its start.
    int64_t since = 0;
    int64_t lastData = 0;  // Draining
    // May hold more than one request when the client sends ahead. Its size is part of the loop's
    // buffered total, so each change here has to be matched there.
    std::string in;        // what came in and is not yet answered
    std::string out;
    size_t outDone = 0;
    size_t served = 0;
    bool continueSent = false;
    bool closeAfter = false;
    uint32_t watched = 0;  // the epoll events asked for (0: not in the set)
    TNotifRequestFramer framer;
    std::string remoteIp, localIp;
    int remotePort = 0, localPort = 0;
    // Busy: the request's length and the worker's answer.
    size_t frameLength = 0;
    bool last = false;
    // Written by the worker and read by the loop only after the connection has passed through
    // answered, whose mutex makes the write visible.
    TNotifReply reply;
};

}  // namespace

struct TNotifConnections::Impl {
    explicit Impl(TNotifLimits l) : limits(l) {}

    TNotifLimits limits;
    TNotifRequestHandler handler;
    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    std::thread loop;
    std::vector<std::thread> workers;
    std::atomic<bool> stopping{false};
    // Counts the sockets not yet closed. The map can be larger for a moment, since closed
    // connections stay in it until Sweep.
    std::atomic<size_t> open{0};

    // The loop's own.
    std::unordered_map<uint64_t, std::unique_ptr<TConnection>> connections;
    // Ids are not reused, unlike descriptors, so a late event cannot be taken for one of a newer
    // connection.
    uint64_t nextId = 1;
    // The sum of the sizes of all input buffers, held against maxBuffered.
    size_t buffered = 0;
    int64_t acceptPausedUntil = 0;
    bool debug = false;

    // Between the loop and the workers.
    std::mutex lock;
    std::condition_variable queued;
    std::deque<TConnection*> jobs;
    std::vector<TConnection*> answered;

    // Changes the epoll set only when the wish differs. Zero removes the descriptor altogether,
    // because epoll reports errors and hang-ups even when no event is asked for, and those would
    // wake the loop again and again while a worker is busy.
    void Watch(TConnection& c, uint32_t events) {
        if (c.watched == events) return;
        epoll_event event{};
        event.events = events;
        event.data.u64 = c.id;
        if (events == 0) epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
        else epoll_ctl(epollFd, c.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.fd, &event);
        c.watched = events;
    }

    // Several wakes before the loop reads add up in one counter and cost one round. A failed write
    // can be ignored when the counter is full, since the descriptor is readable then anyway.
    void Wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof(one));
    }

    void Release(TConnection& c) {
        buffered -= c.in.size();
        c.in.clear();
    }

    // A second call does nothing, so open is not lowered twice. The object stays in the map as
    // Closed, which keeps references and running iterations valid until Sweep.
    void Close(TConnection& c) {
        if (c.state == TConnection::State::Closed) return;
        Release(c);
        close(c.fd);  // leaves the epoll set with it
        c.fd = -1;
        c.watched = 0;
        c.state = TConnection::State::Closed;
        open.fetch_sub(1);
    }

    // Sends a standard answer from the loop itself, without a worker, and drops whatever had come
    // in. The watch is set before Flush, because Flush simply returns on a full socket and relies
    // on EPOLLOUT to go on.
    void Answer(TConnection& c, int status, int64_t now) {
        if (debug)
            LogDebug("notif", Format("answering %d to %s:%d and closing its connection",
                                     {static_cast<int64_t>(status), c.remoteIp, static_cast<int64_t>(c.remotePort)}));
        Release(c);
        c.out = NotifStandardAnswer(status);
        c.outDone = 0;
        c.closeAfter = true;
        c.state = TConnection::State::Writing;
        c.since = now;
        Watch(c, EPOLLOUT);
        Flush(c, now);
    }

    void BeginDrain(TConnection& c, int64_t now) {
        Release(c);
        // Ends only the sending side: the client sees the end of the answer while the loop can
        // still read what it sends.
        shutdown(c.fd, SHUT_WR);
        c.state = TConnection::State::Draining;
        c.since = c.lastData = now;
        Watch(c, EPOLLIN);
    }

    // Sends as much as the socket takes. Each progress renews since, so the write timeout measures
    // a standstill and not the length of the whole answer.
    void Flush(TConnection& c, int64_t now) {
        while (c.outDone < c.out.size()) {
            // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise
            // SIGPIPE, which ends the process by default.
            const ssize_t n = send(c.fd, c.out.data() + c.outDone, c.out.size() - c.outDone, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                c.outDone += static_cast<size_t>(n);
                c.since = now;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // on with EPOLLOUT
            Close(c);
            return;
        }
        c.out.clear();
        c.outDone = 0;
        if (c.closeAfter) {
            BeginDrain(c, now);
            return;
        }
        // The answered request has already been cut from the buffer. What is left belongs to the
        // next one, whose time starts now, and it must be framed here since no new bytes may come
        // to trigger it.
        c.state = c.in.empty() ? TConnection::State::Idle : TConnection::State::Reading;
        c.since = now;
        Watch(c, EPOLLIN);
        if (!c.in.empty()) Frame(c, now);  // a request that came in behind the last
    }

    // Looks at all bytes collected so far. An incomplete request just waits for the next read; the
    // other results hand the connection on or end it with an error answer.
    void Frame(TConnection& c, int64_t now) {
        switch (c.framer.Scan(c.in)) {
        case TNotifRequestFramer::State::Complete: Dispatch(c); return;
        case TNotifRequestFramer::State::BodyTooLarge: Answer(c, 413, now); return;
        case TNotifRequestFramer::State::Malformed: Answer(c, 400, now); return;
        case TNotifRequestFramer::State::Incomplete: break;
        }
        // A client that asked for this may hold its body back until it comes, so it is sent as
        // soon as the head is complete, and once per request.
        if (c.framer.HeadComplete() && c.framer.ExpectsContinue() && !c.continueSent) {
            c.continueSent = true;
            // The minus one leaves out the closing zero of the string constant.
            [[maybe_unused]] ssize_t n = send(c.fd, kContinue, sizeof(kContinue) - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }

    // Everything the worker reads is set before the push, since it may start at once. From then on
    // the input buffer must not change, because the request is handed over as a view into it.
    void Dispatch(TConnection& c) {
        c.state = TConnection::State::Busy;
        Watch(c, 0);
        c.frameLength = c.framer.Length();
        // With a limit of 100 the hundredth request is marked as the last, and its answer closes
        // the connection.
        c.last = ++c.served >= limits.keepAliveRequests;
        {
            std::lock_guard guard(lock);
            jobs.push_back(&c);
        }
        queued.notify_one();
    }

    void Readable(TConnection& c, int64_t now) {
        char chunk[kReadChunk];
        const ssize_t n = recv(c.fd, chunk, sizeof(chunk), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        // Zero means the client has ended its side, a negative value a real error; both close the
        // connection, even in the middle of a request.
        if (n <= 0) {
            Close(c);
            return;
        }
        // Bytes that arrive while draining are thrown away and only renew the quiet time.
        if (c.state == TConnection::State::Draining) {
            c.lastData = now;
            return;
        }
        // Checked before the bytes are stored, so the total does not pass the limit. The answer
        // also gives back what this connection had already collected.
        if (buffered + static_cast<size_t>(n) > limits.maxBuffered) {
            Answer(c, 503, now);
            return;
        }
        c.in.append(chunk, static_cast<size_t>(n));
        buffered += static_cast<size_t>(n);
        // Only the first byte of a request sets the time; later bytes leave it, so a slow trickle
        // cannot stretch the request timeout.
        if (c.state == TConnection::State::Idle) {
            c.state = TConnection::State::Reading;
            c.since = now;
        }
        Frame(c, now);
    }

    // Closes the connection that is least in use: one being drained, else the
    // one idle for longest, else the one whose request began first. Answers
    // whether it closed one.
    bool CloseOne() {
        TConnection* chosen = nullptr;
        // Busy and Closed share rank 9 and are passed over. A Busy connection may not be closed
        // because a worker is still reading its buffer.
        auto rank = [](const TConnection& c) {
            switch (c.state) {
            case TConnection::State::Draining: return 0;
            case TConnection::State::Idle: return 1;
            case TConnection::State::Reading: return 2;
            case TConnection::State::Writing: return 3;
            default: return 9;
            }
        };
        for (auto& [id, c] : connections) {
            const int r = rank(*c);
            if (r == 9) continue;
            if (!chosen || r < rank(*chosen) || (r == rank(*chosen) && c->since < chosen->since)) chosen = c.get();
        }
        if (!chosen) return false;
        if (debug)
            LogDebug("notif", Format("closing the connection of %s:%d to take a new one",
                                     {chosen->remoteIp, static_cast<int64_t>(chosen->remotePort)}));
        Close(*chosen);
        return true;
    }

    // Takes the listening socket out of the epoll set, since a waiting client would otherwise be
    // reported at once in every round. Expire puts it back when the pause is over.
    void PauseAccepting(int64_t now) {
        epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
        acceptPausedUntil = now + kAcceptPauseMs;
    }

    void Accept(int64_t now) {
        // At most 256 clients are taken in one go, so the open connections and timeouts get their
        // turn. Those still waiting are reported again in the next round.
        for (int i = 0; i < 256; ++i) {
            sockaddr_storage peer{};
            socklen_t size = sizeof(peer);
            const int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                // Closing a connection may free the descriptor that was missing, so accepting is
                // tried again. Only when none can be closed does it come to the pause below.
                if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) && CloseOne()) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) PauseAccepting(now);
                return;
            }
            // At the limit the new client takes the place of an older one. If all the others are
            // Busy there is none to give up, and the new socket is closed without an answer.
            if (open.load() >= limits.maxConnections && !CloseOne()) {
                close(fd);
                continue;
            }
            auto c = std::make_unique<TConnection>(nextId++, fd, limits.maxBody);
            c->since = now;
            AddressOf(peer, c->remoteIp, c->remotePort);
            sockaddr_storage local{};
            // The accept call has overwritten size with the length of the peer's address, so it is
            // set back to the full buffer.
            size = sizeof(local);
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0)
                AddressOf(local, c->localIp, c->localPort);
            open.fetch_add(1);
            Watch(*c, EPOLLIN);
            connections.emplace(c->id, std::move(c));
        }
    }

    void TakeAnswered(int64_t now) {
        std::vector<TConnection*> done;
        {
            std::lock_guard guard(lock);
            // The list is swapped out under the lock and worked through without it, so workers can
            // go on queueing replies while the loop sends.
            done.swap(answered);
        }
        for (TConnection* c : done) {
            // Only the answered request is removed. With 300 bytes in the buffer and a request of
            // 200, the 100 bytes of the next one stay and the total falls by 200.
            buffered -= c->frameLength;
            c->in.erase(0, c->frameLength);
            c->framer.Reset();
            c->continueSent = false;
            c->out = std::move(c->reply.bytes);
            c->outDone = 0;
            c->closeAfter = c->reply.close || c->last;
            c->reply = {};
            c->state = TConnection::State::Writing;
            c->since = now;
            Watch(*c, EPOLLOUT);
            Flush(*c, now);
        }
    }

    // Runs once per round, so a timeout takes effect at the first tick after it: with a limit of
    // 5000 ms and ticks of 50 ms, usually within 50 ms of passing it. A Busy connection has no
    // limit here. Closing changes only the state and not the map, so the iteration stays valid.
    void Expire(int64_t now) {
        for (auto& [id, pointer] : connections) {
            TConnection& c = *pointer;
            switch (c.state) {
            case TConnection::State::Idle:
                if (now - c.since > limits.idleTimeoutMs) Close(c);
                break;
            case TConnection::State::Reading:
                if (now - c.since > limits.requestTimeoutMs) Answer(c, 408, now);
                break;
            case TConnection::State::Writing:
                if (now - c.since > limits.writeTimeoutMs) Close(c);
                break;
            case TConnection::State::Draining:
                if (now - c.lastData > kDrainQuietMs || now - c.since > kDrainMs) Close(c);
                break;
            default: break;
            }
        }
        if (acceptPausedUntil != 0 && now >= acceptPausedUntil) {
            acceptPausedUntil = 0;
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.u64 = kListenKey;
            epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &event);
        }
    }

    void Sweep() {
        std::erase_if(connections, [](const auto& entry) { return entry.second->state == TConnection::State::Closed; });
    }

    void Run() {
        std::vector<epoll_event> events(256);
        while (!stopping.load()) {
            // With no connection and no pause there is nothing to time, so the loop sleeps until a
            // client or a wake arrives. A pause needs the tick too, or accepting would not resume.
            const int timeout = connections.empty() && acceptPausedUntil == 0 ? -1 : kTickMs;
            const int n = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), timeout);
            if (n < 0 && errno != EINTR) {
                LogError("notif", std::string("Notif Listen Exception: ") + std::strerror(errno));
                return;
            }
            debug = IsDebugLogEnabled("notif");
            const int64_t now = NowMs();
            for (int i = 0; i < n; ++i) {
                const uint64_t key = events[static_cast<size_t>(i)].data.u64;
                const uint32_t happened = events[static_cast<size_t>(i)].events;
                if (key == kWakeKey) {
                    uint64_t count = 0;
                    // Reading sets the counter back to zero; otherwise the descriptor would stay
                    // readable and the loop would not sleep.
                    [[maybe_unused]] ssize_t r = read(wakeFd, &count, sizeof(count));
                    continue;
                }
                if (key == kListenKey) {
                    Accept(now);
                    continue;
                }
                auto found = connections.find(key);
                if (found == connections.end()) continue;
                TConnection& c = *found->second;
                // Any event leads to another send here, an error too: the send then fails and
                // closes the connection. A connection closed earlier in this round is still found
                // but passed over by its state.
                if (c.state == TConnection::State::Writing) Flush(c, now);
                else if (c.state != TConnection::State::Busy && c.state != TConnection::State::Closed &&
                         (happened & (EPOLLIN | EPOLLERR | EPOLLHUP)))
                    Readable(c, now);
            }
            TakeAnswered(now);
            Expire(now);
            // Comes last because the steps before it hold references into the map.
            Sweep();
        }
    }

    void Work() {
        for (;;) {
            TConnection* c = nullptr;
            {
                std::unique_lock guard(lock);
                // Stopping is part of the condition and is looked at before the queue, so a worker
                // leaves without starting a request that is still waiting.
                queued.wait(guard, [this] { return stopping.load() || !jobs.empty(); });
                if (stopping.load()) return;
                c = jobs.front();
                jobs.pop_front();
            }
            TNotifExchange exchange;
            exchange.request = std::string_view(c->in.data(), c->frameLength);
            exchange.remoteIp = c->remoteIp;
            exchange.remotePort = c->remotePort;
            exchange.localIp = c->localIp;
            exchange.localPort = c->localPort;
            exchange.continueSent = c->continueSent;
            exchange.last = c->last;
            try {
                c->reply = handler(exchange);
            } catch (...) {
                c->reply = TNotifReply{NotifStandardAnswer(500), true};
            }
            {
                std::lock_guard guard(lock);
                answered.push_back(c);
            }
            // Comes after the push, so the loop finds the reply when it wakes.
            Wake();
        }
    }
};

TNotifConnections::TNotifConnections(TNotifLimits limits) : impl_(std::make_unique<Impl>(limits)) {}

TNotifConnections::~TNotifConnections() {
    // Stop returns at once when the threads were not started; a socket that only listens is then
    // closed by the next line.
    Stop();
    if (impl_->listenFd >= 0) close(impl_->listenFd);
}

int TNotifConnections::Listen(const std::string& address, int port, int queueLength) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(address.empty() ? nullptr : address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    // A name can resolve to several addresses, for example IPv6 and IPv4. The first that can be
    // bound and listened on is used, and failed ones are closed.
    for (addrinfo* candidate = found; candidate && fd < 0; candidate = candidate->ai_next) {
        fd = socket(candidate->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, candidate->ai_protocol);
        if (fd < 0) continue;
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        if (bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 || listen(fd, queueLength) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) return -1;
    sockaddr_storage bound{};
    socklen_t size = sizeof(bound);
    std::string ip;
    // Starts as the requested port and is replaced by the one actually bound, which matters for
    // port 0.
    int chosen = port;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) == 0) AddressOf(bound, ip, chosen);
    // The former socket is given up only now, so a failed call leaves it listening.
    if (impl_->listenFd >= 0) close(impl_->listenFd);
    impl_->listenFd = fd;
    return chosen;
}

void TNotifConnections::Start(TNotifRequestHandler handler) {
    Impl& d = *impl_;
    if (d.loop.joinable() || d.listenFd < 0) throw Exception("the relay's connections cannot start");
    d.handler = std::move(handler);
    d.stopping = false;
    d.epollFd = epoll_create1(EPOLL_CLOEXEC);
    d.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d.epollFd < 0 || d.wakeFd < 0) throw Exception(std::string("the relay cannot wait: ") + std::strerror(errno));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kListenKey;
    epoll_ctl(d.epollFd, EPOLL_CTL_ADD, d.listenFd, &event);
    event.data.u64 = kWakeKey;
    epoll_ctl(d.epollFd, EPOLL_CTL_ADD, d.wakeFd, &event);
    // At least one worker is started even if the limit is zero or negative, as no request would be
    // answered otherwise.
    for (int i = 0; i < std::max(1, d.limits.workers); ++i) d.workers.emplace_back([&d] { d.Work(); });
    d.loop = std::thread([&d] { d.Run(); });
}

// The order matters: the loop ends first, so nothing is dispatched any more, then the workers, and
// only then are the connections they might be reading closed. A handler already running is waited
// for and its reply is dropped.
void TNotifConnections::Stop() {
    Impl& d = *impl_;
    if (!d.loop.joinable()) return;
    d.stopping = true;
    d.Wake();
    d.loop.join();
    {
        // Taking the lock after setting stopping also makes sure that a worker which has just
        // found nothing to do is really waiting, so the notification cannot pass it by.
        std::lock_guard guard(d.lock);
        d.jobs.clear();
    }
    d.queued.notify_all();
    for (std::thread& worker : d.workers) worker.join();
    d.workers.clear();
    d.answered.clear();
    for (auto& [id, c] : d.connections) d.Close(*c);
    d.connections.clear();
    d.buffered = 0;
    close(d.epollFd);
    close(d.wakeFd);
    d.epollFd = d.wakeFd = -1;
    close(d.listenFd);
    d.listenFd = -1;
}

size_t TNotifConnections::OpenConnections() const { return impl_->open.load(); }

}  // namespace kalmor
