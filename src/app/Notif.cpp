/*
 * Sends the changes of each save to a relay and applies the changes other clients report to the
 * objects loaded here. On the way out, the update tracker calls the listener between BeforeUpdate
 * and AfterUpdate; the listener collects lines, fills in ids the save has assigned, and hands the
 * texts to a poster whose own thread sends them. On the way in, a timer tick on the main thread
 * saves through the tracker, fetches a reply and works through its deletions, creations and
 * modifications in that order. Both directions share one transport, and so one client id. The
 * poller's active flag also governs the listener: while polling is paused, finished lines stay
 * with the listener. InitNotif must run before the other set-up functions have anything to act on,
 * and FinalizeNotif takes the poller down before the listener.
 */
#include "app/Notif.h"

#include <httplib.h>
#include <sodium.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/common/glbProjekt.h"
#include "business/core/BusinessClassesRoot.h"
#include "foundation/AbstractGui.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonIniFile.h"
#include "foundation/xonLoggerU.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

constexpr TMsgStyle kWarningBox{TMsgButtons::Ok, TMsgIcon::Warning};
// Failed ticks in a row before polling pauses; one complete tick sets the count back to 0.
constexpr int32_t kErrorsBeforePause = 5;
// Length of the pause, counted in timer ticks rather than time: at the default interval of 30000
// ms, 20 ticks are ten minutes.
constexpr int32_t kPauseTicks = 20;

// The two halves of the running client. Both are empty while the client is off, which is what the
// functions at the end of the file test for.
struct TNotifState {
    InterfacePtr<IUpdateDbListener> listener;
    std::unique_ptr<TNotifPoller> poller;
};
constinit ProcessValue<TNotifState> notif{"Notif.Client"};

// The database number of an id, -1 while it has none.
int32_t DbIdOf(TKernObject* object) {
    // A null object, an object without an id and an id whose value cannot be read all give -1, so
    // callers can build a line before the save has assigned a number.
    TKernObjectId* id = object ? object->GetId() : nullptr;
    if (!id) return -1;
    try {
        return KernDbValueOf(id);
    } catch (const std::exception&) {
        return -1;
    }
}

std::string ClassNameOf(TKernObject* object) { return object->GetKernClassRTInfo()->GetExpressionName(); }

bool IsNumber(const std::string& text, int32_t& value) { return TryStrToInt(text, value); }

// Splits at every comma and keeps empty fields: "M,12,4" gives three fields and "D," gives "D" and
// an empty one. Even an empty text gives one field, so callers may read the first field without
// checking the size.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

// Multi links are left out, so a modified object's own line names plain values and single links; a
// null member gives false.
bool IsStoredSingleValue(TKernMember* member) {
    return member && member->GetPersistent() && !member->InheritsFrom(TKernMultiLink::StaticClass());
}

// Each request builds its own HTTP client, and the fields are not changed after construction. That
// matters because the poster's thread calls Post while the main thread calls Poll on the same
// object.
class THttpNotifTransport : public INotifTransport {
public:
    THttpNotifTransport(const std::string& host, int32_t port, int32_t clientId)
        : host_(host), port_(port), path_("/" + std::to_string(clientId)) {}

    void Post(const std::string& body) override {
        httplib::Client client = Client();
        httplib::Result result = client.Post(path_, body, "text/plain");
        // A result that tests false means no response arrived at all, so there is no status to
        // look at yet; this check has to come before the next one.
        if (!result) throw Exception(httplib::to_string(result.error()));
        if (result->status != 200) throw Exception(Format("HTTP status %d", {result->status}));
    }
    std::string Poll() override {
        httplib::Client client = Client();
        httplib::Result result = client.Get(path_);
        if (!result) throw Exception(httplib::to_string(result.error()));
        if (result->status != 200) throw Exception(Format("HTTP status %d", {result->status}));
        return result->body;
    }
    std::string Address() const override { return Format("http://%s:%d%s", {host_, port_, path_}); }

private:
    httplib::Client Client() const {
        httplib::Client client(host_, port_);
        // Polling runs on the main thread, so a long timeout here would hold up the user
        // interface.
        client.set_read_timeout(1, 0);
        client.set_connection_timeout(1, 0);
        client.set_follow_location(false);
        return client;
    }
    std::string host_;
    int32_t port_;
    std::string path_;
};

}  // namespace

// A value that cannot be parsed leaves the field at the default from the struct, so "abc" as Port
// still gives 8091. The range is not checked here: an interval of 0 or less passes through and
// later means no timer.
TNotifSettings ReadNotifSettings() {
    TNotifSettings settings;
    settings.host = text::Trim(ReadIniString("Notif", "Host", ""));
    int32_t value = 0;
    if (TryStrToInt(text::Trim(ReadIniString("Notif", "Port", "8091")), value)) settings.port = value;
    if (TryStrToInt(text::Trim(ReadIniString("Notif", "PollInterval", "30000")), value)) settings.pollInterval = value;
    return settings;
}

int32_t DrawNotifClientId() {
    // sodium_init returns 1 when the library is already initialised, so a negative result alone
    // counts as failure.
    if (sodium_init() < 0) throw Exception("notif: no random source");
    // The upper bound is exclusive, so the largest result is 2147483646, which fits a signed
    // 32-bit integer.
    return static_cast<int32_t>(randombytes_uniform(2147483647u));
}

std::unique_ptr<INotifTransport> MakeHttpNotifTransport(const std::string& host, int32_t port, int32_t clientId) {
    return std::make_unique<THttpNotifTransport>(host, port, clientId);
}

// ------------------------------------------------------------ listener

// ------------------------------------------------------------ poster

TNotifPoster::TNotifPoster(std::shared_ptr<INotifTransport> transport)
    : transport_(std::move(transport)), thread_([this] { Run(); }) {}

// Sets the flag under the mutex so that the thread cannot miss it between testing its condition
// and going to sleep. The join then waits until Run has posted what is held or given it up, so
// destruction can take as long as those requests do.
TNotifPoster::~TNotifPoster() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TNotifPoster::Add(std::vector<std::string> lines) {
    if (lines.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::string& line : lines) lines_.push_back(std::move(line));
        // The newest lines win: 99990 held and 20 added make 100010, so the 10 oldest are dropped
        // and logged.
        if (lines_.size() > kNotifKeptLines) {
            LogError("notif", Format("%d lines that could not be posted to %s are given up",
                                     {static_cast<int64_t>(lines_.size() - kNotifKeptLines), transport_->Address()}));
            lines_.erase(lines_.begin(), lines_.end() - static_cast<std::ptrdiff_t>(kNotifKeptLines));
        }
        // Cuts short the pause Run takes after a failed post, so new lines trigger another attempt
        // at once.
        added_ = true;
    }
    changed_.notify_all();
}

std::vector<std::string> TNotifPoster::Held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

// Returns false when the time runs out first. Lines stay in the queue while their post is under
// way, so an empty queue is not reached before the relay has answered.
bool TNotifPoster::WaitUntilPosted(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, time, [this] { return lines_.empty() && !posting_; });
}

// Body of the poster's thread. It holds the mutex except during the request itself and while
// waiting. The thread is the last member declared in the class, so the queue, mutex and flags
// exist before this starts.
void TNotifPoster::Run() {
    constexpr std::chrono::seconds kFirstPause{1}, kLongestPause{30};
    std::chrono::milliseconds pause = kFirstPause;
    bool failing = false;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        if (failing)
            changed_.wait_for(lock, pause, [this] { return stop_ || added_; });
        else
            changed_.wait(lock, [this] { return stop_ || !lines_.empty(); });
        // A stop request ends the thread only once nothing is held; with lines left, the loop goes
        // on to post them. For example, 2500 lines at shutdown leave in three posts of 1000, 1000
        // and 500 if each succeeds.
        if (lines_.empty()) {
            if (stop_) return;
            continue;
        }
        const size_t count = std::min(lines_.size(), kNotifPostLines);
        std::string body;
        for (size_t i = 0; i < count; ++i) body += lines_[i] + "\r\n";
        // Cleared before the request, not after it, so that lines added while the request runs
        // still count as new and end the next pause early.
        added_ = false;
        posting_ = true;
        // Released for the length of the request, so that Add, called from a save, does not wait
        // for the network.
        lock.unlock();
        std::string error;
        try {
            transport_->Post(body);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        posting_ = false;
        if (error.empty()) {
            lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(count));
            failing = false;
            pause = kFirstPause;
        } else {
            LogError("notif", Format("Error when posting to %s: %s", {transport_->Address(), error}));
            // The first failure keeps the pause at one second; only a failure that follows another
            // doubles it. The sequence is 1, 2, 4, 8, 16 and then 30 seconds, as 32 is cut to the
            // limit.
            if (failing) pause = std::min<std::chrono::milliseconds>(pause * 2, kLongestPause);
            failing = true;
            // Once stop is set, the waits above return immediately. Without emptying the queue
            // here, an unreachable relay would keep the loop retrying and the destructor's join
            // would not return.
            if (stop_) {
                LogError("notif", Format("%d lines that could not be posted to %s are given up",
                                         {static_cast<int64_t>(lines_.size()), transport_->Address()}));
                lines_.clear();
            }
        }
        // Wakes callers of WaitUntilPosted, which test the queue and the posting flag again.
        changed_.notify_all();
    }
}

TNotifUpdateListener::TNotifUpdateListener(std::shared_ptr<INotifTransport> transport)
    : poster_(std::move(transport)) {}

IInterface* TNotifUpdateListener::QueryInterface(const InterfaceId& iid) {
    if (iid == IID_IUpdateDbListener) return static_cast<IUpdateDbListener*>(this);
    return TKernRefCountedObject::QueryInterface(iid);
}

// Keeps the fields and the object apart instead of a finished text, because the id may still be -1
// and is looked up again in AfterUpdate. The object must therefore stay alive until then.
void TNotifUpdateListener::Add(TKernObject* object, std::vector<std::string> fields) {
    lines_.push_back({std::move(fields), object});
}

// A link has two ends, so changing one also changes what the linked object shows. This adds a
// modified line for that object: "M,12,4" when member 4 of object 12 is the opposite end.
void TNotifUpdateListener::AddOtherEnd(TKernObject* object, int32_t memberIndex) {
    if (debug_)
        LogDebug("notif.update", Format("notif: adding modified member from otherend, class=%s, id=%s, member=%s",
                                        {ClassNameOf(object), std::to_string(DbIdOf(object)), std::to_string(memberIndex)}));
    Add(object, {"M", std::to_string(DbIdOf(object)), std::to_string(memberIndex)});
}

void TNotifUpdateListener::BeforeUpdate() {
    // Drops lines of a save that began but did not reach AfterUpdate. Lines of completed saves are
    // kept elsewhere and are not touched.
    lines_.clear();
    // Asked once per save: the texts are built only for a reader.
    debug_ = IsDebugLogEnabled("notif.update");
}

// Reports the opposite end of each filled single link first, then the object itself. A new object
// linked to object 12 may give "M,12,4" followed by "C,-1,9". The order does not matter to the
// receiver, which handles creations before modifications.
void TNotifUpdateListener::ObjectCreated(TKernObject* object) {
    const int count = object->GetKernMemberCount();
    for (int i = 0; i < count; ++i) {
        auto* link = dynamic_cast<TKernSingleLink*>(object->GetKernMembers(i));
        if (!link) continue;
        if (TKernObject* linked = link->GetKernObject())
            AddOtherEnd(linked, link->GetRoleRTInfo()->GetIndexOfOtherEnd());
    }
    const std::string id = std::to_string(DbIdOf(object));
    if (debug_)
        LogDebug("notif.update", Format("notif:adding Created Message, class=%s, id=%s", {ClassNameOf(object), id}));
    Add(object, {"C", id, std::to_string(object->GetKernClassRTInfo()->GetTopSortedIndex())});
}

void TNotifUpdateListener::ObjectDeleted(TKernObject* object) {
    const std::string id = std::to_string(DbIdOf(object));
    if (debug_)
        LogDebug("notif.update", Format("notif:adding Deleted Message, class=%s, id=%s", {ClassNameOf(object), id}));
    Add(object, {"D", id});
}

// Builds one line with the indexes of all modified stored members, for instance "M,12,3,5". The
// position in the member list is what goes on the wire, so sender and receiver must share the same
// model.
void TNotifUpdateListener::ObjectModified(TKernObject* object) {
    std::vector<std::string> fields = {"M", std::to_string(DbIdOf(object))};
    const int count = object->GetKernMemberCount();
    for (int i = 0; i < count; ++i) {
        TKernMember* member = object->GetKernMembers(i);
        if (!IsStoredSingleValue(member)) continue;
        // The member is brought up to date before its persistence state is read, since the next
        // test relies on that state.
        if (member->GetDbFetchState() != KernFetchCurrent) member->BringUpToDate();
        if (member->GetPersistenceState() != bpsModified) continue;
        if (debug_)
            LogDebug("notif.update", Format("notif:adding modified member, class:%s, id:%s, memb:%s",
                                            {ClassNameOf(object), fields[1], member->GetKernMemberRTInfo()->GetExpressionName()}));
        fields.push_back(std::to_string(i));
        // For a single link, the object it points to now gets a line of its own for its end of the
        // link.
        if (auto* link = dynamic_cast<TKernSingleLink*>(member))
            if (TKernObject* linked = link->GetKernObject())
                AddOtherEnd(linked, link->GetRoleRTInfo()->GetIndexOfOtherEnd());
    }
    // The first two fields are the letter and the id. With nothing after them no stored single
    // value has changed, and no line is sent for the object.
    if (fields.size() > 2) Add(object, std::move(fields));
}

// Turns the collected lines into texts and passes them on. They go through a second list, so lines
// held back during a pause leave together with the new ones and ahead of them.
void TNotifUpdateListener::AfterUpdate() {
    std::vector<Line> lines = std::move(lines_);
    lines_.clear();
    for (Line& line : lines) {
        // The second field is the id in all three kinds of line. A line made as "C,-1,9" becomes
        // "C,31,9" once the save has given the object number 31.
        if (line.fields[1] == "-1") line.fields[1] = std::to_string(DbIdOf(line.object));
        std::string text;
        for (const std::string& field : line.fields) text += (text.empty() ? "" : ",") + field;
        waiting_.push_back(std::move(text));
    }
    // While the client is inactive the lines wait for the next save that
    // finds it active again.
    if (waiting_.empty() || (active_ && !active_())) return;
    // Reached when there is something to send and the client is active; a listener without an
    // active query counts as active.
    poster_.Add(std::move(waiting_));
    waiting_.clear();
}

// Oldest first: lines the poster holds, then those held back, then those of the running save. The
// last group may still show -1 as id.
std::vector<std::string> TNotifUpdateListener::PendingLines() const {
    std::vector<std::string> lines = poster_.Held();
    lines.insert(lines.end(), waiting_.begin(), waiting_.end());
    for (const Line& line : lines_) {
        std::string text;
        for (const std::string& field : line.fields) text += (text.empty() ? "" : ",") + field;
        lines.push_back(std::move(text));
    }
    return lines;
}

// ------------------------------------------------------------ poller

TNotifPoller::TNotifPoller(TKernSystem* system, std::shared_ptr<INotifTransport> transport)
    : system_(system), transport_(std::move(transport)) {}

TNotifPoller::~TNotifPoller() { StopTimer(); }

// Stopping first means a second call replaces the running timer instead of adding another. The
// loop is kept as a plain pointer and must outlive the poller, whose destructor uses it.
void TNotifPoller::Start(IEventLoop& loop, int32_t interval) {
    StopTimer();
    loop_ = &loop;
    interval_ = interval;
    StartTimer();
}

void TNotifPoller::StartTimer() {
    if (!loop_ || interval_ <= 0) return;
    // The timer goes with the poller; a tick already on its way finds it gone.
    std::weak_ptr<int> alive = alive_;
    timerId_ = loop_->StartTimer(std::chrono::milliseconds(interval_), [this, alive] {
        if (!alive.expired()) Tick();
    });
}

// An id of 0 stands for no timer, so calling this twice, or before Start, does nothing.
void TNotifPoller::StopTimer() {
    if (!loop_ || timerId_ == 0) return;
    loop_->StopTimer(timerId_);
    timerId_ = 0;
}

// The timer is off during the tick and starts afresh afterwards, so the next automatic poll comes
// a full interval later. During a pause this does not poll; it counts as one of the waiting ticks.
void TNotifPoller::PollNow() {
    StopTimer();
    Tick();
    StartTimer();
}

void TNotifPoller::Tick() {
    if (!active_) {
        // The tick that ends the pause only switches polling back on; the next tick is the first
        // to contact the relay again. With the error count back at 0, another five failures are
        // needed for a new pause.
        if (++waitCount_ == kPauseTicks) {
            LogDebug("notif.poll", "notif:reactivating notif poller after wait cycles");
            errorCount_ = 0;
            active_ = true;
        }
        return;
    }
    try {
        // Runs inside the same try block as the poll, so an exception from the save also counts as
        // a failed tick and no poll follows it.
        GetUpdateDbTracker().UpdateDatabase();
        const std::string reply = transport_->Poll();
        ProcessReply(reply);
        // Cleared only after the save, poll and processing have all succeeded. An outage that
        // lasts over several pauses thus shows the message box once.
        warned_ = false;
        errorCount_ = 0;
    } catch (const std::exception& e) {
        ++errorCount_;
        lastError_ = e.what();
        LogError("notif.poll", Format("notif:error when polling for notifications: %s", {lastError_}));
        // Equality is enough, because the pause stops further counting until the count has been
        // reset.
        if (errorCount_ == kErrorsBeforePause) {
            LogDebug("notif.poll", "notif:deactivating notif poller after too many errors");
            active_ = false;
            waitCount_ = 0;
            if (!warned_) {
                warned_ = true;
                GetGuiHelper()->MsgBox(Translate("Verbindungsaufbau zum Notif-Server fehlgeschlagen.") + "\n" +
                                           Translate("Daten, die von anderen Kalmor Benutzern bearbeitet werden, "
                                                     "werden nicht aktualisiert."),
                                       "Notif", kWarningBox);
            }
        }
    }
}

// A last line without a line feed is still taken, and a carriage return before the line feed is
// removed. "D,5\r\n\r\nC,6,2" gives two entries, the blank line between them being dropped.
std::vector<std::vector<std::string>> ParseNotifLines(const std::string& reply) {
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start < reply.size()) {
        size_t end = reply.find('\n', start);
        if (end == std::string::npos) end = reply.size();
        std::string line = reply.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(SplitFields(line));
        start = end + 1;
    }
    return lines;
}

void TNotifPoller::ProcessReply(const std::string& reply) {
    const std::vector<std::vector<std::string>> lines = ParseNotifLines(reply);
    // Asked once per reply: the texts are built only for a reader.
    debug_ = IsDebugLogEnabled("notif.poll");
    // Lives until the function returns and so covers all three passes.
    TMemberChangedSuppression suppressed;
    for (const auto& fields : lines)
        if (fields[0].rfind("D", 0) == 0) ProcessDeleted(fields);
    for (const auto& fields : lines)
        if (fields[0].rfind("C", 0) == 0) ProcessCreated(fields);
    for (const auto& fields : lines)
        if (fields[0].rfind("M", 0) == 0) ProcessModified(fields);
}

// Searches only objects already in memory and gives nullptr for the rest. A chain can hold other
// ids besides the one asked for, so each entry's number is compared.
TKernObject* TNotifPoller::LoadedObject(int32_t id) const {
    TKernDirectElementIdList* table = system_->GetIdTable();
    if (!table) return nullptr;
    for (TKernObjectId* each = table->GetChain(id); each; each = each->GetNext())
        if (each->GetKernObject() && DbIdOf(each->GetKernObject()) == id) return each->GetKernObject();
    return nullptr;
}

// Ignores a missing or non-numeric id and objects that are not loaded, since there is nothing here
// to remove.
void TNotifPoller::ProcessDeleted(const std::vector<std::string>& fields) {
    const std::string text = fields.size() > 1 ? fields[1] : std::string();
    if (debug_) LogDebug("notif.poll", Format("notif:deleted message, id=%s", {text}));
    int32_t id = 0;
    if (!IsNumber(text, id)) return;
    TKernObject* object = LoadedObject(id);
    if (!object) return;
    const TKernPersistenceState state = object->GetPersistenceState();
    // A range test on the enumeration: it relies on the order of its values, so inserting or
    // moving a state changes which objects are accepted.
    if (state < bpsVirgin || state > bpsModified) return;
    // If the lookup still finds an object under this id, the message is ignored and the loaded
    // object stays.
    if (FindObjectByKernId(text)) return;
    object->Delete();
    // Gone from the database already: the next save must not delete it again.
    if (object->GetPersistenceState() == bpsToDelete) {
        system_->MarkClean(object);
        object->SetPersistenceState(bpsDeletedOld);
    }
}

// Needs exactly three fields. The class index is a position in the sender's sorted class list, so
// it is checked against the bounds of the list here before use.
void TNotifPoller::ProcessCreated(const std::vector<std::string>& fields) {
    int32_t classIndex = 0;
    if (fields.size() != 3 || !IsNumber(fields[2], classIndex)) return;
    int32_t id = 0;
    if (!IsNumber(fields[1], id)) {
        LogWarn("notif.poll", Format("notif:could not process message, invalid id: %s", {fields[1]}));
        return;
    }
    const auto& classes = system_->GetSystemRTInfo()->GetClasses();
    if (classIndex < 0 || classIndex >= classes.Count()) return;
    TKernClass* list = system_->GetClassByIndex(classIndex);
    if (!list) return;
    if (debug_)
        LogDebug("notif.poll", Format("notif:created message, class=%s, id=%s",
                                      {list->GetKernClassRTInfo()->GetExpressionName(), fields[1]}));
    // A class list that is not current has no loaded contents to extend, so its subscribers are
    // only told that an item was added; the object itself is not fetched.
    if (list->GetDbFetchState() != KernFetchCurrent) {
        list->SendEvent(list, EventItemAdded);
        return;
    }
    // The local list is discarded; the fetch is made for its effect on the object space. The
    // condition is built from the parsed number, not from the received text.
    TKernObjectList fetched(nullptr);
    system_->FetchObjectsBySQLCondition(&fetched, list->GetKernClassRTInfo(), "kern_id=" + std::to_string(id), "");
}

// For "M,12,4,7" this finds loaded object 12 and invalidates its members 4 and 7. An object that
// is not loaded is skipped.
void TNotifPoller::ProcessModified(const std::vector<std::string>& fields) {
    int32_t id = 0;
    if (fields.size() < 2 || !IsNumber(fields[1], id)) return;
    TKernObject* object = LoadedObject(id);
    if (!object) return;
    if (debug_)
        LogDebug("notif.poll", Format("notif:modified message, class=%s, id=%s, %d members",
                                      {ClassNameOf(object), fields[1], static_cast<int32_t>(fields.size() - 2)}));
    const int count = object->GetKernMemberCount();
    for (size_t f = 2; f < fields.size(); ++f) {
        int32_t index = 0;
        // A bad index skips that one field; the remaining members of the line are still handled.
        if (!IsNumber(fields[f], index) || index < 0 || index >= count) continue;
        TKernMember* member = object->InternalMember(index);
        // Members that are not persistent or not currently fetched are left as they are and send
        // no event.
        if (!member || !member->GetPersistent() || member->GetDbFetchState() != KernFetchCurrent) continue;
        if (debug_)
            LogDebug("notif.poll", Format("notif:setting member out of date:%s",
                                          {member->GetKernMemberRTInfo()->GetExpressionName()}));
        // The state changes before the event goes out, so a subscriber reacting to the event meets
        // the member already invalidated.
        member->SetDbFetchState(KernFetchInvalidated);
        const bool multi = member->InheritsFrom(TKernMultiLink::StaticClass());
        member->SendEvent(member, multi ? EventItemAdded : EventValueChanged);
        // Single links are read again at once, together with the object they point to, instead of
        // waiting for the next access.
        if (auto* link = dynamic_cast<TKernSingleLink*>(member)) {
            link->BringUpToDate();
            link->GetKernObject();
        }
    }
}

// ------------------------------------------------------------ set-up

void InitNotif(TKernSystem* system, IEventLoop& loop) {
    const TNotifSettings settings = ReadNotifSettings();
    // Leaves both halves of the state empty, which the other functions treat as switched off.
    if (settings.host.empty() || !text::SameText(glbProjekt::ConfigSection(), "database")) return;
    // Drawn once and built into the one transport, so posts and polls go to the same path.
    const int32_t clientId = DrawNotifClientId();
    std::shared_ptr<INotifTransport> transport = MakeHttpNotifTransport(settings.host, settings.port, clientId);
    auto* listener = new TNotifUpdateListener(transport);
    // Asks through the process state instead of holding the poller, so the listener has no pointer
    // that could outlive it. Without a poller the answer is false and lines are held back.
    listener->SetActiveQuery([] { return IsNotifActive(); });
    notif->listener = InterfacePtr<IUpdateDbListener>(listener);
    GetUpdateDbTracker().AddListener(notif->listener);
    notif->poller = std::make_unique<TNotifPoller>(system, transport);
    notif->poller->Start(loop, settings.pollInterval);
}

void FinalizeNotif() {
    // Goes first, so no further tick can start a save or a poll while the listener is being
    // removed. Harmless to call when the client was never set up, as both parts are then empty.
    notif->poller.reset();
    if (notif->listener) {
        GetUpdateDbTracker().RemoveListener(notif->listener.get());
        notif->listener = InterfacePtr<IUpdateDbListener>();
    }
}

// The state holds the listener by its interface, so the cast recovers the concrete class; a null
// result means the client is off and there is nothing to wait for.
bool WaitForNotifPosts(std::chrono::milliseconds time) {
    auto* listener = dynamic_cast<TNotifUpdateListener*>(notif->listener.get());
    return !listener || listener->WaitUntilPosted(time);
}

bool IsNotifActive() { return notif->poller && notif->poller->GetActive(); }

TNotifPoller* NotifPoller() { return notif->poller.get(); }

}  // namespace kalmor
