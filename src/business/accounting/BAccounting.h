#pragma once
// What the bodies of the accounting classes share.
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"

namespace kalmor {

// Does the session's user hold the supervisor right (kind 7) as a general
// right, not bound to a class or object? The administrator right grants it
// too.
inline bool HoldsSupervisorRight(TQorSession* session, TKernSubscriber* subscriber) {
    TProjektbearbeiter* login = SessionLogin(session);
    return login && login->HasClassRight(7, nullptr, "", false, subscriber);
}

}  // namespace kalmor
