#include "server/NotifServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <memory>
#include <thread>
#include <typeinfo>
#include <unordered_set>

#include "base/Exception.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "server/ServerArgs.h"

namespace kalmor {

namespace {

int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

size_t BucketOf(int32_t id) { return static_cast<size_t>(static_cast<uint32_t>(id) % 256u); }

const char* ReasonOf(int status) {
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 507: return "Insufficient Storage";
    default: return "";
    }
}

// The HTTP component's standard one-line page.
void StandardPage(httplib::Response& response, int status) {
    response.status = status;
    response.set_content(std::string("<HTML><BODY><B>") + std::to_string(status) + " " + ReasonOf(status) +
                             "</B></BODY></HTML>",
                         "text/html");
}

}  // namespace

int32_t ParseNotifClientId(const std::string& path) {
    if (path.size() < 2) return -1;
    int32_t value = 0;
    const char* first = path.data() + 1;
    const char* last = path.data() + path.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return -1;
    return value;
}

std::vector<std::string> SplitNotifLines(const std::string& body) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] != '\r' && body[i] != '\n') continue;
        lines.push_back(body.substr(start, i - start));
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
        start = i + 1;
    }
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

void TNotifServerStore::AddMessages(const std::vector<std::string>& lines, int32_t senderId) {
    if (lines.size() > kNotifMaxPendingLines)
        throw Exception(Format("%d lines in one post, at most %d are taken",
                               {static_cast<int64_t>(lines.size()), static_cast<int64_t>(kNotifMaxPendingLines)}));
    // The scan runs over a copy of the list, so that a store removed by
    // another request meanwhile does not make it skip one.
    std::vector<std::shared_ptr<TClientStore>> stores;
    {
        std::shared_lock read(tableLock_);
        stores = stores_;
    }
    const int64_t now = clock_();
    for (const auto& store : stores) {
        if (now - store->lastAccess.load() > kNotifIdleMs) {
            RemoveIdle(store, now);
            continue;
        }
        if (store->id == senderId) continue;
        std::lock_guard guard(store->lock);
        const size_t room = kNotifMaxPendingLines - std::min(kNotifMaxPendingLines, store->lines.size());
        const size_t taken = std::min(room, lines.size());
        store->lines.insert(store->lines.end(), lines.begin(), lines.begin() + static_cast<ptrdiff_t>(taken));
        if (taken < lines.size()) store->overflowed = true;
    }
}

void TNotifServerStore::RemoveIdle(const std::shared_ptr<TClientStore>& store, int64_t now) {
    {
        std::unique_lock write(tableLock_);
        // A poll that looked the store up holds it (users), and one that has
        // polled since the scan began made it active again; a second POST that
        // found it idle at the same moment finds it gone.
        if (store->users.load() > 0 || now - store->lastAccess.load() <= kNotifIdleMs) return;
        if (FindClient(store->id) != store) return;
        RemoveClient(store);
    }
    LogDebug("notif", "removing clientstore " + std::to_string(store->id));
}

TNotifServerStore::Fetched TNotifServerStore::FetchMessages(int32_t clientId) {
    std::shared_ptr<TClientStore> store = GetClient(clientId);
    Fetched fetched;
    if (!store) {
        fetched.refused = true;
        return fetched;
    }
    {
        std::lock_guard guard(store->lock);
        fetched.lines.swap(store->lines);
        fetched.overflowed = store->overflowed;
        store->overflowed = false;
        store->lastAccess.store(clock_());
    }
    store->users.fetch_sub(1);
    return fetched;
}

std::shared_ptr<TClientStore> TNotifServerStore::GetClient(int32_t clientId) {
    {
        std::shared_lock read(tableLock_);
        if (auto found = FindClient(clientId)) {
            found->users.fetch_add(1);
            return found;
        }
    }
    std::unique_lock write(tableLock_);
    auto found = FindClient(clientId);
    if (!found) {
        const int64_t now = clock_();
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
    for (const auto& store : stores_)
        if (store->users.load() == 0 && now - store->lastAccess.load() > kNotifIdleMs) idle.insert(store.get());
    if (idle.empty()) return;
    for (auto& head : buckets_) {
        for (std::shared_ptr<TClientStore>* link = &head; *link;) {
            if (!idle.count(link->get())) {
                link = &(*link)->next;
                continue;
            }
            std::shared_ptr<TClientStore> removed = std::move(*link);
            *link = std::move(removed->next);
        }
    }
    std::erase_if(stores_, [&](const std::shared_ptr<TClientStore>& store) { return idle.count(store.get()) > 0; });
    LogDebug("notif", Format("removed %d idle client stores", {static_cast<int64_t>(idle.size())}));
}

std::shared_ptr<TClientStore> TNotifServerStore::FindClient(int32_t clientId) const {
    for (const std::shared_ptr<TClientStore>* link = &buckets_[BucketOf(clientId)]; *link; link = &(*link)->next)
        if ((*link)->id == clientId) return *link;
    return nullptr;
}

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
        store->next.reset();
        stores_.erase(std::find(stores_.begin(), stores_.end(), store));
        return;
    }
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

int BindNotifListener(httplib::Server& server, const std::string& address, int port) {
    // The HTTP library listens with a queue of five connections: a burst of
    // clients overflows it, and the system drops their connection requests
    // until they retry a second later. The socket it binds is handed to the
    // options below; a second listen on it sets the longer queue.
    auto bound = std::make_shared<socket_t>(INVALID_SOCKET);
    server.set_socket_options([bound](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        *bound = socket;
    });
    const int result = port == 0 ? server.bind_to_any_port(address) : (server.bind_to_port(address, port) ? port : -1);
    if (result < 0) return -1;
    int listening = 0;
    socklen_t size = sizeof(listening);
    if (*bound == INVALID_SOCKET || getsockopt(*bound, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 ||
        !listening || listen(*bound, kNotifListenQueue) != 0)
        LogError("notif", "the listening queue of the relay stays at the HTTP library's default");
    return result;
}

TdmNotifServer::TdmNotifServer(TNotifClock clock) : store_(std::move(clock)) {}

TdmNotifServer::~TdmNotifServer() {
    StopServer();
    LogDebug("server", "TdmNotifServer.DataModuleDestroy");
}

bool TdmNotifServer::StartServer(const std::vector<std::string>& args) {
    if (HasServerSwitch(args, "NONOTIFSERVER") || IsActive()) return false;
    try {
        const std::string portText = ReadIniString("Notif", "Port", "");
        if (portText.empty()) return false;
        int port = 8091;
        {
            int value = 0;
            auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
            if (ec == std::errc() && end == portText.data() + portText.size()) port = value;
        }
        if (port < 0 || port > 65535)
            throw Exception(Format("Port %d is no TCP port", {static_cast<int64_t>(port)}));
        std::string address = ReadIniString("Notif", "Server IP", "");
        if (address.empty()) address = "127.0.0.1";

        auto http = std::make_unique<httplib::Server>();
        http->set_payload_max_length(kNotifMaxBody);
        auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            // The debug texts are built only for a log that takes them, not for every request.
            const bool debug = IsDebugLogEnabled("notif");
            if (debug) LogDebug("notif", request.method + ": " + request.path + " started");
            try {
                const int32_t id = ParseNotifClientId(request.path);
                if (id < 0) {
                    if (debug) LogDebug("notif", "client not found " + std::to_string(id));
                    StandardPage(response, 404);
                } else if (request.method == "POST") {
                    const std::vector<std::string> lines = SplitNotifLines(request.body);
                    if (lines.size() > kNotifMaxPendingLines) {
                        LogError("notif", Format("client %d posted %d lines, more than a client may hold",
                                                 {static_cast<int64_t>(id), static_cast<int64_t>(lines.size())}));
                        StandardPage(response, 413);
                    } else {
                        store_.AddMessages(lines, id);
                        if (debug)
                            LogDebug("notif", Format("client %d added %d messages (%d client stores)",
                                                     {static_cast<int64_t>(id), static_cast<int64_t>(lines.size()),
                                                      static_cast<int64_t>(store_.ClientCount())}));
                        response.status = 200;
                        response.set_content("OK", "text/html");
                    }
                } else if (request.method == "GET") {
                    TNotifServerStore::Fetched fetched = store_.FetchMessages(id);
                    if (fetched.refused) {
                        LogError("notif", Format("client %d refused: %d client stores are active",
                                                 {static_cast<int64_t>(id), static_cast<int64_t>(kNotifMaxClients)}));
                        StandardPage(response, 503);
                    } else {
                        if (debug)
                            LogDebug("notif",
                                     Format("client %d received %d messages",
                                            {static_cast<int64_t>(id), static_cast<int64_t>(fetched.lines.size())}));
                        if (fetched.overflowed) {
                            LogError("notif", Format("client %d missed lines: more than %d were pending",
                                                     {static_cast<int64_t>(id),
                                                      static_cast<int64_t>(kNotifMaxPendingLines)}));
                            StandardPage(response, 507);
                        } else if (fetched.lines.empty()) {
                            StandardPage(response, 200);
                        } else {
                            std::string text;
                            for (const std::string& line : fetched.lines) text += line + "\r\n";
                            response.status = 200;
                            response.set_content(text, "text/html");
                        }
                    }
                } else {
                    // HEAD and the other methods poll nothing: the lines stay.
                    StandardPage(response, 200);
                }
            } catch (const std::exception& error) {
                LogError("notif", error.what());
                StandardPage(response, 500);
            }
            if (debug) LogDebug("notif", request.method + ": " + request.path + " finished");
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
                    if (raised) std::rethrow_exception(raised);
                } catch (const std::exception& error) {
                    LogError("notif", std::string("Notif Server Exception ") + typeid(error).name() + ": " +
                                          error.what());
                } catch (...) {
                    LogError("notif", "Notif Server Exception (unknown)");
                }
                StandardPage(response, 500);
            });
        const int bound = BindNotifListener(*http, address, port);
        if (bound < 0)
            throw Exception(Format("cannot listen on %s port %d", {address, static_cast<int64_t>(port)}));
        http_ = std::move(http);
        port_ = bound;
        address_ = address;
        auto ended = std::make_shared<std::atomic<bool>>(false);
        thread_ = std::thread([server = http_.get(), ended] {
            if (!server->listen_after_bind()) LogError("notif", "Notif Listen Exception: the listening ended");
            *ended = true;
        });
        // A stop only reaches a server that already listens: wait for it, so
        // that a stop right after the start cannot leave the thread listening.
        while (!http_->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        LogInfo("notif", "Notification-Server started");
        return true;
    } catch (const std::exception& error) {
        LogError("http", std::string("Error on starting Notification-Server: ") + error.what());
        throw;
    }
}

void TdmNotifServer::StopServer() {
    if (!IsActive()) return;
    http_->stop();
    thread_.join();
    http_.reset();
    port_ = 0;
    LogInfo("notif", "Notification-Server stopped");
}

}  // namespace kalmor
