/*
 * Keeps an SSH session open with libssh and carries connections made to forwarded ports on the SSH
 * host to destinations reached from this side. Connect logs in on the caller's thread, then hands
 * the session to a thread that accepts channels, moves bytes and checks that the host is alive.
 * Callers reach that thread through Invoke, which waits for the outcome; losses and relay errors
 * travel back as messages that run when ProcessMessages is called. A generation number and weak
 * tokens make messages harmless once their connection or object is gone.
 */
#include "tunnel/SshClient.h"

#include <libssh/libssh.h>
#include <libssh/server.h>  // ssh_send_keepalive, which serves a client as well
#include <netdb.h>
#include <poll.h>
#include <sodium.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <map>
#include <thread>

#include "base/Exception.h"

namespace kalmor {

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What one relayed connection may hold back in either direction.
constexpr size_t kMaxBuffered = 256 * 1024;
// Size of one read, and so also the most that toRemote_ holds, as it is refilled only when empty.
constexpr size_t kChunk = 32 * 1024;

std::string SystemError(int error) { return std::strerror(error); }

// Where the connections of a forwarded port go.
struct TTarget {
    std::string host;
    int port = 0;
    std::function<void(const std::string&)> onError;  // called on the connection's thread
};

// One forwarded connection: an SSH channel and a socket to the destination.
class TRelay {
public:
    // Takes over the channel, which Close frees; copying is ruled out because two owners would
    // free it twice.
    TRelay(ssh_channel channel, int sourcePort, TTarget target)
        : channel_(channel), sourcePort_(sourcePort), target_(std::move(target)) {}
    ~TRelay() { Close(); }
    TRelay(const TRelay&) = delete;
    TRelay& operator=(const TRelay&) = delete;

    int SourcePort() const { return sourcePort_; }
    bool Done() const { return done_; }
    const std::string& Error() const { return error_; }
    const TTarget& Target() const { return target_; }
    int Fd() const { return fd_; }
    // Keeps the poll result for the next Serve, which needs it to learn that a connect has
    // finished. Reads and writes are simply tried without waiting.
    void SetReady(short revents) { revents_ = revents; }

    void StartConnect() {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        std::string service = std::to_string(target_.port);
        int rc = getaddrinfo(target_.host.c_str(), service.c_str(), &hints, &found);
        if (rc != 0) {
            Finish(Format("cannot resolve %s: %s", {target_.host, gai_strerror(rc)}));
            return;
        }
        for (addrinfo* a = found; a; a = a->ai_next) {
            // sockaddr_storage has room for an address of either IP family, and the copies outlive
            // the resolver's list, so later addresses can be tried after a failure.
            sockaddr_storage address{};
            std::memcpy(&address, a->ai_addr, a->ai_addrlen);
            addresses_.push_back({address, a->ai_addrlen});
        }
        freeaddrinfo(found);
        ConnectNext();
    }

    // An answer of 0 keeps the socket out of the poll set. Input is asked for only when toRemote_
    // is empty: otherwise unread data would make poll return at once, round after round, while the
    // SSH host cannot take more.
    short PollEvents() const {
        if (done_ || fd_ < 0) return 0;
        if (connecting_) return POLLOUT;
        short events = 0;
        if (!localEof_ && Pending(toRemote_, toRemoteOff_) == 0) events |= POLLIN;
        if (Pending(toLocal_, toLocalOff_) > 0) events |= POLLOUT;
        return events;
    }

    // One round of relaying; true when anything moved.
    bool Serve() {
        if (done_) return false;
        // Taken and cleared together, so an old result cannot be mistaken for news when the socket
        // is not polled in the next round.
        short revents = revents_;
        revents_ = 0;
        if (connecting_) {
            if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return false;
            int error = 0;
            socklen_t length = sizeof error;
            // SO_ERROR holds the outcome of the non-blocking connect; being writable alone does
            // not mean success.
            getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0) {
                connecting_ = false;
            } else {
                lastError_ = error;
                ::close(fd_);
                fd_ = -1;
                ConnectNext();
                return true;
            }
        }
        bool progress = false;
        char buffer[kChunk];
        // From the SSH host to the destination.
        while (!remoteEof_ && Pending(toLocal_, toLocalOff_) < kMaxBuffered) {
            // The limit is tested before the read, so toLocal_ can exceed it by almost a chunk:
            // 262143 waiting bytes still allow another 32768.
            int n = ssh_channel_read_nonblocking(channel_, buffer, sizeof buffer, 0);
            if (n > 0) {
                toLocal_.append(buffer, static_cast<size_t>(n));
                progress = true;
            } else if (n == 0 || n == SSH_EOF) {
                // A count of 0 can mean nothing yet as well as the end, so the channel is asked
                // which it is.
                if (n == SSH_EOF || ssh_channel_is_eof(channel_)) remoteEof_ = true;
                break;
            } else {
                Finish({});
                return true;
            }
        }
        if (size_t pending = Pending(toLocal_, toLocalOff_)) {
            // What the socket does not take stays in toLocal_, and PollEvents then asks for
            // POLLOUT. EAGAIN and EINTR are therefore no reason to end the relay.
            ssize_t n = send(fd_, toLocal_.data() + toLocalOff_, pending, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                toLocalOff_ += static_cast<size_t>(n);
                Compact(toLocal_, toLocalOff_);
                progress = true;
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                Finish({});
                return true;
            }
        }
        // The host's end of data is passed on after the last buffered byte has gone out; shutting
        // down sooner would make the remaining sends fail. Only the writing side is closed, since
        // the destination may still be answering.
        if (remoteEof_ && Pending(toLocal_, toLocalOff_) == 0 && !shutdownSent_) {
            shutdown(fd_, SHUT_WR);
            shutdownSent_ = true;
        }
        // From the destination to the SSH host.
        if (!localEof_ && Pending(toRemote_, toRemoteOff_) == 0) {
            ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                toRemote_.assign(buffer, static_cast<size_t>(n));
                toRemoteOff_ = 0;
                progress = true;
            } else if (n == 0) {
                localEof_ = true;
                progress = true;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                Finish({});
                return true;
            }
        }
        while (size_t pending = Pending(toRemote_, toRemoteOff_)) {
            // The window is what the host will accept now. With 32768 bytes pending and a window
            // of 10000, 10000 are offered; the rest wait in toRemote_ for a later round.
            uint32_t window = ssh_channel_window_size(channel_);
            if (window == 0) break;
            int n = ssh_channel_write(channel_, toRemote_.data() + toRemoteOff_,
                                      static_cast<uint32_t>(std::min<size_t>(pending, window)));
            if (n < 0) {
                Finish({});
                return true;
            }
            if (n == 0) break;
            toRemoteOff_ += static_cast<size_t>(n);
            progress = true;
        }
        // The same rule for the other direction: the end is announced once, behind the last byte.
        if (localEof_ && Pending(toRemote_, toRemoteOff_) == 0 && !eofSent_) {
            ssh_channel_send_eof(channel_);
            eofSent_ = true;
        }
        // A closed channel or two finished directions end the relay, but not while bytes for the
        // destination are waiting; otherwise the tail of a transfer would be lost when the host
        // closes right after sending.
        bool flushed = Pending(toLocal_, toLocalOff_) == 0;
        if (flushed && (ssh_channel_is_closed(channel_) || (eofSent_ && remoteEof_))) Finish({});
        return progress;
    }

    // May be called repeatedly, as descriptor and channel are reset. It uses the channel and so
    // belongs on the connection's thread, or after that thread has been joined, and must come
    // before the session is freed.
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (channel_) {
            if (!ssh_channel_is_closed(channel_)) ssh_channel_close(channel_);
            ssh_channel_free(channel_);
            channel_ = nullptr;
        }
        done_ = true;
    }

private:
    struct TAddress {
        sockaddr_storage address;
        socklen_t length;
    };

    static size_t Pending(const std::string& buffer, size_t offset) { return buffer.size() - offset; }
    // Drops bytes already sent, but not on each send, which would keep moving the remainder. With
    // 290000 bytes and an offset of 270000 the front is erased and 20000 remain; at an offset of
    // 100000 nothing moves.
    static void Compact(std::string& buffer, size_t& offset) {
        if (offset == buffer.size()) {
            buffer.clear();
            offset = 0;
        } else if (offset > kMaxBuffered) {
            buffer.erase(0, offset);
            offset = 0;
        }
    }

    // Tries addresses in the resolver's order from nextAddress_ on, so a call after a failed
    // connect continues with the next one. It leaves a connected or connecting socket in fd_, or
    // finishes the relay with the last error.
    void ConnectNext() {
        while (nextAddress_ < addresses_.size()) {
            const TAddress& a = addresses_[nextAddress_++];
            fd_ = socket(a.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd_ < 0) {
                lastError_ = errno;
                continue;
            }
            if (connect(fd_, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0) {
                connecting_ = false;
                return;
            }
            if (errno == EINPROGRESS) {
                connecting_ = true;
                return;
            }
            lastError_ = errno;
            ::close(fd_);
            fd_ = -1;
        }
        Finish(Format("cannot connect to %s:%d: %s",
                      {target_.host, target_.port, SystemError(lastError_ ? lastError_ : ECONNREFUSED)}));
    }

    // The first result stands. An empty error ends the relay without a call to onError; broken
    // transfers end that way too, and messages are kept for destinations that could not be
    // resolved or reached. Socket and channel stay open until the connection erases the relay.
    void Finish(std::string error) {
        if (done_) return;
        error_ = std::move(error);
        done_ = true;
    }

    ssh_channel channel_;
    int sourcePort_;
    TTarget target_;
    std::vector<TAddress> addresses_;
    size_t nextAddress_ = 0;
    int lastError_ = 0;
    int fd_ = -1;
    bool connecting_ = false;
    short revents_ = 0;
    // Bytes from the channel for the socket; those before toLocalOff_ have been sent. toRemote_
    // and its offset work alike in the other direction.
    std::string toLocal_;
    size_t toLocalOff_ = 0;
    std::string toRemote_;
    size_t toRemoteOff_ = 0;
    // Each direction ends in two steps, the end seen and then passed on once its buffer is empty:
    // remoteEof_ before shutdownSent_, localEof_ before eofSent_.
    bool remoteEof_ = false;
    bool shutdownSent_ = false;
    bool localEof_ = false;
    bool eofSent_ = false;
    bool done_ = false;
    std::string error_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The connection: a libssh session, and after the login the thread that
// serves it. Every use of the session after the login happens on that thread.

class TSshClient::TConnection {
public:
    // The lower bounds keep the alive check meaningful: a count of 0 would declare the connection
    // lost at the first check, and an interval of 0 would send a message in each round.
    TConnection(milliseconds aliveInterval, int aliveCountMax, milliseconds timeout)
        : aliveInterval_(std::max(aliveInterval, milliseconds(1))),
          aliveCountMax_(std::max(aliveCountMax, 1)),
          timeout_(timeout) {
        session_ = ssh_new();
        if (!session_) throw Exception("Could not create an SSH session");
        // libssh counts packets into these structures; Serve compares in_packets to see whether
        // the host has sent anything.
        ssh_set_counters(session_, &socketCounter_, &packetCounter_);
        // Lets other threads interrupt the poll in Run. It is non-blocking so that the loop
        // emptying it comes to an end.
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }

    // The thread is joined before the session is touched here, and the relays go before ssh_free
    // because their channels belong to the session. When Connect fails before Start, there is no
    // thread to join.
    ~TConnection() {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stop_ = true;
            }
            Wake();
            thread_.join();
        }
        relays_.clear();
        if (ssh_is_connected(session_)) ssh_disconnect(session_);
        ssh_free(session_);
        if (wake_ >= 0) ::close(wake_);
    }

    ssh_session Session() const { return session_; }

    // To be called once, after the login. The session becomes non-blocking because one thread
    // serves all its relays; onLost is called on that thread.
    void Start(std::function<void()> onLost) {
        onLost_ = std::move(onLost);
        ssh_set_blocking(session_, 0);
        thread_ = std::thread([this] { Run(); });
    }

    // Runs work on the connection's thread and waits for it; its exception
    // comes back to the caller.
    void Invoke(std::function<void()> work) {
        // std::function needs a copyable callable and packaged_task is not one, hence the shared
        // pointer. Invoke must be called from another thread: the connection's own thread would
        // wait for itself.
        auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
        std::future<void> done = task->get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back([task] { (*task)(); });
        }
        Wake();
        done.get();
    }

    // On the connection's thread:
    void Listen(int port, TTarget target) {
        if (lost_) throw Exception("The SSH connection has ended");
        DrainAlive(timeout_);
        int rc = SSH_ERROR;
        // SSH_AGAIN means the time ran out with the request still open, so it is noted for
        // DrainAlive to settle before the next one.
        Blocking(timeout_, [&] { rc = ssh_channel_listen_forward(session_, nullptr, port, nullptr); });
        if (rc == SSH_AGAIN) {
            requestPending_ = true;
            throw Exception(Format("The SSH host did not answer the request to forward port %d", {port}));
        }
        if (rc != SSH_OK) {
            if (!ssh_is_connected(session_)) throw Exception(ssh_get_error(session_));
            throw Exception(Format("The SSH host refused to forward port %d", {port}));
        }
        // Entered only after the host agreed; Serve closes channels for ports that are not in this
        // map.
        forwards_[port] = std::move(target);
    }

    void Cancel(int port) {
        // Erased before the host is asked, so new channels for the port are turned away and its
        // relays end even if the host stays silent. Such silence is not reported to the caller.
        forwards_.erase(port);
        std::erase_if(relays_, [port](const std::unique_ptr<TRelay>& r) { return r->SourcePort() == port; });
        if (lost_) return;
        // The caller is held in Invoke meanwhile, so a timeout of 15 seconds is cut to 2. Draining
        // and cancelling may each take that long.
        milliseconds wait = std::min(timeout_, milliseconds(2000));
        try {
            DrainAlive(wait);
        } catch (const Exception&) {
            return;
        }
        int rc = SSH_ERROR;
        Blocking(wait, [&] { rc = ssh_channel_cancel_forward(session_, nullptr, port); });
        if (rc == SSH_AGAIN) requestPending_ = true;
    }

private:
    void Wake() {
        uint64_t one = 1;
        if (write(wake_, &one, sizeof one) < 0) {
            // The counter is full: the thread is woken anyway.
        }
    }

    // Runs a request that waits for the host's answer, at most wait long.
    template <typename F>
    void Blocking(milliseconds wait, F&& request) {
        // libssh takes the time in two parts: 1500 ms become 1 second and 500000 microseconds. A
        // wait of zero is raised to 1 ms.
        long ms = std::max<long>(static_cast<long>(wait.count()), 1);
        long seconds = ms / 1000;
        long micros = (ms % 1000) * 1000;
        ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &seconds);
        ssh_options_set(session_, SSH_OPTIONS_TIMEOUT_USEC, &micros);
        // Blocking mode lasts for this one request, and relays stand still meanwhile. request must
        // not throw, or the session would stay blocking and stall the loop in Run.
        ssh_set_blocking(session_, 1);
        request();
        ssh_set_blocking(session_, 0);
    }

    // Sends a server-alive message (a global request that wants an answer)
    // and waits for the answer at most wait long. When the answer did not
    // come in time, the request stays open: the next global request first
    // has to wait for it.
    void SendAlive(milliseconds wait) {
        Clock::time_point start = Clock::now();
        Blocking(wait, [&] { ssh_send_keepalive(session_); });
        // The elapsed time decides: with a wait of 2000 ms, a return after 30 ms counts as
        // answered, one after 2000 ms as still open.
        requestPending_ = Clock::now() - start >= wait;
    }

    // Before another global request: wait for an open one.
    void DrainAlive(milliseconds wait) {
        // Costs nothing when no request is open. Otherwise a further timeout throws, which keeps
        // the caller from sending its own request.
        if (!requestPending_) return;
        SendAlive(wait);
        if (requestPending_) throw Exception("The SSH host does not answer");
    }

    void Run() {
        aliveSeen_ = packetCounter_.in_packets;
        nextAlive_ = Clock::now() + aliveInterval_;
        std::vector<pollfd> fds;
        std::vector<TRelay*> owners;
        for (;;) {
            std::deque<std::function<void()>> commands;
            {
                // The lock covers just the swap, so other threads can queue work while the
                // commands run.
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) break;
                commands.swap(commands_);
            }
            for (auto& command : commands) command();
            bool again = lost_ ? false : Serve();

            // fds and owners run in parallel; a null owner marks the wake-up descriptor and the
            // session socket. The raw pointers hold because relays_ does not change before
            // SetReady is called.
            fds.clear();
            owners.clear();
            fds.push_back({wake_, POLLIN, 0});
            owners.push_back(nullptr);
            // After a loss only wake_ is polled, without a time limit. The thread stays to run
            // commands, because Invoke waits for their result, until stop_ is set.
            int timeout = -1;
            if (!lost_) {
                short events = POLLIN;
                // Writability is asked for only while libssh has output waiting; a socket that can
                // take data would otherwise end each poll at once.
                if (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) events |= POLLOUT;
                fds.push_back({ssh_get_fd(session_), events, 0});
                owners.push_back(nullptr);
                for (auto& relay : relays_)
                    if (short e = relay->PollEvents()) {
                        fds.push_back({relay->Fd(), e, 0});
                        owners.push_back(relay.get());
                    }
                // After progress the next round follows at once, since libssh may hold data that
                // the socket no longer shows. Otherwise the sleep is capped: an alive check due in
                // 30 seconds gives 250 ms, one in 80 ms gives 80, an overdue one 0.
                auto untilAlive = std::chrono::duration_cast<milliseconds>(nextAlive_ - Clock::now()).count();
                timeout = again ? 0 : static_cast<int>(std::clamp<long long>(untilAlive, 0, 250));
            }
            poll(fds.data(), fds.size(), timeout);
            for (size_t i = 0; i < fds.size(); ++i)
                if (owners[i]) owners[i]->SetReady(fds[i].revents);
            if (fds[0].revents & POLLIN) {
                uint64_t count;
                // Reading resets the counter; if it stayed above zero, poll would keep returning
                // immediately.
                while (read(wake_, &count, sizeof count) > 0) {
                }
            }
        }
        relays_.clear();
    }

    // One round of work on the session; true when anything moved.
    bool Serve() {
        bool progress = false;
        for (;;) {
            int port = 0;
            char* originator = nullptr;
            int originatorPort = 0;
            // The timeout of 0 makes this return at once, with null when no further connection is
            // waiting.
            ssh_channel channel = ssh_channel_open_forward_port(session_, 0, &port, &originator, &originatorPort);
            if (originator) ssh_string_free_char(originator);
            if (!channel) break;
            progress = true;
            auto target = forwards_.find(port);
            if (target == forwards_.end()) {
                ssh_channel_close(channel);
                ssh_channel_free(channel);
                continue;
            }
            auto relay = std::make_unique<TRelay>(channel, port, target->second);
            // This may finish the relay straight away, for example when the name does not resolve.
            // It is added all the same, so that the loop below reports the error.
            relay->StartConnect();
            relays_.push_back(std::move(relay));
        }
        // The |= evaluates its right side even when progress is already true, so no relay is
        // skipped.
        for (auto& relay : relays_) progress |= relay->Serve();
        for (auto it = relays_.begin(); it != relays_.end();) {
            if (!(*it)->Done()) {
                ++it;
                continue;
            }
            // The error is reported before erase, which destroys the relay and with it the socket
            // and channel.
            if (!(*it)->Error().empty() && (*it)->Target().onError) (*it)->Target().onError((*it)->Error());
            it = relays_.erase(it);
        }
        if (!ssh_is_connected(session_) || (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR))) {
            Lose();
            return false;
        }
        if (Clock::now() >= nextAlive_) {
            // Any packet since the last check counts as a sign of life, not just an answer to an
            // alive message. With a 10-second interval, a count of 3 and a host silent from the
            // start, checks fall at about 10, 22 and 34 seconds, as each unanswered message adds
            // 2; the third ends the connection.
            uint64_t seen = packetCounter_.in_packets;
            if (seen == aliveSeen_)
                ++aliveMissed_;
            else
                aliveMissed_ = 0;
            aliveSeen_ = seen;
            if (aliveMissed_ >= aliveCountMax_) {
                Lose();
                return false;
            }
            // The answer arrives after seen was stored, so the next check finds a higher count.
            // The wait is kept to half the interval and 2 seconds at most because relays pause
            // during it.
            SendAlive(std::min(aliveInterval_ / 2, milliseconds(2000)));
            nextAlive_ = Clock::now() + aliveInterval_;
        }
        return progress;
    }

    // Happens once, as Run no longer calls Serve when lost_ is set. onLost_ must not destroy the
    // connection from here, since that would join the current thread; Connect passes one that only
    // posts a message.
    void Lose() {
        lost_ = true;
        relays_.clear();
        if (onLost_) onLost_();
    }

    ssh_session session_ = nullptr;
    ssh_counter_struct socketCounter_{};
    ssh_counter_struct packetCounter_{};
    milliseconds aliveInterval_;
    int aliveCountMax_;
    milliseconds timeout_;
    int wake_ = -1;
    std::thread thread_;
    std::function<void()> onLost_;

    // Guards stop_ and commands_, which other threads write.
    std::mutex mutex_;
    bool stop_ = false;
    std::deque<std::function<void()>> commands_;

    // Owned by the connection's thread once it runs.
    bool lost_ = false;
    bool requestPending_ = false;
    uint64_t aliveSeen_ = 0;
    int aliveMissed_ = 0;
    Clock::time_point nextAlive_;
    std::map<int, TTarget> forwards_;
    std::vector<std::unique_ptr<TRelay>> relays_;
};

// ---------------------------------------------------------------------------

void TMessageQueue::Post(std::function<void()> message) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(std::move(message));
}

void TMessageQueue::ProcessMessages() {
    // The mutex is released before a message runs, so a message may post others; those are handled
    // in the same call.
    for (;;) {
        std::function<void()> message;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (messages_.empty()) return;
            message = std::move(messages_.front());
            messages_.pop_front();
        }
        message();
    }
}

namespace {
// The host-key algorithms that keep a stored key of this type usable.
const char* HostKeyAlgorithmsFor(const std::string& type) {
    // These algorithms differ in the signature's hash but use the same RSA key, so the key still
    // matches the stored one.
    if (type == "ssh-rsa") return "rsa-sha2-512,rsa-sha2-256,ssh-rsa";
    if (type == "ssh-ed25519") return "ssh-ed25519";
    if (type.rfind("ecdsa-sha2-", 0) == 0) return "ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521";
    return nullptr;
}

TSshServerKey ServerKeyOf(ssh_session session) {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session, &key) != SSH_OK) throw Exception(ssh_get_error(session));
    TSshServerKey result;
    char* base64 = nullptr;
    unsigned char* hash = nullptr;
    size_t hashLength = 0;
    // Failures are collected in ok instead of thrown on the spot, so that the libssh allocations
    // below are released first.
    bool ok = ssh_pki_export_pubkey_base64(key, &base64) == SSH_OK &&
              ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA1, &hash, &hashLength) == 0;
    if (ok) {
        result.Type = ssh_key_type_to_char(ssh_key_type(key));
        result.Fingerprint = HexFingerprint(hash, hashLength);
        std::string text(base64);
        // Base64 turns 4 characters into 3 bytes at most, so the text's length is ample room; the
        // blob is then cut to the decoded length, for example 51 bytes from 68 characters.
        result.Blob.assign(text.size(), '\0');
        size_t length = 0;
        ok = sodium_base642bin(reinterpret_cast<unsigned char*>(result.Blob.data()), result.Blob.size(), text.data(),
                               text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0;
        result.Blob.resize(length);
    }
    if (base64) ssh_string_free_char(base64);
    if (hash) ssh_clean_pubkey_hash(&hash);
    ssh_key_free(key);
    if (!ok) throw Exception("Could not read the server key");
    return result;
}
}  // namespace

TSshClient::TSshClient(std::string name, TMessageQueue& messages) : name_(std::move(name)), messages_(messages) {}

TSshClient::~TSshClient() {
    // Unlike Disconnect, this calls neither the channels' handlers nor afterDisconnect_.
    connected_ = false;
    connection_.reset();
}

void TSshClient::Connect() {
    if (connected_) return;
    // Held locally until the login is complete: an exception on the way destroys it, and the
    // client stays unconnected.
    auto connection = std::make_unique<TConnection>(aliveInterval_, aliveCountMax_, timeout_);
    ssh_session session = connection->Session();
    bool no = false;
    int yes = 1;
    long seconds = static_cast<long>(timeout_.count() / 1000);
    long micros = static_cast<long>(timeout_.count() % 1000) * 1000;
    if (seconds == 0 && micros == 0) micros = 1000;
    // The tunnel's settings are the whole configuration: no user or system
    // SSH configuration and no known-hosts files of other programs.
    ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &no);
    ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    ssh_options_set(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    if (ssh_options_set(session, SSH_OPTIONS_HOST, host_.c_str()) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_PORT, &port_) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_USER, user_.c_str()) != SSH_OK)
        throw Exception(ssh_get_error(session));
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &seconds);
    ssh_options_set(session, SSH_OPTIONS_TIMEOUT_USEC, &micros);
    ssh_options_set(session, SSH_OPTIONS_NODELAY, &yes);
    // A host can have keys of several types. Asking for the stored type gets the key that can be
    // compared, where another type would look like a different key.
    if (storage_)
        if (std::optional<TSshServerKey> stored = storage_->Find(host_))
            if (const char* algorithms = HostKeyAlgorithmsFor(stored->Type))
                ssh_options_set(session, SSH_OPTIONS_HOSTKEYS, algorithms);

    if (ssh_connect(session) != SSH_OK) throw Exception(ssh_get_error(session));
    int keepAlive = tcpKeepAlive_ ? 1 : 0;
    setsockopt(ssh_get_fd(session), SOL_SOCKET, SO_KEEPALIVE, &keepAlive, sizeof keepAlive);

    // The server key, before anything of the login goes to the host.
    TSshServerKey key = ServerKeyOf(session);
    TSshHostKeyStorage::TKeyCheck check =
        storage_ ? storage_->Check(host_, key) : TSshHostKeyStorage::TKeyCheck::Unknown;
    if (check == TSshHostKeyStorage::TKeyCheck::Changed)
        throw Exception(Format("The server key of %s has changed (fingerprint %s) and is refused; to accept the "
                               "new key, remove the host's line from %s",
                               {host_, key.Fingerprint, storage_->FileName()}));
    if (check == TSshHostKeyStorage::TKeyCheck::Unknown) {
        // Stays false without a handler, so an unknown key is refused by default. With no
        // storage_, each key counts as unknown and the handler decides.
        bool accept = false;
        if (onServerKey_) onServerKey_(*this, key, accept);
        if (!accept) throw Exception(Format("The server key of %s was not accepted", {host_}));
    }

    int rc = ssh_userauth_password(session, nullptr, password_.c_str());
    if (rc == SSH_AUTH_PARTIAL)
        throw Exception(Format("The SSH host asks %s for more than a password", {user_}));
    if (rc != SSH_AUTH_SUCCESS)
        throw Exception(Format("Password authentication of %s failed: %s", {user_, ssh_get_error(session)}));

    // Ties a loss message to its connection. If connection 1 is lost but the client has
    // reconnected as 2 before the message runs, 1 no longer matches and connection 2 is left
    // alone.
    unsigned generation = ++generation_;
    std::weak_ptr<int> alive = alive_;
    TMessageQueue& messages = messages_;
    // The connection's thread only posts; members of the client are used when the message runs.
    // The token is tested but not held, so ProcessMessages belongs on the thread that also
    // destroys the client. The queue must outlive the connection.
    connection->Start([this, alive, generation, &messages] {
        messages.Post([this, alive, generation] {
            if (alive.lock()) ConnectionLost(generation);
        });
    });
    // Both members are set before afterConnect_, because a forward channel connected from that
    // handler requires them.
    connection_ = std::move(connection);
    connected_ = true;
    if (afterConnect_) afterConnect_();
}

void TSshClient::ConnectionLost(unsigned generation) {
    if (generation == generation_ && connected_) Disconnect();
}

void TSshClient::Disconnect() {
    if (!connected_) return;
    // Cleared first, so a handler that calls Disconnect again returns at once.
    connected_ = false;
    // Joins the thread and closes the session, which ends the forwardings; the channels below
    // therefore need no Cancel.
    connection_.reset();
    // A copy, because a handler that creates a channel adds to channels_ during the loop.
    std::vector<TSshForwardChannel*> channels = channels_;
    for (TSshForwardChannel* channel : channels)
        if (channel->Connected()) channel->Closed();
    if (afterDisconnect_) afterDisconnect_();
}

// ---------------------------------------------------------------------------

TSshForwardChannel::TSshForwardChannel(std::string name, TSshClient& client)
    : name_(std::move(name)), client_(client) {
    // The channel keeps a reference and signs off in its destructor, so the client has to outlive
    // it.
    client_.channels_.push_back(this);
}

TSshForwardChannel::~TSshForwardChannel() {
    if (connected_ && client_.connection_) {
        int port = sourcePort_;
        TSshClient::TConnection* connection = client_.connection_.get();
        try {
            connection->Invoke([connection, port] { connection->Cancel(port); });
        } catch (const std::exception&) {
            // Ending anyway.
        }
    }
    std::erase(client_.channels_, this);
}

void TSshForwardChannel::Connect() {
    if (connected_) return;
    // Called before the client is checked and the settings are read, so the handler can still
    // connect the client or change ports and destination.
    if (onConnect_) onConnect_();
    if (!client_.Connected() || !client_.connection_) throw Exception("The SSH client is not connected");
    std::weak_ptr<int> alive = alive_;
    TMessageQueue& messages = client_.messages_;
    TTarget target;
    target.host = destHost_;
    target.port = destPort_;
    // Relays call this on the connection's thread; onError_ itself runs later, from
    // ProcessMessages, if the channel still exists.
    target.onError = [this, alive, &messages](const std::string& message) {
        messages.Post([this, alive, message] {
            if (alive.lock() && onError_) onError_(message);
        });
    };
    TSshClient::TConnection* connection = client_.connection_.get();
    int port = sourcePort_;
    // Capturing target by reference is sound because Invoke returns only after the command has
    // run. An exception from Listen passes through here and leaves connected_ false.
    connection->Invoke([connection, port, &target] { connection->Listen(port, std::move(target)); });
    connected_ = true;
}

void TSshForwardChannel::Disconnect() {
    if (!connected_) return;
    connected_ = false;
    if (client_.connection_) {
        TSshClient::TConnection* connection = client_.connection_.get();
        int port = sourcePort_;
        try {
            // Cancel also drops the port's open relays, so connections in progress end here too.
            connection->Invoke([connection, port] { connection->Cancel(port); });
        } catch (const std::exception&) {
            // The forwarding ends with the connection in any case.
        }
    }
    if (onDisconnect_) onDisconnect_();
}

// The client calls this after its connection is gone, so there is nothing left to cancel on the
// host.
void TSshForwardChannel::Closed() {
    connected_ = false;
    if (onDisconnect_) onDisconnect_();
}

}  // namespace kalmor
