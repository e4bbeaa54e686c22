#pragma once
// The web and XML host of the server program: for the server sections of
// Kalmor.ini (every section whose name begins with "WEBSERVER", and
// "XMLSERVER", compared in upper case) it opens the object space, starts the
// Python engine in threaded mode and hands the section names and the host
// object to the outside Python module "webserver", which runs the servers on
// threads of its own. A server section with "SSH Remotehost" starts the
// tunnel program KalmorTunnel beside the server program as a child.
//
// Main thread only.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kalmor {

// Opening and closing the object space on the database section (the
// server's activation). The program gives the one that opens the database.
class IServerSystem {
public:
    virtual ~IServerSystem() = default;
    virtual bool IsActive() const = 0;
    // Opens database and object space on the section; raises on a failure.
    virtual void Activate(const std::string& dbSection) = 0;
    // Saves what is pending and closes; raises on a failure.
    virtual void Deactivate() = 0;
};

class TdmWebserver {
public:
    // system: may be null (no activation: the start then fails when a server
    // section asks for one). serviceParams: the service's start parameters
    // (service mode only; "/DB" and a section name choose the database section).
    explicit TdmWebserver(IServerSystem* system, std::vector<std::string> serviceParams = {});
    ~TdmWebserver();
    TdmWebserver(const TdmWebserver&) = delete;
    TdmWebserver& operator=(const TdmWebserver&) = delete;

    // Starts everything; nothing while started. Raises (logged) when the
    // activation or the Python servers fail: nothing is then left running.
    // While started, every job that the web servers hand to the main thread
    // first activates the object space (the before-sync hook).
    void StartServers();
    // Stops the tunnel and the Python servers; nothing unless started.
    // Answers the failures (empty: all stopped), each also logged.
    std::vector<std::string> StopServers();
    void ActivateSystem();
    // Saves what is pending and closes the object space; answers the error
    // (also logged) when that failed, empty when it did not.
    std::string DeactivateSystem();
    // The database section: "/DB <section>" of the service's start parameters
    // (service mode), else [WebServer] "DbSection", else "Database".
    std::string GetDbSection() const;
    void StartPythonServers();
    void StartTunnel();
    void StopTunnel();

    bool GetStarted() const { return started_; }
    const std::vector<std::string>& ServerSections() const { return serverSections_; }
    pid_t TunnelProcess() const { return tunnel_; }
    // The tunnel program (default: KalmorTunnel in the program's folder).
    void SetTunnelProgram(std::string path) { tunnelProgram_ = std::move(path); }

private:
    IServerSystem* system_;
    std::vector<std::string> serviceParams_;
    std::vector<std::string> serverSections_;
    pid_t tunnel_ = 0;
    std::string tunnelProgram_;
    bool started_ = false;
    bool pythonStarted_ = false;
    bool beforeSyncHook_ = false;
};

// The names of the server sections among the ini's sections, in file order.
std::vector<std::string> ServerSectionsOf(const std::vector<std::string>& sectionNames);

}  // namespace kalmor
