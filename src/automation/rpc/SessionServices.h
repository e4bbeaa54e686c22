#pragma once
// What the automation session (automation/rpc/XonComSession.h) and the
// scripts' module xonapp (automation/python/PyXonApp.h) serve alike: the
// fetch by a client's SQL texts, the write check of a resource plan and the
// holds of the process-wide counters.
//
// A client's where and order texts pass the preparation of user SQL (one
// statement each) and the check of business/common/UserSqlCheck.h (errors
// named after the element); objects on which a named member may not be read
// are left out. An empty order takes the columns of the where text's
// trailing order-by clause, which leaves the where text.
#include <string>

namespace kalmor {

class TKernClassRTInfo;
class TKernMultiLink;
class TKernObjectList;
class TProjekt;
class TProjektbearbeiter;
class TProjektPhase;

// Fills the list with the objects of the class that match a client's where
// text, in the client's order.
void FetchWithUserSql(TKernObjectList* list, TKernClassRTInfo* info, const std::string& where,
                      const std::string& order, const std::string& element);
// Fills the list with the objects of the multi-link that match a client's
// where text, in the client's order.
void FetchLinkWithUserSql(TKernMultiLink* link, TKernObjectList* list, const std::string& where,
                          const std::string& order, const std::string& element);
// Raises EXonReadCheckException "write access denied to resource data"
// unless the logged-in user may write the user's plan of the project (and
// phase): where the plan's own rule does not decide, the user given and the
// user logged in both need the write right on the planned minutes.
void CheckResourcePlanWrite(TProjektbearbeiter* user, TProjekt* projekt, TProjektPhase* phase);

// One process-wide counter as its steps move it: its count, one up, one down.
struct TComCounterSteps {
    int (*Count)();
    void (*Up)();
    void (*Down)();
};
// The system context and the events-disabled counter.
extern const TComCounterSteps kSystemContextSteps;
extern const TComCounterSteps kEventsDisabledSteps;

// What one holder (a session adapter, an App object, the scripts) raised of
// the process-wide counters.
struct TComCounterHold {
    int SystemContext = 0;
    int EventsDisabled = 0;
    // One count up of the counter for this holder; refused with the text
    // unless elevation is allowed (super-user mode, the program's scripts).
    void Raise(int TComCounterHold::*share, const TComCounterSteps& counter, const char* refusal);
    // Gives back one of each kind it holds (counters never below 0);
    // answers whether something was given back.
    bool EndSystemContext();
    bool EnableEvents();
    // Gives back everything it holds.
    void ReleaseAll();
};
// Gives back one count of a share, the counter never below 0; answers
// whether the share held one.
bool GiveBackCount(int& share, const TComCounterSteps& counter);

}  // namespace kalmor
