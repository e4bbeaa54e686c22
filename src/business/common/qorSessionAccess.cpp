/*
 * Forwards questions about session, login, rights and server mode to glbProjekt, the session or
 * the user. A missing session passes on as a missing user, and a missing user holds no right.
 */
#include "business/common/qorSessionAccess.h"

#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"

namespace kalmor {

TQorSession* BusinessSession() { return glbProjekt::Session(); }

TProjektbearbeiter* SessionLogin(TQorSession* session) { return session ? session->LoginObject() : nullptr; }

TProjektbearbeiter* CurrentLogin() { return SessionLogin(BusinessSession()); }

// A one-time question: without a subscriber nobody hears of later changes.
bool UserHasRight(TProjektbearbeiter* user, int32_t kind) { return UserHolds(user, kind, nullptr, RequestReevaluate); }

bool UserHolds(TProjektbearbeiter* user, int32_t kind, TKernSubscriber* subscriber, int32_t requestedEvent) {
    return user && user->HasClassRight(kind, nullptr, "", false, subscriber, requestedEvent);
}

bool BusinessServerMode() { return glbProjekt::IsServerMode(); }

}  // namespace kalmor
