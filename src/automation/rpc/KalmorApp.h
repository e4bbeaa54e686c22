#pragma once
// The automation server: the creatable class App ("Kalmor.App", also by the
// older "QOR.App"), which every client gets through the JSON-RPC socket, its
// registration in the user's data folder, and its start and stop by the
// program's start-up.
//
// Each App object forwards every member of IXonSession to the one session
// adapter of the program's session (made, with a session object of its own,
// when the program has no session), so all App objects share one adapter.
// An App object gives back, when it goes, what it raised of the system
// context and the events-disabled counter, never more.
//
// Registration: "Kalmor.App" lives in the registration file
// (<data folder>/Kalmor/automation.json, written whole, mode 0600), which
// every start but an unregistration run writes again; the extra name
// "QOR.App" has a file of its own (<data folder>/Kalmor/QOR.App.json) that
// every start writes, the unregistration run included, and that is never
// removed. A failure to write or remove is ignored in a normal start and
// ends a registration run with "Error creating system registry entry".
#include <string>
#include <vector>

#include "automation/rpc/KernComBase.h"
#include "automation/rpc/XonComSession.h"

namespace kalmor {

class TComRpcServer;

// The start mode from the command line: switches introduced by "/" or "-",
// compared without letter case.
enum class TComStartMode { Normal, Automation, RegServer, UnregServer };
TComStartMode ComStartMode(const std::vector<std::string>& commandLine);

class TKalmorApp : public TKernAutoInterfacedObject {
    KERN_CLASS(TKalmorApp, TKernAutoInterfacedObject)
public:
    // Attaches to the program's session adapter (see above).
    TKalmorApp();
    ~TKalmorApp() override;

    TxonComSession* SessionAdapter() const { return session_; }

protected:
    bool ImplementsInterface(const InterfaceId& iid) const override;
    bool CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                    OleVariant& result) override;

private:
    InterfacePtr<IInterface> sessionInterface_;
    TxonComSession* session_ = nullptr;
    TComCounterHold hold_;
};

// The registration file and the file of the extra name.
std::string ComRegistrationFile();
std::string ComExtraProgIdFile(const std::string& progId);
// Writes the extra name's file ({"progid", "clsid"}); failures are ignored.
void RegisterExtraProgID(const std::string& progId, const std::string& clsid);

// The start step of the application manager: starts the server with the
// program's full path, the start mode taken from the program's command line
// (glbProjekt::CommandLine). Writes or removes the registration, and outside
// the registration runs serves App on the user's socket
// ($XDG_RUNTIME_DIR/Kalmor/automation.sock; without a runtime folder no
// socket, logged). Answers false for a registration or unregistration run
// (the program then ends without a window), true otherwise. askBeforeClose:
// the program's closing asks ComServerTerminateQuery.
bool StartComServer(bool askBeforeClose, const std::string& serverFileName);
void StopComServer();
// Whether the server runs, and its listener (nullptr without one): the
// event loop runs its requests on the main thread.
bool ComServerStarted();
TComRpcServer* ComServerListener();
// The server's object count: the program's own one while it runs, and one
// per live App object.
int ComServerObjectCount();
// Whether the program's closing asks ComServerTerminateQuery.
bool ComServerAsksBeforeClose();
// True when the program may close: without App objects of clients, or when
// the user answers "Yes" to the warning.
bool ComServerTerminateQuery();

}  // namespace kalmor
