/*
 * Runs the program's automation server and the App objects it hands to clients. StartComServer
 * writes or removes the registration and, outside the registration runs, makes NewApp known as the
 * class factory and opens the listener. Each TKalmorApp that NewApp builds attaches to the session
 * adapter and passes member calls on to it. The functions share one process-wide ServerState,
 * whose object count links the parts: the start sets it to 1, each App object adds one and takes
 * it back, and ComServerTerminateQuery reads it to decide whether the user must be asked.
 */
#include "automation/rpc/KalmorApp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/UserFolders.h"
#include "automation/rpc/KernComAdapterFactory.h"
#include "automation/rpc/KernComRpc.h"
#include "automation/rpc/QorTypedInterfaces.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "foundation/AbstractGui.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

const char* const kProgId = "Kalmor.App";
const char* const kExtraProgId = "QOR.App";

struct ServerState {
    bool started = false;
    bool askBeforeClose = false;
    std::string serverFile;
    int objectCount = 0;
    std::unique_ptr<TComRpcServer> listener;
};
// The listener is stopped before the state is overwritten, so it ends its work while the rest of
// the state still stands.
constinit ProcessValue<ServerState> serverState{"automation.comServer", [](ServerState& s) {
    if (s.listener) s.listener->Stop();
    s = ServerState{};
}};

// The class factory of App is registered with the transport once per process.
constinit ProcessValue<bool> appClassRegistered{"automation.appClass", kKeptOnReset};

class ERegistrationError : public Exception {
public:
    ERegistrationError() : Exception("Error creating system registry entry") {}
};

// Writes the text whole (a temporary file beside it, then renamed), mode
// 0600; false on any failure, the old file unchanged then.
bool WriteWhole(const std::string& file, const std::string& content) {
    // The temporary file lies in the same folder as the target, so the rename stays within one
    // file system and replaces the old file in one step.
    const std::string temporary = file + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t written = 0;
    // write may take only part of the text, so the loop goes on from the bytes already written. An
    // interrupted call is repeated; any other error, or a result of 0, ends the loop and leaves
    // written short, which the size check below turns into a failure.
    while (written < content.size()) {
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // The mode given to open counts only for a newly created file. A temporary file left over from
    // an earlier run would keep its old mode, so it is set again here.
    const bool ok = written == content.size() && fchmod(fd, 0600) == 0 && fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is closed on every path. The
    // rename is reached only after a complete write and a successful close.
    if (close(fd) != 0 || !ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Gives an empty text when no runtime folder can be had. StartComServer takes that as "no
// listener", and the registration then carries an empty socket entry.
std::string SocketPath() {
    try {
        return (std::filesystem::path(UserRuntimeFolder()) / "Kalmor" / "automation.sock").string();
    } catch (const std::exception& e) {
        LogWarn("automation", Format("no automation socket: %s", {e.what()}));
        return {};
    }
}

// Writes the registration of App; false on a failure.
bool WriteRegistration(const std::string& serverFile, const std::string& socket) {
    try {
        const TTypeLib& library = KalmorTypeLibrary();
        // The version is joined from the library's two numbers, so 3 and 0 become "3.0".
        const nlohmann::json entry = {
            {"progids", {kProgId, kExtraProgId}},
            {"clsid", CLSID_App},
            {"libid", library.LibId},
            {"version", Format("%d.%d", {library.VersionMajor, library.VersionMinor})},
            {"server", serverFile},
            {"socket", socket},
        };
        return WriteWhole(ComRegistrationFile(), entry.dump(2) + "\n");
    } catch (const std::exception&) {
        // Besides the folder lookup, dump can throw too: it rejects text that is not valid UTF-8,
        // which a file path may contain.
        return false;
    }
}

bool RemoveRegistration() {
    try {
        std::error_code ec;
        // Removing a file that does not exist sets no error code, so an unregistration without a
        // registration also succeeds.
        std::filesystem::remove(ComRegistrationFile(), ec);
        return !ec;
    } catch (const std::exception&) {
        return false;
    }
}

InterfacePtr<IInterface> NewApp() {
    auto* app = new TKalmorApp();
    return InterfacePtr<IInterface>(app->QueryInterface(IID_IXonSession));
}

}  // namespace

// The last known switch wins: "/REGSERVER" followed by "-automation" gives Automation. Unknown
// arguments leave the mode as it is.
TComStartMode ComStartMode(const std::vector<std::string>& commandLine) {
    TComStartMode mode = TComStartMode::Normal;
    for (const std::string& argument : commandLine) {
        // The length test comes first because it protects argument[0] from an empty argument. An
        // absolute path such as "/usr/bin/x" passes this line, but "usr/bin/x" then matches no
        // switch.
        if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-')) continue;
        const std::string name = argument.substr(1);
        if (text::SameText(name, "AUTOMATION") || text::SameText(name, "EMBEDDING"))
            mode = TComStartMode::Automation;
        else if (text::SameText(name, "REGSERVER"))
            mode = TComStartMode::RegServer;
        else if (text::SameText(name, "UNREGSERVER"))
            mode = TComStartMode::UnregServer;
    }
    return mode;
}

// ---------------------------------------------------------------- TKalmorApp

TKalmorApp::TKalmorApp() : TKernAutoInterfacedObject(&KalmorTypeLibrary(), IID_IXonSession) {
    TQorSession* session = glbProjekt::Session();
    bool created = false;
    if (!session) {
        TKernSystem* system = TKernSystem::DefaultSystem();
        if (!system) throw Exception("TKalmorApp: no object space.");
        session = dynamic_cast<TQorSession*>(system->CreateNewObjectByExpressionName("QorSession"));
        if (!session) throw Exception("TKalmorApp: no session object.");
        created = true;
    }
    sessionInterface_ = session->GetAdapterInterface();
    // session_ is a plain pointer to the adapter behind sessionInterface_, so the two members have
    // to be set and kept together.
    session_ = dynamic_cast<TxonComSession*>(ComAdapterOf(sessionInterface_.get()));
    if (!session_) throw Exception("TKalmorApp: the session has no session adapter.");
    // Only a session object made here is given to the adapter to own; a session that the program
    // already had is left with its owner.
    if (created) session_->SetOwnsAdaptee(true);
    // Counting comes last because a constructor that throws gets no destructor call, and an
    // earlier increment would never be taken back.
    ++serverState->objectCount;
}

TKalmorApp::~TKalmorApp() {
    if (session_) session_->ReleaseHold(hold_);
    // The count may already be 0 here, for instance when the shared state was reset while a client
    // still held this object. The test keeps it from going negative.
    if (serverState->objectCount > 0) --serverState->objectCount;
}

bool TKalmorApp::ImplementsInterface(const InterfaceId& iid) const { return text::SameText(iid, IID_IXonSession); }

bool TKalmorApp::CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                            OleVariant& result) {
    if (!text::SameText(owner.Guid, IID_IXonSession)) return false;
    // The counters record this object's own share beside the adapter's.
    switch (member.DispId) {
        // These four ids are BeginSystemContext, EndSystemContext, DisableEvents and EnableEvents
        // in XonSessionMembers. If they change there, they must change here, or the calls fall to
        // the default branch and hold_ misses them.
        case 15: session_->BeginSystemContext(hold_); return true;
        case 16: session_->EndSystemContext(hold_); return true;
        case 20: session_->DisableEvents(hold_); return true;
        case 21: session_->EnableEvents(hold_); return true;
        default: session_->RunMember(member, args, result); return true;
    }
}

// ------------------------------------------------------------- registration

std::string ComRegistrationFile() {
    return (std::filesystem::path(UserDataFolder()) / "automation.json").string();
}

std::string ComExtraProgIdFile(const std::string& progId) {
    return (std::filesystem::path(UserDataFolder()) / (progId + ".json")).string();
}

void RegisterExtraProgID(const std::string& progId, const std::string& clsid) {
    try {
        WriteWhole(ComExtraProgIdFile(progId), nlohmann::json{{"progid", progId}, {"clsid", clsid}}.dump(2) + "\n");
    } catch (const std::exception&) {
        // The extra name is a convenience; a start never fails for it.
    }
}

// ------------------------------------------------------------------ server

bool StartComServer(bool askBeforeClose, const std::string& serverFileName) {
    // A repeated start first drops the running listener; without a running server this does
    // nothing.
    StopComServer();
    ServerState& state = *serverState;
    state.started = true;
    state.serverFile = serverFileName;
    state.objectCount = 1;  // the program itself
    RegisterExtraProgID(kExtraProgId, CLSID_App);

    const TComStartMode mode = ComStartMode(glbProjekt::CommandLine());
    const bool registrationRun = mode == TComStartMode::RegServer || mode == TComStartMode::UnregServer;
    const std::string socket = SocketPath();
    const bool written = mode == TComStartMode::UnregServer ? RemoveRegistration()
                                                            : WriteRegistration(serverFileName, socket);
    if (!written) {
        // The server is stopped before the throw, so the caller finds no half-started state. A
        // normal start only logs the failure and goes on.
        if (registrationRun) {
            StopComServer();
            throw ERegistrationError();
        }
        LogWarn("automation", "the automation registration could not be written");
    }
    if (registrationRun) {
        StopComServer();
        return false;
    }

    // The desktop program serves the business objects through their typed interfaces.
    StartTypedComAdapters();
    // The flag outlives both a stop and a reset of the process values, so a later start does not
    // register the factory a second time.
    if (!*appClassRegistered) {
        RegisterComClass(CLSID_App, {kProgId, kExtraProgId}, NewApp);
        *appClassRegistered = true;
    }
    if (!socket.empty()) {
        auto listener = std::make_unique<TComRpcServer>();
        // A listener that fails to start is discarded. The server still counts as started, and
        // ComServerListener then gives nullptr.
        if (listener->Start(socket)) state.listener = std::move(listener);
    }
    state.askBeforeClose = askBeforeClose;
    return true;
}

void StopComServer() {
    ServerState& state = *serverState;
    // This test makes a second call harmless; without it, the program's own count would be taken
    // off twice.
    if (!state.started) return;
    if (state.listener) state.listener->Stop();
    state.listener.reset();
    state.started = false;
    state.askBeforeClose = false;
    // The program's own count; App objects still held keep theirs.
    if (state.objectCount > 0) --state.objectCount;
}

bool ComServerStarted() { return serverState->started; }

TComRpcServer* ComServerListener() { return serverState->listener.get(); }

int ComServerObjectCount() { return serverState->objectCount; }

bool ComServerAsksBeforeClose() { return serverState->askBeforeClose; }

bool ComServerTerminateQuery() {
    ServerState& state = *serverState;
    // A count of 1 means that only the program itself is left, so it is cleared and the program
    // closes without a question. With one client object the count is 2, stays so, and leads to the
    // warning in a normal start. An Automation start closes without asking.
    if (state.started && state.objectCount == 1) state.objectCount = 0;
    const bool interactive = ComStartMode(glbProjekt::CommandLine()) == TComStartMode::Normal;
    if (!state.started || state.objectCount <= 0 || !interactive) return true;
    const TMsgAnswer answer = GetGuiHelper()->MsgBox(
        "There are still active COM objects in this application.  One or more clients may have references to "
        "these objects, so manually closing this application may cause those client application(s) to fail.\n\n"
        "Are you sure you want to close this application?",
        "COM Server Warning", {TMsgButtons::YesNo, TMsgIcon::Warning, 1});
    return answer == TMsgAnswer::Yes;
}

}  // namespace kalmor
