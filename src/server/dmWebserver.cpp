/*
 * Brings the configured servers up in a fixed order: the server sections are picked from the ini,
 * the object space is opened, the Python servers start, and the tunnel child comes last if a
 * section asks for it. A failure on the way is logged, undone through StopServers and raised
 * again. Flags and the child's process id record what is running, so stopping touches just those
 * parts and may be repeated. The before-sync hook ties the halves together: jobs from the Python
 * servers pass through ActivateSystem first.
 */
#include "server/dmWebserver.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pybind11/embed.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "automation/python/PyXonServerHost.h"
#include "automation/rpc/SyncManager.h"
#include "automation/python/dmPython.h"
#include "base/Exception.h"
#include "business/common/glbProjekt.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"

extern char** environ;

namespace py = pybind11;

namespace kalmor {

namespace {

// Changes ASCII letters only, whatever the locale; the bytes of an umlaut in UTF-8 stay as they
// are.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The section names reach Python as a list value, never as program text.
const char* const kStartStatements =
    "import webserver\n"
    "webserver.clearServers()\n"
    "for _srvsection in _srvsections:\n"
    "    webserver.addServer(_srvsection)\n"
    "webserver.xonserverhost = _srvhost\n"
    "webserver.start()\n";
const char* const kStopStatements = "import webserver\r\nwebserver.stop()\r\n";

}  // namespace

std::vector<std::string> ServerSectionsOf(const std::vector<std::string>& sectionNames) {
    std::vector<std::string> sections;
    for (const std::string& name : sectionNames) {
        const std::string upper = Upper(name);
        // "WebServer2" matches by its beginning, "XMLServer2" does not, since that name must match
        // whole. The name is passed on as the ini spells it.
        if (upper.rfind("WEBSERVER", 0) == 0 || upper == "XMLSERVER") sections.push_back(name);
    }
    return sections;
}

TdmWebserver::TdmWebserver(IServerSystem* system, std::vector<std::string> serviceParams)
    : system_(system), serviceParams_(std::move(serviceParams)) {}

// The servers stop first: with the hook removed, no job of theirs can open the object space again
// after it was closed.
TdmWebserver::~TdmWebserver() {
    StopServers();
    DeactivateSystem();
    LogDebug("server", "TdmWebserver.DataModuleDestroy");
}

void TdmWebserver::StartServers() {
    if (started_) return;
    // Set before the work begins, because StopServers returns at once while this is false and the
    // handler below relies on it to clean up.
    started_ = true;
    try {
        std::vector<std::string> names;
        ReadIniSectionNames(names);
        serverSections_ = ServerSectionsOf(names);
        bool tunnel = false;
        for (const std::string& section : serverSections_)
            tunnel = tunnel || !ReadIniString(section, "SSH Remotehost", "").empty();
        // Without a server section neither the object space nor Python is touched, and the start
        // still counts as done.
        if (!serverSections_.empty()) {
            // A server on a closed object space serves nobody: the start stops here.
            try {
                ActivateSystem();
            } catch (const std::exception& error) {
                LogError("server", std::string("Activation of Kernystem on server startup failed: ") + error.what());
                throw;
            }
            dmPythonU::DataModule().SetThreadedMode(true);
            // Every job of the web servers first opens the object space again
            // when it was closed.
            SetBeforeSyncHook([this] { ActivateSystem(); });
            beforeSyncHook_ = true;
            StartPythonServers();
        }
        // One tunnel serves all sections, however many name a remote host.
        if (tunnel) StartTunnel();
        LogInfo("server", "Kalmor Server started, version " + GetFileVersionString());
    } catch (const std::exception& error) {
        LogError("http", std::string("Error on starting Kalmor Server: ") + error.what());
        StopServers();
        throw;
    }
}

void TdmWebserver::StartPythonServers() {
    TdmPython& module = dmPythonU::DataModule();
    TPythonEngine& engine = dmPythonU::PythonEngine();
    // Declared before the Python objects below, so that they are released while the interpreter is
    // still held.
    TInterpreterScope scope(module);
    try {
        py::dict main = engine.MainModule().attr("__dict__");
        main["_srvhost"] = CreateServerHostObject();
        py::list sections;
        for (const std::string& section : serverSections_) sections.append(py::str(section));
        main["_srvsections"] = sections;
        engine.ExecString(kStartStatements);
    } catch (py::error_already_set& error) {
        // Turned into text inside the scope, so that no Python error object travels out to callers
        // that do not hold the interpreter.
        throw Exception(error.what());
    }
    pythonStarted_ = true;
    LogDebug("server", "python webservers started");
}

// Each step catches its own failure, so a tunnel that cannot be stopped does not keep the Python
// servers from being stopped.
std::vector<std::string> TdmWebserver::StopServers() {
    std::vector<std::string> failures;
    if (!started_) return failures;
    try {
        StopTunnel();
    } catch (const std::exception& error) {
        failures.push_back(std::string("Failed to stop the SSH tunnel: ") + error.what());
    }
    if (pythonStarted_) {
        try {
            TInterpreterScope scope(dmPythonU::DataModule());
            try {
                dmPythonU::PythonEngine().ExecString(kStopStatements);
            } catch (py::error_already_set& error) {
                throw Exception(error.what());
            }
        } catch (const std::exception& error) {
            failures.push_back(std::string("Failed to stop python server: ") + error.what());
        }
        pythonStarted_ = false;
    }
    // The hook captures this and must not outlive the object. It goes after the Python stop, so
    // jobs that arrive until then still find the object space open.
    if (beforeSyncHook_) SetBeforeSyncHook(nullptr);
    beforeSyncHook_ = false;
    for (const std::string& failure : failures) LogError("server", failure);
    // Reset even when a step failed: a second stop does nothing and a new start is possible.
    started_ = false;
    LogInfo("server", "Kalmor Server stopped");
    return failures;
}

std::string TdmWebserver::GetDbSection() const {
    std::string section;
    if (glbProjekt::IsServiceMode()) {
        // The bound i + 1 keeps a "/DB" at the very end, without a value, from reading past the
        // list; it is ignored. {"/db", "Test"} gives "Test", while an empty value falls through to
        // the ini.
        for (size_t i = 0; i + 1 < serviceParams_.size(); ++i)
            if (Upper(serviceParams_[i]) == "/DB") {
                section = serviceParams_[i + 1];
                break;
            }
    }
    if (section.empty()) section = ReadIniString("WebServer", "DbSection", "");
    if (section.empty()) section = "Database";
    return section;
}

void TdmWebserver::ActivateSystem() {
    if (system_ && system_->IsActive()) return;
    LogInfo("server", "activating kern system");
    if (!system_) throw Exception("The server has no object space to open.");
    system_->Activate(GetDbSection());
    LogDebug("server", "after hdlSystem.active");
}

// Answers the error instead of raising it, which lets the destructor call this.
std::string TdmWebserver::DeactivateSystem() {
    if (!system_ || !system_->IsActive()) return {};
    LogInfo("", "deactivating kern system");
    try {
        system_->Deactivate();
        LogDebug("server", "after hdlSystem.Close");
    } catch (const std::exception& error) {
        LogError("", error.what());
        return error.what();
    }
    return {};
}

void TdmWebserver::StartTunnel() {
    if (tunnel_) {
        LogError("server", "process-handle already assigned on starting tunnel process");
        return;
    }
    const std::string program =
        tunnelProgram_.empty() ? (std::filesystem::path(GetProgramDir()) / "KalmorTunnel").string() : tunnelProgram_;
    // A missing tunnel program is only a warning and the servers run on without it; a failing
    // spawn below raises and so undoes the whole start.
    if (access(program.c_str(), X_OK) != 0) {
        LogWarn("server", "Could not establish SSH Tunnel, KalmorTunnel not found.");
        return;
    }
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself, so the message is built from the result and not
    // from errno.
    const int failed = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (failed != 0)
        throw Exception(Format("The SSH tunnel cannot be started: %s", {std::string(std::strerror(failed))}));
    tunnel_ = child;
    LogInfo("server", "SSH Tunnel process started");
}

void TdmWebserver::StopTunnel() {
    if (!tunnel_) return;
    const pid_t child = tunnel_;
    // Cleared before the wait, so a repeated call cannot signal a process id that was already
    // reaped.
    tunnel_ = 0;
    kill(child, SIGTERM);
    int status = 0;
    bool ended = false;
    // Up to 50 looks 100 ms apart give the child about 5 seconds to end on SIGTERM. waitpid with
    // WNOHANG answers 0 while it still runs, and its id once it has been reaped.
    for (int i = 0; i < 50 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        kill(child, SIGKILL);
        // This wait may block, as SIGKILL cannot be ignored; it collects the child so that no
        // zombie stays behind.
        waitpid(child, &status, 0);
    }
    LogInfo("server", "SSH Tunnel process terminated");
}

}  // namespace kalmor
