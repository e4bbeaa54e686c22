#pragma once
// The notification relay: a small HTTP service that passes change-notification
// lines between the programs working on one database (the client side is
// app/Notif.h; the relay never looks inside a line).
//
// Protocol: the path is "/" and the client id in decimal (0 to 2147483647;
// anything else is answered 404). POST publishes the body's lines (split at
// CR LF, CR or LF) to every other active client and answers "OK"; GET polls:
// the lines pending for the client, each followed by CR LF, removed from its
// store (none pending: the standard one-line page). HEAD and every other
// method answer the standard page and leave the store alone. A client that has
// not polled for 15 minutes is idle and its store is removed by the next POST.
//
// Bounds (docs/NotifRelay.md): the connections and the time a request may
// take to come in are bounded by server/NotifConnections.h; a request body of
// at most kNotifMaxBody bytes (413 beyond, in chunks too), at most kNotifMaxPendingLines pending lines per client (a POST
// with more lines is answered 413; lines that do not fit a store are dropped,
// and that client's next poll is answered 507 once, so that it knows it missed
// changes), at most kNotifMaxClients client stores (the poll of a further
// client is answered 503 while none of them is idle).
//
// Settings: Kalmor.ini [Notif] "Port" (empty or missing: the relay stays off;
// not a number: 8091; 0: any free port), "Server IP" (the listening address,
// default 127.0.0.1).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "server/NotifConnections.h"

namespace httplib {
class Server;
}

namespace kalmor {

inline constexpr size_t kNotifMaxPendingLines = 20000;
// Client stores at most; a poll of a new client beyond them first removes the
// idle stores, and is refused when none is idle.
inline constexpr size_t kNotifMaxClients = 10000;
// Connections the listening socket queues before they are taken (the
// system's own limit, net.core.somaxconn, may cut it); the relay takes them
// at once, up to its bound of open connections (TNotifLimits).
inline constexpr int kNotifListenQueue = 1024;
// A client that has not polled for longer than this is idle.
inline constexpr int64_t kNotifIdleMs = 15 * 60 * 1000;

// The relay's clock in milliseconds; it only needs to run forward.
using TNotifClock = std::function<int64_t()>;

// The queue of one client.
struct TClientStore {
    explicit TClientStore(int32_t clientId, int64_t now) : id(clientId), lastAccess(now) {}
    const int32_t id;
    std::mutex lock;                  // guards lines and overflowed
    std::vector<std::string> lines;   // not yet fetched
    bool overflowed = false;          // lines were dropped since the last poll
    std::atomic<int64_t> lastAccess;  // creation or last poll
    std::atomic<int32_t> users{0};    // polls working on the store now
    std::shared_ptr<TClientStore> next;  // in the same bucket
};

// The table of all client stores (any thread).
class TNotifServerStore {
public:
    explicit TNotifServerStore(TNotifClock clock = {});
    ~TNotifServerStore();
    TNotifServerStore(const TNotifServerStore&) = delete;
    TNotifServerStore& operator=(const TNotifServerStore&) = delete;

    // Appends the lines to every other active store; removes idle stores that
    // no poll is using. Raises for more lines than one store may hold.
    void AddMessages(const std::vector<std::string>& lines, int32_t senderId);
    struct Fetched {
        std::vector<std::string> lines;
        bool overflowed = false;  // lines for this client were dropped
        bool refused = false;     // a new client, and kNotifMaxClients stores are active
    };
    // The client's pending lines (its store created first when missing); the
    // store is emptied and counts as polled now.
    Fetched FetchMessages(int32_t clientId);
    int32_t ClientCount() const;
    // Whether the client has a store (for tests and the log).
    bool HasClient(int32_t clientId) const;

private:
    // Returns the store with one more user (the caller takes it off again);
    // none when the client is new and the table is full of active stores.
    std::shared_ptr<TClientStore> GetClient(int32_t clientId);
    // Callers hold tableLock_.
    std::shared_ptr<TClientStore> FindClient(int32_t clientId) const;
    void InsertClient(const std::shared_ptr<TClientStore>& store);
    void RemoveClient(const std::shared_ptr<TClientStore>& store);
    void RemoveIdle(const std::shared_ptr<TClientStore>& store, int64_t now);
    // Removes every idle store that no poll is using; the caller holds
    // tableLock_ for writing.
    void RemoveAllIdle(int64_t now);

    TNotifClock clock_;
    mutable std::shared_mutex tableLock_;
    std::shared_ptr<TClientStore> buckets_[256];
    std::vector<std::shared_ptr<TClientStore>> stores_;
};

// The client id of a request path: the text after the first character as a
// signed 32-bit integer, -1 for text that is none.
int32_t ParseNotifClientId(const std::string& path);
// The lines of a body split at CR LF, CR or LF; a final break adds no line.
std::vector<std::string> SplitNotifLines(const std::string& body);

// The relay in the server program.
class TdmNotifServer {
public:
    explicit TdmNotifServer(TNotifClock clock = {}, TNotifLimits limits = {});
    ~TdmNotifServer();
    TdmNotifServer(const TdmNotifServer&) = delete;
    TdmNotifServer& operator=(const TdmNotifServer&) = delete;

    // Reads [Notif] and starts listening; does nothing with the switch
    // NONOTIFSERVER in args or without a Port. Answers whether it listens.
    // Raises (logged) when it cannot listen.
    bool StartServer(const std::vector<std::string>& args = {});
    // Stops listening (waits for the listening thread).
    void StopServer();
    bool IsActive() const { return gate_ != nullptr; }
    // The port listened on (the chosen one for Port 0); 0 while off.
    int GetPort() const { return port_; }
    const std::string& GetAddress() const { return address_; }
    TNotifServerStore& Store() { return store_; }
    // Connections open now.
    size_t OpenConnections() const;

private:
    TNotifServerStore store_;
    TNotifLimits limits_;
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<TNotifConnections> gate_;
    int port_ = 0;
    std::string address_;
};

}  // namespace kalmor
