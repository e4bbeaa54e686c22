#pragma once
// A client of the desktop program's automation interface (JSON-RPC over the
// user's Unix socket, docs/Automation.md): one connection, requests answered
// in order, typed values both ways. An error answer raises its message; a
// connection that closes or stays silent past the timeout raises
// "Die Verbindung zu Kalmor ist unterbrochen.".
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kalmor::filing {

using Json = nlohmann::json;

// $XDG_RUNTIME_DIR/Kalmor/automation.sock; empty without a runtime folder.
std::string AutomationSocketPath();

class TAutomationClient;

// The result of the answer line to the request with the id; an error answer
// raises its message, a line that is no answer to it raises the broken
// connection's message.
Json AnswerResult(const std::string& line, int64_t id);

// An automation object of the connection (a handle), or none.
class TRemote {
public:
    TRemote() = default;
    TRemote(TAutomationClient* client, int64_t handle) : client_(client), handle_(handle) {}
    bool Assigned() const { return client_ && handle_ > 0; }
    int64_t Handle() const { return handle_; }
    TAutomationClient* Client() const { return client_; }

    // A late-bound call ("method", "get" or "put"): the typed value answered.
    Json Call(const std::string& member, const std::vector<Json>& args = {}, const std::string& kind = "") const;
    // The object a call answers (none for nil).
    TRemote Object(const std::string& member, const std::vector<Json>& args = {}, const std::string& kind = "") const;
    std::string Text(const std::string& member, const std::vector<Json>& args = {}) const;
    bool Bool(const std::string& member, const std::vector<Json>& args = {}) const;
    int64_t Integer(const std::string& member, const std::vector<Json>& args = {}) const;
    // The same object through another interface of the type library.
    TRemote As(const std::string& interfaceName) const;

    // IXonObject and IXonObjectList conveniences.
    Json Eval(const std::string& expression) const { return Call("Eval", {BStr(expression)}); }
    std::string EvalAsString(const std::string& expression) const { return Text("EvalAsString", {BStr(expression)}); }
    TRemote EvalObject(const std::string& expression) const { return Object("Eval", {BStr(expression)}); }
    int64_t Count() const { return Integer("Count", {}); }
    TRemote Item(int64_t index) const { return Object("Objects", {I4(static_cast<int32_t>(index))}, "get"); }

    // The typed values of the protocol.
    static Json BStr(const std::string& v) { return {{"vt", "bstr"}, {"value", v}}; }
    static Json I4(int32_t v) { return {{"vt", "i4"}, {"value", v}}; }
    static Json Bool(bool v) { return {{"vt", "bool"}, {"value", v}}; }
    static Json Dispatch(const TRemote& o) {
        return o.Assigned() ? Json{{"vt", "dispatch"}, {"value", o.handle_}} : Json{{"vt", "dispatch"}, {"value", nullptr}};
    }
    static Json Nil() { return {{"vt", "dispatch"}, {"value", nullptr}}; }
    // The texts and truth of answered values ("empty" and "null" are
    // empty and false).
    static std::string TextOf(const Json& value);
    static bool BoolOf(const Json& value);
    static int64_t IntegerOf(const Json& value);
    // The kind of a typed value ("" for anything else) and the handle of a
    // dispatch value (0 for nil and anything else).
    static std::string KindOf(const Json& value);
    static int64_t HandleOf(const Json& value);

private:
    TAutomationClient* client_ = nullptr;
    int64_t handle_ = 0;
};

class TAutomationClient {
public:
    TAutomationClient() = default;
    ~TAutomationClient();
    TAutomationClient(const TAutomationClient&) = delete;
    TAutomationClient& operator=(const TAutomationClient&) = delete;

    // Whether a program answers on the socket (the connection stays open).
    bool Connect(const std::string& socketPath);
    bool Connected() const { return fd_ >= 0; }
    void Close();
    // Milliseconds a request may wait for its answer (a member that shows a
    // dialog waits for the user: the default is long).
    void SetTimeout(int milliseconds) { timeoutMs_ = milliseconds; }

    // The answer's result; an error answer raises its message.
    Json Request(const std::string& method, const Json& params);
    TRemote Create(const std::string& progId);
    Json Invoke(int64_t handle, const std::string& member, const std::vector<Json>& args, const std::string& kind);
    TRemote QueryInterface(int64_t handle, const std::string& interfaceName);

private:
    std::string ReadLine();

    int fd_ = -1;
    int64_t nextId_ = 1;
    int timeoutMs_ = 30 * 60 * 1000;
    std::string buffer_;
};

}  // namespace kalmor::filing
