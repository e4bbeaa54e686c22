#include "server/ServerProgram.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cctype>

#include "app/ExceptionsBase.h"
#include "app/ExceptionsGui.h"
#include "automation/python/PyAdapter.h"
#include "automation/rpc/SyncManager.h"
#include "base/Exception.h"
#include "binding/ManualToolkit.h"
#include "business/common/glbProjekt.h"
#include "foundation/xonLoggerU.h"
#include "server/NotifServer.h"
#include "server/ServerArgs.h"
#include "server/ServerWindowSteps.h"
#include "server/ServiceUnit.h"
#include "server/dmWebserver.h"

extern char** environ;

namespace kalmor {

namespace {

// The stop signal: the handler only sets the flag, the main loop sees it
// after the job that runs and stops the servers itself.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) { stopRequested = true; }

void InstallStopHandlers() {
    stopRequested = false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The main loop: the jobs of other threads and the timers, until the stop
// signal. An error of a pass or a timer that nobody caught goes to the
// program's error handler (the log) and the loop goes on: one failing timer
// does not stop the server.
void ServeUntilStopSignal(TSteppedEventLoop& loop) {
    for (;;) {
        try {
            RunMainLoop(
                loop, [] { return stopRequested.load(); },
                [](std::chrono::milliseconds step) { VclSyncManager().WaitAndProcess(step); },
                std::chrono::milliseconds(100));
            return;
        } catch (const std::exception&) {
            ApplicationErrorHandler(std::current_exception(), 0);
        }
    }
}

// The server's error handler: logs an error by its class like every
// handler, and shows nothing (the server has no window).
class TServerExceptionHandlerObj : public TExceptionHandlerObj {
public:
    void ShowException(std::exception_ptr) override {}
};

void RestoreStopHandlers() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

int RunProgram(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& each : command) argv.push_back(const_cast<char*>(each.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The console's log: level and message on the standard output.
void AttachConsoleLog(const std::vector<std::string>& args) {
    std::string threshold;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (HasServerSwitch({args[i]}, "loglevel")) threshold = args[i + 1];
    for (char& c : threshold) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    static const char* const levels[] = {"DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
    int minimum = 0;
    for (int i = 0; i < 5; ++i)
        if (threshold == levels[i]) minimum = i;
    AddLogEventAppender("stdoutappender", [minimum](const LogEvent& event) {
        int level = 0;
        for (int i = 0; i < 5; ++i)
            if (event.Level == levels[i]) level = i;
        if (level >= minimum) std::printf("%s - %s\n", event.Level.c_str(), event.Message.c_str());
        std::fflush(stdout);
    });
}

int RunServiceCommand(const TServerRun& run, const TServiceCommand& command) {
    auto runCommand = run.runCommand ? run.runCommand : RunProgram;
    const std::string unit = ServiceUnitFileName(command.serviceName);
    if (command.kind == TServiceCommand::Install) {
        InstallServiceUnit(run.unitFolder, run.programPath, command.serviceName, command.displayName);
        if (runCommand({"systemctl", "daemon-reload"}) != 0 || runCommand({"systemctl", "enable", unit}) != 0)
            throw Exception(Format("systemctl could not enable %s.", {unit}));
        if (!command.silent) std::printf("Service installed successfully\n");
    } else {
        runCommand({"systemctl", "disable", "--now", unit});
        UninstallServiceUnit(run.unitFolder, command.serviceName);
        runCommand({"systemctl", "daemon-reload"});
        if (!command.silent) std::printf("Service uninstalled successfully\n");
    }
    return 0;
}

}  // namespace

void StartServerParts(bool console, TdmWebserver& web, TdmNotifServer& relay, const std::vector<std::string>& args) {
    web.StartServers();
    if (!console) relay.StartServer(args);
}

std::vector<std::string> StopServerParts(TdmWebserver& web, TdmNotifServer& relay) {
    LogDebug("server", "stopping service...");
    std::vector<std::string> failures = web.StopServers();
    LogDebug("server", "dmWebserver stopped");
    try {
        relay.StopServer();
        LogDebug("server", "dmNotifServer stopped");
    } catch (const std::exception& error) {
        failures.push_back(error.what());
    }
    for (const std::string& failure : failures) LogError("server", "service stop: " + failure);
    return failures;
}

int RunServerProgram(const TServerRun& run) {
    const TServerMode mode = ServerModeOf(run.args);
    const bool window = mode == TServerMode::Window;
    if (window && !run.runWindow) {
        std::fprintf(stderr, "KalmorServer: the window mode (NOSERVICE) needs the desktop, which this build does not "
                             "contain; use CONSOLE or run it as a service.\n");
        return 1;
    }
    const bool console = mode == TServerMode::Console;
    const bool service = !console && !window;
    TServiceCommand command;
    if (service) {
        command = ServiceCommandOf(run.args);
        if (command.kind != TServiceCommand::Run) {
            try {
                return RunServiceCommand(run, command);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "KalmorServer: %s\n", error.what());
                return 1;
            }
        }
        cpu_set_t first;
        CPU_ZERO(&first);
        CPU_SET(0, &first);
        sched_setaffinity(0, sizeof(first), &first);
    }
    glbProjekt::ApplicationMode() = service ? 2 : 1;
    InitLogging(service);
    if (console) AttachConsoleLog(run.args);
    TServerExceptionHandlerObj errorHandler;
    // The window closes the program; a signal ends it as any program.
    if (!window) InstallStopHandlers();
    TSteppedEventLoop ownLoop;
    TSteppedEventLoop& loop = run.loop ? *run.loop : ownLoop;
    // Open for jobs from the start on: the web servers may hand over work
    // before the main loop runs, it waits there. This thread runs them: it
    // is the program's main thread, also before Python starts.
    VclSyncManager().Reset();
    PyAdapter::SetMainThreadToCurrent();
    int code = 0;
    {
        // In service mode the arguments are the service's start parameters ("/DB" and a section).
        TdmWebserver web(run.system, service ? run.args : std::vector<std::string>{});
        TdmNotifServer relay;
        if (window) {
            TServerWindowSteps steps(web, relay, run.args, loop);
            code = run.runWindow(steps);
        } else {
            try {
                StartServerParts(console, web, relay, run.args);
                if (run.onRunning) run.onRunning(web, relay);
                ServeUntilStopSignal(loop);
            } catch (const std::exception& error) {
                LogError("server", std::string("Service failed on start: ") + error.what());
                if (console) std::fprintf(stderr, "KalmorServer: %s\n", error.what());
                code = 1;
            }
        }
        // No job runs any more: a request thread that hands one over while
        // its server stops gets an error instead of waiting for ever.
        FinalizeSyncManager();
        StopServerParts(web, relay);
        // Then the object space saves what is pending and closes: a failed
        // last save ends the program with an error, not as a clean stop.
        const std::string lost = web.DeactivateSystem();
        if (!lost.empty()) {
            LogError("server", "the last save before the stop failed: " + lost);
            std::fprintf(stderr, "KalmorServer: the last save before the stop failed: %s\n", lost.c_str());
            if (code == 0) code = 2;
        }
    }
    if (!window) RestoreStopHandlers();
    if (console) RemoveLogEventAppender("stdoutappender");
    return code;
}

}  // namespace kalmor
