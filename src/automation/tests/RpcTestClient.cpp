/*
 * Exchanges JSON texts with the server, one per line, over a Unix stream socket. The methods that
 * take the server run its queue between their own polls, since blocking on the socket would keep
 * this thread from running it. Invoke wraps Request, which sends through SendLine and takes the
 * next line from ReadLine. ClosedByServer and ReadSome bypass buffer_ and discard the bytes they
 * read.
 */
#include "RpcTestClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kalmor::test {

RpcTestClient::RpcTestClient(const std::string& socketPath) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RpcTestClient::~RpcTestClient() {
    if (fd_ >= 0) close(fd_);
}

void RpcTestClient::SendLine(const std::string& line) {
    const std::string data = line + "\n";
    size_t done = 0;
    while (done < data.size()) {
        // send may take only part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that ends the test process.
        const ssize_t n = send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string RpcTestClient::ReadLine(TComRpcServer& server, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return line;
        }
        // Checked only after the buffer was searched, so a line that is already there is returned
        // even when the time is up.
        if (std::chrono::steady_clock::now() > end) return {};
        server.WaitAndProcess(20);
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) continue;
        char chunk[65536];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n <= 0) return {};
        // A read can end in mid-line or bring several lines: "a\nb" yields "a" on the next pass
        // and leaves "b" for later.
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

bool RpcTestClient::ClosedByServer(TComRpcServer& server, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        server.WaitAndProcess(20);
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) continue;
        char chunk[65536];
        const ssize_t n = read(fd_, chunk, sizeof chunk);
        if (n <= 0) return true;
    }
    return false;
}

nlohmann::json RpcTestClient::Request(TComRpcServer& server, const std::string& method,
                                      const nlohmann::json& params) {
    const nlohmann::json request{{"jsonrpc", "2.0"}, {"id", nextId_++}, {"method", method}, {"params", params}};
    SendLine(request.dump());
    // The ids are not compared, so earlier answers must have been read before.
    const std::string line = ReadLine(server);
    return line.empty() ? nlohmann::json() : nlohmann::json::parse(line);
}
size_t RpcTestClient::ReadSome(size_t size, int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return 0;
    std::string chunk(size, '\0');
    const ssize_t n = read(fd_, chunk.data(), size);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

nlohmann::json RpcTestClient::Invoke(TComRpcServer& server, int64_t handle, const std::string& member,
                                     const nlohmann::json& args, const std::string& kind) {
    nlohmann::json params{{"handle", handle}, {"member", member}, {"args", args}};
    if (!kind.empty()) params["kind"] = kind;
    nlohmann::json answer = Request(server, "invoke", params);
    if (answer.contains("error")) return nlohmann::json{{"error", answer["error"]}};
    // When no line came, answer is null; indexing it then gives null too, so a timeout looks like
    // an empty result.
    return answer["result"];
}

}  // namespace kalmor::test
