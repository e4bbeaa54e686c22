/*
 * Speaks JSON-RPC to the desktop program over a Unix stream socket, one JSON object per line. A
 * call on a remote object goes through Invoke to Request, which sends a line with a fresh id,
 * blocks in ReadLine and lets AnswerResult match the id and unpack the result or raise the error.
 * A remote object is only a handle and a pointer to the client, so the client must outlive it, and
 * Connect has to succeed before the first request. Values travel as objects with a kind and a
 * value, which static readers turn into plain types.
 */
#include "programs/file/AutomationClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/Exception.h"

namespace kalmor::filing {
namespace {

// An answer line is bounded as the program bounds its requests.
constexpr size_t kMaxLine = 16u << 20;

[[noreturn]] void Interrupted() { throw Exception("Die Verbindung zu Kalmor ist unterbrochen."); }

}  // namespace

std::string AutomationSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset and an empty variable both give an empty path, which Connect refuses.
    if (!runtime || !*runtime) return {};
    return (std::filesystem::path(runtime) / "Kalmor" / "automation.sock").string();
}

// ------------------------------------------------------------------ TRemote

Json TRemote::Call(const std::string& member, const std::vector<Json>& args, const std::string& kind) const {
    if (!Assigned()) throw Exception(Format("%s: kein Objekt", {member}));
    return client_->Invoke(handle_, member, args, kind);
}

TRemote TRemote::Object(const std::string& member, const std::vector<Json>& args, const std::string& kind) const {
    const Json value = Call(member, args, kind);
    const std::string vt = KindOf(value);
    // Nil arrives as a dispatch without an integer value, or as empty or null; HandleOf makes each
    // of them 0, so the result is unassigned. A text or a number raises instead.
    if (vt == "dispatch" || vt == "empty" || vt == "null") return TRemote(client_, HandleOf(value));
    throw Exception(Format("%s: kein Objekt", {member}));
}

std::string TRemote::KindOf(const Json& value) {
    if (!value.is_object() || !value.contains("vt") || !value["vt"].is_string()) return {};
    return value["vt"].get<std::string>();
}

int64_t TRemote::HandleOf(const Json& value) {
    if (KindOf(value) != "dispatch" || !value.contains("value") || !value["value"].is_number_integer()) return 0;
    return value["value"].get<int64_t>();
}

std::string TRemote::Text(const std::string& member, const std::vector<Json>& args) const {
    return TextOf(Call(member, args));
}
bool TRemote::Bool(const std::string& member, const std::vector<Json>& args) const { return BoolOf(Call(member, args)); }
int64_t TRemote::Integer(const std::string& member, const std::vector<Json>& args) const {
    return IntegerOf(Call(member, args));
}

TRemote TRemote::As(const std::string& interfaceName) const {
    // Unlike Call, which raises for an unassigned object, this passes none through and sends no
    // request.
    if (!Assigned()) return {};
    return client_->QueryInterface(handle_, interfaceName);
}

std::string TRemote::TextOf(const Json& value) {
    if (!value.is_object() || !value.contains("value")) return {};
    const Json& v = value["value"];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    if (v.is_number()) return v.dump();
    return {};
}

bool TRemote::BoolOf(const Json& value) {
    if (!value.is_object() || !value.contains("value")) return false;
    const Json& v = value["value"];
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    return false;
}

int64_t TRemote::IntegerOf(const Json& value) {
    if (!value.is_object() || !value.contains("value")) return 0;
    const Json& v = value["value"];
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_string()) {
        // "i8" values above 2^53 come as decimal text.
        const std::string& digits = v.get_ref<const std::string&>();
        int64_t n = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // Only a text that is a number to its last character counts: "12" gives 12, while "12x",
        // an empty text or a number beyond int64_t gives 0.
        return error == std::errc() && end == digits.data() + digits.size() ? n : 0;
    }
    return 0;
}

// -------------------------------------------------------- TAutomationClient

TAutomationClient::~TAutomationClient() { Close(); }

void TAutomationClient::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Left-over bytes of the old connection would otherwise be read as the first answer on the
    // next one.
    buffer_.clear();
}

bool TAutomationClient::Connect(const std::string& socketPath) {
    Close();
    sockaddr_un address{};
    // The path must leave room for the terminating zero that the zeroed address supplies; a longer
    // one is refused, not cut to another name.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) return false;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Close();
        return false;
    }
    return true;
}

std::string TAutomationClient::ReadLine() {
    // One deadline covers the whole line, so bytes that trickle in do not extend the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
        const size_t newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer_.substr(0, newline);
            // Bytes after the newline stay in the buffer for the next call.
            buffer_.erase(0, newline + 1);
            return line;
        }
        // Checked before each read, so the buffer can pass the limit by at most one chunk of 65536
        // bytes.
        if (buffer_.size() > kMaxLine) Interrupted();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) Interrupted();
        pollfd p{fd_, POLLIN, 0};
        // Waits in slices of at most one second; a slice that runs out, or a signal, only leads
        // round the loop again to the deadline check.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) Interrupted();
        if (ready <= 0) continue;
        char chunk[65536];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        if (n <= 0) Interrupted();
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

Json TAutomationClient::Request(const std::string& method, const Json& params) {
    if (fd_ < 0) Interrupted();
    const int64_t id = nextId_++;
    // dump escapes line breaks inside texts, so the newline added here is the only one and ends
    // the request.
    const std::string line =
        Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump() + "\n";
    size_t done = 0;
    while (done < line.size()) {
        // send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error here instead of a SIGPIPE, which would by default end the
        // process.
        const ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n <= 0) Interrupted();
        done += static_cast<size_t>(n);
    }
    return AnswerResult(ReadLine(), id);
}

Json AnswerResult(const std::string& line, int64_t id) {
    const Json answer = Json::parse(line, nullptr, false);
    // Parsing is told not to throw, so broken JSON arrives as a discarded value and ends in the
    // same message as a wrong id.
    if (answer.is_discarded() || !answer.is_object() || !answer.contains("id") || answer["id"] != Json(id))
        Interrupted();
    if (answer.contains("error")) {
        const Json& error = answer["error"];
        std::string message;
        if (error.is_object() && error.contains("message") && error["message"].is_string())
            message = error["message"].get<std::string>();
        throw Exception(message.empty() ? std::string("Kalmor meldet einen Fehler.") : message);
    }
    // An answer without a result gives null, which Create and QueryInterface refuse and Invoke
    // turns into "empty".
    return answer.contains("result") ? answer["result"] : Json();
}

TRemote TAutomationClient::Create(const std::string& progId) {
    const Json result = Request("create", {{"progid", progId}});
    if (!result.is_object() || !result.contains("handle") || !result["handle"].is_number_integer()) Interrupted();
    return TRemote(this, result["handle"].get<int64_t>());
}

Json TAutomationClient::Invoke(int64_t handle, const std::string& member, const std::vector<Json>& args,
                               const std::string& kind) {
    Json params{{"handle", handle}, {"member", member}, {"args", args}};
    if (!kind.empty()) params["kind"] = kind;
    const Json result = Request("invoke", params);
    return result.is_object() ? result.value("value", Json{{"vt", "empty"}}) : Json{{"vt", "empty"}};
}

TRemote TAutomationClient::QueryInterface(int64_t handle, const std::string& interfaceName) {
    const Json result = Request("queryInterface", {{"handle", handle}, {"interface", interfaceName}});
    if (!result.is_object() || !result.contains("handle") || !result["handle"].is_number_integer()) Interrupted();
    return TRemote(this, result["handle"].get<int64_t>());
}

}  // namespace kalmor::filing
