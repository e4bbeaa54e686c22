/*
 * Passes lines between polling clients. TNotifConnections hands over a whole request,
 * TRequestStream plays it to the HTTP library, and the library calls ServeRelayRequest, which
 * posts to or polls the TNotifServerStore; the collected reply goes back to the connections. The
 * store keeps each client both in a hash chain and in a list, which must hold the same clients.
 * tableLock_ guards these two, and each client's own lock guards its pending lines.
 */
#include "server/NotifServer.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <string_view>
#include <memory>
#include <typeinfo>
#include <unordered_set>

#include "base/Exception.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "server/NotifConnections.h"
#include "server/ServerArgs.h"

namespace kalmor {

namespace {

// The default clock. A steady clock does not jump when the system time is set, which would make
// clients idle too early or too late.
int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The cast to unsigned keeps the index in 0 to 255 for negative ids too: 300 gives 44, and -1
// gives 255.
size_t BucketOf(int32_t id) { return static_cast<size_t>(static_cast<uint32_t>(id) % 256u); }

// The HTTP component's standard one-line page.
void StandardPage(httplib::Response& response, int status) {
    response.status = status;
    response.set_content(NotifStandardPage(status), "text/html");
}

// The HTTP library works on a whole request that the relay's connections
// read before; what it writes is collected and sent by them.
class TRelayHttp final : public httplib::Server {
public:
    using httplib::Server::process_request;
};

// One request held in memory, shown to the library as a connection. It keeps a reference to the
// exchange, so it must not outlive it; the reply gathers in written.
class TRequestStream final : public httplib::Stream {
public:
    explicit TRequestStream(const TNotifExchange& exchange)
        : exchange_(exchange), swallowContinue_(exchange.continueSent) {}
    bool is_readable() const override { return read_ < exchange_.request.size(); }
    bool is_writable() const override { return true; }
    // Gives at most what is left of the request, and 0 once all of it is read.
    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, exchange_.request.size() - read_);
        std::memcpy(ptr, exchange_.request.data() + read_, n);
        read_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        // The relay answered "100 Continue" itself before the body came.
        static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        // Only one write of exactly this text is dropped, and it is reported as written so that
        // the library carries on. Otherwise the client would get the line a second time, in front
        // of the reply.
        if (swallowContinue_ && std::string_view(ptr, size) == kContinue) {
            swallowContinue_ = false;
            return static_cast<ssize_t>(size);
        }
        written.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = exchange_.remoteIp;
        port = exchange_.remotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = exchange_.localIp;
        port = exchange_.localPort;
    }
    // No socket stands behind this stream; the connections do the real reading and sending.
    socket_t socket() const override { return INVALID_SOCKET; }

    std::string written;

private:
    const TNotifExchange& exchange_;
    size_t read_ = 0;
    bool swallowContinue_;
};

}  // namespace

// The first character is skipped unseen. "/42" gives 42; "/", "/12a" and "/2147483648" (too large
// for 32 bits) give -1. A minus sign is read, so "/-5" gives -5, and the caller must refuse all
// negative results, not just -1.
int32_t ParseNotifClientId(const std::string& path) {
    if (path.size() < 2) return -1;
    int32_t value = 0;
    const char* first = path.data() + 1;
    const char* last = path.data() + path.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return -1;
    return value;
}

// Empty lines between breaks are kept: "a", CR LF, CR LF, "b" gives "a", "" and "b".
std::vector<std::string> SplitNotifLines(const std::string& body) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\r' && body[i] != '\n') continue;
        lines.push_back(body.substr(start, i - start));
        // The LF of a CR LF is skipped here; it would otherwise end a second, empty line.
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text after the last break is a line too. After a final break start equals the size, so
    // nothing is added, and an empty body gives no lines.
    if (start < body.size()) lines.push_back(body.substr(start));
    return lines;
}

TNotifServerStore::TNotifServerStore(TNotifClock clock)
    : clock_(clock ? std::move(clock) : TNotifClock(SteadyMilliseconds)) {}

TNotifServerStore::~TNotifServerStore() {
    // Unlink the chains one by one (a long chain would otherwise be freed recursively).
    for (auto& head : buckets_)
        while (head) head = std::move(head->next);
}

// A post that is too large raises before any store is touched. The poster needs no store of its
// own, and posting does not count as a poll, so a client that only posts becomes idle.
void TNotifServerStore::AddMessages(const std::vector<std::string>& lines, int32_t senderId) {
    if (lines.size() > kNotifMaxPendingLines)
        throw Exception(Format("%d lines in one post, at most %d are taken",
                               {static_cast<int64_t>(lines.size()), static_cast<int64_t>(kNotifMaxPendingLines)}));
    // The scan runs over a copy of the list, so that a store removed by
    // another request meanwhile does not make it skip one.
    std::vector<std::shared_ptr<TClientStore>> stores;
    {
        // Held only for the copy: RemoveIdle below takes the same lock for writing and would block
        // forever if this thread still held it. The copied pointers keep the stores alive during
        // the scan.
        std::shared_lock read(tableLock_);
        stores = stores_;
    }
    const int64_t now = clock_();
    for (const auto& store : stores) {
        // Exactly kNotifIdleMs is still active. This comes before the test for the sender, so the
        // sender's own idle store is removed as well.
        if (now - store->lastAccess.load() > kNotifIdleMs) {
            RemoveIdle(store, now);
            continue;
        }
        if (store->id == senderId) continue;
        std::lock_guard guard(store->lock);
        // The inner minimum keeps the unsigned subtraction from wrapping below zero. With 19990
        // lines pending and 30 posted, room is 10: the first 10 are kept, 20 are dropped and
        // overflowed is set.
        const size_t room = kNotifMaxPendingLines - std::min(kNotifMaxPendingLines, store->lines.size());
        const size_t taken = std::min(room, lines.size());
        store->lines.insert(store->lines.end(), lines.begin(), lines.begin() + static_cast<ptrdiff_t>(taken));
        if (taken < lines.size()) store->overflowed = true;
    }
}

// Takes tableLock_ for writing itself, so the caller must not hold it. The store was judged idle
// without that lock, hence the second look inside.
void TNotifServerStore::RemoveIdle(const std::shared_ptr<TClientStore>& store, int64_t now) {
    {
        std::unique_lock write(tableLock_);
        // A poll that looked the store up holds it (users), and one that has
        // polled since the scan began made it active again; a second POST that
        // found it idle at the same moment finds it gone.
        if (store->users.load() > 0 || now - store->lastAccess.load() <= kNotifIdleMs) return;
        // Compares the stores, not just the ids: the client may have a new store by now, which has
        // to stay.
        if (FindClient(store->id) != store) return;
        RemoveClient(store);
    }
    LogDebug("notif", "removing clientstore " + std::to_string(store->id));
}

// Lines are taken and removed in one step, so a line is handed to one poll only, even when two
// polls of a client overlap.
TNotifServerStore::Fetched TNotifServerStore::FetchMessages(int32_t clientId) {
    std::shared_ptr<TClientStore> store = GetClient(clientId);
    Fetched fetched;
    if (!store) {
        fetched.refused = true;
        return fetched;
    }
    {
        std::lock_guard guard(store->lock);
        // The swap leaves an empty queue without copying a line, so posts wait only briefly for
        // the lock.
        fetched.lines.swap(store->lines);
        fetched.overflowed = store->overflowed;
        store->overflowed = false;
        store->lastAccess.store(clock_());
    }
    // Only after lastAccess is set: in the other order a removal could find the store without
    // users and with its old time.
    store->users.fetch_sub(1);
    return fetched;
}

// Known clients are found under the shared lock, so polls do not hold each other up; only a new
// client needs the table alone.
std::shared_ptr<TClientStore> TNotifServerStore::GetClient(int32_t clientId) {
    {
        std::shared_lock read(tableLock_);
        if (auto found = FindClient(clientId)) {
            // Counted while tableLock_ is still held. A removal needs that lock for writing, so it
            // either comes before the lookup or sees the user.
            found->users.fetch_add(1);
            return found;
        }
    }
    std::unique_lock write(tableLock_);
    // Looked up again, because another poll of the same client may have created the store between
    // the two locks.
    auto found = FindClient(clientId);
    if (!found) {
        const int64_t now = clock_();
        // The sweep over all stores is made only when the table is full. If it frees nothing, the
        // new client is refused, while known clients are still served.
        if (stores_.size() >= kNotifMaxClients) RemoveAllIdle(now);
        if (stores_.size() >= kNotifMaxClients) return nullptr;
        found = std::make_shared<TClientStore>(clientId, now);
        InsertClient(found);
    }
    found->users.fetch_add(1);
    return found;
}

void TNotifServerStore::RemoveAllIdle(int64_t now) {
    // Chosen once, so that the chains and the list lose the same stores even
    // when a poll refreshes one meanwhile.
    std::unordered_set<const TClientStore*> idle;
    // The set holds plain addresses. They stay valid while the chains are unlinked, since stores_
    // owns the stores until the erase at the end.
    for (const auto& store : stores_)
        if (store->users.load() == 0 && now - store->lastAccess.load() > kNotifIdleMs) idle.insert(store.get());
    if (idle.empty()) return;
    for (auto& head : buckets_) {
        // link is the pointer that leads to the store looked at, be it the bucket's head or the
        // next of the store before, so both are unlinked alike.
        for (std::shared_ptr<TClientStore>* link = &head; *link;) {
            if (!idle.count(link->get())) {
                link = &(*link)->next;
                continue;
            }
            // removed keeps the store alive while its next is moved out. link stays where it is
            // and now leads to the following store: in A, B, C with B idle, A's next becomes C,
            // which is looked at in the next round.
            std::shared_ptr<TClientStore> removed = std::move(*link);
            *link = std::move(removed->next);
        }
    }
    std::erase_if(stores_, [&](const std::shared_ptr<TClientStore>& store) { return idle.count(store.get()) > 0; });
    LogDebug("notif", Format("removed %d idle client stores", {static_cast<int64_t>(idle.size())}));
}

// Walks over pointers to the links, so that the shared count is raised only for the store
// returned.
std::shared_ptr<TClientStore> TNotifServerStore::FindClient(int32_t clientId) const {
    for (const std::shared_ptr<TClientStore>* link = &buckets_[BucketOf(clientId)]; *link; link = &(*link)->next)
        if ((*link)->id == clientId) return *link;
    return nullptr;
}

// Does not look for an existing store with the same id: the caller has to do so under the same
// write lock.
void TNotifServerStore::InsertClient(const std::shared_ptr<TClientStore>& store) {
    std::shared_ptr<TClientStore>& head = buckets_[BucketOf(store->id)];
    store->next = head;
    head = store;
    stores_.push_back(store);
}

void TNotifServerStore::RemoveClient(const std::shared_ptr<TClientStore>& store) {
    for (std::shared_ptr<TClientStore>* link = &buckets_[BucketOf(store->id)]; *link; link = &(*link)->next) {
        if (*link != store) continue;
        *link = store->next;
        // A scan may still hold the removed store; without the reset it would keep the rest of the
        // chain alive too.
        store->next.reset();
        stores_.erase(std::find(stores_.begin(), stores_.end(), store));
        return;
    }
    // Reached only when the store is not in its chain; the list is then left as it was.
    throw Exception(Format("Error removing Clientstore %d: not found.", {static_cast<int64_t>(store->id)}));
}

int32_t TNotifServerStore::ClientCount() const {
    std::shared_lock read(tableLock_);
    return static_cast<int32_t>(stores_.size());
}

bool TNotifServerStore::HasClient(int32_t clientId) const {
    std::shared_lock read(tableLock_);
    return FindClient(clientId) != nullptr;
}

namespace {

// The port of the ini file's text: its number, 8091 for a text that is no
// number; "Port %d is no TCP port" outside 0 to 65535.
int RelayPort(const std::string& portText) {
    // The default stays unless the whole text is a number that fits an int: "80x" and
    // "99999999999" give 8091, while "70000" is read and then raises.
    int port = 8091;
    int value = 0;
    auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (ec == std::errc() && end == portText.data() + portText.size()) port = value;
    if (port < 0 || port > 65535) throw Exception(Format("Port %d is no TCP port", {static_cast<int64_t>(port)}));
    return port;
}

// A client's lines posted: kept for its polls unless there are more than it may hold.
void ServePost(TNotifServerStore& store, int32_t id, const httplib::Request& request, httplib::Response& response,
               bool debug) {
    const std::vector<std::string> lines = SplitNotifLines(request.body);
    // Checked here although AddMessages checks it too: its exception would be answered with 500
    // instead of 413.
    if (lines.size() > kNotifMaxPendingLines) {
        LogError("notif", Format("client %d posted %d lines, more than a client may hold",
                                 {static_cast<int64_t>(id), static_cast<int64_t>(lines.size())}));
        StandardPage(response, 413);
        return;
    }
    store.AddMessages(lines, id);
    if (debug)
        LogDebug("notif", Format("client %d added %d messages (%d client stores)",
                                 {static_cast<int64_t>(id), static_cast<int64_t>(lines.size()),
                                  static_cast<int64_t>(store.ClientCount())}));
    response.status = 200;
    response.set_content("OK", "text/html");
}

// A client's poll: the lines pending for it, one a line.
void ServeGet(TNotifServerStore& store, int32_t id, httplib::Response& response, bool debug) {
    // The poll has emptied the store at this point, whatever is answered below.
    TNotifServerStore::Fetched fetched = store.FetchMessages(id);
    if (fetched.refused) {
        LogError("notif", Format("client %d refused: %d client stores are active",
                                 {static_cast<int64_t>(id), static_cast<int64_t>(kNotifMaxClients)}));
        StandardPage(response, 503);
        return;
    }
    if (debug)
        LogDebug("notif", Format("client %d received %d messages",
                                 {static_cast<int64_t>(id), static_cast<int64_t>(fetched.lines.size())}));
    // Tested before the lines are looked at: after an overflow the client gets 507 alone, and the
    // lines just fetched are not sent.
    if (fetched.overflowed) {
        LogError("notif", Format("client %d missed lines: more than %d were pending",
                                 {static_cast<int64_t>(id), static_cast<int64_t>(kNotifMaxPendingLines)}));
        StandardPage(response, 507);
    } else if (fetched.lines.empty()) {
        // A 200 as well, but with the standard page as its body instead of lines.
        StandardPage(response, 200);
    } else {
        std::string text;
        for (const std::string& line : fetched.lines) text += line + "\r\n";
        response.status = 200;
        response.set_content(text, "text/html");
    }
}

// One request of the relay: the client's id from the path, then its post
// or poll; HEAD and the other methods poll nothing (the lines stay).
void ServeRelayRequest(TNotifServerStore& store, const httplib::Request& request, httplib::Response& response) {
    // The debug texts are built only for a log that takes them, not for every request.
    const bool debug = IsDebugLogEnabled("notif");
    if (debug) LogDebug("notif", request.method + ": " + request.path + " started");
    // Errors from parsing, posting or polling end here as a logged 500, so they do not reach the
    // library's exception handler.
    try {
        const int32_t id = ParseNotifClientId(request.path);
        // Catches -1 for unreadable text as well as negative numbers that were read, so the store
        // is asked only for ids from 0 up.
        if (id < 0) {
            if (debug) LogDebug("notif", "client not found " + std::to_string(id));
            StandardPage(response, 404);
        } else if (request.method == "POST") {
            ServePost(store, id, request, response, debug);
        } else if (request.method == "GET") {
            ServeGet(store, id, response, debug);
        } else {
            // The library sends HEAD to the handlers for GET, so HEAD arrives here too and must
            // not empty a store.
            StandardPage(response, 200);
        }
    } catch (const std::exception& error) {
        LogError("notif", error.what());
        StandardPage(response, 500);
    }
    if (debug) LogDebug("notif", request.method + ": " + request.path + " finished");
}

}  // namespace

TdmNotifServer::TdmNotifServer(TNotifClock clock, TNotifLimits limits)
    : store_(std::move(clock)), limits_(limits) {}

TdmNotifServer::~TdmNotifServer() {
    // The connections call back into store_, so they have to end before the members are destroyed.
    StopServer();
    LogDebug("server", "TdmNotifServer.DataModuleDestroy");
}

// Also answers false when the relay is already running, which then goes on unchanged. The members
// are set only after everything has succeeded, so a failed start leaves the relay off.
bool TdmNotifServer::StartServer(const std::vector<std::string>& args) {
    if (HasServerSwitch(args, "NONOTIFSERVER") || IsActive()) return false;
    try {
        const std::string portText = ReadIniString("Notif", "Port", "");
        if (portText.empty()) return false;
        const int port = RelayPort(portText);
        std::string address = ReadIniString("Notif", "Server IP", "");
        // The loopback address: without a setting only programs on the same machine can reach the
        // relay.
        if (address.empty()) address = "127.0.0.1";

        auto http = std::make_unique<TRelayHttp>();
        http->set_payload_max_length(limits_.maxBody);
        // Keeps this, so the server object has to stay in place while the relay runs; its copying
        // is deleted.
        auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            ServeRelayRequest(store_, request, response);
        };
        http->Get(".*", handle);
        http->Post(".*", handle);
        http->Put(".*", handle);
        http->Patch(".*", handle);
        http->Delete(".*", handle);
        http->Options(".*", handle);
        http->set_exception_handler(
            [](const httplib::Request&, httplib::Response& response, std::exception_ptr raised) {
                try {
                    // Throwing it again is the way to reach the type and text behind an
                    // exception_ptr.
                    if (raised) std::rethrow_exception(raised);
                } catch (const std::exception& error) {
                    LogError("notif", std::string("Notif Server Exception ") + typeid(error).name() + ": " +
                                          error.what());
                } catch (...) {
                    LogError("notif", "Notif Server Exception (unknown)");
                }
                StandardPage(response, 500);
            });
        auto gate = std::make_unique<TNotifConnections>(limits_);
        // Gives the port really bound, which differs from port when that is 0, or a negative
        // number on failure.
        const int bound = gate->Listen(address, port, kNotifListenQueue);
        if (bound < 0)
            throw Exception(Format("cannot listen on %s port %d", {address, static_cast<int64_t>(port)}));
        // Keeps a plain pointer to the library's server. The move into http_ below passes on
        // ownership but leaves the object where it is, so the pointer stays valid until http_ is
        // reset.
        gate->Start([server = http.get()](const TNotifExchange& exchange) {
            TRequestStream stream(exchange);
            bool closed = false;
            const bool served = server->process_request(stream, exchange.last, closed, nullptr);
            // The second value asks for the connection to be closed: when the library could not
            // serve the request, or when it set closed itself.
            return TNotifReply{std::move(stream.written), !served || closed};
        });
        http_ = std::move(http);
        gate_ = std::move(gate);
        port_ = bound;
        address_ = address;
        LogInfo("notif", "Notification-Server started");
        return true;
    } catch (const std::exception& error) {
        LogError("http", std::string("Error on starting Notification-Server: ") + error.what());
        // The caller learns of the failure as well; the log entry alone would look like a relay
        // that is switched off.
        throw;
    }
}

// Does nothing when the relay is off, so it may be called twice. store_ is not cleared: pending
// lines are still there after a new start.
void TdmNotifServer::StopServer() {
    if (!IsActive()) return;
    // The gate goes first, because its handler uses the server that http_ owns.
    gate_->Stop();
    gate_.reset();
    http_.reset();
    port_ = 0;
    LogInfo("notif", "Notification-Server stopped");
}

size_t TdmNotifServer::OpenConnections() const { return gate_ ? gate_->OpenConnections() : 0; }

}  // namespace kalmor
