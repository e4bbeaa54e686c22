#pragma once
// The SSH client and the remote-forwarding channel of the tunnel utility, on
// libssh (whose headers stay inside SshClient.cpp).
//
// A client logs in with a password after the server's key has been confirmed
// by the key storage or accepted by its handler; the password is never sent
// to a host whose key was not confirmed or accepted. Once connected, the
// connection is served by a thread of its own (forwarded connections,
// server-alive messages); the operations and all events run on the thread
// that owns the client (the main thread): events that the connection's
// thread raises wait in the message queue until that thread processes it.
//
// A forwarding channel asks the SSH host to listen on a port and relays
// every connection that arrives there to a destination host and port, as
// many at once as arrive.
//
// tunnel/SshClient.h is our own layer on libssh (Debian libssh-dev; its headers stay inside
// SshClient.cpp): TSshClient (password login after the server key is confirmed or accepted; no SSH
// configuration or known-hosts files of other programs are read) and TSshForwardChannel (remote
// forwarding; each forwarded connection is relayed to the destination, many at once). After the
// login a connection is served by a thread of its own, which alone touches the libssh session;
// operations from the main thread run on it through Invoke; its events (lost connection, channel
// errors) wait in a TMessageQueue that CheckTunnels processes first, so all events run on the main
// thread.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tunnel/SshHostKeyStorage.h"

namespace kalmor {

// Messages for the main thread, posted by any thread.
class TMessageQueue {
public:
    void Post(std::function<void()> message);
    // Runs the messages posted so far, in the order they were posted,
    // including those that these messages post.
    void ProcessMessages();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> messages_;
};

class TSshForwardChannel;

class TSshClient {
public:
    // Decides about a server key that the key storage does not confirm.
    using TServerKeyHandler = std::function<void(TSshClient& client, const TSshServerKey& key, bool& accept)>;

    TSshClient(std::string name, TMessageQueue& messages);
    // Ends a connection without raising events.
    ~TSshClient();
    TSshClient(const TSshClient&) = delete;
    TSshClient& operator=(const TSshClient&) = delete;

    const std::string& Name() const { return name_; }
    void SetHostName(const std::string& host) { host_ = host; }
    const std::string& HostName() const { return host_; }
    void SetPort(int port) { port_ = port; }
    int Port() const { return port_; }
    void SetUser(const std::string& user) { user_ = user; }
    const std::string& User() const { return user_; }
    void SetPassword(const std::string& password) { password_ = password; }
    // A server-alive message goes out every interval; when this many
    // intervals have passed without anything from the host, the connection
    // counts as lost.
    void SetServerAliveInterval(std::chrono::milliseconds interval) { aliveInterval_ = interval; }
    std::chrono::milliseconds ServerAliveInterval() const { return aliveInterval_; }
    void SetServerAliveCountMax(int count) { aliveCountMax_ = count; }
    int ServerAliveCountMax() const { return aliveCountMax_; }
    void SetTcpKeepAlive(bool on) { tcpKeepAlive_ = on; }
    bool TcpKeepAlive() const { return tcpKeepAlive_; }
    // Connecting, logging in and each request to the host wait this long.
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    void SetKeyStorage(TSshHostKeyStorage* storage) { storage_ = storage; }
    void SetOnServerKeyValidate(TServerKeyHandler handler) { onServerKey_ = std::move(handler); }
    void SetAfterConnect(std::function<void()> event) { afterConnect_ = std::move(event); }
    void SetAfterDisconnect(std::function<void()> event) { afterDisconnect_ = std::move(event); }

    // Connects, confirms the server key and logs in; raises an Exception
    // with the reason on failure (and is not connected then).
    void Connect();
    // Closes the connection: the connected channels on it close first (their
    // close events), then the after-disconnect event. Does nothing when not
    // connected.
    void Disconnect();
    bool Connected() const { return connected_; }

private:
    friend class TSshForwardChannel;
    class TConnection;

    void ConnectionLost(unsigned generation);

    std::string name_;
    TMessageQueue& messages_;
    std::string host_;
    int port_ = 22;
    std::string user_;
    std::string password_;
    std::chrono::milliseconds aliveInterval_{20000};
    int aliveCountMax_ = 3;
    bool tcpKeepAlive_ = false;
    std::chrono::milliseconds timeout_{15000};
    TSshHostKeyStorage* storage_ = nullptr;
    TServerKeyHandler onServerKey_;
    std::function<void()> afterConnect_;
    std::function<void()> afterDisconnect_;

    bool connected_ = false;
    unsigned generation_ = 0;
    std::unique_ptr<TConnection> connection_;
    std::vector<TSshForwardChannel*> channels_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Remote port forwarding on a client: the SSH host listens on SourcePort and
// every connection to it is relayed to DestHost:DestPort.
class TSshForwardChannel {
public:
    TSshForwardChannel(std::string name, TSshClient& client);
    // Stops the forwarding without raising events.
    ~TSshForwardChannel();
    TSshForwardChannel(const TSshForwardChannel&) = delete;
    TSshForwardChannel& operator=(const TSshForwardChannel&) = delete;

    const std::string& Name() const { return name_; }
    TSshClient& Client() const { return client_; }
    void SetSourcePort(int port) { sourcePort_ = port; }
    int SourcePort() const { return sourcePort_; }
    void SetDestHost(const std::string& host) { destHost_ = host; }
    const std::string& DestHost() const { return destHost_; }
    void SetDestPort(int port) { destPort_ = port; }
    int DestPort() const { return destPort_; }
    // While the channel is being set up.
    void SetOnConnect(std::function<void()> event) { onConnect_ = std::move(event); }
    // When the forwarding ends (by Disconnect or with its client).
    void SetOnDisconnect(std::function<void()> event) { onDisconnect_ = std::move(event); }
    // A forwarded connection failed (its destination cannot be reached, ...).
    void SetOnError(std::function<void(const std::string& message)> event) { onError_ = std::move(event); }

    // Asks the host to forward the port; raises an Exception with the reason
    // (the client must be connected).
    void Connect();
    // Ends the forwarding and its relayed connections; the close event.
    void Disconnect();
    bool Connected() const { return connected_; }

private:
    friend class TSshClient;
    void Closed();  // the client's connection ended

    std::string name_;
    TSshClient& client_;
    int sourcePort_ = 0;
    std::string destHost_ = "localhost";
    int destPort_ = 0;
    std::function<void()> onConnect_;
    std::function<void()> onDisconnect_;
    std::function<void(const std::string&)> onError_;
    bool connected_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kalmor
