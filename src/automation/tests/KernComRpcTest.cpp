/*
 * Runs an RPC server on a Unix socket in the test's own process and talks to it as a client, one
 * JSON-RPC message per line. The fixture binds the server to a socket in a folder of its own, and
 * Connect turns an object of the test space into the handle that later requests name. The server
 * moves only while the test's thread pumps it, so a test that has to send or read at the same time
 * does that on a second thread. The tests follow handles from lookup to release, check how COM and
 * protocol errors come back, and end with stalled clients and the file rights of the socket and
 * its folder.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <filesystem>
#include <thread>
#include <nlohmann/json.hpp>

#include "ComTestSpace.h"
#include "RpcTestClient.h"
#include "automation/rpc/KernComRpc.h"

using namespace kalmor;
using namespace kalmor::test;
using json = nlohmann::json;

namespace {

// Each test gets a running server and a fresh object space. SetUp asserts that Start worked, since
// no request could be answered otherwise.
class KernComRpc : public ComTestSpace {
protected:
    void SetUp() override {
        ComTestSpace::SetUp();
        // The process id in the name keeps test programs that run at the same time off each
        // other's socket.
        folder_ = std::filesystem::temp_directory_path() / ("kalmor-rpc-" + std::to_string(getpid()));
        ASSERT_TRUE(server_.Start((folder_ / "automation.sock").string()));
    }
    void TearDown() override {
        // Stopped before the folder goes, so the socket is not deleted under a listening server,
        // and before the base class ends the objects that the handles stand for.
        server_.Stop();
        std::filesystem::remove_all(folder_);
        ComTestSpace::TearDown();
    }

    // A connected client whose first handle is the object's adapter.
    int64_t Connect(RpcTestClient& client, TKernObject* object) {
        EXPECT_TRUE(client.Connected());
        // A connect succeeds as soon as the kernel has queued it, so Connected() can be true
        // before the server has accepted. The loop pumps the server until the connection shows up
        // and gives up after 500 rounds.
        for (int i = 0; i < 500 && server_.ConnectionIds().empty(); ++i) server_.WaitAndProcess(20);
        const auto ids = server_.ConnectionIds();
        // Calling back() on an empty list would be undefined, so 0 is returned when no connection
        // came.
        if (ids.empty()) return 0;
        // Takes the last id in the list, which is the right one as long as a test connects a
        // single client. The handle is made directly on the server side, without a request.
        return server_.Connection(ids.back())->HandleFor(AdapterOf(object), IID_IXonObject);
    }

    // Requests whose answers are far more than a connection holds unread.
    static std::string UnreadBatch(int64_t handle) {
        // With a one-digit handle a request has 95 characters, and a newline stands between two of
        // them, so the 40000 requests come to about 3.8 MB. The last request gets no newline here.
        std::string batch;
        const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"getIDsOfNames","params":{"handle":)" +
                                    std::to_string(handle) + R"(,"names":["MemberCount"]}})";
        for (int i = 0; i < 40000; ++i) batch += (i ? "\n" : "") + request;
        return batch;
    }

    // SetUp only chooses this path; the folder itself comes into being through Start.
    std::filesystem::path folder_;
    TComRpcServer server_;
};

// An invoke result wraps a variant: the outer "value" is the object with "vt" and "value", the
// inner one the handle number. On a const json, operator[] needs the key to exist, so this is fit
// for successful answers only.
int64_t HandleOf(const json& result) { return result["value"]["value"].get<int64_t>(); }

}  // namespace

// Reaches one object by two routes, the Member call and an Eval expression. Equal handles show
// that a connection knows an object it has already handed out, and the comparison with the
// starting handle rules out that both routes just returned the notiz itself.
TEST_F(KernComRpc, TheSameObjectComesBackAsTheSameHandle) {
    TNotiz* notiz = NewNotiz("a");
    TNotiz* entry = NewNotiz("b");
    notiz->SetEintragObject(entry);
    RpcTestClient client(server_.SocketPath());
    const int64_t handle = Connect(client, notiz);
    const json first = client.Invoke(server_, handle, "Member", json::array({RpcTestClient::BStr("Eintrag")}));
    const json second = client.Invoke(server_, handle, "Eval", json::array({RpcTestClient::BStr("self.Eintrag")}));
    // Asserted before HandleOf, which would look up a missing key if the call had failed.
    ASSERT_TRUE(first.contains("value")) << first.dump();
    EXPECT_EQ(HandleOf(first), HandleOf(second));
    EXPECT_NE(HandleOf(first), handle);
    const json name = client.Invoke(server_, HandleOf(first), "className");
    EXPECT_EQ(name["value"], (json{{"vt", "bstr"}, {"value", "Notiz"}}));

    // A handle of another interface is another handle; the list's own.
    const json list = client.Request(server_, "queryInterface", {{"handle", handle}, {"interface", "IXonObjectList"}});
    // Errors travel as signed 32-bit numbers: 0x80004002 arrives as -2147467262, hence the cast.
    EXPECT_EQ(list["error"]["code"], static_cast<int32_t>(E_NOINTERFACE));
}

// Every row must fail with its own code. HRESULTs tell of the object or its dispatch, while -32601
// (method not found) and -32602 (invalid params) are the codes of JSON-RPC itself.
TEST_F(KernComRpc, CallsThatReachNoMemberAnswerTheirDispatchErrors) {
    TNotiz* notiz = NewNotiz("a");
    notiz->EintragIDMember()->SetAsString("N-1");
    RpcTestClient client(server_.SocketPath());
    const int64_t handle = Connect(client, notiz);
    struct Case {
        const char* method;
        json params;
        int64_t code;
    };
    // The rows differ in how far a request gets. 70000 does not fit an i2, whose largest value is
    // 32767, so it is refused as a bad parameter, although Eval exists and the argument count is
    // right; handle 999 was never given out; Eval without arguments is found but fails on the
    // count.
    const Case cases[] = {
        {"getIDsOfNames", {{"handle", handle}, {"names", {"Nichts"}}}, static_cast<int32_t>(DISP_E_UNKNOWNNAME)},
        {"invoke", {{"handle", handle}, {"member", "Nichts"}}, static_cast<int32_t>(DISP_E_UNKNOWNNAME)},
        {"invoke", {{"handle", handle}, {"dispid", 300}}, static_cast<int32_t>(DISP_E_MEMBERNOTFOUND)},
        {"invoke", {{"handle", handle}, {"member", "Eval"}}, static_cast<int32_t>(DISP_E_BADPARAMCOUNT)},
        {"invoke", {{"handle", 999}, {"member", "Eval"}}, static_cast<int32_t>(E_HANDLE)},
        {"create", {{"progid", "Kalmor.Nichts"}}, static_cast<int32_t>(REGDB_E_CLASSNOTREG)},
        {"invoke", {{"handle", handle}, {"member", "Eval"}, {"args", {{{"vt", "i2"}, {"value", 70000}}}}}, -32602},
        {"frobnicate", json::object(), -32601},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.dump());
        const json answer = client.Request(server_, c.method, c.params);
        EXPECT_EQ(answer["error"]["code"], c.code) << answer.dump();
    }
    // The counterpart to the rows above: this name resolves to dispid 9999, and invoking that
    // answers an empty value, where dispid 300 was not found.
    const json marker = client.Request(server_, "getIDsOfNames", {{"handle", handle}, {"names", {"KERNCOMMARKER"}}});
    EXPECT_EQ(marker["result"]["dispids"], json::array({9999}));
    const json ran = client.Request(server_, "invoke", {{"handle", handle}, {"dispid", 9999}});
    EXPECT_EQ(ran["result"]["value"]["vt"], "empty");
}

// The same number 2 works as i4 and fails as i2, so the "vt" of an argument has to reach the
// adapter unchanged. If the server widened integers on the way, the I2 row would succeed.
TEST_F(KernComRpc, MemberIndexesKeepTheirIntegerKindAcrossTheSocket) {
    TNotiz* notiz = NewNotiz("a");
    notiz->EintragIDMember()->SetAsString("N-1");
    RpcTestClient client(server_.SocketPath());
    const int64_t handle = Connect(client, notiz);
    const json asLong = client.Invoke(server_, handle, "Member", json::array({RpcTestClient::I4(2)}));
    EXPECT_EQ(asLong["value"]["value"], "N-1");
    struct Case {
        json index;
        std::string message;
    };
    // The two rows fail at different places: I2(2) is turned away by Get_Member because of its
    // kind, while I4(-1) has the right kind and only fails the range check in GetKernMembers.
    const Case cases[] = {
        {RpcTestClient::I2(2), "Notiz.Get_Member: invalid member index."},
        {RpcTestClient::I4(-1), "TKernObject.GetKernMembers: Index out of range (class:Notiz, idx:-1)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index.dump());
        const json failed = client.Invoke(server_, handle, "Member", json::array({c.index}));
        EXPECT_EQ(failed["error"]["code"], static_cast<int32_t>(E_UNEXPECTED));
        EXPECT_EQ(failed["error"]["message"], c.message);
        // The HRESULT is given twice, as the signed number -2147418113 in "code" and as hex text
        // in "data".
        EXPECT_EQ(failed["error"]["data"]["hresult"], "0x8000FFFF");
        EXPECT_EQ(failed["error"]["data"]["interface"], IID_IXonObject);
    }
}

TEST_F(KernComRpc, LinkToWithoutPartnerFailsWithItsDescription) {
    RpcTestClient client(server_.SocketPath());
    const int64_t handle = Connect(client, NewNotiz("a"));
    // Arguments go by name here instead of by position, and the nil target is passed explicitly,
    // so the failure comes from LinkTo itself and not from a missing argument.
    const json failed = client.Request(server_, "invoke",
                                       {{"handle", handle},
                                        {"member", "LinkTo"},
                                        {"named", {{"target", RpcTestClient::Nil()}, {"rolle", RpcTestClient::BStr("R")}}}});
    EXPECT_EQ(failed["error"]["code"], static_cast<int32_t>(E_UNEXPECTED));
    EXPECT_EQ(failed["error"]["message"], "Kalmor_TLB.IXonObject.LinkTo: kein Linkpartner angegeben.");
}

// One denied member read by two routes: Member succeeds with a masked text, whereas Eval fails and
// names the expression in its message. A client therefore cannot tell a masked value by looking
// for an error.
TEST_F(KernComRpc, AnUnreadableMemberReadsHashesWhileEvalIsDenied) {
    RpcTestClient client(server_.SocketPath());
    const int64_t handle = Connect(client, NewNotiz("geheim"));
    DenyRead("Bezeichnung");
    const json read = client.Invoke(server_, handle, "Member", json::array({RpcTestClient::BStr("Bezeichnung")}));
    EXPECT_EQ(read["value"]["value"], "###");
    const json eval = client.Invoke(server_, handle, "Eval", json::array({RpcTestClient::BStr("self.Bezeichnung")}));
    EXPECT_EQ(eval["error"]["message"], "Exception in XonObjectAdapter.Eval(self.Bezeichnung): Access denied.");
}

TEST_F(KernComRpc, ReleasingAndClosingGiveTheHandlesBack) {
    TNotiz* notiz = NewNotiz("a");
    notiz->SetEintragObject(NewNotiz("b"));
    RpcTestClient client(server_.SocketPath());
    const int64_t handle = Connect(client, notiz);
    // A plain pointer into the server, usable only while the client stays connected.
    TComRpcConnection* connection = server_.Connection(server_.ConnectionIds().back());
    const json link = client.Invoke(server_, handle, "Member", json::array({RpcTestClient::BStr("Eintrag")}));
    client.Invoke(server_, handle, "Member", json::array({RpcTestClient::BStr("Eintrag")}));
    // HandleCount counts distinct handles, not how often they were given out: one for the notiz
    // and one for its entry, although the entry was fetched twice. The first release below
    // therefore leaves 2, the second leaves 1, and a third finds no such handle.
    EXPECT_EQ(connection->HandleCount(), 2u);
    // Handed out twice: released twice.
    EXPECT_TRUE(client.Request(server_, "release", {{"handle", HandleOf(link)}})["result"].is_null());
    EXPECT_EQ(connection->HandleCount(), 2u);
    client.Request(server_, "release", {{"handle", HandleOf(link)}});
    EXPECT_EQ(connection->HandleCount(), 1u);
    EXPECT_EQ(client.Request(server_, "release", {{"handle", HandleOf(link)}})["error"]["code"],
              static_cast<int32_t>(E_HANDLE));
}

TEST_F(KernComRpc, AnythingButOneJsonRequestPerLineIsRefused) {
    RpcTestClient batch(server_.SocketPath());
    // Valid JSON, but an array and not a single request object, so the answer is -32600 (invalid
    // request) and not a parse error.
    batch.SendLine(R"([{"jsonrpc":"2.0","id":1,"method":"release","params":{"handle":1}}])");
    EXPECT_EQ(json::parse(batch.ReadLine(server_))["error"]["code"], -32600);

    RpcTestClient broken(server_.SocketPath());
    // The byte 0xFF never occurs in UTF-8, so the line cannot be parsed at all. A normal string
    // literal is needed, as a raw one would send the escape as text. Unlike the batch, this line
    // is also expected to cost the client its connection.
    broken.SendLine("{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": \"\xff\"}");
    EXPECT_EQ(json::parse(broken.ReadLine(server_))["error"]["code"], -32700);
    EXPECT_TRUE(broken.ClosedByServer(server_));

    RpcTestClient notification(server_.SocketPath());
    // Both lines are the same request except for the id. Since answers come in order, reading id 7
    // first shows that the line without an id was not answered.
    notification.SendLine(R"({"jsonrpc":"2.0","method":"release","params":{"handle":1}})");
    notification.SendLine(R"({"jsonrpc":"2.0","id":7,"method":"release","params":{"handle":1}})");
    EXPECT_EQ(json::parse(notification.ReadLine(server_))["id"], 7);  // nothing came for the notification
}

TEST_F(KernComRpc, ASecondServerOnTheSocketDoesNotServe) {
    TComRpcServer second;
    // The first server still listens, so the second must fail, and the check that follows shows
    // the socket file keeps its owner-only rights.
    EXPECT_FALSE(second.Start(server_.SocketPath()));
    EXPECT_EQ(std::filesystem::status(server_.SocketPath()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A socket left by an ended program (nobody listens) is replaced.
    const std::string path = server_.SocketPath();
    // Stop has to remove the socket file, or the bind below would fail because the address is in
    // use.
    server_.Stop();
    const int left = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The struct was zeroed and one byte is left free, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a bound Unix socket does not delete its file, which is exactly the leftover wanted
    // here.
    close(left);
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(server_.Start(path));
    RpcTestClient client(path);
    EXPECT_TRUE(client.Connected());
}

TEST_F(KernComRpc, AClientThatReadsNoAnswersLosesItsConnectionInsteadOfHoldingTheServer) {
    server_.SetWriteTimeoutMs(200);
    RpcTestClient client(server_.SocketPath());
    const int64_t handle = Connect(client, NewNotiz("a"));
    // Far more answers than the connection holds unread.
    const std::string batch = UnreadBatch(handle);
    // The batch is larger than the socket buffers, so sending it blocks until the server reads. On
    // the main thread, which also has to run the server, that would be a deadlock.
    std::thread sender([&] { client.SendLine(batch); });
    for (int i = 0; i < 1000 && !server_.ConnectionIds().empty(); ++i) server_.WaitAndProcess(20);
    // Joined after the pumping: the sender may be blocked until the server drops the connection.
    sender.join();
    EXPECT_TRUE(server_.ConnectionIds().empty());
}

// A client that reads a little of a long answer now and then, always before
// the wait for room runs out, is given the answer's one deadline all the
// same: the main thread is free again soon after it.
TEST_F(KernComRpc, AClientThatReadsALittleNowAndThenLosesItsConnectionAtTheAnswersDeadline) {
    server_.SetWriteTimeoutMs(300);
    RpcTestClient client(server_.SocketPath());
    // 8u << 20 is 8388608, so a single answer carries 8 MiB of text, far more than the socket
    // takes at once.
    const int64_t handle = Connect(client, NewNotiz(std::string(8u << 20, 'x')));
    const json request{{"jsonrpc", "2.0"},
                       {"id", 1},
                       {"method", "invoke"},
                       {"params", {{"handle", handle}, {"member", "EvalAsString"}, {"args", {RpcTestClient::BStr("bezeichnung")}}}}};
    client.SendLine(request.dump());
    std::atomic<bool> done{false};
    std::atomic<size_t> read{0};
    // Each round takes at most 64 KiB and then sleeps 40 ms. The whole answer would need 128
    // rounds, over 5 seconds, yet some room appears well within the 300 ms timeout each time.
    std::thread reader([&] {
        while (!done) {
            read += client.ReadSome(64 * 1024, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 100 && !server_.ConnectionIds().empty(); ++i) server_.WaitAndProcess(20);
    const auto held = std::chrono::steady_clock::now() - began;
    done = true;
    reader.join();
    EXPECT_GT(read.load(), 0u) << "the client read nothing: the test shows nothing";
    EXPECT_TRUE(server_.ConnectionIds().empty());
    // Lies between the two outcomes: one deadline for the whole answer ends soon after 300 ms,
    // while a timeout renewed at each bit of progress would hold the thread for about 5 seconds.
    EXPECT_LT(held, std::chrono::milliseconds(2500));
}

TEST_F(KernComRpc, ASignalWhileAClientReadsNoAnswersStillEndsItsConnection) {
    // A signal interrupts the wait for room; the next wait runs out with the
    // interruption's errno still set, which must not be taken for another one.
    struct sigaction quiet {}, previous{};
    // The handler does nothing but must be there, as the default action of SIGUSR1 ends the
    // process.
    quiet.sa_handler = [](int) {};
    sigemptyset(&quiet.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &quiet, &previous), 0);  // no SA_RESTART
    server_.SetWriteTimeoutMs(200);
    RpcTestClient client(server_.SocketPath());
    const int64_t handle = Connect(client, NewNotiz("a"));
    const std::string batch = UnreadBatch(handle);
    std::thread sender([&] { client.SendLine(batch); });
    std::atomic<bool> done{false};
    // Taken on the main thread, so that the signal hits the thread that writes the answers and not
    // the sender.
    const pthread_t mainThread = pthread_self();
    // Nudges every 50 ms, several times within one 200 ms timeout. The 200 rounds add up to 10
    // seconds and double as a watchdog: a main thread stuck in the write could not report a
    // failure, so the process is ended from here.
    std::thread nudger([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!done) pthread_kill(mainThread, SIGUSR1);
        }
        if (!done) {
            std::fprintf(stderr, "the answer's write loop did not end within 10 s\n");
            std::_Exit(1);
        }
    });
    for (int i = 0; i < 1000 && !server_.ConnectionIds().empty(); ++i) server_.WaitAndProcess(20);
    done = true;
    // The nudger must be finished before the old signal action returns, or a late SIGUSR1 could
    // end the process.
    nudger.join();
    sender.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(server_.ConnectionIds().empty());
}

TEST_F(KernComRpc, TheSocketIsMadeOwnerOnlyWithoutTouchingTheProcesssUmask) {
    // The umask as the kernel reports it, read by another thread while the
    // socket is made again and again: other threads create files meanwhile.
    const auto currentUmask = [] {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Umask:", 0) == 0) return std::stoi(line.substr(6), nullptr, 8);
        return -1;
    };
    // umask() can only report the mask by setting a new one, so it is put back at once. That is
    // also why the watcher reads /proc instead.
    const mode_t before = umask(0);
    umask(before);
    ASSERT_EQ(currentUmask(), static_cast<int>(before));
    std::atomic<bool> done{false};
    std::atomic<int> changed{0};
    std::thread watcher([&] {
        while (!done)
            if (currentUmask() != static_cast<int>(before)) ++changed;
    });
    const std::string path = server_.SocketPath();
    // The watcher only takes samples, so many restarts are needed to give it a chance to see a
    // short change.
    for (int i = 0; i < 400; ++i) {
        server_.Stop();
        ASSERT_TRUE(server_.Start(path));
    }
    done = true;
    watcher.join();
    EXPECT_EQ(changed, 0);
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms::owner_all);

    // A folder of the user that others may enter is made private; a shared
    // folder (sticky and open to all, as /tmp) is left as it is and refused.
    server_.Stop();
    fs::permissions(folder_, fs::perms::all);
    ASSERT_TRUE(server_.Start(path));
    EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms::owner_all);
    const fs::path shared = folder_ / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    TComRpcServer inShared;
    EXPECT_FALSE(inShared.Start((shared / "automation.sock").string()));
    // Compared without masking by perms::all, which covers only the 0777 bits, so that the sticky
    // bit counts too.
    EXPECT_EQ(fs::status(shared).permissions(), fs::perms::all | fs::perms::sticky_bit);
}
