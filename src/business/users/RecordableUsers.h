#pragma once
// The users a user may record for: all active users for a supervisor or
// manager where "ProjektleiterMayModify" is set, an administrator and a
// tracking controller; else the user alone.
#include <cstdint>

namespace kalmor {

class TKernIndirectElement;
class TKernSubscriber;
class TProjektbearbeiter;

// --- Users a user may record for -----------------------------------------
void GetUsersForCurrentUser(TProjektbearbeiter* user, TKernIndirectElement* result, TKernSubscriber* subscriber,
                            int32_t requestedEvent);

}  // namespace kalmor
