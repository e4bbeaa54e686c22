#pragma once
// What the root of the business classes offers beside its operations (which
// are declared in business/BusinessClasses.h): the process-wide switch that
// keeps member changes from running the member-changed reactions, and the
// entry points through which the event scripts are told of changes and
// deletes.
//
// BusinessClassesRoot.cpp holds the bodies of TBusinessClassesRoot (declared in the generated
// business/BusinessClasses.h); BusinessClassesRoot.h the process-wide MemberChangedSuppressed
// switch with its bracket TMemberChangedSuppression, and TEventScriptService, the entry through
// which business objects tell the event scripts of changes and deletes (nothing runs until
// scripting installs it).
//
// Every rights decision goes through CheckRight (session, right, member name, subscriber): no
// login allows reading sessions, settings and the database version only (with a warning each
// time); the system context and reading a whole object pass at once; otherwise the class hook
// DoCheckRight gives a default that the user's rights entries
// (TProjektbearbeiter::HasElementRight) judge, unless the hook declares it final for a real member
// outside super mode.
//
// Deleting: CheckDelete (right 4, then inside a system context the owned objects' own checks and
// the back links of linked objects not deleted with it), DeleteEintrag (check, then DoDelete),
// DoDeleteImpl (owned objects first, then the links cleared, then the object). A link that cannot
// be found or checked refuses the delete and logs the error.
//
// A member change of a business object needs the session of the process (glbProjekt::Session();
// "qorSession not assigned." otherwise): the test spaces of the layer (tests/BusinessSpace.h) hold
// one.
#include <cstdint>
#include <functional>
#include <string>

namespace kalmor {

class TKernObject;

// While true, member changes do not run QorMemberChanged. False at start.
bool GetMemberChangedSuppressed();
void SetMemberChangedSuppressed(bool value);

// Sets the switch for its lifetime and restores the value it found, also when
// the bracketed code raises.
class TMemberChangedSuppression {
public:
    TMemberChangedSuppression();
    ~TMemberChangedSuppression();
    TMemberChangedSuppression(const TMemberChangedSuppression&) = delete;
    TMemberChangedSuppression& operator=(const TMemberChangedSuppression&) = delete;

private:
    bool previous_;
};

// A count that grows whenever rights may have changed in a way that no
// subscription tells (the answers of a rights hook were replaced): a cache of
// rights verdicts, which the rights checks' subscriptions otherwise keep
// current, compares it.
uint64_t RightsGeneration();
void RightsChanged();

// The event scripts as the business classes see them. Without a service
// (until scripting is started) nothing runs.
struct TEventScriptService {
    // Queues the scripts of an event: kind 1 create, 2 change (with the
    // member's expression name), 3 login, 5 member event.
    std::function<void(int kind, TKernObject* object, const std::string& memberName)> FireEvent;
    // Runs the delete scripts (kind 4) of the object at once.
    std::function<void(TKernObject* object)> RunDeleteEvents;
};
void SetEventScriptService(TEventScriptService service);
const TEventScriptService& GetEventScriptService();

// Where business objects fire their events: the installed service runs the
// scripts of the kind whose class list holds the object's class (and, for
// kinds 2 and 5, whose member list holds the member name). Nothing runs
// without a service or while events are disabled
// (glbProjekt::EventsDisabledCount above 0). A service fires kind 5 with
// "CalculateRate" after each re-rating.
class TEventScriptManager {
public:
    static void FireEvent(int kind, TKernObject* object, const std::string& memberName);
    static void RunDeleteEvents(TKernObject* object);
};

}  // namespace kalmor
