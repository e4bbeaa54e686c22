#pragma once
// The process-wide facts of the program that business classes, scripting,
// start-up and the server consult: the application mode, the kind of client,
// the super-user switch, the nesting counters of system context, disabled
// events and elevated script runs, and the list that finds business objects
// by the text of their object id.
//
// Process facts (business/common/glbProjekt.h, namespace glbProjekt): application mode, client
// kind, batch and data-update flags, configuration section and instance name, the command line
// (SetCommandLine, FindCmdLineSwitch: "/" only, any case), the session of the process
// (Session/SetSession; forgotten when the session object is freed), the system-context,
// events-disabled and script-run counters (read here, changed only by their steps). BeginElevatedScriptRun/EndElevatedScriptRun: when the
// outermost run ends, the system-context and events-disabled counters return to what they were
// when it began. GetObjectIdList finds ids by their text (a whole number is read from the database
// once); it does not own the ids, and the ids of an object system leave it when that system is
// destroyed.
#include <string>
#include <vector>

#include "kern/KernHashIndex.h"
#include "kern/KernIndexableList.h"
#include "kern/KernSubscription.h"

namespace kalmor {

class TKernObject;
class TKernObjectId;
class TKernSystem;
class TQorSession;

namespace glbProjekt {

// 0 desktop program, 1 server program in a window or console, 2 server
// program as a service.
int& ApplicationMode();
// The kinds of client (the start-up sets ClientKind; stored in no data, but
// scripts see them as the session's AppType).
inline constexpr int kClientClassic = 0;
inline constexpr int kClientWeb = 1;
inline constexpr int kClientCloud = 2;
inline constexpr int kClientDesktop = 3;
int& ClientKind();
bool& BatchMode();
bool& DataUpdate();
std::string& ConfigSection();
std::string& InstanceName();
// Above 0: every rights check passes. The system-context scope
// (business/core/SystemContext.h) or Begin/End open and close one level.
int SystemContextCount();
void BeginSystemContext();
void EndSystemContext();
// Above 0: change-event scripts do not run. Disable/Enable open and close
// one level.
int EventsDisabledCount();
void DisableEvents();
void EnableEvents();
// Nesting depth of script runs started with elevation (Begin/EndElevatedScriptRun).
int ScriptRunCount();

// The switches of the command line (program name excluded); the start-up
// sets them.
void SetCommandLine(std::vector<std::string> arguments);
const std::vector<std::string>& CommandLine();
// Whether the command line holds the switch (switch character "/", any case).
bool FindCmdLineSwitch(const std::string& name);

// The session of the process (the start-up creates it after the object
// space); nullptr before, and again once the session object is freed.
TQorSession* Session();
void SetSession(TQorSession* session);

bool IsServerMode();
bool IsServiceMode();
bool IsClassicClient();
bool IsNonClassicClient();
bool IsNonClassicServer();
bool IsNonClassicDesktop();
// The switch "/SUPER" and a logged-in user with all rights (kind 6).
bool IsSuperUserMode();
bool IsElevationAllowed();

// An elevated script run: Begin counts it; when the outermost run ends, the
// system-context and events-disabled counters return to what they were when
// it began (so a context that other code opened stays open, and one that the
// script left open is closed).
void BeginElevatedScriptRun();
void EndElevatedScriptRun();

}  // namespace glbProjekt

// The index of object ids by their text.
class TxonObjectIdValueIndex : public TKernStringHashIndex {
public:
    std::string ItemAsKeyString(TObject* item) const override;
};

// Object ids found by the text of the id. The ids belong to their object
// system: the list does not own them, and the ids of an object system leave
// the list when that system is destroyed.
class TxonObjectIdList : public TKernIndexableList {
    KERN_CLASS(TxonObjectIdList, TKernIndexableList)
public:
    TxonObjectIdList();
    ~TxonObjectIdList() override;
    // The id of the text: from the list, else, for a whole decimal number,
    // the stored business object of that database id (then kept in the
    // list); nullptr when there is none.
    TKernObjectId* FindById(const std::string& idText);
    // The object in memory bound to that id, or nullptr.
    TKernObject* FindObjectById(const std::string& idText);

private:
    void Watch(TKernSystem* system);
    void SystemDestroying(TObject* system);

    TxonObjectIdValueIndex* index_ = nullptr;
    std::vector<TKernSystem*> watched_;
    // Declared last: it goes first and cancels its subscriptions.
    TKernPassthroughSubscriber watcher_;
};

// The process-wide list, made on first use.
TxonObjectIdList& GetObjectIdList();

}  // namespace kalmor
