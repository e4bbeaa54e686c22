#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/xonLoggerU.h"
#include "server/NotifServer.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

const std::string kEmptyPage = "<HTML><BODY><B>200 OK</B></BODY></HTML>";
constexpr int64_t kMinute = 60 * 1000;

// A relay on a free loopback port with a clock the test moves.
class RelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("Kalmor.ini", "[Notif]\nPort=0\n");
        ASSERT_TRUE(relay_.StartServer());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", relay_.GetPort());
    }
    int64_t Clock() {
        const int64_t now = now_.load();
        if (onClock_) {
            auto once = std::move(onClock_);
            onClock_ = nullptr;
            once();
        }
        return now;
    }
    std::string Get(int32_t id, int* status = nullptr) { return Body(client_->Get("/" + std::to_string(id)), status); }
    std::string Post(int32_t id, const std::string& body, int* status = nullptr) {
        return Body(client_->Post("/" + std::to_string(id), body, "text/plain"), status);
    }
    static std::string Body(const httplib::Result& result, int* status) {
        EXPECT_TRUE(result) << "no answer";
        if (!result) return {};
        if (status) *status = result->status;
        else EXPECT_EQ(result->status, 200);
        return result->body;
    }

    TestDir dir_;
    std::atomic<int64_t> now_{1000};
    std::function<void()> onClock_;
    TdmNotifServer relay_{[this] { return Clock(); }};
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace

TEST_F(RelayTest, PassesPostedLinesToTheOtherClientsOnly) {
    EXPECT_EQ(relay_.GetAddress(), "127.0.0.1");
    EXPECT_EQ(Get(7), kEmptyPage);  // a new client: its store now exists
    EXPECT_EQ(Get(8), kEmptyPage);
    EXPECT_EQ(Post(8, "M,1,2\r\nD,3\n\nC,4,5\r"), "OK");
    EXPECT_EQ(Get(7), "M,1,2\r\nD,3\r\n\r\nC,4,5\r\n");
    EXPECT_EQ(Get(7), kEmptyPage);  // fetched lines are gone
    EXPECT_EQ(Get(8), kEmptyPage);  // the sender's own store got nothing
    // Answered "OK" also when no other client exists.
    EXPECT_EQ(Post(99, "M,1,2"), "OK");
    EXPECT_EQ(relay_.Store().ClientCount(), 2);
}

TEST_F(RelayTest, TakesOnlyNonNegativeIdsAsClients) {
    for (const char* path : {"/", "/abc", "/-1", "/-5", "/2147483648", "/12x", "/1/2"}) {
        SCOPED_TRACE(path);
        for (bool post : {false, true}) {
            auto result = post ? client_->Post(path, "M,1,2", "text/plain") : client_->Get(path);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 404);
            EXPECT_EQ(result->body, "<HTML><BODY><B>404 Not Found</B></BODY></HTML>");
        }
    }
    EXPECT_EQ(relay_.Store().ClientCount(), 0);
    // 0 and the largest id are clients; ids 256 apart share a bucket, not a store.
    for (int32_t id : {0, 2147483647, 5, 261}) EXPECT_EQ(Get(id), kEmptyPage);
    EXPECT_EQ(Post(5, "M,9"), "OK");
    EXPECT_EQ(Get(261), "M,9\r\n");
    EXPECT_EQ(Get(5), kEmptyPage);
    EXPECT_EQ(Get(0), "M,9\r\n");
    EXPECT_EQ(relay_.Store().ClientCount(), 4);
}

TEST_F(RelayTest, HeadAndOtherMethodsKeepTheLines) {
    Get(1);
    Post(2, "M,1,2");
    auto head = client_->Head("/1");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    for (const char* method : {"PUT", "DELETE", "OPTIONS", "PATCH"}) {
        httplib::Request request;
        request.method = method;
        request.path = "/1";
        auto result = client_->send(request);
        ASSERT_TRUE(result) << method;
        EXPECT_EQ(result->status, 200);
    }
    EXPECT_EQ(Get(1), "M,1,2\r\n");
}

TEST_F(RelayTest, RemovesAStoreIdleForMoreThanFifteenMinutes) {
    Get(1);
    Get(2);
    now_ += 15 * kMinute;  // exactly 15 minutes: still served
    Post(3, "M,1");
    EXPECT_EQ(relay_.Store().ClientCount(), 2);
    EXPECT_EQ(Get(1), "M,1\r\n");
    now_ += 1000;  // client 2: 15 min 1 s since its last poll; client 1 polled 1 s ago
    Post(3, "M,2");
    EXPECT_FALSE(relay_.Store().HasClient(2));
    EXPECT_TRUE(relay_.Store().HasClient(1));
    // A POST neither creates nor refreshes the sender's store: idle senders go too.
    now_ += 16 * kMinute;
    Post(1, "M,3");
    EXPECT_EQ(relay_.Store().ClientCount(), 0);
    EXPECT_EQ(Get(2), kEmptyPage);  // a new, empty store: the lines in between are lost
}

TEST_F(RelayTest, KeepsAnIdleStoreThatAPollIsUsing) {
    Get(1);
    now_ += 16 * kMinute;
    // While the poll of client 1 works on its store, another client posts and finds it idle.
    onClock_ = [this] { relay_.Store().AddMessages({"M,1"}, 2); };
    EXPECT_EQ(Get(1), kEmptyPage);
    ASSERT_TRUE(relay_.Store().HasClient(1));
    Post(2, "M,2");
    EXPECT_EQ(Get(1), "M,2\r\n");
}

TEST_F(RelayTest, BoundsTheBodyAndThePendingLines) {
    Get(1);
    Get(2);
    int status = 0;
    Post(3, std::string(kNotifMaxBody + 1, 'M'), &status);
    EXPECT_EQ(status, 413);
    std::string many;
    for (size_t i = 0; i <= kNotifMaxPendingLines; ++i) many += "M\n";
    ASSERT_LE(many.size(), kNotifMaxBody);
    Post(3, many, &status);
    EXPECT_EQ(status, 413);
    EXPECT_EQ(Get(1), kEmptyPage);  // a refused post delivers nothing

    // A client that does not poll fills up: the lines beyond the bound are
    // dropped, its next poll is told so once, then it goes on as before.
    const std::string half(kNotifMaxPendingLines / 2 * 2, '\n');
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Post(3, half), "OK");
    EXPECT_EQ(Get(1, &status), "<HTML><BODY><B>507 Insufficient Storage</B></BODY></HTML>");
    EXPECT_EQ(status, 507);
    Post(3, "M,1");
    EXPECT_EQ(Get(1), "M,1\r\n");
}

// Polls of ever new ids cannot grow the relay without bound: a new client
// beyond kNotifMaxClients stores is refused until stores fall idle, and the
// known clients go on meanwhile.
TEST_F(RelayTest, BoundsTheNumberOfClients) {
    TNotifServerStore& store = relay_.Store();
    const auto most = static_cast<int32_t>(kNotifMaxClients);
    for (int32_t id = 0; id < most; ++id) ASSERT_FALSE(store.FetchMessages(id).refused) << id;
    int status = 0;
    EXPECT_EQ(Get(most, &status), "<HTML><BODY><B>503 Service Unavailable</B></BODY></HTML>");
    EXPECT_EQ(status, 503);
    EXPECT_FALSE(store.HasClient(most));
    Post(most, "M,1");
    EXPECT_EQ(Get(5), "M,1\r\n");
    now_ += 15 * kMinute;
    EXPECT_EQ(Get(5), kEmptyPage);
    now_ += 1000;  // all but client 5 idle for 15 min 1 s
    EXPECT_EQ(Get(most), kEmptyPage);
    EXPECT_EQ(store.ClientCount(), 2);
    EXPECT_TRUE(store.HasClient(5));
    for (int32_t id : {0, 256, most - 1}) EXPECT_FALSE(store.HasClient(id)) << id;
    Post(7, "M,2");
    EXPECT_EQ(Get(5), "M,2\r\n");
    EXPECT_EQ(Get(most), "M,2\r\n");
}

// A few hundred desktop programs connecting at the same moment all get their
// connection at once: none is dropped and left to retry a second later (the
// desktop poller gives up on a connection after one second).
TEST_F(RelayTest, TakesABurstOfConnectionsAtOnce) {
    constexpr int kClients = 300;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(relay_.GetPort()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<pollfd> pending;
    for (int i = 0; i < kClients; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(socket, 0);
        const int started = connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        ASSERT_TRUE(started == 0 || errno == EINPROGRESS) << errno;
        pending.push_back({socket, POLLOUT, 0});
    }
    int connected = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (size_t i = 0; i < pending.size();) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (poll(&pending[i], 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0) break;
        int error = 0;
        socklen_t size = sizeof(error);
        getsockopt(pending[i].fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == 0) ++connected;
        ++i;
    }
    for (const pollfd& socket : pending) close(socket.fd);
    EXPECT_EQ(connected, kClients);
    EXPECT_EQ(Get(1), kEmptyPage);
}

TEST(NotifServer, ListensOnlyWhenAPortIsSet) {
    struct Case {
        const char* ini;
        bool listens;
        int port;  // 0: any
        const char* address;
        std::vector<std::string> args;
    };
    for (const Case& c : {Case{"", false, 0, "", {}}, Case{"[Notif]\nPort=\n", false, 0, "", {}},
                          Case{"[Notif]\nPort=0\n", false, 0, "", {"/nonotifserver"}},
                          Case{"[Notif]\nPort=0\nServer IP=127.0.0.2\n", true, 0, "127.0.0.2", {}},
                          Case{"[Notif]\nPort=abc\n", true, 8091, "127.0.0.1", {}}}) {
        SCOPED_TRACE(c.ini);
        TestDir dir;
        dir.Write("Kalmor.ini", c.ini);
        TdmNotifServer relay;
        EXPECT_EQ(relay.StartServer(c.args), c.listens);
        EXPECT_EQ(relay.IsActive(), c.listens);
        if (!c.listens) continue;
        EXPECT_EQ(relay.GetAddress(), c.address);
        if (c.port) {
            EXPECT_EQ(relay.GetPort(), c.port);
        }
        httplib::Client client(c.address, relay.GetPort());
        auto result = client.Get("/1");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        relay.StopServer();
        EXPECT_FALSE(relay.IsActive());
        EXPECT_FALSE(client.Get("/1"));
    }
}

// With debug logging on for "notif" each request is logged as it starts and
// as it finishes, with what it did in between.
TEST(NotifServer, LogsEachRequestAtDebugLevel) {
    TestDir dir;
    dir.Write("Kalmor.ini", "[Notif]\nPort=0\n[Log]\nDebugCategories=kalmor.notif\n");
    InitLogging(false);
    std::mutex mutex;
    std::vector<std::string> lines;
    AddLogEventAppender("test", [&](const LogEvent& event) {
        std::lock_guard guard(mutex);
        if (event.Level == "DEBUG") lines.push_back(event.Message);
    });
    TdmNotifServer relay;
    ASSERT_TRUE(relay.StartServer());
    httplib::Client client("127.0.0.1", relay.GetPort());
    EXPECT_TRUE(client.Get("/7"));
    EXPECT_TRUE(client.Post("/8", "M,1\nM,2", "text/plain"));
    EXPECT_TRUE(client.Get("/x"));
    relay.StopServer();
    RemoveLogEventAppender("test");
    std::lock_guard guard(mutex);
    EXPECT_EQ(lines, (std::vector<std::string>{"GET: /7 started", "client 7 received 0 messages", "GET: /7 finished",
                                               "POST: /8 started", "client 8 added 2 messages (1 client stores)",
                                               "POST: /8 finished", "GET: /x started", "client not found -1",
                                               "GET: /x finished"}));
}

TEST(NotifServer, ReportsAPortItCannotListenOn) {
    TestDir dir;
    dir.Write("Kalmor.ini", "[Notif]\nPort=0\n");
    TdmNotifServer first;
    ASSERT_TRUE(first.StartServer());
    dir.Write("Kalmor.ini", "[Notif]\nPort=" + std::to_string(first.GetPort()) + "\n");
    TdmNotifServer second;
    EXPECT_THROW(second.StartServer(), std::exception);
    EXPECT_FALSE(second.IsActive());
}

// A stop right after the start ends the listening thread (else the stop
// waits for ever).
TEST(NotifServer, StopsRightAfterItsStart) {
    TestDir dir;
    dir.Write("Kalmor.ini", "[Notif]\nPort=0\n");
    for (int i = 0; i < 200; ++i) {
        TdmNotifServer server;
        ASSERT_TRUE(server.StartServer());
        server.StopServer();
        ASSERT_FALSE(server.IsActive());
    }
}

TEST(NotifServer, SplitsTheBodyIntoLines) {
    struct Case {
        const char* body;
        std::vector<std::string> lines;
    };
    for (const Case& c : {Case{"", {}}, Case{"a", {"a"}}, Case{"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
                          Case{"a\r\n\r\nb\r\n", {"a", "", "b"}}, Case{"\n", {""}}}) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(SplitNotifLines(c.body), c.lines);
    }
}

namespace {

// A connection of the test's own to the relay, to send exactly what a client
// sends and to see what comes back and when the relay closes it.
class RawConnection {
public:
    explicit RawConnection(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    bool Connected() const { return fd_ >= 0; }
    // Sends what the relay takes (it may stop reading and close).
    void Send(std::string_view text) {
        while (!text.empty()) {
            const ssize_t n = send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
            if (n <= 0) return;
            text.remove_prefix(static_cast<size_t>(n));
        }
    }
    void EndSending() { shutdown(fd_, SHUT_WR); }
    // What comes in until the relay closes the connection; false when it is
    // still open after the time.
    bool ClosedWithin(int ms, std::string* received = nullptr) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0) return false;
            char chunk[4096];
            const ssize_t n = recv(fd_, chunk, sizeof(chunk), 0);
            if (n <= 0) return true;
            if (received) received->append(chunk, static_cast<size_t>(n));
        }
    }

private:
    int fd_ = -1;
};

std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

std::string Chunked(size_t bytes, size_t chunk) {
    std::string body;
    for (size_t sent = 0; sent < bytes; sent += chunk) {
        const size_t size = std::min(chunk, bytes - sent);
        char head[32];
        std::snprintf(head, sizeof(head), "%zx\r\n", size);
        body += head + std::string(size, 'M') + "\r\n";
    }
    return body + "0\r\n\r\n";
}

// Raises the limit of open descriptors of the test process to at least the
// number; false when the system's hard limit is lower.
bool EnoughDescriptors(rlim_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= wanted) return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace

// 800 connections that send nothing and 64 that send one byte every two
// seconds: a regular poll is still answered at once.
TEST_F(RelayTest, AnswersAPollWhileManyConnectionsSendNothingOrTrickle) {
    if (!EnoughDescriptors(4096)) GTEST_SKIP() << "the process may not open 4096 descriptors";
    std::vector<std::unique_ptr<RawConnection>> idle, trickling;
    for (int i = 0; i < 800; ++i) idle.push_back(std::make_unique<RawConnection>(relay_.GetPort()));
    const std::string request = "GET /9 HTTP/1.1\r\nHost: relay\r\n\r\n";
    for (int i = 0; i < 64; ++i) {
        trickling.push_back(std::make_unique<RawConnection>(relay_.GetPort()));
        trickling.back()->Send(request.substr(0, 1));
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (size_t sent = 1; sent < request.size() && !done; ++sent) {
            for (int wait = 0; wait < 40 && !done; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (auto& connection : trickling) connection->Send(request.substr(sent, 1));
        }
    });
    httplib::Client poller("127.0.0.1", relay_.GetPort());
    poller.set_connection_timeout(std::chrono::seconds(1));
    poller.set_read_timeout(std::chrono::seconds(1));
    for (int i = 0; i < 5; ++i) {
        const auto started = std::chrono::steady_clock::now();
        const auto answer = poller.Get("/1");
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(answer) << "poll " << i << " got no answer";
        if (!answer) break;
        EXPECT_EQ(answer->status, 200);
        EXPECT_LT(took, std::chrono::seconds(1)) << "poll " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    done = true;
    trickle.join();
    EXPECT_LE(relay_.OpenConnections(), TNotifLimits{}.maxConnections);
}

// The body bound holds however the body comes: announced by its length or
// in chunks; a refused body is read no further and delivers nothing.
TEST_F(RelayTest, BoundsBodiesInChunksLikeOthers) {
    Get(1);
    const std::string head = "POST /3 HTTP/1.1\r\nHost: relay\r\n";
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"20 MiB in chunks", head + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(20 << 20, 64 << 10),
         "HTTP/1.1 413 Payload Too Large"},
        {"one chunk too many", head + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(kNotifMaxBody + 1, 4096),
         "HTTP/1.1 413 Payload Too Large"},
        {"a chunk size beyond the bound", head + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFF\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"a length beyond the bound", head + "Content-Length: 20971520\r\n\r\n" + std::string(64 << 10, 'M'),
         "HTTP/1.1 413 Payload Too Large"},
        {"a coding the relay does not read", head + "Transfer-Encoding: gzip\r\n\r\nM,1", "HTTP/1.1 400 Bad Request"},
        {"length and chunks at once",
         head + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(3, 3), "HTTP/1.1 400 Bad Request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(relay_.GetPort());
        ASSERT_TRUE(connection.Connected());
        std::thread sender([&] {
            connection.Send(c.request);
            connection.EndSending();
        });
        std::string answer;
        EXPECT_TRUE(connection.ClosedWithin(10000, &answer));
        sender.join();
        EXPECT_EQ(StatusLine(answer), c.status);
    }
    EXPECT_EQ(Get(1), kEmptyPage);

    // Within the bound chunks are taken as any body.
    RawConnection connection(relay_.GetPort());
    connection.Send(head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n4\r\nM,1\n\r\n3\r\nM,2\r\n0\r\n\r\n");
    std::string answer;
    EXPECT_TRUE(connection.ClosedWithin(5000, &answer));
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_EQ(Get(1), "M,1\r\nM,2\r\n");
}

namespace {

// A relay with short times and few connections, to see its bounds at work.
class RelayConnections : public ::testing::Test {
protected:
    void Start(TNotifLimits limits) {
        dir_.Write("Kalmor.ini", "[Notif]\nPort=0\n");
        relay_ = std::make_unique<TdmNotifServer>(TNotifClock{}, limits);
        ASSERT_TRUE(relay_->StartServer());
    }
    int Poll(int32_t id) {
        httplib::Client client("127.0.0.1", relay_->GetPort());
        client.set_read_timeout(std::chrono::seconds(2));
        auto answer = client.Get("/" + std::to_string(id));
        return answer ? answer->status : -1;
    }

    TestDir dir_;
    std::unique_ptr<TdmNotifServer> relay_;
};

}  // namespace

TEST_F(RelayConnections, ARequestMustComeInWholeInItsTimeHoweverItTrickles) {
    TNotifLimits limits;
    limits.requestTimeoutMs = 600;
    limits.idleTimeoutMs = 400;
    Start(limits);
    RawConnection idle(relay_->GetPort());
    RawConnection trickling(relay_->GetPort());
    RawConnection keptAlive(relay_->GetPort());
    keptAlive.Send("GET /1 HTTP/1.1\r\nHost: relay\r\n\r\n");
    const auto started = std::chrono::steady_clock::now();
    std::string answer;
    bool closed = false;
    for (char byte : std::string("GET /2 HTTP/1.1\r\nHost: relay\r\n\r\n")) {
        trickling.Send(std::string(1, byte));
        if ((closed = trickling.ClosedWithin(100, &answer))) break;
    }
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(closed);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 408 Request Timeout");
    EXPECT_GE(took, std::chrono::milliseconds(550));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    // No request at all, or none after the last answer: closed when idle.
    EXPECT_TRUE(idle.ClosedWithin(1000));
    answer.clear();
    EXPECT_TRUE(keptAlive.ClosedWithin(1000, &answer));
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_EQ(Poll(1), 200);
}

TEST_F(RelayConnections, AFullRelayClosesTheOldestIdleConnectionFirst) {
    TNotifLimits limits;
    limits.maxConnections = 4;
    limits.requestTimeoutMs = 30000;
    limits.idleTimeoutMs = 30000;
    Start(limits);
    const auto opened = [&](size_t count) {
        for (int i = 0; i < 200 && relay_->OpenConnections() != count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return relay_->OpenConnections() == count;
    };
    std::vector<std::unique_ptr<RawConnection>> idle, reading;
    const auto connect = [&](std::vector<std::unique_ptr<RawConnection>>& into, bool begin) {
        into.push_back(std::make_unique<RawConnection>(relay_->GetPort()));
        if (begin) into.back()->Send("GET /7 HTTP/1.1\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    for (int i = 0; i < 2; ++i) connect(idle, false);
    connect(reading, true);
    connect(idle, false);
    ASSERT_TRUE(opened(4));
    // A poll of a full relay takes the place of the oldest idle connection,
    // not that of a request that has begun.
    for (size_t closed = 0; closed < idle.size(); ++closed) {
        EXPECT_EQ(Poll(1), 200);
        EXPECT_TRUE(idle[closed]->ClosedWithin(1000)) << closed;
        for (size_t open = closed + 1; open < idle.size(); ++open) EXPECT_FALSE(idle[open]->ClosedWithin(0)) << open;
        EXPECT_FALSE(reading[0]->ClosedWithin(0));
        ASSERT_TRUE(opened(3));
        connect(reading, true);
    }
    // With none idle, the request that began first goes.
    EXPECT_EQ(Poll(1), 200);
    EXPECT_TRUE(reading[0]->ClosedWithin(1000));
    for (size_t open = 1; open < reading.size(); ++open) EXPECT_FALSE(reading[open]->ClosedWithin(0)) << open;
}
