#pragma once
// The server program's run: the mode from the command line (ServerArgs.h),
// INSTALL and UNINSTALL of the systemd unit, the start of the web and XML
// host and then the relay, the main loop until SIGTERM (or SIGINT), and the
// stop in order (docs/ServerService.md). In window mode (NOSERVICE) the
// program's window runs instead of the main loop (runWindow): it starts the
// servers itself (server/ServerWindowSteps.h) and the stop follows when it
// closes.
//
// The main loop runs the jobs that other threads (the Python web servers'
// request threads) hand to the main thread (automation/rpc/SyncManager.h) and the
// timers of the object space (the notification client's poll, the event
// scripts). A stop signal ends it after the job that runs; jobs handed over
// later fail with "the main loop has ended", so the web servers can stop.
#include <functional>
#include <string>
#include <vector>

namespace kalmor {

class IServerSystem;
class TServerWindowSteps;
class TSteppedEventLoop;
class TdmNotifServer;
class TdmWebserver;

struct TServerRun {
    std::vector<std::string> args;  // without the program's name
    std::string programPath;        // the program, for the unit file
    std::string unitFolder = "/etc/systemd/system";
    IServerSystem* system = nullptr;
    // The loop whose timers the object space uses (none: one of the run's own).
    TSteppedEventLoop* loop = nullptr;
    // Runs a program with its arguments (no shell); answers its exit code.
    std::function<int(const std::vector<std::string>&)> runCommand;
    // Called on the main thread once everything runs, before the main loop (tests).
    std::function<void(TdmWebserver&, TdmNotifServer&)> onRunning;
    // The window mode: shows the server's window over the steps and runs its
    // loop until it closes; answers the exit code. Without it the window mode
    // is refused with a message.
    std::function<int(TServerWindowSteps&)> runWindow;
};

// The program's exit code: 0 after a stop by signal or a done INSTALL or
// UNINSTALL, 1 when the start or the command failed.
int RunServerProgram(const TServerRun& run);

// The start in order: the web and XML host, then (not in console mode) the
// relay. A failed host start raises and leaves the relay off.
void StartServerParts(bool console, TdmWebserver& web, TdmNotifServer& relay, const std::vector<std::string>& args);
// The stop in order: the web and XML host, then the relay. Answers what
// failed (each also logged); the stop goes on after a failure.
std::vector<std::string> StopServerParts(TdmWebserver& web, TdmNotifServer& relay);

}  // namespace kalmor
