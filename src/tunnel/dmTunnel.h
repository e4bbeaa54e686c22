#pragma once
// The SSH tunnel utility: for every web-server section of Kalmor.ini that
// names an SSH host, a tunnel logs in to that host and has it forward a port
// back to the local web server (remote port forwarding). The program checks
// its tunnels every five seconds; each check moves every tunnel one step:
// idle -> connected, or idle -> failed -> waiting -> idle, so a failed
// connect is tried again three checks later; a lost connection makes its
// tunnel idle again and so reconnects at the next check.
//
// Tunnel sections: name beginning with "WEBSERVER" (any case) and a
// non-empty "SSH Remotehost". Keys: "SSH Remotehost", "SSH Remoteport" (the
// port on the SSH host), "SSH User", "SSH Password" (scrambled, see
// ScrambleTunnelPassword), "Server IP" (default "localhost") and
// "Server Port" (default 8095), the destination of forwarded connections.
//
// tunnel/dmTunnel.h: TdmTunnel (the tunnels of the ini sections, the log, the key question) and
// TSSHTunnel (the state machine idle → connected, idle → failed → waiting → idle, one step per
// check). RunKalmorTunnel is the program; TTunnelOptions lets tests set the console streams,
// folders, SSH port, server-alive interval and time limits, and drive the checks themselves at a
// short interval.
//
// Server-alive: every interval a global request that wants an answer; a connection from which
// nothing arrived for the given number of intervals is lost (libssh counts received packets).
// libssh keeps one global request open at a time, so a request whose answer is still out is waited
// for before the next one.
//
// Log lines go to standard output unchanged and to KalmorTunnel.log after date and time (short
// date and long time format); the tunnel does not use xonLoggerU.
#include <chrono>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tunnel/SshClient.h"
#include "tunnel/SshHostKeyStorage.h"

namespace kalmor {

// The key character of the scrambled "SSH Password": the setting "Password
// Key" of the section "KalmorTunnel" (its first character), "T" by default.
// Whatever writes "SSH Password" scrambles with the same key.
char TunnelPasswordKey();
std::string ScrambleTunnelPassword(const std::string& password);
std::string DescrambleTunnelPassword(const std::string& stored);

// True for the switch acceptkey: "-acceptkey" or "/acceptkey", any case.
bool IsAcceptKeySwitch(const std::string& argument);

struct TTunnelOptions {
    // The switch acceptkey: host keys that are not stored yet are offered
    // to the operator at the console.
    bool AcceptKey = false;
    // The folder of the host-key file; empty: the program's data folder.
    std::string KeyFolder;
    // The log file; empty: KalmorTunnel.log in the program's data folder.
    std::string LogFileName;
    // The port of the SSH hosts.
    int SshPort = 22;
    std::chrono::milliseconds ServerAliveInterval{20000};
    int ServerAliveCountMax = 3;
    std::chrono::milliseconds Timeout{15000};
    // The console: log lines and the key question go to Output, the answer
    // comes from Input (standard output and input when not set).
    std::ostream* Output = nullptr;
    std::istream* Input = nullptr;
};

class TdmTunnel;

class TSSHTunnel {
public:
    enum TState { tsIdle = 0, tsConnected = 1, tsFailed = 2, tsWaiting = 3 };

    TSSHTunnel(TdmTunnel& owner, std::string section);
    // Runs Reset.
    ~TSSHTunnel();
    TSSHTunnel(const TSSHTunnel&) = delete;
    TSSHTunnel& operator=(const TSSHTunnel&) = delete;

    const std::string& Section() const { return section_; }
    TState State() const { return state_; }
    TSshClient* Client() const { return client_.get(); }
    TSshForwardChannel* Channel() const { return channel_.get(); }

    // One step of the state machine.
    void CheckConnection();
    // Reads the section, creates client and channel on first use, connects
    // both; raises on failure.
    void Connect();
    // Logs "TSSHTunnel.Reset"; disconnects the channel, then the client,
    // each when it is connected.
    void Reset();
    // "<SSH host> (<forwarded port>)", empty while client or channel are
    // missing.
    std::string Describe() const;

private:
    TdmTunnel& owner_;
    std::string section_;
    TState state_ = tsIdle;
    std::unique_ptr<TSshClient> client_;
    std::unique_ptr<TSshForwardChannel> channel_;
};

// The one data module of the program.
class TdmTunnel {
public:
    explicit TdmTunnel(TTunnelOptions options = {});
    // Sets terminating, closes the log file, then frees the tunnels (each
    // runs Reset; its lines reach the console only).
    ~TdmTunnel();
    TdmTunnel(const TdmTunnel&) = delete;
    TdmTunnel& operator=(const TdmTunnel&) = delete;

    // Delivers the pending events of the SSH connections, then, unless
    // terminating, checks every tunnel in order.
    void CheckTunnels();
    // The event for a server key that the key storage does not confirm.
    void VerifyServerKey(TSshClient& client, const TSshServerKey& key, bool& accept);

    // A log line: the message to the console unchanged and to the log file
    // after the date and time; an error message gets "Error: " in front.
    void Log(const std::string& message);
    void LogError(const std::string& message);

    TSshHostKeyStorage& SSHKeyStorage() { return keyStorage_; }
    TMessageQueue& Messages() { return messages_; }
    const TTunnelOptions& Options() const { return options_; }
    const std::vector<std::unique_ptr<TSSHTunnel>>& Tunnels() const { return tunnels_; }
    const std::string& LogFileName() const { return logFileName_; }

private:
    void Write(const std::string& line);

    TTunnelOptions options_;
    std::ostream& output_;
    std::istream& input_;
    TMessageQueue messages_;
    TSshHostKeyStorage keyStorage_;
    std::string logFileName_;
    std::ofstream logFile_;
    bool terminating_ = false;
    std::vector<std::unique_ptr<TSSHTunnel>> tunnels_;
};

// The program: the switch from the arguments, then forever: check the
// tunnels, wait the interval.
[[noreturn]] void RunKalmorTunnel(int argc, char** argv, std::chrono::milliseconds interval = std::chrono::seconds(5));

}  // namespace kalmor
