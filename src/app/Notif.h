#pragma once
// The change-notification client. Several programs work on one database,
// each with its own object space; after every save this client posts one
// line per created, deleted or modified object to the notification relay,
// and on a timer it fetches the lines the other clients posted and marks the
// named objects and members out of date.
//
// Line format (comma-separated, no blanks or quotes):
//   C,<object id>,<class index>     created (class index: the class's
//                                   position in the model's sorted class list)
//   D,<object id>                   deleted
//   M,<object id>,<member>[,...]    modified, the indexes of the members
// An id that was not yet permanent when the line was made is "-1" until the
// save gives it its number.
//
// Relay protocol: POST "/<client id>" with the lines, each followed by CR
// LF (the reply is not read); GET "/<client id>" answers the lines the other
// clients posted since the last poll, one per line.
//
// Settings: Kalmor.ini [Notif] "Host" (empty: off), "Port" (8091),
// "PollInterval" (30000 ms; 0: polls only when asked, PollNotifNow).
// Only the database section "database" takes part.
//
// Main thread only: the post runs inside the save, the poll in its timer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Interface.h"
#include "binding/ToolkitServices.h"
#include "business/core/UpdateDbTracker.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

class TKernObject;
class TKernSystem;

struct TNotifSettings {
    std::string host;
    int32_t port = 8091;
    int32_t pollInterval = 30000;
};
// Reads [Notif]; a port or interval that is no number gives the default.
TNotifSettings ReadNotifSettings();
// A client id from 0 to 2147483646 from the system's cryptographic source.
int32_t DrawNotifClientId();
// The lines of a reply (CR LF or LF; empty lines dropped), each split into
// its comma-separated fields.
std::vector<std::vector<std::string>> ParseNotifLines(const std::string& reply);

// What the client does on the wire: the post of lines and the poll.
class INotifTransport {
public:
    virtual ~INotifTransport() = default;
    // Raises on a failure.
    virtual void Post(const std::string& body) = 0;
    virtual std::string Poll() = 0;
    // "http://host:port/<client id>".
    virtual std::string Address() const = 0;
};
// Over HTTP (read timeout 1000 ms, no redirects, no cookies).
std::unique_ptr<INotifTransport> MakeHttpNotifTransport(const std::string& host, int32_t port, int32_t clientId);

class TNotifUpdateListener : public TKernRefCountedObject, public IUpdateDbListener {
public:
    explicit TNotifUpdateListener(std::shared_ptr<INotifTransport> transport);
    IInterface* QueryInterface(const InterfaceId& iid) override;

    void BeforeUpdate() override;
    void AfterUpdate() override;
    void ObjectCreated(TKernObject* object) override;
    void ObjectDeleted(TKernObject* object) override;
    void ObjectModified(TKernObject* object) override;

    // Lines of the running save, and lines of saves made while the client
    // was inactive (posted with the next save while it is active).
    std::vector<std::string> PendingLines() const;
    // Whether the client is active now (the poller's active flag).
    void SetActiveQuery(std::function<bool()> active) { active_ = std::move(active); }

private:
    struct Line {
        std::vector<std::string> fields;
        TKernObject* object;  // whose id the line carries
    };
    void Add(TKernObject* object, std::vector<std::string> fields);
    void AddOtherEnd(TKernObject* object, int32_t memberIndex);

    std::shared_ptr<INotifTransport> transport_;
    std::function<bool()> active_;
    std::vector<Line> lines_;
    std::vector<std::string> waiting_;
    bool debug_ = true;  // whether debug texts have a reader
};

class TNotifPoller {
public:
    TNotifPoller(TKernSystem* system, std::shared_ptr<INotifTransport> transport);
    ~TNotifPoller();
    TNotifPoller(const TNotifPoller&) = delete;
    TNotifPoller& operator=(const TNotifPoller&) = delete;

    // Starts the timer (an interval of 0 starts none).
    void Start(IEventLoop& loop, int32_t interval);
    // One tick of the timer.
    void Tick();
    // One tick at once (the desktop's Ctrl+Shift+N when the interval is 0).
    void PollNow();
    // Processes a reply: D lines, then C lines, then M lines.
    void ProcessReply(const std::string& reply);

    bool GetActive() const { return active_; }
    int32_t GetErrorCount() const { return errorCount_; }
    const std::string& GetLastError() const { return lastError_; }

private:
    void ProcessDeleted(const std::vector<std::string>& fields);
    void ProcessCreated(const std::vector<std::string>& fields);
    void ProcessModified(const std::vector<std::string>& fields);
    TKernObject* LoadedObject(int32_t id) const;
    void StartTimer();
    void StopTimer();

    TKernSystem* system_;
    std::shared_ptr<INotifTransport> transport_;
    bool warned_ = false;
    bool active_ = true;
    int32_t errorCount_ = 0;
    int32_t waitCount_ = 0;
    std::string lastError_;
    IEventLoop* loop_ = nullptr;
    TTimerId timerId_ = 0;
    bool debug_ = true;  // whether debug texts have a reader
    int32_t interval_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Sets the client up from the settings (nothing unless Host is set and the
// database section is "database"): draws the client id, registers the
// listener with the update tracker and creates the poller on the loop.
void InitNotif(TKernSystem* system, IEventLoop& loop);
// Frees the poller and unregisters the listener.
void FinalizeNotif();
// Whether a poller exists and is active.
bool IsNotifActive();
// The poller of the process, nullptr when the client is off.
TNotifPoller* NotifPoller();

}  // namespace kalmor
