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
// LF (a post succeeds with the status 200); GET "/<client id>" answers the lines the other
// clients posted since the last poll, one per line.
//
// Settings: Kalmor.ini [Notif] "Host" (empty: off), "Port" (8091),
// "PollInterval" (30000 ms; 0: polls only when asked, PollNotifNow).
// Only the database section "database" takes part.
//
// The lines of a save are handed to a thread of the client that posts them
// in their order and keeps them until a post succeeds (tried again at the
// next save and after a pause that grows to half a minute); the save never
// waits for the relay. The poll runs in its timer on the main thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    // Raises on a failure (no answer, or a status other than 200).
    virtual void Post(const std::string& body) = 0;
    virtual std::string Poll() = 0;
    // "http://host:port/<client id>".
    virtual std::string Address() const = 0;
};
// Over HTTP (read timeout 1000 ms, no redirects, no cookies).
std::unique_ptr<INotifTransport> MakeHttpNotifTransport(const std::string& host, int32_t port, int32_t clientId);

// Posts lines on a thread of its own, in their order, each post at most
// kNotifPostLines lines; a failed post keeps its lines (at most
// kNotifKeptLines, the oldest go beyond) and is tried again when lines
// come or after a pause (from one second, doubled up to 30). At its end it
// tries once more for what it holds and then gives it up (logged).
class TNotifPoster {
public:
    explicit TNotifPoster(std::shared_ptr<INotifTransport> transport);
    ~TNotifPoster();
    TNotifPoster(const TNotifPoster&) = delete;
    TNotifPoster& operator=(const TNotifPoster&) = delete;

    void Add(std::vector<std::string> lines);
    // The lines not yet posted.
    std::vector<std::string> Held() const;
    // Waits until every line added is posted, at most the time given;
    // whether they are.
    bool WaitUntilPosted(std::chrono::milliseconds time);

private:
    void Run();

    std::shared_ptr<INotifTransport> transport_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> lines_;
    bool posting_ = false;
    bool added_ = false;  // lines came since the last failed post
    bool stop_ = false;
    std::thread thread_;
};
inline constexpr size_t kNotifPostLines = 1000;
inline constexpr size_t kNotifKeptLines = 100000;

class TNotifUpdateListener : public TKernRefCountedObject, public IUpdateDbListener {
public:
    explicit TNotifUpdateListener(std::shared_ptr<INotifTransport> transport);
    IInterface* QueryInterface(const InterfaceId& iid) override;

    void BeforeUpdate() override;
    void AfterUpdate() override;
    void ObjectCreated(TKernObject* object) override;
    void ObjectDeleted(TKernObject* object) override;
    void ObjectModified(TKernObject* object) override;

    // Lines of the running save, lines of saves made while the client was
    // inactive (posted with the next save while it is active) and lines
    // not yet posted.
    std::vector<std::string> PendingLines() const;
    // Waits until the lines of every save so far are posted, at most the
    // time given; whether they are.
    bool WaitUntilPosted(std::chrono::milliseconds time) { return poster_.WaitUntilPosted(time); }
    // Whether the client is active now (the poller's active flag).
    void SetActiveQuery(std::function<bool()> active) { active_ = std::move(active); }

private:
    struct Line {
        std::vector<std::string> fields;
        TKernObject* object;  // whose id the line carries
    };
    void Add(TKernObject* object, std::vector<std::string> fields);
    void AddOtherEnd(TKernObject* object, int32_t memberIndex);

    std::function<bool()> active_;
    std::vector<Line> lines_;
    std::vector<std::string> waiting_;
    bool debug_ = true;  // whether debug texts have a reader
    TNotifPoster poster_;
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
// Frees the poller and unregisters the listener (lines not yet posted are
// tried once more).
void FinalizeNotif();
// Waits until the lines of every save so far are posted, at most the time
// given; whether they are (true when the client is off).
bool WaitForNotifPosts(std::chrono::milliseconds time);
// Whether a poller exists and is active.
bool IsNotifActive();
// The poller of the process, nullptr when the client is off.
TNotifPoller* NotifPoller();

}  // namespace kalmor
