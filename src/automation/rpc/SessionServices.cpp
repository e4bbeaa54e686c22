/*
 * Stands between a client's request and the object space or the process-wide counters. The two
 * fetches turn the client's texts into checked SQL, load the list and then thin it out by read
 * rights. The plan check returns quietly or raises. The counter part keeps a share per holder
 * beside each process counter, so that a holder gives back no more than it raised.
 */
#include "automation/rpc/SessionServices.h"

#include "business/BusinessClasses.h"
#include "business/common/UserSqlCheck.h"
#include "business/common/glbProjekt.h"
#include "business/resources/ResourcePlan.h"
#include "business/users/RightKinds.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"

namespace kalmor {

// ------------------------------------------------ fetching by SQL

void FetchWithUserSql(TKernObjectList* list, TKernClassRTInfo* info, const std::string& where,
                      const std::string& order, const std::string& element) {
    TKernSystem* system = TKernSystem::DefaultSystem();
    if (!system) throw Exception("no object space.");
    // The client's texts are one statement each, naming only what its user may read.
    const TCheckedUserSql sql = PrepareAndCheckUserSql(info, glbProjekt::Session(), element, where, order);
    system->FetchObjectsBySQLCondition(list, info, sql.where, sql.order);
    // Has to follow the fetch, because it removes objects from the loaded list; the columns it
    // goes by were collected by the check above.
    sql.columns.DropUnreadable(list);
}

void FetchLinkWithUserSql(TKernMultiLink* link, TKernObjectList* list, const std::string& where,
                          const std::string& order, const std::string& element) {
    // The client's texts are one statement each, as an SQL folder's are, and
    // name only what its user may read.
    const TCheckedUserSql sql =
        PrepareAndCheckUserSql(TUserSqlColumns::ClassOfLinkFetch(link), glbProjekt::Session(), element, where, order);
    link->FetchBySQLCondition(list, sql.where, sql.order);
    sql.columns.DropUnreadable(list);
}

// ------------------------------------------------ resource plan

void CheckResourcePlanWrite(TProjektbearbeiter* user, TProjekt* projekt, TProjektPhase* phase) {
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = session ? session->LoginObject() : nullptr;
    bool isFinal = false;
    // When isFinal stays false the rule's answer is still used: it goes into both HasClassRight
    // calls as their last argument.
    bool allowed = MaySetResourcePlanMinutes(user, projekt, phase, nullptr, isFinal);
    if (!isFinal) {
        // The user given and the user logged in both need the write right.
        const TClass column = TResourceSpalte::StaticClass();
        // login is tested first, so without a logged-in user the answer is false before any right
        // is asked for. user must not be null here.
        allowed = login && user->HasClassRight(kRightWrite, column, "PLANMINUTEN", allowed) &&
                  login->HasClassRight(kRightWrite, column, "PLANMINUTEN", allowed);
    }
    if (!allowed) throw EXonReadCheckException("write access denied to resource data", "");
}

// ------------------------------------------------ counter holds

const TComCounterSteps kSystemContextSteps{&glbProjekt::SystemContextCount, &glbProjekt::BeginSystemContext,
                                           &glbProjekt::EndSystemContext};
const TComCounterSteps kEventsDisabledSteps{&glbProjekt::EventsDisabledCount, &glbProjekt::DisableEvents,
                                            &glbProjekt::EnableEvents};

bool GiveBackCount(int& share, const TComCounterSteps& counter) {
    // With share 2 and counter 3 a call leaves 1 and 2; with share 0 neither moves, so one holder
    // cannot lower what another raised.
    if (share <= 0) return false;
    --share;
    // The share shrinks even if the counter already stands at 0, which keeps the loops of
    // ReleaseAll finite.
    if (counter.Count() > 0) counter.Down();
    return true;
}

void TComCounterHold::Raise(int TComCounterHold::*share, const TComCounterSteps& counter, const char* refusal) {
    // Checked before both steps, so a refused call leaves counter and share as they were.
    if (!glbProjekt::IsElevationAllowed()) throw Exception(refusal);
    counter.Up();
    ++(this->*share);
}

bool TComCounterHold::EndSystemContext() { return GiveBackCount(SystemContext, kSystemContextSteps); }

bool TComCounterHold::EnableEvents() { return GiveBackCount(EventsDisabled, kEventsDisabledSteps); }

void TComCounterHold::ReleaseAll() {
    while (EndSystemContext()) {
    }
    while (EnableEvents()) {
    }
}

}  // namespace kalmor
