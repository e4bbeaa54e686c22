/*
 * Answers JSON-RPC 2.0 requests from a Unix socket by calling automation objects. A listener
 * thread cuts the bytes of each connection into lines and queues them; the main thread takes the
 * queue, parses each line, has a short-lived dispatcher run the method against the connection's
 * handle table, and writes the answer back. The two threads share the queue and the wakeup
 * callback under one mutex, while clients and handles belong to the main thread. Failures travel
 * as exceptions up to the request handler, which turns them into error answers. Classes must be
 * registered before a client can create them.
 */
#include "automation/rpc/KernComRpc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/xonLoggerU.h"

namespace kalmor {

using json = nlohmann::json;

namespace {

struct ComClass {
    InterfaceId Clsid;
    std::vector<std::string> ProgIds;
    TComClassFactory Factory;
};
// One list for the whole process, in order of registration. That order matters, because a lookup
// takes the first entry that fits.
constinit ProcessValue<std::vector<ComClass>> comClasses{"automation.ComClasses", kKeptOnReset};

// An entry fits when either its CLSID or one of its ProgIDs matches. If a client sends the ProgID
// of the first entry and the CLSID of the second, it gets the first. Empty arguments match
// nothing, so a request with neither ends as an unregistered class. The pointer leads into the
// vector and holds only until the next registration, which may move the entries.
const ComClass* FindComClass(const std::string& progId, const std::string& clsid) {
    for (const auto& c : *comClasses) {
        if (!clsid.empty() && text::SameText(c.Clsid, clsid)) return &c;
        for (const auto& p : c.ProgIds)
            if (!progId.empty() && text::SameText(p, progId)) return &c;
    }
    return nullptr;
}

// These codes are for requests that fail as JSON-RPC. A failure raised through Fail carries its
// HRESULT as the code instead.
constexpr int64_t kParseError = -32700;
constexpr int64_t kInvalidRequest = -32600;
constexpr int64_t kMethodNotFound = -32601;
constexpr int64_t kInvalidParams = -32602;

// A failure that ends a request before or after it reached an object.
struct RpcError {
    int64_t Code;
    std::string Message;
    // Set by Fail and left empty for protocol errors; its presence decides whether the answer gets
    // a "data" member.
    std::optional<HRESULT> Result;
    InterfaceId Iid;
};

[[noreturn]] void InvalidParams(const std::string& what) { throw RpcError{kInvalidParams, what, std::nullopt, {}}; }

// The cast gives %X the unsigned argument it needs and keeps all eight digits, so E_HANDLE reads
// 0x80070006. Ten characters and the terminator fit the buffer.
std::string HexOf(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

// The wording used when the failing call left no description of its own.
std::string TextOf(HRESULT hr) {
    switch (hr) {
        case DISP_E_UNKNOWNNAME: return "Unknown name.";
        case DISP_E_MEMBERNOTFOUND: return "Member not found.";
        case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters.";
        case DISP_E_PARAMNOTFOUND: return "Parameter not found.";
        case DISP_E_TYPEMISMATCH: return "Type mismatch.";
        case E_NOINTERFACE: return "No such interface supported";
        case REGDB_E_CLASSNOTREG: return "Class not registered";
        case E_HANDLE: return "Invalid handle";
        case E_UNEXPECTED: return "Catastrophic failure";
        default: return "Error " + HexOf(hr);
    }
}

// The HRESULT goes in twice, as the error code and as the Result that AnswerError prints in hex.
// Since this does not return, callers can use a pointer right after the check that guards it.
[[noreturn]] void Fail(HRESULT hr, const InterfaceId& iid, std::string message = {}) {
    throw RpcError{hr, message.empty() ? TextOf(hr) : std::move(message), hr, iid};
}

const json& Member(const json& params, const char* name) {
    static const json none;
    auto it = params.find(name);
    return it == params.end() ? none : *it;
}

int64_t HandleParam(const json& params) {
    const json& h = Member(params, "handle");
    if (!h.is_number_integer()) InvalidParams("a handle is missing");
    return h.get<int64_t>();
}

// Absent or null gives an empty text when the parameter is optional. A value of another type, such
// as a number, is refused even then, so a mistyped optional parameter is not silently ignored.
std::string StringParam(const json& params, const char* name, bool required) {
    const json& v = Member(params, name);
    if (v.is_string()) return v.get<std::string>();
    if (required || !v.is_null()) InvalidParams(std::string("\"") + name + "\" is no text");
    return {};
}

// Accepts a JSON integer or its decimal text. The text form lets a client that keeps numbers as
// doubles send 64-bit values exactly, and it matches how JsonOf writes large i8 values.
int64_t IntegerValue(const json& v) {
    if (v.is_number_integer()) {
        // The library stores large positive integers as unsigned. Without this test
        // 9223372036854775808 would turn negative in the conversion to int64_t.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            InvalidParams("an integer is out of range");
        return v.get<int64_t>();
    }
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        size_t used = 0;
        try {
            const long long i = std::stoll(s, &used);
            // The whole text must be consumed: "12x" stops after two of three characters and falls
            // through to the error below. A text that is no number or is too large makes stoll
            // throw and ends there too.
            if (used == s.size()) return i;
        } catch (...) {
        }
    }
    InvalidParams("a value is no integer");
}

}  // namespace

// Nothing is checked for duplicates; with two entries of the same CLSID the earlier one is found.
void RegisterComClass(const InterfaceId& clsid, const std::vector<std::string>& progIds, TComClassFactory factory) {
    comClasses->push_back(ComClass{clsid, progIds, std::move(factory)});
}

// ------------------------------------------------------------------ connection

TComRpcConnection::~TComRpcConnection() { ReleaseAll(); }

void TComRpcConnection::ReleaseAll() {
    // Released one by one: a release may reach the object space.
    byObject_.clear();
    while (!handles_.empty()) {
        // The object leaves the table before it is let go, so code run by its release finds no
        // half-removed entry. The loop asks for begin() afresh each time because that code may
        // have changed the table.
        InterfacePtr<IInterface> object = std::move(handles_.begin()->second.Object);
        handles_.erase(handles_.begin());
        object.reset();
    }
}

// Each call counts as one handing out. The first call for an object and interface may give 1; a
// second gives 1 again with Refs at 2, and the client must then release it twice.
int64_t TComRpcConnection::HandleFor(InterfacePtr<IInterface> object, const InterfaceId& iid) {
    // One object has one key whichever of its interfaces the pointer is.
    const void* identity = dynamic_cast<TKernAutoInterfacedObject*>(object.get());
    // The interface id is put in upper case so that two spellings share a handle. Using an address
    // as key works because the entry holds the object as long as the key exists, so no other
    // object can take that address meanwhile.
    const auto key = std::make_pair(identity ? identity : object.get(), text::UpperCase(iid));
    auto it = byObject_.find(key);
    if (it != byObject_.end()) {
        ++handles_[it->second].Refs;
        return it->second;
    }
    // Numbers only go up and are not used again, so a handle kept after its release ends in
    // E_HANDLE instead of reaching a different object.
    const int64_t handle = nextHandle_++;
    handles_[handle] = Entry{std::move(object), iid, 1};
    byObject_[key] = handle;
    return handle;
}

// The reference stays valid while other handles come and go, but not once this handle itself is
// erased.
TComRpcConnection::Entry& TComRpcConnection::EntryOf(int64_t handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) Fail(E_HANDLE, {});
    return it->second;
}

namespace {

// Gives null both for a null pointer and for an object of another kind, so callers need just one
// test.
TKernAutoInterfacedObject* AutoObjectOf(IInterface* intf) { return dynamic_cast<TKernAutoInterfacedObject*>(intf); }

}  // namespace

// The request methods, with access to the connection's handles.
class TComRpcDispatch {
public:
    explicit TComRpcDispatch(TComRpcConnection& c) : c_(c) {}

    json Run(const std::string& method, const json& params) {
        if (method == "create") return Create(params);
        if (method == "queryInterface") return QueryInterface(params);
        if (method == "release") return Release(params);
        if (method == "getIDsOfNames") return GetIDsOfNames(params);
        if (method == "invoke") return Invoke(params);
        throw RpcError{kMethodNotFound, "unknown method " + method, std::nullopt, {}};
    }

private:
    // The object of a handle, made to serve the handle's interface.
    TKernAutoInterfacedObject* Serve(TComRpcConnection::Entry& entry) {
        TKernAutoInterfacedObject* object = AutoObjectOf(entry.Object.get());
        if (!object) Fail(E_NOINTERFACE, entry.Iid);
        // Several handles can share one object under different interfaces. The object is switched
        // to this handle's interface before each use, since an earlier request may have left it on
        // another.
        object->QueryInterface(entry.Iid);
        return object;
    }

    // The answer names the interface as the type library does, or gives the id itself when the
    // library does not know it.
    json HandleAnswer(InterfacePtr<IInterface> object, const InterfaceId& iid) {
        const TTypeInfo* info = KalmorTypeLibrary().FindByGuid(iid);
        const int64_t handle = c_.HandleFor(std::move(object), iid);
        return json{{"handle", handle}, {"interface", info ? info->Name : iid}};
    }

    json Create(const json& params) {
        const std::string progId = StringParam(params, "progid", false);
        const std::string clsid = StringParam(params, "clsid", false);
        const ComClass* cls = FindComClass(progId, clsid);
        if (!cls) Fail(REGDB_E_CLASSNOTREG, {});
        InterfacePtr<IInterface> object = cls->Factory();
        TKernAutoInterfacedObject* autoObject = AutoObjectOf(object.get());
        if (!autoObject) Fail(E_NOINTERFACE, {});
        // The client asked for a class, not an interface, so the handle is made for whichever
        // interface the new object currently serves.
        return HandleAnswer(object, autoObject->CurrentInterfaceId());
    }

    json QueryInterface(const json& params) {
        auto& entry = c_.EntryOf(HandleParam(params));
        const std::string wanted = StringParam(params, "interface", true);
        const TTypeInfo* info = KalmorTypeLibrary().Find(wanted);
        TKernAutoInterfacedObject* object = AutoObjectOf(entry.Object.get());
        // The wanted interface must be known to the type library as an interface and be supported
        // by the object. The tests run left to right, so the pointers are checked before they are
        // used.
        if (!info || info->Kind != TTypeKind::Interface || !object || !object->QueryInterface(info->Guid))
            Fail(E_NOINTERFACE, entry.Iid);
        // The original handle keeps its entry and count. The answer is a second handle to the same
        // object, or the same handle counted once more if it already stood for this interface.
        return HandleAnswer(entry.Object, info->Guid);
    }

    json Release(const json& params) {
        const int64_t handle = HandleParam(params);
        auto& entry = c_.EntryOf(handle);
        // While other hand-outs remain only the count drops. The null becomes the result of the
        // answer, as it does for the final release.
        if (--entry.Refs > 0) return nullptr;
        // The object is held here until both tables have forgotten the handle. Its release may run
        // code that comes back to this connection, which must not find the dying entry.
        InterfacePtr<IInterface> object = std::move(entry.Object);
        // The second table is keyed by object and interface, so the handle has to be searched for.
        // It occurs there once, hence the break.
        for (auto it = c_.byObject_.begin(); it != c_.byObject_.end(); ++it)
            if (it->second == handle) {
                c_.byObject_.erase(it);
                break;
            }
        c_.handles_.erase(handle);
        object.reset();
        return nullptr;
    }

    json GetIDsOfNames(const json& params) {
        auto& entry = c_.EntryOf(HandleParam(params));
        const json& names = Member(params, "names");
        if (!names.is_array() || names.empty()) InvalidParams("\"names\" is no list of texts");
        std::vector<std::string> list;
        for (const auto& n : names) {
            if (!n.is_string()) InvalidParams("\"names\" is no list of texts");
            list.push_back(n.get<std::string>());
        }
        TKernAutoInterfacedObject* object = Serve(entry);
        std::vector<int32_t> ids;
        const HRESULT hr = object->GetIDsOfNames(list, ids);
        if (hr != S_OK) Fail(hr, entry.Iid);
        return json{{"dispids", ids}};
    }

    // Turns a typed value such as {"vt":"i4","value":5} into a variant. What does not fit its kind
    // ends the request before the object is called.
    OleVariant ValueOf(const json& v) {
        if (!v.is_object()) InvalidParams("a value is no typed value");
        const std::string vt = StringParam(v, "vt", true);
        const json& value = Member(v, "value");
        if (vt == "empty") return OleVariant::Empty();
        if (vt == "null") return OleVariant::Null();
        // The integer kinds share one 64-bit parse and then check their own range before
        // narrowing. An i2 of 40000 exceeds 32767 and is refused instead of wrapping to a negative
        // number; a ui4 of -1 is refused as well.
        if (vt == "i2" || vt == "i4" || vt == "ui4" || vt == "i8") {
            const int64_t i = IntegerValue(value);
            if (vt == "i2") {
                if (i < std::numeric_limits<int16_t>::min() || i > std::numeric_limits<int16_t>::max())
                    InvalidParams("an i2 value is out of range");
                return OleVariant::I2(static_cast<int16_t>(i));
            }
            if (vt == "i4") {
                if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
                    InvalidParams("an i4 value is out of range");
                return OleVariant::I4(static_cast<int32_t>(i));
            }
            if (vt == "ui4") {
                if (i < 0 || i > std::numeric_limits<uint32_t>::max()) InvalidParams("a ui4 value is out of range");
                return OleVariant::UI4(static_cast<uint32_t>(i));
            }
            return OleVariant::I8(i);
        }
        if (vt == "r8" || vt == "date") {
            if (!value.is_number()) InvalidParams("a value is no number");
            const double d = value.get<double>();
            if (!std::isfinite(d)) InvalidParams("a value is no finite number");
            return vt == "r8" ? OleVariant::R8(d) : OleVariant::Date(d);
        }
        if (vt == "cy") {
            OleVariant converted;
            // Currency travels as decimal text so that it never passes through a double, which
            // cannot hold most decimal fractions exactly. The conversion also judges whether the
            // text is well formed.
            if (!value.is_string() || !ConvertToParamType(OleVariant::BStr(value.get<std::string>()),
                                                          TParamType::Currency, converted))
                InvalidParams("a cy value is no decimal text with at most four decimals");
            return converted;
        }
        if (vt == "bstr") {
            if (!value.is_string()) InvalidParams("a bstr value is no text");
            return OleVariant::BStr(value.get<std::string>());
        }
        if (vt == "bool") {
            if (!value.is_boolean()) InvalidParams("a bool value is no truth value");
            return OleVariant::Bool(value.get<bool>());
        }
        if (vt == "dispatch") {
            // Null stands for no object and needs no handle.
            if (value.is_null()) return OleVariant::Dispatch({});
            if (!value.is_number_integer()) InvalidParams("a dispatch value is no handle");
            // Passing a handle as an argument leaves its count alone, so the client still owes the
            // same number of releases afterwards.
            auto& entry = c_.EntryOf(value.get<int64_t>());
            Serve(entry);
            return OleVariant::Dispatch(entry.Object);
        }
        InvalidParams("unknown value kind " + vt);
    }

    // Writes the typed form that ValueOf reads, so a client can send most results back as
    // arguments. Object results have a side effect: they make or count a handle.
    json JsonOf(const OleVariant& v) {
        switch (v.Vt) {
            case VT_EMPTY: return json{{"vt", "empty"}};
            case VT_NULL: return json{{"vt", "null"}};
            case VT_I2: return json{{"vt", "i2"}, {"value", v.Int}};
            case VT_I4: return json{{"vt", "i4"}, {"value", v.Int}};
            case VT_UI4: return json{{"vt", "ui4"}, {"value", v.Int}};
            case VT_I8:
                // Beyond 2^53 a double no longer holds every integer, and many JSON readers use
                // doubles. So 9007199254740992 is sent as a number and 9007199254740993 as text.
                if (v.Int > (int64_t{1} << 53) || v.Int < -(int64_t{1} << 53))
                    return json{{"vt", "i8"}, {"value", std::to_string(v.Int)}};
                return json{{"vt", "i8"}, {"value", v.Int}};
            // JSON has no form for infinity or NaN, so those are sent as null.
            case VT_R8: return json{{"vt", "r8"}, {"value", std::isfinite(v.Real) ? json(v.Real) : json()}};
            case VT_DATE: return json{{"vt", "date"}, {"value", v.Real}};
            case VT_CY: {
                OleVariant text;
                ConvertToParamType(v, TParamType::BStr, text);
                return json{{"vt", "cy"}, {"value", text.Text}};
            }
            case VT_BSTR: return json{{"vt", "bstr"}, {"value", v.Text}};
            case VT_BOOL: return json{{"vt", "bool"}, {"value", v.Int != 0}};
            case VT_DISPATCH: {
                TKernAutoInterfacedObject* object = AutoObjectOf(v.Disp.get());
                if (!object) return json{{"vt", "dispatch"}, {"value", nullptr}};
                // Each object returned counts as one handing out, even if the client already holds
                // the handle, and needs its own release.
                return json{{"vt", "dispatch"}, {"value", c_.HandleFor(v.Disp, object->CurrentInterfaceId())}};
            }
            default: return json{{"vt", "empty"}};
        }
    }

    json Invoke(const json& params) {
        auto& entry = c_.EntryOf(HandleParam(params));
        // Copied for the same reason as the object below: the error path needs the interface id
        // after the call, when the entry may be gone.
        const InterfaceId iid = entry.Iid;
        TKernAutoInterfacedObject* object = Serve(entry);
        InterfacePtr<IInterface> keep = entry.Object;  // the call may release the handle's entry

        int32_t dispId = 0;
        const json& dispIdParam = Member(params, "dispid");
        // An integer dispid wins over a member name. Otherwise "member" is required and is looked
        // up on the object first, which saves the client a getIDsOfNames request.
        if (dispIdParam.is_number_integer()) {
            dispId = dispIdParam.get<int32_t>();
        } else {
            const std::string name = StringParam(params, "member", true);
            std::vector<int32_t> ids;
            const HRESULT hr = object->GetIDsOfNames({name}, ids);
            if (hr != S_OK) Fail(hr, iid);
            dispId = ids[0];
        }
        const std::string kind = StringParam(params, "kind", false);
        // Without a kind, or with "method", the call is offered as both a method and a property
        // read, as the caller may not know which of them the member is. Only "get" and "put"
        // narrow it.
        uint16_t flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
        if (kind == "get")
            flags = DISPATCH_PROPERTYGET;
        else if (kind == "put")
            flags = DISPATCH_PROPERTYPUT;
        else if (!kind.empty() && kind != "method")
            InvalidParams("unknown kind " + kind);

        TDispParams dispParams;
        const json& args = Member(params, "args");
        if (!args.is_null() && !args.is_array()) InvalidParams("\"args\" is no list");
        // Positional arguments keep the order in which the client wrote them.
        if (args.is_array())
            for (const auto& a : args) dispParams.Args.push_back(ValueOf(a));
        const json& named = Member(params, "named");
        if (!named.is_null() && !named.is_object()) InvalidParams("\"named\" is no object");
        if (named.is_object())
            for (auto it = named.begin(); it != named.end(); ++it)
                dispParams.Named.emplace_back(it.key(), ValueOf(it.value()));

        OleVariant result;
        uint32_t argError = 0;
        // Takes away any error record left by earlier work, so that the one read after a failure
        // belongs to this call.
        TakeErrorInfo();
        const HRESULT hr = object->Invoke(dispId, flags, dispParams, &result, &argError);
        if (hr != S_OK) {
            std::optional<TErrorInfo> info = TakeErrorInfo();
            // The object's own error record takes precedence. Without one the handle's interface
            // is reported, and an empty description makes Fail use its standard text.
            Fail(hr, info ? info->Guid : iid, info ? info->Description : std::string());
        }
        json byref = json::object();
        // Values the call wrote to by-reference parameters go back under their parameter names,
        // next to the result.
        for (const auto& [name, value] : dispParams.ByRef) byref[name] = JsonOf(value);
        return json{{"value", JsonOf(result)}, {"byref", byref}};
    }

    TComRpcConnection& c_;
};

std::optional<std::string> TComRpcConnection::HandleRequest(const std::string& line) {
    json request;
    try {
        request = json::parse(line);
    } catch (const json::exception&) {
        // After text that does not parse, ProcessPending shuts the connection down once this
        // answer is written. The id could not be read, so the answer carries null.
        closeRequested_ = true;
        return AnswerError("null", Failure{kParseError, "Parse error", std::nullopt, {}});
    }
    if (request.is_array())
        return AnswerError("null", Failure{kInvalidRequest, "Batches are not accepted", std::nullopt, {}});
    // The order of the tests matters: operator[] on a changeable JSON object would insert a
    // missing member, so contains is asked first.
    if (!request.is_object() || !request.contains("method") || !request["method"].is_string())
        return AnswerError("null", Failure{kInvalidRequest, "Invalid request", std::nullopt, {}});
    // Only a missing id makes a notification; "id": null is a request and is answered with null.
    const bool notification = !request.contains("id");
    // Kept as JSON text, so a text id keeps its quotes and goes back exactly as the kind of value
    // it came as.
    const std::string idText = notification ? "null" : request["id"].dump();
    // Missing params count as an empty object, while an explicit null or a list is refused below.
    const json params = request.contains("params") ? request["params"] : json::object();
    try {
        if (!params.is_object()) InvalidParams("\"params\" is no object");
        json result = TComRpcDispatch(*this).Run(request["method"].get<std::string>(), params);
        // A notification has run in full by now; its result, like its errors below, is simply not
        // reported.
        if (notification) return std::nullopt;
        // The compact form escapes line breaks inside texts, so an answer stays on one line, which
        // the line-based transport depends on. Bytes that are not valid UTF-8 are replaced instead
        // of making dump throw.
        return Answer(idText, result.dump(-1, ' ', false, json::error_handler_t::replace));
    } catch (const RpcError& e) {
        if (notification) return std::nullopt;
        return AnswerError(idText, Failure{e.Code, e.Message, e.Result, e.Iid});
    } catch (const std::exception& e) {
        if (notification) return std::nullopt;
        return AnswerError(idText, Failure{E_UNEXPECTED, e.what(), E_UNEXPECTED, {}});
    }
}

// Both arguments are pasted in as they are, so they must already be JSON text.
std::string TComRpcConnection::Answer(const std::string& idText, const std::string& resultText) const {
    return R"({"jsonrpc":"2.0","id":)" + idText + R"(,"result":)" + resultText + "}";
}

std::string TComRpcConnection::AnswerError(const std::string& idText, const Failure& failure) const {
    json error{{"code", failure.Code}, {"message", failure.Message}};
    if (failure.Result) error["data"] = json{{"hresult", HexOf(*failure.Result)}, {"interface", failure.Iid}};
    return R"({"jsonrpc":"2.0","id":)" + idText + R"(,"error":)" +
           error.dump(-1, ' ', false, json::error_handler_t::replace) + "}";
}

// ------------------------------------------------------------------ server

TComRpcServer::TComRpcServer() = default;

// The listener must be joined first, since destroying a thread object that is still joinable ends
// the program.
TComRpcServer::~TComRpcServer() { Stop(); }

namespace {
// Tells a live server from a leftover socket file: the file outlives its program, but a connect to
// it is refused when no one listens. Start has already checked the length of the path.
bool SocketAnswers(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}
}  // namespace

bool TComRpcServer::Start(const std::string& socketPath) {
    if (Running()) return true;
    sockaddr_un address{};
    // The path needs room for its terminating zero, so a length equal to the array is already too
    // long.
    if (socketPath.size() >= sizeof address.sun_path) {
        LogError("automation", "automation socket path too long: " + socketPath);
        return false;
    }
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(socketPath).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        // Only a folder of the user's own that no one else may enter keeps the
        // socket from others between bind and the setting of its mode. One the
        // user owns is made so, unless it is a shared folder (sticky, as /tmp).
        struct stat facts {};
        // lstat does not follow a symbolic link, so a link in place of the folder fails the
        // directory test. A folder with mode 0755 has 055 left under the mask and is set to 0700.
        if (lstat(folder.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == geteuid() &&
            !(facts.st_mode & S_ISVTX) && (facts.st_mode & 077) != 0)
            chmod(folder.c_str(), 0700);
        // Looked up again because the chmod may have been skipped or have failed; what counts is
        // the state now. A shared folder such as /tmp is left unchanged above and refused here.
        if (lstat(folder.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode) || facts.st_uid != geteuid() ||
            (facts.st_mode & 077) != 0) {
            LogError("automation", "automation folder is not the user's own private folder: " + folder.string());
            return false;
        }
    }
    // bind fails on a path that exists, so a leftover has to go first, but only after a trial
    // connect shows that no one answers there.
    if (std::filesystem::exists(socketPath, ec)) {
        if (SocketAnswers(socketPath)) {
            LogWarn("automation", "another program serves automation on " + socketPath);
            return false;
        }
        unlink(socketPath.c_str());
    }
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // The mode is set on the path between bind and listen: until listen no
    // one can connect, and the folder is the owner's alone, so the socket
    // needs no change of the process-wide umask (other threads create files).
    const bool bound = bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // The steps run in this order and stop at the first failure, so errno still describes that
    // step when it is logged, before close can change it.
    if (!bound || chmod(socketPath.c_str(), 0600) != 0 || listen(listenFd_, 16) != 0) {
        LogError("automation", Format("automation socket %s: %s", {socketPath, std::strerror(errno)}));
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // The pipe lets Stop wake the listener, which otherwise waits in poll without a time limit.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    path_ = socketPath;
    // Started last, because the thread reads the descriptors without a lock and needs them all in
    // place.
    listener_ = std::thread([this] { Listen(); });
    return true;
}

// The listener is woken and joined before any descriptor is closed, as it polls them until it
// ends. The members are reset along the way, so a second call, or one without a Start, finds
// nothing to do.
void TComRpcServer::Stop() {
    if (listener_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] ssize_t n = write(wakeWrite_, &byte, 1);
        listener_.join();
    }
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
    wakeRead_ = wakeWrite_ = -1;
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        // Done only if this server was listening, so that the socket file of another program on
        // the path is left alone.
        unlink(path_.c_str());
    }
    // The queued work of connections is dropped with them.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A connection accepted but not yet processed has its descriptor only in the queue, so it
        // is closed here. The others are closed with their clients below.
        for (auto& w : queue_)
            if (w.What == Work::Opened) close(w.Fd);
        queue_.clear();
    }
    for (auto& [id, client] : clients_) {
        client.Handler.reset();
        close(client.Fd);
    }
    clients_.clear();
}

void TComRpcServer::SetWakeup(std::function<void()> wakeup) {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeup_ = std::move(wakeup);
}

void TComRpcServer::Post(Work work) {
    std::function<void()> wakeup;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
        // The callback is copied under the lock and called outside it, so it may itself use
        // functions that take the same mutex without a deadlock.
        wakeup = wakeup_;
    }
    queued_.notify_all();
    if (wakeup) wakeup();
}

// Reads from connections but does not close the ones it has handed over. The main thread closes
// them on the Closed item, so a descriptor number cannot be reused while answers for it are still
// due.
void TComRpcServer::Listen() {
    struct Reading {
        int Fd;
        // Holds what was read after the last line break, until the rest of that line arrives.
        std::string Buffer;
    };
    std::map<int64_t, Reading> reading;
    int64_t nextId = 1;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        // Built anew each round, as connections come and go. The first two places are fixed, so
        // the entry at i belongs to ids[i - 2].
        std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        std::vector<int64_t> ids;
        for (auto& [id, r] : reading) {
            fds.push_back({r.Fd, POLLIN, 0});
            ids.push_back(id);
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The byte is not read; any event on the pipe means stop.
        if (fds[0].revents) return;
        if (fds[1].revents & POLLIN) {
            const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                ucred peer{};
                socklen_t length = sizeof peer;
                // The kernel supplies the peer's user id, so the client cannot state it itself. If
                // the lookup fails the connection is refused too.
                if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
                    LogWarn("automation", Format("automation connection of pid %d, uid %d refused",
                                                 {static_cast<int>(peer.pid), static_cast<int>(peer.uid)}));
                    close(fd);
                } else {
                    const int64_t id = nextId++;
                    reading[id] = Reading{fd, {}};
                    // Posted by the same thread before any line of this connection, so the client
                    // exists by the time its first request is processed.
                    Post(Work{id, Work::Opened, {}, fd});
                }
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const int64_t id = ids[i - 2];
            Reading& r = reading[id];
            const ssize_t n = read(r.Fd, chunk.data(), chunk.size());
            // Zero means the peer closed its side; a last line without a line break is then
            // discarded. An interrupted or empty read just waits for the next round.
            if (n <= 0) {
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                reading.erase(id);
                Post(Work{id, Work::Closed, {}, -1});
                continue;
            }
            r.Buffer.append(chunk.data(), static_cast<size_t>(n));
            bool dropped = false;
            size_t start = 0;
            // With "a\nbc\nd" in the buffer this queues "a" and "bc" and leaves start at 5, so the
            // erase below keeps "d" for the next read.
            for (size_t end; (end = r.Buffer.find('\n', start)) != std::string::npos; start = end + 1) {
                if (end - start > kMaxLine) {
                    dropped = true;
                    break;
                }
                Post(Work{id, Work::Request, r.Buffer.substr(start, end - start), -1});
            }
            if (!dropped) {
                r.Buffer.erase(0, start);
                // An unfinished line is limited as well; otherwise a client that sends no line
                // break could grow the buffer without end.
                dropped = r.Buffer.size() > kMaxLine;
            }
            if (dropped) {
                // This destroys the entry r refers to, so r must not be used after it. The error
                // item is queued ahead of the close so that the client can still receive it.
                reading.erase(id);
                Post(Work{id, Work::TooLong, {}, -1});
                Post(Work{id, Work::Closed, {}, -1});
            }
        }
    }
}

bool TComRpcServer::Write(int fd, const std::string& line) {
    std::string data = line + "\n";
    size_t done = 0;
    // A client that does not read its answers must not hold the main thread:
    // the whole answer has one deadline, which a client that reads a little
    // now and then does not put off; past it the connection is ended. A
    // signal during the wait takes none of that while away.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
    while (done < data.size()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLOUT, 0};
        // A deadline already passed gives 0, so poll checks once without waiting instead of taking
        // a negative time as forever.
        const int ready = poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & POLLOUT)) {
            LogWarn("automation", "automation client does not read its answers: connection ended");
            // Shut down, not closed, because the client entry still owns the descriptor. The
            // listener then reads the end of the stream and queues the Closed item that removes
            // the client.
            shutdown(fd, SHUT_RDWR);
            return false;
        }
        // The flags make a vanished peer an error instead of a SIGPIPE, and make send take what
        // fits instead of blocking. The loop goes on from the part already sent.
        const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            shutdown(fd, SHUT_RDWR);  // the peer went; its close follows in the queue
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int TComRpcServer::ProcessPending() {
    std::deque<Work> work;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queue is emptied in one swap, so the lock is not held while requests run and the
        // listener can keep queueing. What arrives meanwhile waits for the next call.
        work.swap(queue_);
    }
    int requests = 0;
    for (auto& w : work) {
        switch (w.What) {
            case Work::Opened:
                clients_[w.Connection] = Client{w.Fd, std::make_unique<TComRpcConnection>(), false};
                break;
            case Work::Request: {
                auto it = clients_.find(w.Connection);
                // Requests already queued when a write failed are skipped, since their answers
                // could not be delivered.
                if (it == clients_.end() || it->second.Ended) break;
                ++requests;
                std::optional<std::string> answer = it->second.Handler->HandleRequest(w.Line);
                if (answer && !Write(it->second.Fd, *answer)) it->second.Ended = true;
                // The listener sees the end and reports the close.
                if (it->second.Handler->CloseRequested()) shutdown(it->second.Fd, SHUT_RDWR);
                break;
            }
            case Work::TooLong: {
                auto it = clients_.find(w.Connection);
                if (it != clients_.end())
                    Write(it->second.Fd,
                          R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: line too long"}})");
                break;
            }
            case Work::Closed: {
                auto it = clients_.find(w.Connection);
                if (it == clients_.end()) break;
                // The connection's objects are released here, on the main thread, before its
                // descriptor is closed.
                it->second.Handler.reset();
                close(it->second.Fd);
                clients_.erase(it);
                break;
            }
        }
    }
    return requests;
}

int TComRpcServer::WaitAndProcess(int timeoutMs) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition covers work queued before the wait began as well as spurious wakeups. The
        // block ends before ProcessPending, which locks the same mutex and would otherwise
        // deadlock.
        queued_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !queue_.empty(); });
    }
    return ProcessPending();
}

// The pointer holds until the connection's Closed item is processed or the server stops, so it
// should not be kept across those.
TComRpcConnection* TComRpcServer::Connection(int64_t id) {
    auto it = clients_.find(id);
    return it == clients_.end() ? nullptr : it->second.Handler.get();
}

// Lists connections whose Opened item has been processed, in the order they were accepted, as ids
// count upwards.
std::vector<int64_t> TComRpcServer::ConnectionIds() const {
    std::vector<int64_t> ids;
    for (const auto& [id, client] : clients_) ids.push_back(id);
    return ids;
}

}  // namespace kalmor
