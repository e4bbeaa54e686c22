#pragma once
// The JSON-RPC transport of the automation interface (docs/Automation.md):
// the requests of one client connection against automation objects, and the
// listener on a Unix socket of the user.
//
// TComRpcConnection answers one request text at a time on the main thread.
// Its handles stand for one object seen through one interface; the same
// object through the same interface always has the same handle (a count of
// how often it was handed out; release takes one back). Freeing the
// connection releases every handle.
//
// TComRpcServer: a listener thread accepts connections (a peer of another
// uid is closed at once, without an answer, and logged), reads lines of at
// most 16 MiB, and queues them; ProcessPending, on the main thread, runs the
// queued requests in arrival order over all connections and writes each
// answer back to its connection. A client that leaves its answers unread
// loses its connection after the write timeout instead of holding the main
// thread. The listener never touches an automation object; a closed
// connection is dropped on the main thread after its last request ran.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/rpc/KernComBase.h"

namespace kalmor {

// A class that clients create by ProgID or CLSID (the coclass App and its
// kin): its factory gives a new automation object.
using TComClassFactory = std::function<InterfacePtr<IInterface>()>;
void RegisterComClass(const InterfaceId& clsid, const std::vector<std::string>& progIds, TComClassFactory factory);

class TComRpcConnection {
public:
    TComRpcConnection() = default;
    ~TComRpcConnection();
    TComRpcConnection(const TComRpcConnection&) = delete;
    TComRpcConnection& operator=(const TComRpcConnection&) = delete;

    // The answer line (without the line break), or nothing for a
    // notification.
    std::optional<std::string> HandleRequest(const std::string& line);
    // Releases every handle.
    void ReleaseAll();
    size_t HandleCount() const { return handles_.size(); }
    // After a request that was no JSON text: the connection is to be closed.
    bool CloseRequested() const { return closeRequested_; }
    // The handle of the object through the interface, made when absent
    // (also how a host hands a client its first object).
    int64_t HandleFor(InterfacePtr<IInterface> object, const InterfaceId& iid);

private:
    struct Entry {
        InterfacePtr<IInterface> Object;
        InterfaceId Iid;
        int64_t Refs = 0;
    };
    struct Failure {
        int64_t Code;
        std::string Message;
        std::optional<HRESULT> Result;  // the HRESULT of a call that reached an object
        InterfaceId Iid;
    };

    std::string Answer(const std::string& idText, const std::string& resultText) const;
    std::string AnswerError(const std::string& idText, const Failure& failure) const;
    Entry& EntryOf(int64_t handle);

    std::map<int64_t, Entry> handles_;
    std::map<std::pair<const void*, std::string>, int64_t> byObject_;
    int64_t nextHandle_ = 1;
    bool closeRequested_ = false;

    friend class TComRpcDispatch;
};

class TComRpcServer {
public:
    TComRpcServer();
    ~TComRpcServer();
    TComRpcServer(const TComRpcServer&) = delete;
    TComRpcServer& operator=(const TComRpcServer&) = delete;

    // Makes the folder (mode 0700) and the socket (mode 0600) and starts
    // listening; a socket left by an ended program is replaced. False (and
    // logged) when another program answers on the path or the socket cannot
    // be made.
    bool Start(const std::string& socketPath);
    void Stop();
    bool Running() const { return listener_.joinable(); }
    const std::string& SocketPath() const { return path_; }

    // Called by the listener thread whenever work was queued (an event loop
    // posts ProcessPending to the main thread from it).
    void SetWakeup(std::function<void()> wakeup);
    // Main thread: runs what is queued now; answers how many requests ran.
    int ProcessPending();
    // Main thread: waits up to the timeout for work, then ProcessPending.
    int WaitAndProcess(int timeoutMs);
    // Main thread: the handler of a connection that exists now (tests, and a
    // host that hands a client its first object); nullptr for none.
    TComRpcConnection* Connection(int64_t id);
    std::vector<int64_t> ConnectionIds() const;

    static constexpr size_t kMaxLine = 16u * 1024u * 1024u;
    // How long an answer waits for room on its connection (5 s).
    void SetWriteTimeoutMs(int ms) { writeTimeoutMs_ = ms; }

private:
    struct Work {
        int64_t Connection;
        enum Kind { Opened, Request, TooLong, Closed } What;
        std::string Line;
        int Fd = -1;
    };
    void Listen();
    void Post(Work work);
    // False when the connection could not take the line (it is ended).
    bool Write(int fd, const std::string& line);

    std::string path_;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread listener_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<Work> queue_;
    std::function<void()> wakeup_;
    // Main thread only.
    struct Client {
        int Fd;
        std::unique_ptr<TComRpcConnection> Handler;
        bool Ended = false;  // its further requests are not run
    };
    std::map<int64_t, Client> clients_;
    int writeTimeoutMs_ = 5000;
};

}  // namespace kalmor
