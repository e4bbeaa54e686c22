/*
 * Turns ini sections into tunnels and steps them all from one polling loop. A pass first delivers
 * the queued connection events, which may set a tunnel back to idle, then lets each tunnel take
 * its step. Connecting happens inside that step, so a slow host holds up the tunnels after it. The
 * tunnels borrow options, message queue, key storage and log from their owning module, which
 * therefore has to outlive them.
 */
#include "tunnel/dmTunnel.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

#include "base/Exception.h"
#include "base/Text.h"
#include "foundation/xonIniFile.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "platform/SystemInfo.h"

namespace kalmor {

namespace {
const char kDefaultPasswordKey = 'T';

int ReadIniInteger(const std::string& section, const std::string& key, int def) {
    int32_t value = 0;
    // Text that is no number counts like a missing setting: "80a5" as Server Port gives 8095.
    return TryStrToInt(ReadIniString(section, key, ""), value) ? value : def;
}

bool IsTunnelSection(const std::string& section) {
    // Searching backwards from position 0 can match only at the start: "WebServer2" qualifies,
    // "MyWebServer" does not.
    return text::UpperCase(section).rfind("WEBSERVER", 0) == 0 && !ReadIniString(section, "SSH Remotehost", "").empty();
}
}  // namespace

char TunnelPasswordKey() {
    std::string key = ReadIniString("KalmorTunnel", "Password Key", "");
    return key.empty() ? kDefaultPasswordKey : key[0];
}

std::string ScrambleTunnelPassword(const std::string& password) {
    return ScrambleSetting(password, TunnelPasswordKey());
}

std::string DescrambleTunnelPassword(const std::string& stored) {
    return DescrambleSetting(stored, TunnelPasswordKey());
}

bool IsAcceptKeySwitch(const std::string& argument) {
    // The size test comes first so that an empty argument is never indexed.
    return argument.size() > 1 && (argument[0] == '-' || argument[0] == '/') &&
           text::SameText(argument.substr(1), "acceptkey");
}

// ---------------------------------------------------------------------------

TSSHTunnel::TSSHTunnel(TdmTunnel& owner, std::string section) : owner_(owner), section_(std::move(section)) {}

TSSHTunnel::~TSSHTunnel() {
    // Has to run while client and channel exist, since their disconnect events read both for the
    // log lines.
    Reset();
    // The channel holds a reference to the client, so it is freed first.
    channel_.reset();
    client_.reset();
}

void TSSHTunnel::CheckConnection() {
    switch (state_) {
        case tsIdle:
            try {
                Connect();
                state_ = tsConnected;
                owner_.Log(Format("SSH Tunnel to %s established", {Describe()}));
            } catch (const std::exception&) {
                // Also replaces the tsIdle that the client's disconnect event sets when Connect
                // closes the client after a channel failure. Otherwise the next check would
                // connect again without the pause.
                state_ = tsFailed;
            }
            break;
        case tsConnected:
            break;  // the client's disconnect event makes the tunnel idle
        case tsFailed:
            // Disconnecting here can set the state to tsIdle through the event, so tsWaiting is
            // assigned afterwards.
            Reset();
            state_ = tsWaiting;
            break;
        case tsWaiting:
            // Only the state changes here; connecting is left to the next check. With checks every
            // five seconds, a connect that fails in check 1 is repeated in check 4, about 15
            // seconds later.
            state_ = tsIdle;
            break;
    }
}

void TSSHTunnel::Connect() {
    owner_.Log("TSSHTunnel.Connect");
    std::string host = ReadIniString(section_, "SSH Remotehost", "");
    int remotePort = ReadIniInteger(section_, "SSH Remoteport", 0);
    std::string user = ReadIniString(section_, "SSH User", "");
    std::string password = ReadIniString(section_, "SSH Password", "");
    std::string serverIp = ReadIniString(section_, "Server IP", "localhost");
    int serverPort = ReadIniInteger(section_, "Server Port", 8095);
    if (host.empty()) return;
    if (remotePort == 0) throw Exception("SSH Remoteport not specified");
    if (user.empty()) throw Exception("SSH User not specified");
    if (password.empty()) throw Exception("SSH Password not specified");

    const TTunnelOptions& options = owner_.Options();
    // Client and channel are made once and kept for later attempts. The settings go to them only
    // here, so values read again on a reconnect pass through the checks above but do not alter
    // existing objects.
    if (!client_) {
        client_ = std::make_unique<TSshClient>(section_ + "SSHClient", owner_.Messages());
        client_->SetServerAliveInterval(options.ServerAliveInterval);
        client_->SetServerAliveCountMax(options.ServerAliveCountMax);
        client_->SetTcpKeepAlive(false);
        client_->SetTimeout(options.Timeout);
        client_->SetHostName(host);
        client_->SetPort(options.SshPort);
        client_->SetUser(user);
        client_->SetPassword(DescrambleTunnelPassword(password));
        client_->SetKeyStorage(&owner_.SSHKeyStorage());
        // The handlers capture this, which holds because a tunnel cannot be copied and its owner
        // keeps it behind a pointer.
        client_->SetOnServerKeyValidate([this](TSshClient& client, const TSshServerKey& key, bool& accept) {
            owner_.VerifyServerKey(client, key, accept);
        });
        client_->SetAfterConnect([this] { owner_.Log("SSH Client to " + client_->HostName() + " connected"); });
        // Runs for a lost connection and for our own Disconnect alike. Code that wants a state
        // other than tsIdle must set it after the disconnecting call has returned.
        client_->SetAfterDisconnect([this] {
            owner_.Log("SSH Client to " + client_->HostName() + " disconnected");
            Reset();
            state_ = tsIdle;
        });
    }
    if (!channel_) {
        channel_ = std::make_unique<TSshForwardChannel>(section_ + "SSHChannel", *client_);
        channel_->SetSourcePort(remotePort);
        channel_->SetDestHost(serverIp);
        channel_->SetDestPort(serverPort);
        channel_->SetOnConnect([this] {
            owner_.Log(Format("Establishing SSH Channel to remote port %d", {channel_->SourcePort()}));
        });
        channel_->SetOnDisconnect([this] {
            owner_.Log(Format("Closed SSH Channel to remote port %d", {channel_->SourcePort()}));
        });
        channel_->SetOnError([this](const std::string& message) {
            owner_.LogError(Format("Error on SSH Channel to remote port %d: %s", {channel_->SourcePort(), message}));
        });
    }

    // The client comes first, since the channel can ask for forwarding only on a connected client.
    if (client_->Connected()) {
        owner_.Log("Client already connected.");
    } else {
        try {
            client_->Connect();
        } catch (const std::exception& e) {
            owner_.LogError(Format("Error (TScSSHClient) on connecting to %s: %s", {Describe(), e.what()}));
            // Passed on so that CheckConnection marks the tunnel as failed.
            throw;
        }
    }
    if (channel_->Connected()) {
        owner_.Log("Channel already connected");
    } else {
        try {
            channel_->Connect();
        } catch (const std::exception& e) {
            owner_.LogError(
                Format("Error (TScSSHChannel) on establishing port forwarding on %s: %s", {Describe(), e.what()}));
            // Without forwarding the login is of no use, so it is closed and the next attempt
            // starts from the beginning.
            client_->Disconnect();
            throw;
        }
    }
}

void TSSHTunnel::Reset() {
    owner_.Log("TSSHTunnel.Reset");
    // The channel closes while its client is still connected. Disconnecting the client raises the
    // event that calls Reset again, so the log line above can appear twice for one reset.
    if (channel_ && channel_->Connected()) channel_->Disconnect();
    if (client_ && client_->Connected()) client_->Disconnect();
}

std::string TSSHTunnel::Describe() const {
    // Both objects survive a disconnect, so messages about a failed reconnect still name the host
    // and port, as in "gate (9000)".
    if (!client_ || !channel_) return {};
    return Format("%s (%d)", {client_->HostName(), channel_->SourcePort()});
}

// ---------------------------------------------------------------------------

TdmTunnel::TdmTunnel(TTunnelOptions options)
    : options_(std::move(options)),
      output_(options_.Output ? *options_.Output : std::cout),
      input_(options_.Input ? *options_.Input : std::cin) {
    // Host keys and the log lie in the data folder of all users: the
    // program's own folder is not writable.
    std::string dataDir = os::CommonAppDataDir();
    keyStorage_.SetFolder(options_.KeyFolder.empty() ? dataDir : options_.KeyFolder);
    logFileName_ = options_.LogFileName;
    // With neither a given name nor a data folder the name stays empty, no file is opened, and
    // Write serves the console alone.
    if (logFileName_.empty() && !dataDir.empty())
        logFileName_ = (std::filesystem::path(dataDir) / "KalmorTunnel.log").string();
    // Truncating starts a new log with every run.
    if (!logFileName_.empty()) logFile_.open(logFileName_, std::ios::out | std::ios::trunc | std::ios::binary);

    // Sections are collected once, at start; one added to the ini file later gets no tunnel until
    // the next start. No connection is made yet.
    std::vector<std::string> sections;
    ReadIniSectionNames(sections);
    for (const std::string& section : sections)
        if (IsTunnelSection(section)) tunnels_.push_back(std::make_unique<TSSHTunnel>(*this, section));
}

TdmTunnel::~TdmTunnel() {
    terminating_ = true;
    logFile_.close();
    // Freed here, while the members that the tunnels log through still exist.
    tunnels_.clear();
}

void TdmTunnel::CheckTunnels() {
    // Events go first so that a tunnel whose connection was lost is idle by the time of its step
    // and reconnects in this same pass.
    messages_.ProcessMessages();
    if (terminating_) return;
    for (auto& tunnel : tunnels_) tunnel->CheckConnection();
}

void TdmTunnel::VerifyServerKey(TSshClient& client, const TSshServerKey& key, bool& accept) {
    // Refusal is the starting point, so every early return below and an exception from Add leave
    // the key refused.
    accept = false;
    if (!options_.AcceptKey) {
        LogError("unverified Hostkey. Run KalmorTunnel /acceptkey first");
        return;
    }
    output_ << "Accept Server Key (y/n)?\r\nFingerprint:" << key.Fingerprint << std::endl;
    // One character; line ends left over from an earlier answer do not count.
    int answer = input_.get();
    while (answer == '\r' || answer == '\n') answer = input_.get();
    // End of input is not a "y" either and refuses the key.
    if (answer != 'y' && answer != 'Y') return;
    // Raises when the host already has a stored key, so answering "y" cannot replace a changed
    // key. Accept is set only after the key has been stored.
    keyStorage_.Add(client.HostName(), key);
    Log("Accepted SSH Server Key: " + key.Fingerprint);
    accept = true;
}

void TdmTunnel::Log(const std::string& message) { Write(message); }

void TdmTunnel::LogError(const std::string& message) { Write("Error: " + message); }

void TdmTunnel::Write(const std::string& line) {
    if (logFile_.is_open()) {
        const TFormatSettings& fs = FormatSettings();
        logFile_ << FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, Now()) << " " << line << "\n";
        logFile_.flush();
        // A stream left in its error state would drop all later lines, even once writing works
        // again.
        logFile_.clear();  // errors writing the file are ignored
    }
    output_ << line << std::endl;
}

// ---------------------------------------------------------------------------

void RunKalmorTunnel(int argc, char** argv, std::chrono::milliseconds interval) {
    // A forwarded connection that its peer has closed must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    TTunnelOptions options;
    // Starts at 1 to pass over the program name; arguments other than the switch have no effect.
    for (int i = 1; i < argc; ++i)
        if (IsAcceptKeySwitch(argv[i])) options.AcceptKey = true;
    TdmTunnel tunnel(options);
    for (;;) {
        tunnel.CheckTunnels();
        // The wait begins after the pass ends, so time spent connecting adds to the interval.
        std::this_thread::sleep_for(interval);
    }
}

}  // namespace kalmor
