/*
 * Holds the process-wide settings, counters, session pointer and object id list that other code
 * consults through plain functions. The session pointer and the id list both refer to objects they
 * do not own, so each watches for the destruction event and drops its pointers then. Elevated
 * script runs are counted by depth, and the outermost one saves two other counters at its start
 * and restores them at its end. An id lookup goes from the index to the database and keeps what it
 * finds.
 */
#include "business/common/glbProjekt.h"

#include <memory>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {
namespace {

struct TProjektState {
    int applicationMode = 0;
    int clientKind = 0;
    bool batch = false;
    bool dataUpdate = false;
    std::string configSection;
    std::string instanceName;
    int systemContext = 0;
    int eventsDisabled = 0;
    int scriptRuns = 0;
    // The two counters as the outermost elevated script run found them.
    int systemContextAtRun = 0;
    int eventsDisabledAtRun = 0;
    std::vector<std::string> commandLine;
};

// The session of the process; forgotten when the session object is freed.
struct TSessionHolder {
    // Not owned; the watcher sets it back to null when the session announces its destruction.
    TQorSession* session = nullptr;
    TKernPassthroughSubscriber watcher;
};

constinit ProcessValue<TProjektState> state{"glbProjekt"};
constinit ProcessValue<TSessionHolder> sessionHolder{"glbProjekt.Session", [](TSessionHolder& holder) {
    holder.watcher.CancelAllSubscriptions();
    holder.session = nullptr;
}};
constinit ProcessValue<std::unique_ptr<TxonObjectIdList>> idList{"glbProjekt.ObjectIdList"};

bool IsWholeNumber(const std::string& text) {
    // At most 18 digits: the largest such number, 999999999999999999, lies below the 64-bit limit
    // of 9223372036854775807, so the std::stoll in FindById cannot overflow. Signs and blanks are
    // refused as well.
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

namespace glbProjekt {

int& ApplicationMode() { return state->applicationMode; }
int& ClientKind() { return state->clientKind; }
bool& BatchMode() { return state->batch; }
bool& DataUpdate() { return state->dataUpdate; }
std::string& ConfigSection() { return state->configSection; }
std::string& InstanceName() { return state->instanceName; }
int SystemContextCount() { return state->systemContext; }
void BeginSystemContext() { ++state->systemContext; }
void EndSystemContext() { --state->systemContext; }
int EventsDisabledCount() { return state->eventsDisabled; }
void DisableEvents() { ++state->eventsDisabled; }
void EnableEvents() { --state->eventsDisabled; }
int ScriptRunCount() { return state->scriptRuns; }

void SetCommandLine(std::vector<std::string> arguments) { state->commandLine = std::move(arguments); }

const std::vector<std::string>& CommandLine() { return state->commandLine; }

bool FindCmdLineSwitch(const std::string& name) {
    // The whole argument after the slash must match: "/super" finds SUPER, while "-SUPER",
    // "/SUPER=1" and a lone "/" do not.
    for (const std::string& argument : state->commandLine)
        if (argument.size() > 1 && argument[0] == '/' && text::SameText(argument.substr(1), name)) return true;
    return false;
}

TQorSession* Session() { return sessionHolder->session; }

namespace {

// "\login_id" in users' SQL: the database id of the session's logged-in
// user; empty without one (or while the user is not stored yet).
std::string LoginIdText() {
    TQorSession* session = Session();
    TProjektbearbeiter* login = SessionLogin(session);
    // The cast leaves out ids of other classes, and an id without a database value gives the empty
    // text just as a missing login does.
    auto* id = login ? dynamic_cast<TKernDefaultObjectId*>(login->GetId()) : nullptr;
    if (!id || !id->HasDbValue()) return {};
    return std::to_string(id->GetDbValue());
}

}  // namespace

void SetSession(TQorSession* session) {
    SetSqlLoginIdSource(LoginIdText);
    TSessionHolder& holder = *sessionHolder;
    // The old session is let go before the new one is taken; otherwise its later destruction would
    // clear the pointer to its successor. Passing null stops after this step and leaves nothing
    // watched.
    holder.watcher.CancelAllSubscriptions();
    holder.session = session;
    if (!session) return;
    holder.watcher.SetMethod([](TObject*, int32_t sentEvent, int32_t) {
        if (sentEvent == EventDestroying) sessionHolder->session = nullptr;
    });
    session->AddEventSubscription(&holder.watcher, EventDestroying, RequestReevaluate);
}

bool IsServerMode() { return state->applicationMode == 1 || state->applicationMode == 2; }
bool IsServiceMode() { return state->applicationMode == 2; }
bool IsClassicClient() { return state->clientKind == kClientClassic; }
bool IsNonClassicClient() { return !IsClassicClient(); }
bool IsNonClassicServer() { return IsNonClassicClient() && IsServerMode(); }
// Client kind and application mode are independent: kind 3 in mode 0 answers true here, while the
// same kind in mode 1 or 2 answers true to IsNonClassicServer instead.
bool IsNonClassicDesktop() { return IsNonClassicClient() && !IsServerMode(); }

bool IsSuperUserMode() {
    // The switch is tested first, so without it neither the session nor the user's rights are
    // consulted. With the switch but nobody logged in the answer is still false.
    if (!FindCmdLineSwitch("SUPER")) return false;
    TQorSession* session = Session();
    TProjektbearbeiter* login = SessionLogin(session);
    return login && login->HasClassRight(kRightAdmin, nullptr, "", false);
}

bool IsElevationAllowed() { return IsSuperUserMode() || state->scriptRuns > 0; }

void BeginElevatedScriptRun() {
    // Only the outermost run takes the snapshot. If the system context stands at 1 here and the
    // script and a nested run raise it to 3, the end of the nested run changes nothing and the end
    // of the outer one sets it back to 1.
    if (state->scriptRuns == 0) {
        state->systemContextAtRun = state->systemContext;
        state->eventsDisabledAtRun = state->eventsDisabled;
    }
    ++state->scriptRuns;
}

void EndElevatedScriptRun() {
    // An end without a begin is ignored, so the depth cannot fall below 0 and a stale snapshot is
    // not restored.
    if (state->scriptRuns <= 0) return;
    if (--state->scriptRuns == 0) {
        state->systemContext = state->systemContextAtRun;
        state->eventsDisabled = state->eventsDisabledAtRun;
    }
}

}  // namespace glbProjekt

std::string TxonObjectIdValueIndex::ItemAsKeyString(TObject* item) const {
    return static_cast<TKernObjectId*>(item)->AsString();
}

TxonObjectIdList::TxonObjectIdList()
    : watcher_([this](TObject* originator, int32_t sentEvent, int32_t) {
          if (sentEvent == EventDestroying) SystemDestroying(originator);
      }) {
    SetOwnsEntries(false);
    SetIndexCapacity(1);
    auto index = std::make_unique<TxonObjectIdValueIndex>();
    // The list takes over the index below; this plain pointer stays for the lookups by text and is
    // valid as long as the list holds the index.
    index_ = index.get();
    AddIndex(std::move(index));
}

TxonObjectIdList::~TxonObjectIdList() = default;

void TxonObjectIdList::Watch(TKernSystem* system) {
    // One subscription per system is enough, however many of its ids the list holds.
    for (TKernSystem* watched : watched_)
        if (watched == system) return;
    system->AddEventSubscription(&watcher_, EventDestroying, RequestReevaluate);
    watched_.push_back(system);
}

// Walks from the end, so a removal does not disturb the positions still to be visited. The system
// is then dropped from watched_ too; otherwise a later system at the same address would count as
// watched and never be subscribed to.
void TxonObjectIdList::SystemDestroying(TObject* system) {
    // The ids are still alive: the system sends this before it frees them.
    for (int32_t i = Count(); i-- > 0;)
        if (static_cast<TObject*>(static_cast<TKernObjectId*>(Items(i))->GetSystem()) == system) RemoveByIndex(i);
    std::erase_if(watched_, [system](TKernSystem* watched) { return static_cast<TObject*>(watched) == system; });
}

// Tries the text as it stands first, so a text that is not a whole number can only find an id
// already listed. Other misses go to the database, and a number without an object is not
// remembered: asking again runs the query again.
TKernObjectId* TxonObjectIdList::FindById(const std::string& idText) {
    if (TObject* hit = index_->FindByString(idText)) return static_cast<TKernObjectId*>(hit);
    if (!IsWholeNumber(idText)) return nullptr;
    TKernSystem* system = TKernSystem::FindDefaultSystem();
    if (!system) return nullptr;
    TKernClassRTInfo* root = system->GetSystemRTInfo()->FindClassByModelName("BusinessClassesRoot");
    if (!root) return nullptr;
    // The text is digits only: the condition is built from a number.
    std::unique_ptr<TKernObjectList> found(new TKernObjectList(system));
    system->FetchObjectsBySQLCondition(found.get(), root, "KERN_ID=" + std::to_string(std::stoll(idText)), "");
    if (found->Count() == 0) return nullptr;
    TKernObjectId* id = found->GetObjectId(0);
    // A text with leading zeros names an id the list may hold already.
    if (TObject* known = index_->FindByString(id->AsString())) return static_cast<TKernObjectId*>(known);
    // Watched before it is added, so the list holds no id from here whose system could go away
    // unnoticed. The id outlives the list of found objects because its object system owns it.
    Watch(id->GetSystem());
    Add(id);
    return id;
}

TKernObject* TxonObjectIdList::FindObjectById(const std::string& idText) {
    TKernObjectId* id = FindById(idText);
    return id ? id->GetKernObject() : nullptr;
}

TxonObjectIdList& GetObjectIdList() {
    std::unique_ptr<TxonObjectIdList>& list = *idList;
    if (!list) list = std::make_unique<TxonObjectIdList>();
    return *list;
}

}  // namespace kalmor
