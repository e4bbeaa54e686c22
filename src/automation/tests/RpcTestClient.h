#pragma once
// A small JSON-RPC client of the automation socket for the tests: it sends
// one request line, lets the server run what it queued (on the test's own
// thread, which plays the main thread) and reads the answer line.
#include <nlohmann/json.hpp>

#include <string>

#include "automation/rpc/KernComRpc.h"

namespace kalmor::test {

class RpcTestClient {
public:
    explicit RpcTestClient(const std::string& socketPath);
    ~RpcTestClient();
    RpcTestClient(const RpcTestClient&) = delete;
    RpcTestClient& operator=(const RpcTestClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    void SendLine(const std::string& line);
    // The next answer line; runs the server's queue while waiting. Empty
    // when the server closed the connection or nothing came in time.
    std::string ReadLine(TComRpcServer& server, int timeoutMs = 10000);
    // One request with a fresh id: the whole answer object.
    nlohmann::json Request(TComRpcServer& server, const std::string& method, const nlohmann::json& params);
    // The answer's "result", or the error object under "error".
    nlohmann::json Invoke(TComRpcServer& server, int64_t handle, const std::string& member,
                          const nlohmann::json& args = nlohmann::json::array(), const std::string& kind = "");
    // Reads up to size bytes of what came, waiting at most timeoutMs; runs
    // nothing of the server (a client on a thread of its own). Answers the
    // bytes read, 0 at the connection's end or when nothing came.
    size_t ReadSome(size_t size, int timeoutMs);
    // Whether the server closed the connection (reads run the queue).
    bool ClosedByServer(TComRpcServer& server, int timeoutMs = 10000);

    // Typed values.
    static nlohmann::json I2(int v) { return {{"vt", "i2"}, {"value", v}}; }
    static nlohmann::json I4(int v) { return {{"vt", "i4"}, {"value", v}}; }
    static nlohmann::json BStr(const std::string& v) { return {{"vt", "bstr"}, {"value", v}}; }
    static nlohmann::json Dispatch(int64_t handle) { return {{"vt", "dispatch"}, {"value", handle}}; }
    static nlohmann::json Nil() { return {{"vt", "dispatch"}, {"value", nullptr}}; }

private:
    int fd_ = -1;
    int64_t nextId_ = 1;
    std::string buffer_;
};

}  // namespace kalmor::test
